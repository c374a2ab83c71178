/*
 * Prints, as NAME=value lines, the CAD program identity detected from LISP files. The search looks
 * in the --folder directory when that option is given and uses the default search otherwise; every
 * printed field is derived from the one detected id.
 */
#include "CliCommon.h"

#include "cadlink/OrbCadConst.h"

namespace vantora::cli {

int runCadDetect(const QStringList& arguments, CliIo& io) {
    QStringList args = arguments;
    const QString folder = takeOption(args, "--folder");
    // A null folder means --folder was absent. An empty but non-null one means the option was
    // given with no value, which is a usage error like any leftover argument.
    if (!args.isEmpty() || (!folder.isNull() && folder.isEmpty())) {
        io.err << "usage: vantora-cli cad-detect [--folder DIR]\n";
        return 2;
    }
    const int id = folder.isNull() ? CadTypeIDFromLispFiles() : CadTypeIDFromLispFiles(folder);
    io.out << "CadTypeID=" << id << '\n'
           << "CadVersionCode=" << CadVersionCode(id) << '\n'
           << "CadProgID=" << CadProgID(id) << '\n'
           << "CadComType=" << CadComTypeOf(id) << '\n'
           << "CadDisplayName=" << CadDisplayName(id) << '\n'
           << "CadProducer=" << CadProducer(id) << '\n'
           << "CadAplGUID=" << CadAplGUID(id) << '\n'
           << "CadRegistryKey32=" << CadRegistryKey32(id) << '\n'
           << "CadRegistryKey64=" << CadRegistryKey64(id) << '\n';
    return 0;
}

}  // namespace vantora::cli
