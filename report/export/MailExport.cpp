/*
 * Builds a MIME e-mail that carries a rendered report and sends it over SMTP through libcurl.
 * Export drives the flow: the optional askMessage callback, then CheckMessage for the settings and
 * recipients, then the attachment filter writing into a temporary folder. BuildMessage then
 * assembles the headers, a base64 text part and a base64 attachment, and Send hands the bytes to
 * curl. ParseRecipients runs again wherever the recipient list is needed, so CheckMessage must
 * succeed first, because BuildMessage and Send rely on the sender holding an '@'. The header
 * helpers keep every user string either printable ASCII or RFC 2047/2231 encoded, so no value can
 * add header lines.
 */
#include "report/export/MailExport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <mutex>

namespace vantora::report {

namespace {

// The line end that SMTP and MIME message syntax require after every header and body line.
constexpr char kCrLf[] = "\r\n";

// True only when every UTF-16 unit lies in 0x20..0x7e. An empty string passes, and any control or
// non-ASCII unit fails. Callers use this test to choose between sending text as it is and encoding
// it.
bool IsPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    }
    return true;
}

// RFC 2047 encoded words of at most 39 bytes of UTF-8 each (64 characters
// with the frame), never splitting a character, folded onto lines of their own.
QByteArray EncodedWords(const QString& text) {
    // Finished encoded words. chunk collects the UTF-8 bytes of the word being filled.
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        // A valid surrogate pair is taken as one two-unit piece, so its four UTF-8 bytes never end
        // up split across two words.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) length = 2;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        // Example: thirteen three-byte characters fill 39 bytes. The fourteenth would make 42, so
        // the 39 bytes go out as 52 base64 characters, which the 12-character frame brings to 64,
        // and a new chunk starts.
        if (chunk.size() + bytes.size() > 39) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
    }
    // Flushes the last partial chunk. Empty input still yields one empty encoded word, so the
    // header keeps a value.
    if (!chunk.isEmpty() || words.isEmpty()) words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    // Joining with CRLF plus a space folds the header, putting each word on its own continuation
    // line.
    return words.join("\r\n ");
}

// An unstructured header value (Subject, Organization): short printable
// ASCII as it is, anything else encoded.
QByteArray HeaderText(const QString& text) {
    // Text goes out verbatim only when it is printable ASCII, at most 60 characters, and free of
    // '=?', which a reader could take for the start of an encoded word. Anything else, including a
    // long ASCII subject, is encoded so that EncodedWords does the folding.
    if (IsPrintableAscii(text) && text.size() <= 60 && !text.contains(QLatin1String("=?"))) return text.toLatin1();
    return EncodedWords(text);
}

// A display name before an address: a quoted string in ASCII, encoded
// words otherwise.
QByteArray Phrase(const QString& name) {
    // Uses the same test as HeaderText. Backslashes are doubled before quotes are escaped; in the
    // other order, the backslash added before a quote would itself be doubled and would end the
    // quoted string.
    if (IsPrintableAscii(name) && name.size() <= 60 && !name.contains(QLatin1String("=?"))) {
        QByteArray quoted = name.toLatin1();
        quoted.replace('\\', "\\\\");
        quoted.replace('"', "\\\"");
        return '"' + quoted + '"';
    }
    return EncodedWords(name);
}

// Writes '<address>' alone or 'phrase <address>'. The address passes through toLatin1 unchanged,
// so callers hand in addresses whose domain AceDomain has already turned to ACE.
QByteArray Mailbox(const MailAddress& mailbox) {
    const QByteArray address = '<' + mailbox.address.toLatin1() + '>';
    return mailbox.name.isEmpty() ? address : Phrase(mailbox.name) + ' ' + address;
}

// Splits base64 into CRLF-ended lines of 76 characters, the MIME limit for encoded body lines. The
// reserve covers two bytes per full line plus the last partial line. Empty input gives an empty
// result.
QByteArray Base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    lines.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76) lines += encoded.mid(at, 76) + "\r\n";
    return lines;
}

// A name is quoted as it is only when it is printable ASCII without quote or backslash, so the
// quoted string needs no escaping. Both FileNameParameter and the name parameter in BuildMessage
// use this test.
bool IsPlainFileName(const QString& name) {
    return IsPrintableAscii(name) && !name.contains(u'"') && !name.contains(u'\\');
}

