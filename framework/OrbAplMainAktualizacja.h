#pragma once

// The update download: fetches the installer the version record offers into
// the downloads folder, checks it against the SHA-256 digest the record
// carries and, when the user agrees, hands it to the system to open.

#include "platform/ui/Prompter.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace vantora {

class TOrbAplMain;

// What the download shows while it runs (the progress form).
class UpdateDownloadView {
public:
    virtual ~UpdateDownloadView() = default;
    // total <= 0: the size is not known (yet).
    virtual void DownloadProgress(qint64 received, qint64 total) = 0;
    virtual void DownloadStatus(const QString& text) = 0;
};

class TOrbMainAktualizacje {
public:
    // The settings giving the address, the digest and the folder.
    TOrbAplMain* orbAplMain = nullptr;
    // Makes the shown progress view; none: the download runs unseen.
    std::function<std::unique_ptr<UpdateDownloadView>()> CreateView;
    // Hands a file or folder to the system; the installer is never started
    // any other way.
    std::function<bool(const QUrl&)> OpenUrl;

    // Downloads, verifies and offers the installer. True when the installer
    // was started and the program should end.
    bool Execute(ui::Prompter& prompter);

    // The installer's name with its extension (the setting HTTPSETUPEXT,
    // checked); empty when the extension is not acceptable.
    QString SetupFileName() const;
    // The address the installer is fetched from; empty without HTTPSetup.
    QUrl SourceUrl() const;
    // Why the last Execute failed (for the log and the tests).
    QString LastError() const { return lastError_; }

    static constexpr const char* DigestSetting = "HTTPSETUPSHA256";
    static constexpr const char* ExtensionSetting = "HTTPSETUPEXT";

private:
    QString Text(const char* polish, const char* english) const;
    bool Fail(ui::Prompter& prompter, const QString& detail, const QString& partial = {});
    bool Download(const QUrl& url, const QString& target, const QByteArray& digest, UpdateDownloadView* view);

    QString lastError_;
};

}  // namespace vantora
