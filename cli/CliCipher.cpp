/*
 * Runs the cipher and password-hash sub-commands, each reading its text from standard input and
 * writing one result line. The cipher command maps its operation word through a static table to an
 * encrypt or decrypt routine. It then sets up the settings store, which also consumes the identity
 * options, loads the credential keys from that store and only then applies the routine to the
 * secret.
 */
#include "cli/Cli.h"
#include "cli/CliCommon.h"
#include "framework/OrbAplPasswd.h"

#include <algorithm>
#include <functional>
#include <map>

namespace vantora::cli {

namespace {

using Routine = std::function<QString(const QString&)>;

const std::map<QString, Routine>& cipherRoutines() {
    static const std::map<QString, Routine> routines = {
        {QStringLiteral("encrypt-db"), EncryptDbPassword},
        {QStringLiteral("decrypt-db"), DecryptDbPassword},
        {QStringLiteral("encrypt-mail"), EncryptEmailPassword},
        {QStringLiteral("decrypt-mail"), DecryptEmailPassword},
    };
    return routines;
}

int cipherUsage(CliIo& io) {
    io.err << "usage: vantora-cli cipher encrypt-db|decrypt-db|encrypt-mail|decrypt-mail"
              " [--name N] [--producer P] [--ver V] < text\n";
    io.err.flush();
    return 2;
}

}  // namespace

int runCipher(const QStringList& arguments, CliIo& io) {
    const auto& routines = cipherRoutines();
    QStringList args = arguments;
    // Refuse a call without any operation before touching the settings store.
    const bool namesOperation = std::any_of(
        args.cbegin(), args.cend(), [&](const QString& arg) { return routines.count(arg) > 0; });
    if (!namesOperation) return cipherUsage(io);

    auto apl = initializedSettings(args);
    // After the identity options are removed, exactly the operation word must remain, so two
    // operation words or an unknown extra argument end with usage status 2.
    if (args.size() != 1) return cipherUsage(io);
    const Routine& routine = routines.at(args.first());

    try {
        LoadCredentialKeys(apl->Registry(), apl->AplReg());
        const QString result = routine(readSecret(io));
        io.out << result << '\n';
        io.out.flush();
        return 0;
    } catch (const CipherError& error) {
        io.err << error.what() << '\n';
    } catch (const CredentialKeyError& error) {
        io.err << error.what() << '\n';
    }
    // Cipher and credential-key failures both end here with status 1 after their message.
    io.err.flush();
    return 1;
}

int runPasswordHash(const QStringList& args, CliIo& io) {
    if (!args.isEmpty()) {
        io.err << "usage: vantora-cli password-hash < text\n";
        io.err.flush();
        return 2;
    }
    io.out << PasswordHash(readSecret(io)) << '\n';
    io.out.flush();
    return 0;
}

}  // namespace vantora::cli
