// The mail export against a real SMTP server on loopback (aiosmtpd), whose
// handler parses each message with Python's own e-mail reader; and the mail
// dialog answered through the scripted prompter.

#include "report/export/MailExport.h"
#include "report/ui/MailDialog.h"

#include "platform/ui/Prompter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace vantora;
using namespace vantora::report;

namespace {

// Serves SMTP on a port of its choosing (printed on the first line), writes
// each message as N.json (envelope and what Python's reader makes of it) and
// its attachments as N-K.bin, and each login attempt as auth-N.json (the
// login name and the outcome, never the password). With SMTP_TLS_CERT and
// SMTP_TLS_KEY in its environment it offers STARTTLS with that certificate.
const char kServerScript[] = R"PY(
import asyncio, json, os, ssl, sys, email, email.policy
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

folder = sys.argv[1]
user = sys.argv[2].encode() if len(sys.argv) > 2 else None
secret = sys.argv[3].encode() if len(sys.argv) > 3 else None
counts = {"mail": 0, "auth": 0}

def write(name, data):
    path = os.path.join(folder, name)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False)
    os.replace(path + ".tmp", path)

def authenticator(server, session, envelope, mechanism, auth_data):
    counts["auth"] += 1
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == secret
    login = auth_data.login.decode(errors="replace") if isinstance(auth_data, LoginPassword) else ""
    write("auth-%d.json" % counts["auth"], {"mechanism": mechanism, "login": login, "ok": ok})
    return AuthResult(success=ok, handled=False, auth_data=login if ok else None)

class Handler:
    async def handle_DATA(self, server, session, envelope):
        counts["mail"] += 1
        n = counts["mail"]
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        defects = [str(d) for d in msg.defects]
        text, attachments = None, []
        for k, part in enumerate(msg.walk()):
            defects += [str(d) for d in part.defects]
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                data = part.get_content()
                name = "%d-%d.bin" % (n, k)
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
                attachments.append({"filename": part.get_filename(), "type": part.get_content_type(), "file": name})
            elif part.get_content_type() == "text/plain" and text is None:
                text = part.get_content()
        sender = msg["from"]
        write("%d.json" % n, {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data if session.authenticated else None,
            "subject": str(msg["subject"]),
            "from_name": sender.addresses[0].display_name if sender else None,
            "from_address": sender.addresses[0].addr_spec if sender else None,
            "to": [[a.display_name, a.addr_spec] for a in msg["to"].addresses] if msg["to"] else [],
            "headers": {k.lower(): str(v) for k, v in msg.items()},
            "header_names": [k.lower() for k in msg.keys()],
            "content_type": msg.get_content_type(),
            "text": text,
            "attachments": attachments,
            "defects": defects,
            "longest_line": max(len(line) for line in raw.split(b"\r\n")),
        })
        return "250 Message accepted"

def factory():
    options = dict(hostname="localhost", ident="test smtp")
    if user is not None:
        options.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
    if os.environ.get("SMTP_TLS_CERT"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(os.environ["SMTP_TLS_CERT"], os.environ["SMTP_TLS_KEY"])
        options.update(tls_context=context)
    return SMTP(Handler(), **options)

loop = asyncio.new_event_loop()
asyncio.set_event_loop(loop)
server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
print(server.sockets[0].getsockname()[1], flush=True)
loop.run_forever()
)PY";

