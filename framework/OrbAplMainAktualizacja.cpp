/*
 * Downloads the program's installer from the address in the settings and offers to start it.
 * Execute checks the setup address, the file extension, an http/https address with a host, a
 * writable downloads folder and a SHA-256 digest. It fails with a message at the first gap.
 * Download then streams the file into a temporary save file while hashing it. Only a complete,
 * successful and matching download is renamed to the target. CreateView, when set, supplies a
 * progress view, and OpenUrl hands the installer or the folder to the system.
 */
#include "OrbAplMainAktualizacja.h"

#include "OrbAplMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>

namespace vantora {

namespace {

#ifdef Q_OS_WIN
constexpr const char* DefaultExtension = ".exe";
#else
constexpr const char* DefaultExtension = ".deb";
#endif

// A stalled server ends the download instead of holding the form open.
constexpr int StallTimeoutMs = 30000;

// The extension ends up in a file name: a dot and a few letters or digits only.
bool AcceptableExtension(const QString& ext) {
    // E.g. ".exe" or ".msi" pass; "exe", "." or ".tar.gz" do not.
    static const QRegularExpression pattern(QStringLiteral("^\\.[A-Za-z0-9]{1,16}$"));
    return pattern.match(ext).hasMatch();
}

// Accepts exactly 64 hex digits after trimming, that is 32 bytes; anything else gives an empty
// array, which Execute treats as no digest.
QByteArray DigestFrom(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString trimmed = text.trimmed();
    if (!hex.match(trimmed).hasMatch()) return {};
    return QByteArray::fromHex(trimmed.toLatin1());
}

}  // namespace

// Picks the English text only when the settings object exists and says English; otherwise the text
// is Polish.
QString TOrbMainAktualizacje::Text(const char* polish, const char* english) const {
    const bool inEnglish = orbAplMain && orbAplMain->IsEnglish();
    return QString::fromUtf8(inEnglish ? english : polish);
}

// The extension comes from the setting or the platform default (".exe" on Windows, ".deb"
// elsewhere); one that fails the check gives an empty name.
QString TOrbMainAktualizacje::SetupFileName() const {
    if (!orbAplMain) return {};
    QString ext = orbAplMain->GetStr(QString::fromLatin1(ExtensionSetting)).trimmed();
    if (ext.isEmpty()) ext = QString::fromLatin1(DefaultExtension);
    if (!AcceptableExtension(ext)) return {};
    return orbAplMain->GetSetupName() + ext;
}

QUrl TOrbMainAktualizacje::SourceUrl() const {
    if (!orbAplMain) return {};
    const QString base = orbAplMain->GetSetupUrl();
    const QString file = SetupFileName();
    if (base.isEmpty() || file.isEmpty()) return {};
    // The base address ends where the file name begins (normally with "/").
    const QString name = orbAplMain->GetSetupName();
    return QUrl((base + name).toLower() + file.mid(name.size()));
}

// Records the detail, deletes the named partial file if any, shows the error and returns false so
// callers can return it directly.
bool TOrbMainAktualizacje::Fail(ui::Prompter& prompter, const QString& detail, const QString& partial) {
    lastError_ = detail;
    if (!partial.isEmpty()) QFile::remove(partial);
    QString text = Text("Nastąpił błąd podczas pobierania aktualizacji programu",
                        "An error occurred while downloading update");
    if (!detail.isEmpty()) text += QStringLiteral("\n\n") + detail;
    prompter.show(ui::MsgType::Error, text, ui::BtnOk);
    return false;
}

bool TOrbMainAktualizacje::Execute(ui::Prompter& prompter) {
    lastError_.clear();
    if (!orbAplMain || orbAplMain->GetSetupUrl().isEmpty()) {
        lastError_ = QStringLiteral("no setup address");
        prompter.show(ui::MsgType::Warning,
                      Text("Brak informacji o dostępnej aktualizacji",
                           "No information about the update is available"),
                      ui::BtnOk);
        return false;
    }

    // Created before the checks and released only after the install question is answered, so it
    // lives through the download and the question.
    std::unique_ptr<UpdateDownloadView> view = CreateView ? CreateView() : nullptr;

    const QString name = SetupFileName();
    if (name.isEmpty())
        return Fail(prompter, Text("Niedozwolone rozszerzenie pliku instalatora: %1",
                                   "The installer's file extension is not allowed: %1")
                                  .arg(orbAplMain->GetStr(QString::fromLatin1(ExtensionSetting))));
    const QUrl url = SourceUrl();
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return Fail(prompter, Text("Niedozwolony adres instalatora: %1", "The installer's address is not allowed: %1")
                                  .arg(url.toString()));

    const QString folder = orbAplMain->GetDownloadFolder(true, true);
    const QString target = folder.isEmpty() ? QString() : QDir(folder).filePath(name);
    const QString cannotWrite = Text("Nie można zapisać pliku w folderze pobierania: %1",
                                     "The file cannot be written to the downloads folder: %1");
    if (folder.isEmpty())
        return Fail(prompter, cannotWrite.arg(orbAplMain->GetStr(QStringLiteral("IDDownloads"))));
    // An existing target must be a regular file and removable; a folder of that name stops the
    // update.
    if (QFileInfo::exists(target) && (!QFileInfo(target).isFile() || !QFile::remove(target)))
        return Fail(prompter, cannotWrite.arg(target));

    // Without a digest the file could never be opened: do not fetch it at all.
    const QByteArray digest = DigestFrom(orbAplMain->GetStr(QString::fromLatin1(DigestSetting)));
    if (digest.isEmpty())
        return Fail(prompter, Text("Informacja o aktualizacji nie podaje sumy kontrolnej SHA-256 instalatora.",
                                   "The update information gives no SHA-256 digest of the installer."));

    // Download leaves its reason in lastError_, which Fail then shows.
    if (!Download(url, target, digest, view.get())) return Fail(prompter, lastError_, target);

    const ui::Result answer = prompter.message(
        {ui::MsgType::Confirmation, QString(),
         Text("Aktualizacja została pobrana, zainstalować ją (wymaga zamkniecia programu) ?",
              "The update has been downloaded, install it (requires closing the program)?"),
         ui::BtnYes | ui::BtnNo});
    view.reset();
    // Declining opens the downloads folder instead and still returns false.
    if (answer != ui::BtnYes) {
        if (OpenUrl) OpenUrl(QUrl::fromLocalFile(folder));
        return false;
    }
    // The program ends only when the installer really was handed over.
    if (OpenUrl && OpenUrl(QUrl::fromLocalFile(target))) return true;
    lastError_ = QStringLiteral("installer not opened");
    prompter.show(ui::MsgType::Error,
                  Text("Nie można uruchomić instalatora: %1", "The installer cannot be started: %1").arg(target),
                  ui::BtnOk);
    return false;
}

bool TOrbMainAktualizacje::Download(const QUrl& url, const QString& target, const QByteArray& digest,
                                    UpdateDownloadView* view) {
    const auto status = [view](const QString& text) {
        if (view) view->DownloadStatus(text);
    };
    const auto progress = [view](qint64 received, qint64 total) {
        if (view) view->DownloadProgress(received, total);
    };

    // Written beside the target under a temporary name and renamed only when
    // complete and verified, so the target never holds a partial file.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        lastError_ = Text("Nie można zapisać pliku w folderze pobierania: %1",
                          "The file cannot be written to the downloads folder: %1")
                         .arg(target) +
                     QStringLiteral(" (") + file.errorString() + QStringLiteral(")");
        return false;
    }

    QNetworkAccessManager client;
    client.setCookieJar(nullptr);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Mozilla/5.0 (compatible; ") + orbAplMain->GetStr(QStringLiteral("OSComputerName")) +
                          QStringLiteral(") "));
    request.setRawHeader("Accept", "text/html, */*");
    // Cookies are neither loaded nor saved automatically for this request.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The transfer stops when no data moves for 30 seconds, and the reply then finishes with an
    // error.
    request.setTransferTimeout(StallTimeoutMs);

    status(Text("Łączenie z %1", "Connecting to %1").arg(url.host()));
    progress(0, 0);
    QNetworkReply* reply = client.get(request);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QString writeError;
    qint64 total = -1;
    qint64 written = 0;

    // Content-Length, when sent, becomes the expected size checked after the transfer; -1 means
    // unknown.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        total = length.isValid() ? length.toLongLong() : -1;
        status(Text("Pobieranie %1", "Downloading %1").arg(QFileInfo(target).fileName()));
        progress(0, total);
    });
    // Streamed to disk as it arrives; the body is never held whole.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // After a write failure the rest of the body is ignored and the reply is aborted, so the
        // loop ends.
        if (!writeError.isEmpty()) return;
        const QByteArray chunk = reply->readAll();
        if (file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            reply->abort();
            return;
        }
        hash.addData(chunk);
        written += chunk.size();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [&](qint64 received, qint64 size) { progress(received, size); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks in a local event loop until the reply finishes; the handlers above run inside it and
    // use these locals by reference.
    if (!reply->isFinished()) loop.exec();

    // Bytes left unread at the finish are added here to the same file and hash.
    const QByteArray rest = reply->readAll();
    if (writeError.isEmpty() && !rest.isEmpty()) {
        if (file.write(rest) != rest.size()) writeError = file.errorString();
        hash.addData(rest);
        written += rest.size();
    }
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // Status, error and text are copied out first, because the reply is only scheduled for
    // deletion.
    reply->deleteLater();

    // Checks run in order: write failure, network error, status outside 2xx, a body shorter than
    // Content-Length, then the digest. E.g. Content-Length 1000 with 900 bytes written fails as
    // interrupted even without a network error.
    if (!writeError.isEmpty()) {
        lastError_ = writeError;
        return false;
    }
    if (error != QNetworkReply::NoError) {
        lastError_ = errorText;
        return false;
    }
    if (httpStatus < 200 || httpStatus > 299) {
        lastError_ = QStringLiteral("HTTP %1").arg(httpStatus);
        return false;
    }
    if (total >= 0 && written != total) {
        lastError_ = Text("Transfer przerwany: pobrano %1 z %2 bajtów.", "Transfer interrupted: %1 of %2 bytes received.")
                         .arg(written)
                         .arg(total);
        return false;
    }
    status(Text("Sprawdzanie pobranego pliku", "Verifying the downloaded file"));
    if (hash.result() != digest) {
        lastError_ = Text("Suma kontrolna SHA-256 pobranego pliku nie zgadza się z podaną w informacji o aktualizacji.",
                          "The SHA-256 digest of the downloaded file does not match the update information.");
        return false;  // the save file is dropped unrenamed
    }
    // Only commit renames the temporary file onto the target; every earlier return leaves the
    // target absent.
    if (!file.commit()) {
        lastError_ = file.errorString();
        return false;
    }
    status(Text("Pobrano %1", "Downloaded %1").arg(QFileInfo(target).fileName()));
    return true;
}

}  // namespace vantora
