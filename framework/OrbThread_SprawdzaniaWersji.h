#pragma once

// The background check for a newer version of the program: asks the update
// server for the pointer document (the address under the HTTPConfig
// setting), then for the version record it names, and merges the record's
// pairs into the settings store. The thread touches no widget: its owner
// shows the outcome from the two signals, which arrive on the owner's thread.

#include "framework/OrbAplMain.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

class QNetworkAccessManager;
class QUrl;

namespace vantora {

class TThread_SprawdzaniaWersji : public QThread {
    Q_OBJECT

public:
    // The user agent of both requests (the blank inside the parentheses and
    // the trailing blank are what the update server has always seen).
    static inline const QByteArray UserAgent = QByteArrayLiteral("Mozilla/5.0 (compatible; ) ");
    // Inactivity time-out of a request.
    static constexpr int ReadTimeoutMs = 10000;
    // Larger answers are cut off: neither document is more than a few lines.
    static constexpr qint64 MaxBody = 1024 * 1024;

    // The program whose version is compared; the running program by default.
    struct OwnVersion {
        qint64 number = 0;
        QString text;
    };
    static OwnVersion RunningProgram();

    // Reads the settings it needs and starts at once. The settings store
    // must outlive the thread object.
    explicit TThread_SprawdzaniaWersji(TOrbAplMain& apl, QObject* parent = nullptr);
    TThread_SprawdzaniaWersji(TOrbAplMain& apl, OwnVersion own, QObject* parent = nullptr);
    // Stops the check and waits for it.
    ~TThread_SprawdzaniaWersji() override;

    // Asks the check to end; a request under way is aborted. Call wait() after.
    void Stop();

    // The outcome, once the thread has finished.
    QString StatusText() const { return statusText_; }
    bool UpdateFlag() const { return update_; }
    QStringList Pairs() const { return pairs_; }
    // Why no record was read (empty when one was), for logs and the command line.
    QString Problem() const { return problem_; }

    // The texts of the panel.
    static QString SearchingText(bool english);
    static QString NoInformationText(bool english);

    // The record's address out of the pointer document's body.
    static QString RecordAddress(const QByteArray& pointerBody);
    // The record's name=value pairs.
    static QStringList ParseRecord(const QString& body);

signals:
    // On the owner's thread, when the check begins (text: "searching").
    void checkStarted(const QString& text);
    // On the owner's thread, after the record's pairs are in the settings.
    void checkFinished(const QString& statusText, bool update);

protected:
    void run() override;

private:
    void Check(QNetworkAccessManager& http);
    // HTTP GET of an http or https address; false on any error.
    bool Get(QNetworkAccessManager& http, const QUrl& url, QByteArray& body, QString& problem);

    TOrbAplMain& apl_;
    // A copy for the macros of the record's address, read in the thread.
    const TOrbAplMain macros_;
    const QString pointer_;
    const bool english_;
    const OwnVersion own_;

    QString statusText_;
    bool update_ = false;
    QStringList pairs_;
    QString problem_;
};

}  // namespace vantora