// The file name parameter of the attachment: quoted in ASCII, otherwise
// RFC 2231 percent-encoded UTF-8 in pieces that keep the lines short.
QByteArray FileNameParameter(const QString& name) {
    if (IsPlainFileName(name)) return "filename=\"" + name.toLatin1() + '"';
    // Letters, digits, the unreserved '-._~' and the listed symbols stay as they are. Every other
    // byte, including spaces, quotes and non-ASCII bytes, becomes %XX.
    const QByteArray encoded = "UTF-8''" + name.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    QByteArrayList pieces;
    // Cuts the value into pieces of at most 60 bytes, numbered filename*0*, filename*1* and so on.
    for (qsizetype at = 0; at < encoded.size();) {
        qsizetype length = qMin<qsizetype>(60, encoded.size() - at);
        // Never cut a %XX escape.
        if (at + length < encoded.size()) {
            // Applies only when more text follows the cut. If the piece would end on '%' or on
            // '%X', it is shortened by one or two bytes so the escape moves whole into the next
            // piece. Example: with '%' at offset 59, the length drops from 60 to 59.
            if (encoded[at + length - 1] == '%') length -= 1;
            else if (encoded[at + length - 2] == '%') length -= 2;
        }
        pieces.append("filename*" + QByteArray::number(pieces.size()) + "*=" + encoded.mid(at, length));
        at += length;
    }
    // A single piece needs no numbering and goes out as one extended parameter.
    if (pieces.size() == 1) return "filename*=" + encoded;
    // Puts each piece on its own folded continuation line.
    return pieces.join(";\r\n ");
}

// Only a .pdf suffix, compared case-insensitively, maps to application/pdf. Every other name is
// sent as generic binary.
QByteArray ContentTypeOf(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("pdf")) return "application/pdf";
    return "application/octet-stream";
}

// Ace form of a domain for the envelope and headers; empty when it is none.
QString AceDomain(const QString& domain) {
    // An empty label (a leading, trailing or doubled dot) makes the domain unusable and yields an
    // empty string, which IsMailAddress treats as failure.
    if (domain.isEmpty() || domain.startsWith(u'.') || domain.endsWith(u'.') || domain.contains(QLatin1String("..")))
        return {};
    // ASCII domains pass unchanged. Other domains go through QUrl::toAce, and an empty conversion
    // again means no usable domain.
    if (IsPrintableAscii(domain)) return domain;
    return QString::fromLatin1(QUrl::toAce(domain));
}

// curl_global_init must run once before any easy handle is used. call_once lets concurrent first
// sends share that single initialisation.
void GlobalCurlInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Read cursor over the message for curl's upload callback. data must stay valid until
// curl_easy_perform returns.
struct Upload {
    const QByteArray* data;
    qsizetype position = 0;
};

// Copies as much of the remaining message as fits in curl's buffer and advances the cursor.
// Returning 0 once everything is copied tells curl the upload is finished.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = upload->data->size() - upload->position;
    const qsizetype n = qMin(room, left);
    memcpy(buffer, upload->data->constData() + upload->position, size_t(n));
    upload->position += n;
    return size_t(n);
}

// Keeps the server's last refusal (a 4xx or 5xx reply). Only what the
// server sent is looked at: what we send holds the login.
int WatchReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // Keeps only incoming lines, so outgoing AUTH lines carrying credentials never reach
    // serverReply. Each line starting with 4 or 5 overwrites the previous one, leaving the last
    // refusal. Returning 0 lets curl go on.
    if (type != CURLINFO_HEADER_IN) return 0;
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (line.size() >= 3 && (line[0] == '4' || line[0] == '5')) *static_cast<QString*>(user) = QString::fromUtf8(line);
    return 0;
}

}  // namespace

// Refuses C0 controls except tab, and refuses DEL. CR and LF are among the refused characters, so
// a passing value cannot start a header line. Unlike IsPrintableAscii it accepts non-ASCII text,
// which the header helpers then encode.
bool IsOneLineText(const QString& text) {
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f) return false;
    }
    return true;
}

// Requires exactly one '@' that is neither first nor last, no blank, control or listed special
// character anywhere, an ASCII local part, and a domain AceDomain accepts. Example: 'a@b' passes,
// while 'a@@b', '@b', 'a@' and 'a b@c' fail. A non-ASCII domain passes if it converts to ACE.
bool IsMailAddress(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1) return false;
    static const QString forbidden = QStringLiteral("<>\"(),;:\\[] ");
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || forbidden.contains(c)) return false;
    }
    if (!IsPrintableAscii(address.left(at))) return false;
    return !AceDomain(address.mid(at + 1)).isEmpty();
}