// A Python that has aiosmtpd; empty when none has.
QString PythonWithSmtpd() {
    // The lambda runs once per test process and its result is cached in the static, so the
    // 30-second probe is paid at most once per candidate. It tries python3 found on PATH, then
    // /usr/bin/python3, and returns the first that can import aiosmtpd; an empty result makes
    // MailTest::SetUp hand over to VANTORA_REQUIRE_COMPONENT.
    static const QString found = [] {
        QStringList candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                               QStringLiteral("/usr/bin/python3")};
        for (const QString& python : candidates) {
            // findExecutable gives an empty string when python3 is not on PATH, so that candidate
            // is passed over rather than started.
            if (python.isEmpty()) continue;
            QProcess probe;
            probe.start(python, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
            // A candidate counts only if it finishes within 30 s, exits normally and returns code
            // 0. A timeout, a crash or an ImportError moves on to the next candidate. When PATH
            // already resolves to /usr/bin/python3, that interpreter is simply probed twice.
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

// Owns one Python child running kServerScript. Start must succeed before port() means anything,
// and the getters read what the child has written under folder/received. The destructor kills the
// child, so an instance must not outlive the folder it was started in.
class SmtpServer {
public:
    // login empty: no authentication. certificate and key: offer STARTTLS.
    bool Start(const QString& folder, const QString& login = {}, const QString& password = {},
               const QString& certificate = {}, const QString& key = {}) {
        folder_ = folder;
        const QString script = QDir(folder).filePath(QStringLiteral("smtp_server.py"));
        // The script is written into this server's own folder, so two servers started in different
        // temporary folders never share a script or a mail folder.
        test::writeFile(script, QByteArray(kServerScript));
        mail_ = QDir(folder).filePath(QStringLiteral("received"));
        QDir().mkpath(mail_);
        // The argument order matches the script's sys.argv: the mail folder, then optionally the
        // user and the secret. Leaving the login out leaves the script's user as None, so it
        // starts with no authenticator and accepts mail without a login.
        QStringList args{script, mail_};
        if (!login.isEmpty()) args << login << password;
        // The TLS variables are set only when a certificate is given, and the key goes with them.
        // Otherwise the child gets QProcess's default environment, and the script then offers no
        // STARTTLS.
        if (!certificate.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("SMTP_TLS_CERT"), certificate);
            environment.insert(QStringLiteral("SMTP_TLS_KEY"), key);
            process_.setProcessEnvironment(environment);
        }
        process_.start(PythonWithSmtpd(), args);
        if (!process_.waitForStarted(30000)) return false;
        // Waits for the first complete line, which is the port the script prints with flush=True.
        // Each wait can take up to 30 s. A child that dies or stays silent ends the loop, and its
        // stderr (for example a Python traceback) becomes the test failure.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000)) {
                ADD_FAILURE() << "SMTP server did not start: " << process_.readAllStandardError().toStdString();
                return false;
            }
        }
        // For example, "41523\n" trimmed gives 41523. Anything that is not a number gives 0 from
        // toInt, and the port_ > 0 check then reports that start as failed.
        port_ = process_.readLine().trimmed().toInt();
        return port_ > 0;
    }
    // Kills the child and waits for it, so the Python process has stopped before the QProcess
    // member and the surrounding temporary folder are destroyed.
    ~SmtpServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(30000);
        }
    }
    int port() const { return port_; }
    // The pattern [0-9]*.json matches N.json but not auth-N.json. The .tmp files that the script
    // renames into place end in .tmp, so a half-written message is never listed. Sorting is by
    // name, so 10.json would come before 2.json; the tests rely only on counts or on a single
    // message.
    QStringList Messages() const {
        return QDir(mail_).entryList({QStringLiteral("[0-9]*.json")}, QDir::Files, QDir::Name);
    }
    // One file per AUTH attempt, whether it succeeded or not. An empty list means the client never
    // sent credentials.
    QStringList LoginAttempts() const {
        return QDir(mail_).entryList({QStringLiteral("auth-*.json")}, QDir::Files, QDir::Name);
    }
    // A missing file or invalid JSON yields an empty object, so a failed lookup shows up as empty
    // fields in the checks rather than as a crash.
    QJsonObject Read(const QString& name) const {
        return QJsonDocument::fromJson(test::readFile(QDir(mail_).filePath(name))).object();
    }
    // Returns the raw attachment bytes as decoded and saved by the server's handler, for
    // byte-for-byte comparison with what the stub wrote.
    QByteArray File(const QString& name) const { return test::readFile(QDir(mail_).filePath(name)); }

private:
    QProcess process_;
    QString folder_, mail_;
    int port_ = 0;
};

