#pragma once

// Sends a report by e-mail: the attachment filter (the PDF export) renders
// the report into a file, which goes out attached to a MIME message over
// SMTP. The report set-up fills the sender and server; the message comes
// from the print command and, when showDialog is on, from the user.

#include "report/ExportFilter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantora::report {

// One recipient as typed: "jan@firma.pl" or "Jan Kowalski <jan@firma.pl>".
struct MailAddress {
    QString name;     // display name, may be empty
    QString address;  // local@domain
};

// Splits a recipient list at ";" and ",", dropping empty entries. False with
// *error (English) when an entry is not a plain address: no "@", blanks or
// control characters in the address, an unclosed "<". *badEntry (when
// given) receives the refused entry, or stays empty when none was given.
bool ParseRecipients(const QString& text, QList<MailAddress>* recipients, QString* error,
                     QString* badEntry = nullptr);

// A plain mailbox: one "@" with text on both sides, no blanks, quotes,
// brackets or control characters.
bool IsMailAddress(const QString& address);

// Text fit for a header: no line breaks or other control characters (tabs
// allowed), which would let it start headers of its own.
bool IsOneLineText(const QString& text);

class MailExport : public ExportFilter {
public:
    MailExport();
    ~MailExport() override;
    MailExport(const MailExport&) = delete;
    MailExport& operator=(const MailExport&) = delete;

    QString Name() const override { return QStringLiteral("E-mail"); }
    QString NameFilter() const override { return {}; }
    QString DefaultExtension() const override { return {}; }
    // Asks the dialog (when shown), renders the attachment and sends the
    // message; path is not used. A dialog answered with Cancel is no error:
    // true, nothing sent, Cancelled() true.
    bool Export(const PreparedReport& report, const QString& path) override;
    bool Cancelled() const { return cancelled_; }

    // Sender and server (the report set-up).
    QString fromAddress;
    QString fromName;
    QString fromCompany;
    QString login;     // empty: no login
    QString password;  // in memory only, never written out; wiped by the destructor
    QString smtpServer;
    int smtpPort = 25;  // 465: TLS from the start (smtps)
    int timeoutSeconds = 60;
    bool showDialog = true;
    bool readConfirmation = false;
    // The login is sent only over TLS (the server must offer STARTTLS, or
    // port 465). Set this only for a server on a trusted network that has
    // no TLS: the password then crosses the network readable.
    bool allowPlainTextLogin = false;

    // The message.
    QString to;  // one or more addresses separated by ";" or ","
    QString subject;
    QString messageText;

    // Renders the report into the attached file (the PDF export); owned by
    // the caller. Its fileName names the attachment ("report.pdf" when empty).
    ExportFilter* attachment = nullptr;

    // Shows the message to the user before sending; false: cancelled.
    std::function<bool(MailExport&)> askMessage;

    // The attachment's name as sent: the attachment filter's file name
    // without folders, or "report.pdf".
    QString AttachmentName() const;
    // Checks the sender, recipients and header texts; false with *error.
    bool CheckMessage(QString* error) const;
    // The whole message as sent (CRLF lines), with the attachment's bytes.
    // Call only after CheckMessage succeeded.
    QByteArray BuildMessage(const QByteArray& attachmentBytes) const;

private:
    bool Send(const QByteArray& message, const QList<MailAddress>& recipients);
    QString FailureText(const QString& reason) const;

    bool cancelled_ = false;
};

}  // namespace vantora::report