// Clears the outputs first, so a failure never leaves stale entries from an earlier call. Entries
// are split at every ';' or ',' regardless of quotes, so a display name containing a comma becomes
// two entries.
bool ParseRecipients(const QString& text, QList<MailAddress>* recipients, QString* error, QString* badEntry) {
    recipients->clear();
    if (badEntry) badEntry->clear();
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    for (const QString& part : text.split(separators)) {
        const QString entry = part.trimmed();
        if (entry.isEmpty()) continue;
        MailAddress mailbox;
        // With a '<', the entry must end in '>'. The text before '<' becomes the name, with one
        // pair of surrounding quotes removed, and the text between the brackets becomes the
        // address.
        const qsizetype open = entry.indexOf(u'<');
        if (open >= 0) {
            if (!entry.endsWith(u'>')) {
                if (badEntry) *badEntry = entry.simplified();
                *error = QStringLiteral("\"%1\" is not an e-mail address.").arg(entry.simplified());
                return false;
            }
            mailbox.name = entry.left(open).trimmed();
            if (mailbox.name.size() >= 2 && mailbox.name.startsWith(u'"') && mailbox.name.endsWith(u'"'))
                mailbox.name = mailbox.name.mid(1, mailbox.name.size() - 2);
            mailbox.address = entry.mid(open + 1, entry.size() - open - 2).trimmed();
        } else {
            mailbox.address = entry;
        }
        // The name is only checked to be one line; Phrase quotes or encodes it when the message is
        // built.
        if (!IsOneLineText(mailbox.name) || !IsMailAddress(mailbox.address)) {
            if (badEntry) *badEntry = entry.simplified();
            *error = QStringLiteral("\"%1\" is not an e-mail address.").arg(entry.simplified());
            return false;
        }
        const qsizetype at = mailbox.address.indexOf(u'@');
        // Stores the domain in ACE form, so later code can write addresses with toLatin1 directly.
        mailbox.address = mailbox.address.left(at + 1) + AceDomain(mailbox.address.mid(at + 1));
        recipients->append(mailbox);
    }
    // A text that is empty or holds only separators is also an error.
    if (recipients->isEmpty()) {
        *error = QStringLiteral("No recipient is given.");
        return false;
    }
    return true;
}

MailExport::MailExport() = default;

// Overwrites the password's characters with zeros before releasing the string.
MailExport::~MailExport() {
    password.fill(QChar(u'\0'));
    password.clear();
}

QString MailExport::AttachmentName() const {
    // QFileInfo::fileName drops any folder part, and then control characters are removed.
    QString name = attachment ? QFileInfo(attachment->fileName).fileName() : QString();
    // Only the name goes out; nothing in it may reach the header's syntax.
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    name = name.trimmed();
    // An empty, '.' or '..' result would name the temporary folder itself rather than a file in
    // it, so report.pdf is used instead.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QStringLiteral("report.pdf");
    return name;
}

bool MailExport::CheckMessage(QString* error) const {
    if (smtpServer.trimmed().isEmpty()) {
        *error = QStringLiteral("No SMTP server is set up for sending e-mail.");
        return false;
    }
    QUrl url;
    // StrictMode makes QUrl reject names a host cannot hold. Send uses the same trimmed name.
    url.setHost(smtpServer.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("\"%1\" is not a valid SMTP server name.").arg(smtpServer.simplified());
        return false;
    }
    if (smtpPort < 1 || smtpPort > 65535) {
        *error = QStringLiteral("%1 is not a valid SMTP port.").arg(smtpPort);
        return false;
    }
    if (!IsMailAddress(fromAddress.trimmed())) {
        *error = fromAddress.trimmed().isEmpty()
                     ? QStringLiteral("No sender e-mail address is set up.")
                     : QStringLiteral("The sender address \"%1\" is not an e-mail address.").arg(fromAddress.simplified());
        return false;
    }
    // References to the three free-text header fields, each paired with the wording for its error.
    // 'to' is checked separately by ParseRecipients.
    const struct {
        const QString& text;
        const char* what;
    } headers[] = {{subject, "subject"}, {fromName, "sender's name"}, {fromCompany, "sender's company"}};
    for (const auto& header : headers) {
        if (!IsOneLineText(header.text)) {
            *error = QStringLiteral("The %1 must be one line of text without control characters.")
                         .arg(QLatin1String(header.what));
            return false;
        }
    }
    QList<MailAddress> recipients;
    // The parsed list is thrown away; only the verdict and the error text are kept.
    return ParseRecipients(to, &recipients, error);
}