// Stands in for the PDF export: writes fixed bytes, or fails.
class StubAttachment : public ExportFilter {
public:
    // Name, filter and extension present the stub as a PDF export, so the mail export treats its
    // output as a PDF attachment.
    QString Name() const override { return QStringLiteral("PDF"); }
    QString NameFilter() const override { return QStringLiteral("PDF (*.pdf)"); }
    QString DefaultExtension() const override { return QStringLiteral(".pdf"); }
    // Each call is counted and its path recorded, even when it fails. With fail set, the error
    // text is "Disk full", which the refusal test expects to be wrapped as "The attachment could
    // not be made: Disk full". Otherwise bytes are written atomically, and a write error is passed
    // to Fail.
    bool Export(const PreparedReport&, const QString& path) override {
        ++calls;
        writtenTo = path;
        if (fail) return Fail(QStringLiteral("Disk full"));
        QString error;
        return WriteFileAtomically(path, bytes, &error) || Fail(error);
    }
    // bytes is what each render writes. calls lets tests prove that the attachment was or was not
    // rendered. writtenTo lets a test check that the temporary file is gone afterwards.
    QByteArray bytes;
    bool fail = false;
    int calls = 0;
    QString writtenTo;
};

// A PDF-like file with every byte value and the SMTP end-of-data sequence.
QByteArray SamplePdf() {
    // The second header line carries bytes above 0x7F. 40 rounds of all 256 byte values (NUL
    // included) plus CRLF.CRLF give 15 + 40 × 261 + 6 = 10461 bytes. Any alteration in the
    // transfer encoding or in SMTP's end-of-data handling breaks the equality checks against
    // pdf.bytes.
    QByteArray bytes("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    for (int round = 0; round < 40; ++round) {
        for (int b = 0; b < 256; ++b) bytes.append(char(b));
        bytes.append("\r\n.\r\n");
    }
    return bytes + "%%EOF\n";
}

class MailTest : public ::testing::Test {
protected:
    // The baseline is a valid message with an ASCII sender, Polish text and no dialog, aimed at
    // 127.0.0.1. Tests change only the fields they are about. smtpPort is set by StartServer, or
    // by the tests that start their own server.
    void SetUp() override {
        if (PythonWithSmtpd().isEmpty()) {
            VANTORA_REQUIRE_COMPONENT("python3-aiosmtpd");
        }
        ASSERT_TRUE(dir.isValid());
        pdf.bytes = SamplePdf();
        // The non-ASCII character in the file name makes the attachment's file name need encoding
        // even in the plainest tests.
        pdf.fileName = QStringLiteral("Vantora_Słupy.pdf");
        mail.attachment = &pdf;
        mail.showDialog = false;
        mail.fromAddress = QStringLiteral("jan.kowalski@example.com");
        mail.fromName = QStringLiteral("Jan Kowalski");
        mail.smtpServer = QStringLiteral("127.0.0.1");
        mail.timeoutSeconds = 30;
        mail.to = QStringLiteral("odbiorca@example.com");
        mail.subject = QStringLiteral("Raport");
        mail.messageText = QStringLiteral("W załączniku raport.");
    }
    // Without a login, the server accepts mail with no authentication. The port it picked is
    // copied into the export so that Export connects to it.
    bool StartServer(const QString& login = {}, const QString& password = {}) {
        if (!server.Start(dir.path(), login, password)) return false;
        mail.smtpPort = server.port();
        return true;
    }

    // Members are destroyed in reverse order, so server (declared after dir) is killed before the
    // temporary directory holding its script and mail is removed.
    QTemporaryDir dir;
    SmtpServer server;
    StubAttachment pdf;
    MailExport mail;
    PreparedReport report;
};

