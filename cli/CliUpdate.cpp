#include "CliCommon.h"

#include "framework/OrbThread_SprawdzaniaWersji.h"

#include <QEventLoop>

namespace vantora::cli {

// "update check": the main window's check, waited for; prints the panel's
// text and ends with 10 when a newer version is offered.
int runUpdate(const QStringList& arguments, CliIo& io) {
    QStringList args = arguments;
    if (args.isEmpty() || args.first() != "check") {
        io.err << "usage: vantora-cli update check [--name N --producer P --ver V]\n";
        return 2;
    }
    args.removeFirst();
    auto apl = initializedSettings(args);
    if (!args.isEmpty()) {
        io.err << "unexpected arguments: " << args.join(' ') << '\n';
        return 2;
    }
    TThread_SprawdzaniaWersji check(*apl);
    QString status;
    bool update = false;
    QEventLoop loop;
    QObject::connect(&check, &TThread_SprawdzaniaWersji::checkFinished, &loop,
                     [&](const QString& text, bool offered) {
                         status = text;
                         update = offered;
                         loop.quit();
                     });
    loop.exec();
    check.wait();
    io.out << status << '\n';
    if (!check.Problem().isEmpty()) io.err << check.Problem() << '\n';
    return update ? 10 : 0;
}

}  // namespace vantora::cli