QByteArray MailExport::BuildMessage(const QByteArray& attachmentBytes) const {
    QList<MailAddress> recipients;
    QString ignored;
    // Parses the recipients again. Once CheckMessage has passed this cannot fail, so the error
    // text is ignored.
    ParseRecipients(to, &recipients, &ignored);
    const QString sender = fromAddress.trimmed();
    const qsizetype at = sender.indexOf(u'@');
    // CheckMessage guarantees an '@' here. The domain is rewritten to ACE while the '@' keeps its
    // index, so mid(at + 1) on senderAce is still the domain.
    const QString senderAce = sender.left(at + 1) + AceDomain(sender.mid(at + 1));
    // One random UUID serves both the Message-ID and the boundary. Base64 lines never contain '-'
    // or '_', so no body line can match '--' followed by the boundary.
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray boundary = "=_vantora_" + id;

    QByteArray m;
    m += "From: " + Mailbox({fromName.trimmed(), senderAce}) + kCrLf;
    QByteArrayList mailboxes;
    for (const MailAddress& r : recipients) mailboxes.append(Mailbox(r));
    // Puts each recipient on its own folded continuation line.
    m += "To: " + mailboxes.join(",\r\n ") + kCrLf;
    m += "Subject: " + HeaderText(subject) + kCrLf;
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + kCrLf;
    m += "Message-ID: <" + id + '@' + senderAce.mid(at + 1).toLatin1() + '>' + kCrLf;
    if (!fromCompany.trimmed().isEmpty()) m += "Organization: " + HeaderText(fromCompany.trimmed()) + kCrLf;
    // Asks the receiving client to send a read receipt to the sender's address.
    if (readConfirmation) m += "Disposition-Notification-To: <" + senderAce.toLatin1() + '>' + kCrLf;
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n";
    m += "\r\n";

    QString text = messageText;
    // Line ends are first unified to LF (CRLF first, then lone CR) and then turned into CRLF, so
    // mixed input yields one CRLF per line with no doubled breaks. The base64 encoding below frees
    // the text from SMTP line-length rules.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    m += "--" + boundary + kCrLf;
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += Base64Lines(text.toUtf8());

    const QString name = AttachmentName();
    m += "--" + boundary + kCrLf;
    m += "Content-Type: " + ContentTypeOf(name);
    // The older name parameter is added only for names that can be quoted as they are. Encoded
    // names appear only in the disposition's filename*.
    if (IsPlainFileName(name)) m += ";\r\n name=\"" + name.toLatin1() + '"';
    m += kCrLf;
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Content-Disposition: attachment;\r\n " + FileNameParameter(name) + "\r\n\r\n";
    m += Base64Lines(attachmentBytes);
    // The closing delimiter ends with '--' and marks the end of the multipart body.
    m += "--" + boundary + "--\r\n";
    return m;
}

bool MailExport::Export(const PreparedReport& report, const QString& path) {
    Q_UNUSED(path);
    // Resets state from the previous run, so Cancelled and the error describe this call only.
    ClearError();
    cancelled_ = false;
    QString error;
    // Checked before the dialog, so the user is not asked to write a message that cannot be sent.
    if (!attachment) return Fail(QStringLiteral("The e-mail export has no filter that makes the attachment."));
    // The callback may change any public field, which is why CheckMessage runs after it.
    if (showDialog && askMessage && !askMessage(*this)) {
        cancelled_ = true;
        return true;
    }
    if (!CheckMessage(&error)) return Fail(error);

    // QTemporaryDir removes the folder and the rendered file when this call returns, whether
    // sending worked or not.
    QTemporaryDir folder;
    if (!folder.isValid()) return Fail(QStringLiteral("No temporary folder for the attachment: %1").arg(folder.errorString()));
    const QString file = folder.filePath(AttachmentName());
    if (!attachment->Export(report, file))
        return Fail(QStringLiteral("The attachment could not be made: %1").arg(attachment->ErrorString()));
    QFile attached(file);
    if (!attached.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("The attachment could not be read: %1").arg(attached.errorString()));
    // The whole attachment is held in memory, and BuildMessage then holds a base64 copy of it as
    // well.
    const QByteArray bytes = attached.readAll();
    attached.close();

    QList<MailAddress> recipients;
    // Rebuilt because Send needs the envelope recipients separately from the To header.
    ParseRecipients(to, &recipients, &error);
    return Send(BuildMessage(bytes), recipients);
}