// Recipients are separated by both ';' and ',' and end with a trailing separator. Only the two
// real addresses may reach the envelope, and the display name is kept in the To header but dropped
// from RCPT TO.
TEST_F(MailTest, SendsTheReportAttachedWithPolishTextsToEveryRecipient) {
    ASSERT_TRUE(StartServer());
    mail.fromName = QStringLiteral("Łukasz Żółtowski");
    mail.fromCompany = QStringLiteral("Sieci Światłowodowe Sp. z o.o.");
    mail.to = QStringLiteral("Anna Nowak <anna@example.com>; bartek@example.com, ");
    // Long enough to need several encoded words, with a character outside the BMP.
    mail.subject = QStringLiteral("Zestawienie kabli światłowodowych – gmina Łódź, część źdźbła żółć 😀 końcowa");
    // A line holding only "." and a line starting with ".." must arrive unchanged through SMTP
    // dot-stuffing. The mix of \n and \r\n is compared after normalising to LF.
    mail.messageText = QStringLiteral("Dzień dobry,\nw załączniku raport.\r\n.\n..kropki na początku\n\nZażółć gęślą jaźń");
    mail.readConfirmation = true;
    pdf.fileName = QStringLiteral("Vantora_Kable światłowodowe – zestawienie z gminy Łódź i okolic.pdf");

    // Export is called with an empty path, and success here means the server accepted the message.
    ASSERT_TRUE(mail.Export(report, QString())) << mail.ErrorString().toStdString();
    EXPECT_FALSE(mail.Cancelled());
    const QStringList received = server.Messages();
    ASSERT_EQ(received.size(), 1);
    const QJsonObject m = server.Read(received.first());
    // Python's parser reports header or MIME defects it tolerated. Any defect is printed, so
    // malformed encoded words or boundaries fail the test even though parsing went through.
    EXPECT_EQ(m["defects"].toArray().size(), 0) << QJsonDocument(m["defects"].toArray()).toJson().toStdString();
    // 78 is the line-length limit the long Polish subject, the sender name and the file name must
    // be folded or encoded to stay within.
    EXPECT_LE(m["longest_line"].toInt(), 78);
    EXPECT_EQ(m["mail_from"].toString(), "jan.kowalski@example.com");
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"anna@example.com", "bartek@example.com"}));
    // The decoded subject must equal the input exactly, including the emoji outside the BMP, which
    // exercises the split into several encoded words.
    EXPECT_EQ(m["subject"].toString(), mail.subject);
    EXPECT_EQ(m["from_name"].toString(), "Łukasz Żółtowski");
    EXPECT_EQ(m["from_address"].toString(), "jan.kowalski@example.com");
    EXPECT_EQ(m["to"].toArray(), QJsonArray({QJsonArray{"Anna Nowak", "anna@example.com"},
                                             QJsonArray{"", "bartek@example.com"}}));
    QString text = m["text"].toString();
    // The handler returns the text with the line endings it received. Replacing CRLF with LF lets
    // both kinds of input line ending compare equal to the expected LF text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(text, "Dzień dobry,\nw załączniku raport.\n.\n..kropki na początku\n\nZażółć gęślą jaźń");
    const QJsonObject headers = m["headers"].toObject();
    EXPECT_EQ(headers["mime-version"].toString(), "1.0");
    EXPECT_EQ(headers["organization"].toString(), "Sieci Światłowodowe Sp. z o.o.");
    // readConfirmation asks for a read receipt addressed to the sender, in angle brackets.
    EXPECT_EQ(headers["disposition-notification-to"].toString(), "<jan.kowalski@example.com>");
    // The Message-ID must end in the sender's domain. Only its suffix is checked, since the rest
    // differs on every send.
    EXPECT_TRUE(headers["message-id"].toString().endsWith("@example.com>")) << headers["message-id"].toString().toStdString();
    EXPECT_FALSE(headers["date"].toString().isEmpty());
    EXPECT_EQ(m["content_type"].toString(), "multipart/mixed");

    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject attached = attachments.first().toObject();
    EXPECT_EQ(attached["filename"].toString(), pdf.fileName);
    EXPECT_EQ(attached["type"].toString(), "application/pdf");
    EXPECT_EQ(server.File(attached["file"].toString()), pdf.bytes);

    // The attachment was rendered once, into a temporary file that is gone.
    EXPECT_EQ(pdf.calls, 1);
    // The stub recorded the path it was given, and the file there must have been removed once the
    // mail was sent.
    EXPECT_FALSE(QFileInfo::exists(pdf.writtenTo));
}

