#include "cli/Cli.h"
#include "framework/OrbToolsFileVer.h"

namespace vantora::cli {

int runFileVersion(const QStringList& args, CliIo& io) {
    if (args.size() != 1 || args.first().isEmpty()) {
        io.err << "usage: vantora-cli file-version FILE\n";
        io.err.flush();
        return 2;
    }
    // A file without a version is an answer, not an error: empty text and 0.
    TOrbToolsFileVer version;
    version.ReadVersion(args.first());
    io.out << "FileVerInfo=" << version.FileVerInfo() << '\n'
           << "FileVerKontrolna=" << version.FileVerKontrolna() << '\n';
    io.out.flush();
    return 0;
}

}  // namespace vantora::cli