QString MailExport::FailureText(const QString& reason) const {
    QString text = QStringLiteral("The e-mail could not be sent through %1 (port %2): %3.")
                       .arg(smtpServer.trimmed())
                       .arg(smtpPort)
                       .arg(reason);
    // Whatever a server echoes, the password never reaches a message.
    if (!password.isEmpty()) text.replace(password, QStringLiteral("***"));
    return text;
}

bool MailExport::Send(const QByteArray& message, const QList<MailAddress>& recipients) {
    GlobalCurlInit();
    CURL* curl = curl_easy_init();
    if (!curl) return Fail(QStringLiteral("The e-mail could not be sent: the mail library did not start."));

    QUrl url;
    // Port 465 selects smtps, with TLS from the first byte. Any other port starts in plain text
    // and relies on STARTTLS as requested by CURLOPT_USE_SSL below.
    url.setScheme(smtpPort == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(smtpServer.trimmed());
    url.setPort(smtpPort);
    const QByteArray urlText = url.toEncoded();
    const QString sender = fromAddress.trimmed();
    const qsizetype at = sender.indexOf(u'@');
    // Envelope sender, written with the same ACE domain as the From header.
    const QByteArray from = '<' + (sender.left(at + 1) + AceDomain(sender.mid(at + 1))).toLatin1() + '>';
    curl_slist* rcpt = nullptr;
    // Delivery follows these envelope recipients, not the To header.
    for (const MailAddress& r : recipients) rcpt = curl_slist_append(rcpt, ('<' + r.address.toLatin1() + '>').constData());

    // curl receives these locals by pointer, so they must stay alive until curl_easy_perform
    // returns. user and secret are UTF-8 copies that curl reads directly.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QString serverReply;
    Upload upload{&message};
    QByteArray user = login.toUtf8();
    QByteArray secret = password.toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
    // Limits the handle to SMTP, so the URL cannot lead curl into another protocol.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Stops curl from using signals, which it would otherwise do for timeouts during name
    // resolution and which is unsafe when sending from a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    // TLS whenever the server offers it; a login travels only encrypted
    // unless the owner allowed otherwise.
    const bool plainLoginRefused = !login.isEmpty() && !allowPlainTextLogin;
    // CURLUSESSL_ALL makes curl stop instead of continuing without TLS. CURLUSESSL_TRY uses TLS
    // when it is offered and otherwise goes on in plain text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(plainLoginRefused ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!login.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData());
    }
    // A zero or negative setting falls back to 60 seconds. The same value bounds connecting, each
    // server reply and any stall, since a transfer slower than 1 byte per second for that long is
    // aborted.
    const long timeout = timeoutSeconds > 0 ? long(timeoutSeconds) : 60L;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, WatchReplies);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &serverReply);
    // Verbose mode must be on for curl to call the debug function, which is how WatchReplies sees
    // the server's lines.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(curl);
    // The handles are released before the result is examined, and the password copy is zeroed
    // whether sending worked or not.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    secret.fill('\0');
    if (code == CURLE_OK) return true;

    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    // Quotes the server's last refusal for the cases where it explains the failure.
    const QString said = serverReply.isEmpty() ? QString() : QStringLiteral("; the server answered \"%1\"").arg(serverReply);
    QString reason;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        reason = QStringLiteral("the server name is not known");
        break;
    case CURLE_COULDNT_CONNECT:
        reason = QStringLiteral("no connection could be made, the server refused it or cannot be reached (%1)")
                     .arg(detail);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        reason = QStringLiteral("the server did not answer within %1 seconds").arg(timeout);
        break;
    case CURLE_LOGIN_DENIED:
        reason = QStringLiteral("the server refused the login name or password") + said;
        break;
    case CURLE_USE_SSL_FAILED:
        // The wording depends on whether TLS was required because a login would otherwise have
        // crossed in plain text.
        reason = plainLoginRefused
                     ? QStringLiteral("the server offers no encrypted connection (STARTTLS), so the login and "
                                      "password were not sent")
                     : QStringLiteral("the encrypted connection could not be started") + said;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
        reason = QStringLiteral("the encrypted connection failed (%1)").arg(detail);
        break;
    default:
        // For other codes a refusal sent by the server is the clearest reason. Without one, curl's
        // generic text and its error buffer are used.
        if (!serverReply.isEmpty())
            reason = QStringLiteral("the server refused the message (%1)").arg(serverReply);
        else
            reason = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(curl_easy_strerror(code)), detail);
        break;
    }
    // FailureText adds the server and port and masks the password.
    return Fail(FailureText(reason));
}

}  // namespace vantora::report