// Uses the fixture's defaults, so readConfirmation and fromCompany stay unset and their headers
// must be absent. The cleared file name must fall back to report.pdf.
TEST_F(MailTest, PlainAsciiMessageWithoutConfirmationOrCompany) {
    ASSERT_TRUE(StartServer());
    pdf.fileName.clear();
    ASSERT_TRUE(mail.Export(report, QString())) << mail.ErrorString().toStdString();
    ASSERT_EQ(server.Messages().size(), 1);
    const QJsonObject m = server.Read(server.Messages().first());
    // header_names holds every header name, unlike the headers map, so absence can be checked
    // against the full list of what was sent.
    const QStringList names = m["header_names"].toVariant().toStringList();
    EXPECT_FALSE(names.contains("disposition-notification-to"));
    EXPECT_FALSE(names.contains("organization"));
    EXPECT_EQ(m["subject"].toString(), "Raport");
    EXPECT_EQ(m["from_name"].toString(), "Jan Kowalski");
    const QJsonObject attached = m["attachments"].toArray().first().toObject();
    EXPECT_EQ(attached["filename"].toString(), "report.pdf");
    EXPECT_EQ(server.File(attached["file"].toString()), pdf.bytes);
}

TEST_F(MailTest, LoginAgainstServerThatRequiresIt) {
    const QString secret = QStringLiteral("Tajne-Hasło-42");
    // loginAttempts counts the server's auth-N files: 0 means the client refused to send
    // credentials at all. reasonPart is a fragment that the error text must contain.
    struct Case {
        const char* name;
        QString password;
        bool allowPlainText;
        bool sent;
        int loginAttempts;
        const char* reasonPart;
    } cases[] = {
        {"right password", secret, true, true, 1, nullptr},
        {"wrong password", QStringLiteral("zle-haslo-Zly"), true, false, 1, "refused the login name or password"},
        // The server offers no STARTTLS: the login is not sent in clear.
        {"no TLS for the login", secret, false, false, 0, "offers no encrypted connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and server per case keep message and login counts starting from zero. The
        // server is declared after the folder, so it is stopped first when the iteration ends.
        QTemporaryDir folder;
        SmtpServer auth;
        // The script sets auth_require_tls=False, so this server would take the login in clear.
        // Whether the password is sent therefore depends only on allowPlainTextLogin.
        ASSERT_TRUE(auth.Start(folder.path(), QStringLiteral("jan"), secret));
        mail.smtpPort = auth.port();
        mail.login = QStringLiteral("jan");
        mail.password = c.password;
        mail.allowPlainTextLogin = c.allowPlainText;
        // The same fixture export is reused across cases, so login, password and
        // allowPlainTextLogin are overwritten on each pass.
        EXPECT_EQ(mail.Export(report, QString()), c.sent) << mail.ErrorString().toStdString();
        EXPECT_EQ(auth.Messages().size(), c.sent ? 1 : 0);
        EXPECT_EQ(auth.LoginAttempts().size(), c.loginAttempts);
        if (c.sent) {
            EXPECT_TRUE(mail.ErrorString().isEmpty());
            // The server stores session.auth_data, which its authenticator sets to the login name
            // only on success, so this proves the message was sent under that login.
            EXPECT_EQ(auth.Read(auth.Messages().first())["login"].toString(), "jan");
        } else {
            // Every refusal must name its reason and the server host, and must contain neither the
            // password tried nor the right one.
            const QString error = mail.ErrorString();
            EXPECT_TRUE(error.contains(QLatin1String(c.reasonPart))) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("127.0.0.1"))) << error.toStdString();
            EXPECT_FALSE(error.contains(c.password)) << error.toStdString();
            EXPECT_FALSE(error.contains(secret)) << error.toStdString();
        }
    }
}

