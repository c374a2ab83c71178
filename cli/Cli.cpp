/*
 * Runs the command-line tool: run takes the first argument as the command, hands the rest to the
 * matching runner and turns the runner's result or exception into the exit code. The option
 * helpers remove what they consume from the argument list in place, so each runner sees only what
 * is left. initializedSettings builds the settings store in the order start-up needs.
 */
#include "Cli.h"

#include "CliCommon.h"
#include "cadlink/OrbCadConst.h"
#include "framework/OrbStrings.h"

namespace vantora::cli {

namespace {
// Goes to stderr with exit code 2 when the command is missing or unknown, and to stdout with 0 for
// help.
const char* const kUsage =
    "usage: vantora-cli <command> [options]\n"
    "  settings [--name N --producer P --ver V]   the settings after start-up\n"
    "  reg query|set|delete|import|export ...     the registry hives\n"
    "  cad-detect [--folder DIR]                  the CAD program found from the LISP files\n"
    "  cipher encrypt-db|decrypt-db|encrypt-mail|decrypt-mail   text on stdin\n"
    "  password-hash                              password on stdin\n"
    "  file-version FILE                          version of a program file\n"
    "  update check                               ask the update server (exit 10: update offered)\n"
    "  deploy-init                                create the deployment's cipher keys\n"
    "  db init|check|deploy-default ...           create or check a configuration database\n"
    "  import (--cad | --drawing FILE) [--out DIR]   read a drawing into the object tables\n"
    "  report (--template D | --template-file F) --format F --out FILE   a report template rendered\n"
    "  export-table (--cad | --drawing FILE) --table VT_... --format xls|xlsx|pdf --out FILE\n"
    "  write-back (--cad | --drawing FILE --save)    write the tables into the drawing by key\n"
    "  edit ... --handle H --set FIELD=VALUE ...     edit one object and write it into its block\n"
    "  assign-commune ... --id ID [--handles ...]    give picked entities a commune\n"
    "  export-layers [--folder DIR]               the layer data files of the CAD application\n"
    "  labels sync | hints register               for administrators\n";
}  // namespace

// Reads all of stdin and drops one trailing line end, LF or CRLF, so "pw\r\n" becomes "pw". A
// second line end or any inner newline stays part of the text.
QString readSecret(CliIo& io) {
    QString text = io.in.readAll();
    if (text.endsWith('\n')) text.chop(1);
    if (text.endsWith('\r')) text.chop(1);
    return text;
}

// Removes the first occurrence of name and its value from args, so later parsing does not see
// them. There are three results: a null QString when the option is absent, an empty but non-null
// one when it is the last argument, and otherwise the next argument, even if that starts with
// "--".
QString takeOption(QStringList& args, const QString& name) {
    const qsizetype at = args.indexOf(name);
    if (at < 0) return QString();
    if (at + 1 >= args.size()) {
        args.removeAt(at);
        // Returns a non-null empty text, so callers that test isNull can tell an option given
        // without a value from one not given at all.
        return QString("");
    }
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

// Removes every occurrence, so a repeated flag counts once.
bool takeFlag(QStringList& args, const QString& name) {
    return args.removeAll(name) > 0;
}

IdentityOptions IdentityOptions::Take(QStringList& args) {
    IdentityOptions o;
    o.name = takeOption(args, "--name");
    o.producer = takeOption(args, "--producer");
    o.ver = takeOption(args, "--ver");
    return o;
}

// Tests isNull, not isEmpty. An option given with no value therefore sets an empty text, while an
// absent option leaves the value taken from the LISP files.
void IdentityOptions::ApplyTo(TOrbAplMain& apl) const {
    if (!name.isNull()) apl.SetAplName(name);
    if (!producer.isNull()) apl.SetAplProducer(producer);
    if (!ver.isNull()) apl.SetAplVer(ver);
}

// The order matters: the identity from the LISP files comes first so that --name, --producer and
// --ver override it, and Initialize runs last with the final identity in place. Those options are
// consumed from args.
std::unique_ptr<TOrbAplMain> initializedSettings(QStringList& args) {
    auto apl = std::make_unique<TOrbAplMain>();
    TakeCadIdentityFromLispFiles(*apl);
    IdentityOptions::Take(args).ApplyTo(*apl);
    // Initialize puts the Locale setting in force through the locale service.
    apl->Initialize();
    return apl;
}

int run(const QStringList& args, CliIo& io) {
    // No arguments is a usage error (stderr, exit 2); an explicit help request goes to stdout with
    // exit 0.
    if (args.isEmpty() || args.first() == "--help" || args.first() == "help") {
        (args.isEmpty() ? io.err : io.out) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    int code = 2;
    try {
        if (command == "settings")
            code = runSettings(rest, io);
        else if (command == "reg")
            code = runReg(rest, io);
        else if (command == "cad-detect")
            code = runCadDetect(rest, io);
        else if (command == "cipher")
            code = runCipher(rest, io);
        else if (command == "password-hash")
            code = runPasswordHash(rest, io);
        else if (command == "file-version")
            code = runFileVersion(rest, io);
        else if (command == "update")
            code = runUpdate(rest, io);
        else if (command == "db")
            code = runDb(rest, io);
        else if (command == "deploy-init")
            code = runDeployInit(rest, io);
        else if ((code = runInventory(command, rest, io)) < 0 && (code = runReports(command, rest, io)) < 0) {
            // runInventory and runReports each return a negative number for a command they do not
            // handle, so only a command that neither recognises reaches this message.
            io.err << "unknown command: " << command << '\n' << kUsage;
            code = 2;
        }
    } catch (const std::exception& e) {
        // Any exception from a runner becomes its message on stderr and exit code 1, which is
        // distinct from 2 for usage errors.
        io.err << e.what() << '\n';
        code = 1;
    }
    // Both streams are flushed on every path, including after an exception, before the code is
    // returned.
    io.out.flush();
    io.err.flush();
    return code;
}

}  // namespace vantora::cli