// A server offering STARTTLS gets TLS, and a certificate nobody vouches for
// stops the mail there: no falling back to clear text, no login sent.
TEST_F(MailTest, OfferedTlsIsUsedAndItsCertificateChecked) {
    // Without openssl, no certificate can be made, so the test hands over to
    // VANTORA_REQUIRE_COMPONENT.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("openssl");
    }
    const QString certificate = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const test::ProgramRun made = test::runProgram(
        openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                  QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString secret = QStringLiteral("Tajne-Hasło-42");
    // Without a login the mail still has to stop at the TLS failure, so the check does not depend
    // on credentials being at stake.
    for (const bool withLogin : {false, true}) {
        SCOPED_TRACE(withLogin ? "with login" : "without login");
        QTemporaryDir folder;
        SmtpServer tls;
        ASSERT_TRUE(tls.Start(folder.path(), QStringLiteral("jan"), secret, certificate, key));
        mail.smtpPort = tls.port();
        mail.login = withLogin ? QStringLiteral("jan") : QString();
        mail.password = withLogin ? secret : QString();
        EXPECT_FALSE(mail.Export(report, QString()));
        EXPECT_TRUE(mail.ErrorString().contains(QLatin1String("the encrypted connection failed")))
            << mail.ErrorString().toStdString();
        EXPECT_FALSE(mail.ErrorString().contains(secret));
        // No auth files and no messages: neither the login nor the mail reached the server after
        // the certificate was rejected.
        EXPECT_TRUE(tls.LoginAttempts().isEmpty());
        EXPECT_TRUE(tls.Messages().isEmpty());
    }
}

TEST_F(MailTest, ServerDownIsToldPlainly) {
    QTcpServer probe;  // a port nobody listens on once it is closed
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port number is read while the listener is bound and then freed, so the connection
    // attempt is refused.
    mail.smtpPort = probe.serverPort();
    probe.close();
    mail.login = QStringLiteral("jan");
    mail.password = QStringLiteral("Tajne-Hasło-42");
    EXPECT_FALSE(mail.Export(report, QString()));
    const QString error = mail.ErrorString();
    // The error must open with this fixed English prefix, naming host and port and the cause,
    // before any further detail.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The e-mail could not be sent through 127.0.0.1 (port %1): no connection")
                                     .arg(mail.smtpPort)))
        << error.toStdString();
    // A login was configured, so this checks that the password is kept out of the error even when
    // the failure happens before any login.
    EXPECT_FALSE(error.contains(mail.password));
}

// Each case changes one field of a valid message. All but one must be refused before the
// attachment is rendered. Header injections through CR or LF in the subject, the recipients, the
// sender's name or the company must never reach the server.
TEST_F(MailTest, RefusesWhatWouldBreakTheHeadersAndSendsNothing) {
    ASSERT_TRUE(StartServer());
    struct Case {
        const char* name;
        std::function<void(MailExport&, StubAttachment&)> change;
        const char* errorPart;
        bool rendered;  // the attachment was made before the refusal
    } cases[] = {
        {"CRLF in the subject", [](MailExport& m, StubAttachment&) { m.subject = "Raport\r\nBcc: obcy@example.net"; },
         "subject must be one line", false},
        {"LF in the subject", [](MailExport& m, StubAttachment&) { m.subject = "Raport\nBcc: obcy@example.net"; },
         "subject must be one line", false},
        {"CRLF in a recipient",
         [](MailExport& m, StubAttachment&) { m.to = "odbiorca@example.com\r\nBcc: obcy@example.net"; },
         "is not an e-mail address", false},
        {"CR in a recipient's name",
         [](MailExport& m, StubAttachment&) { m.to = "Ktoś\rBcc: obcy@example.net <odbiorca@example.com>"; },
         "is not an e-mail address", false},
        {"CRLF after an unclosed <",
         [](MailExport& m, StubAttachment&) { m.to = "Ktoś <odbiorca@example.com\r\nBcc: obcy@example.net"; },
         "is not an e-mail address", false},
        {"recipient without @", [](MailExport& m, StubAttachment&) { m.to = "odbiorca@example.com; kowalski"; },
         "\"kowalski\" is not an e-mail address", false},
        {"angle brackets in an address", [](MailExport& m, StubAttachment&) { m.to = "a>b@example.com"; },
         "is not an e-mail address", false},
        {"no recipient", [](MailExport& m, StubAttachment&) { m.to = " ; , "; }, "No recipient is given", false},
        {"LF in the sender's name", [](MailExport& m, StubAttachment&) { m.fromName = "Jan\nBcc: obcy@example.net"; },
         "sender's name must be one line", false},
        {"CRLF in the company", [](MailExport& m, StubAttachment&) { m.fromCompany = "Firma\r\nX-Evil: 1"; },
         "sender's company must be one line", false},
        {"sender without @", [](MailExport& m, StubAttachment&) { m.fromAddress = "jan.kowalski"; },
         "sender address \"jan.kowalski\" is not an e-mail address", false},
        {"no sender", [](MailExport& m, StubAttachment&) { m.fromAddress.clear(); }, "No sender e-mail address", false},
        {"no server", [](MailExport& m, StubAttachment&) { m.smtpServer.clear(); }, "No SMTP server is set up", false},
        {"server name with a path", [](MailExport& m, StubAttachment&) { m.smtpServer = "evil.example/x?y"; },
         "is not a valid SMTP server name", false},
        {"attachment not made", [](MailExport&, StubAttachment& a) { a.fail = true; },
         "The attachment could not be made: Disk full", true},
        {"no attachment filter", [](MailExport& m, StubAttachment&) { m.attachment = nullptr; },
         "no filter that makes the attachment", false},
    };
    // A new export and stub are made per case, so one case's change and render count cannot leak
    // into the next. Only the fields that make a valid message are copied from the fixture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailExport m;
        StubAttachment a;
        a.bytes = SamplePdf();
        m.attachment = &a;
        m.showDialog = false;
        m.fromAddress = mail.fromAddress;
        m.fromName = mail.fromName;
        m.smtpServer = mail.smtpServer;
        m.smtpPort = mail.smtpPort;
        m.to = mail.to;
        m.subject = mail.subject;
        // The case's change is applied last, on top of the valid baseline.
        c.change(m, a);
        EXPECT_FALSE(m.Export(report, QString()));
        EXPECT_TRUE(m.ErrorString().contains(QLatin1String(c.errorPart))) << m.ErrorString().toStdString();
        // The error text itself must stay on one line, so an injected CR or LF is never echoed
        // back into it.
        EXPECT_FALSE(m.ErrorString().contains(u'\n') || m.ErrorString().contains(u'\r')) << m.ErrorString().toStdString();
        EXPECT_EQ(a.calls, c.rendered ? 1 : 0);
    }
    // Checked after all cases: the server, running throughout, received no message from any
    // refused export.
    EXPECT_TRUE(server.Messages().isEmpty());
}

// An askMessage that returns false stands for the user cancelling. Export then reports success
// with Cancelled set and no error text, and the question comes before rendering, so the stub is
// never called.
TEST_F(MailTest, CancelledDialogSendsNothingAndIsNoError) {
    ASSERT_TRUE(StartServer());
    mail.showDialog = true;
    int asked = 0;
    mail.askMessage = [&asked](MailExport&) {
        ++asked;
        return false;
    };
    EXPECT_TRUE(mail.Export(report, QString()));
    EXPECT_TRUE(mail.Cancelled());
    EXPECT_TRUE(mail.ErrorString().isEmpty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pdf.calls, 0);
    EXPECT_TRUE(server.Messages().isEmpty());

    // Without showDialog the question is not asked.
    mail.showDialog = false;
    // The same export now sends normally, which shows that Cancelled is cleared on the next Export
    // and that askMessage is consulted only with showDialog.
    EXPECT_TRUE(mail.Export(report, QString())) << mail.ErrorString().toStdString();
    EXPECT_FALSE(mail.Cancelled());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.Messages().size(), 1);
}

// As typed: replaces the text and emits textEdited.
void Type(QLineEdit* edit, const QString& text) {
    // Selecting everything first makes insert replace the whole content instead of adding at the
    // cursor.
    edit->selectAll();
    edit->insert(text);
}

// Passing false to UseMailDialog yields the Polish texts checked below; the cancel test passes
// true and expects the English title.
TEST_F(MailTest, DialogSendsWhatTheUserTypedAfterABadRecipientWasPointedOut) {
    ASSERT_TRUE(StartServer());
    ui::ScriptedPrompter prompter;
    mail.showDialog = true;
    mail.to.clear();
    mail.subject = QStringLiteral("Warstwy");
    UseMailDialog(mail, nullptr, false, &prompter);
    struct Seen {
        QString title, subject, problem;
        bool stayedOpen = false;
        bool toFocused = false;
    } seen;
    // The first OK with "bartek" must keep the dialog open, show the problem label and put focus
    // on the recipient field. The corrected values are then sent, and the dialog's result becomes
    // the prompter's answer.
    prompter.answerForm([&seen](QDialog& form) {
        auto& dialog = dynamic_cast<MailDialog&>(form);
        // Showing the dialog gives isVisible and hasFocus their meaning. Without it, both would
        // read false whatever the dialog did.
        dialog.show();
        seen.title = dialog.windowTitle();
        seen.subject = dialog.EdSubject()->text();
        Type(dialog.EdTo(), QStringLiteral("anna@example.com; bartek"));
        QTest::mouseClick(dialog.BtOk(), Qt::LeftButton);
        seen.stayedOpen = dialog.isVisible();
        // The problem text counts only if the label is visible, so a hidden label holding stale
        // text reads as empty.
        seen.problem = dialog.LbProblem()->isVisible() ? dialog.LbProblem()->text() : QString();
        seen.toFocused = dialog.EdTo()->hasFocus();
        Type(dialog.EdTo(), QStringLiteral("anna@example.com; bartek@example.com"));
        Type(dialog.EdSubject(), QStringLiteral("Warstwy – zestawienie"));
        dialog.EdText()->setPlainText(QStringLiteral("Proszę o sprawdzenie.\nPozdrawiam"));
        QTest::mouseClick(dialog.BtOk(), Qt::LeftButton);
        // After the second OK the dialog has accepted, so its result tells Export to send.
        return dialog.result();
    });
    ASSERT_TRUE(mail.Export(report, QString())) << mail.ErrorString().toStdString();
    // One form run means the bad recipient was corrected inside the same dialog, not in a second
    // one.
    EXPECT_EQ(prompter.formsRun, 1);
    EXPECT_EQ(seen.title, "Wyślij raport e-mailem");
    EXPECT_EQ(seen.subject, "Warstwy");
    EXPECT_TRUE(seen.stayedOpen);
    EXPECT_EQ(seen.problem, "„bartek” nie jest adresem e-mail.");

    ASSERT_EQ(server.Messages().size(), 1);
    const QJsonObject m = server.Read(server.Messages().first());
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"anna@example.com", "bartek@example.com"}));
    EXPECT_EQ(m["subject"].toString(), "Warstwy – zestawienie");
    QString text = m["text"].toString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(text, "Proszę o sprawdzenie.\nPozdrawiam");
    // What the user typed stays for the next send.
    EXPECT_EQ(mail.to, "anna@example.com; bartek@example.com");
}

// Here the dialog is cancelled with its own button. The recipient typed before cancelling must be
// discarded, so mail.to keeps the fixture's address, unlike the accepted dialog, which keeps what
// was typed.
TEST_F(MailTest, DialogCancelledWithItsButtonSendsNothing) {
    ASSERT_TRUE(StartServer());
    ui::ScriptedPrompter prompter;
    mail.showDialog = true;
    UseMailDialog(mail, nullptr, true, &prompter);
    QString title;
    prompter.answerForm([&title](QDialog& form) {
        auto& dialog = dynamic_cast<MailDialog&>(form);
        dialog.show();
        title = dialog.windowTitle();
        Type(dialog.EdTo(), QStringLiteral("inny@example.com"));
        QTest::mouseClick(dialog.BtCancel(), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_TRUE(mail.Export(report, QString()));
    EXPECT_TRUE(mail.Cancelled());
    EXPECT_EQ(title, "Send the report by e-mail");
    EXPECT_EQ(mail.to, "odbiorca@example.com");
    // Nothing was rendered and nothing sent, because the cancel came before the attachment was
    // made.
    EXPECT_EQ(pdf.calls, 0);
    EXPECT_TRUE(server.Messages().isEmpty());
}

}  // namespace
