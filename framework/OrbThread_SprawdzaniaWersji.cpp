/*
 * Runs the update check on a worker thread. The constructor captures the settings it needs and
 * starts the thread. run() announces the start, fetches the pointer document and then the record
 * it names, and compares the record's HTTPSETPVER with the program's own number. The outcome goes
 * into statusText_, update_, pairs_ and problem_. A queued call then writes the pairs into the
 * settings and emits checkFinished on the object's own thread. Get() does every fetch and limits
 * it by scheme, size, time-out and Stop().
 */
#include "framework/OrbThread_SprawdzaniaWersji.h"

#include "framework/OrbToolsFileVer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace vantora {

namespace {

// Only A–Z are lowered; other letters stay as they are.
QString AsciiLower(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

// The value under a name of the pair list; names are case-insensitive.
QString PairValue(const QStringList& pairs, const QString& name) {
    // The first pair whose name matches wins, and pairs without '=' are skipped. The value keeps
    // any later '=': "a=b=c" gives "b=c" for name a.
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq >= 0 && pair.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return pair.mid(eq + 1);
    }
    return QString();
}

}  // namespace

TThread_SprawdzaniaWersji::OwnVersion TThread_SprawdzaniaWersji::RunningProgram() {
    TOrbToolsFileVer version;
    version.ReadVersion();
    // The control number is the value compared with HTTPSETPVER; the info text is what the status
    // shows.
    return {version.FileVerKontrolna(), version.FileVerInfo()};
}

TThread_SprawdzaniaWersji::TThread_SprawdzaniaWersji(TOrbAplMain& apl, QObject* parent)
    : TThread_SprawdzaniaWersji(apl, RunningProgram(), parent) {}

TThread_SprawdzaniaWersji::TThread_SprawdzaniaWersji(TOrbAplMain& apl, OwnVersion own,
                                                     QObject* parent)
    : QThread(parent),
      apl_(apl),
      macros_(apl),
      pointer_(apl.GetStrExpanded(QStringLiteral("HTTPConfig"))),
      english_(apl.IsEnglish()),
      own_(std::move(own)) {
    setObjectName(QStringLiteral("TThread_SprawdzaniaWersji"));
    // Called last, so every member is initialized before run() can read it.
    start();
}

TThread_SprawdzaniaWersji::~TThread_SprawdzaniaWersji() {
    Stop();
    // Waits for run() to end before the members it uses are destroyed.
    wait();
}

void TThread_SprawdzaniaWersji::Stop() {
    // From now on Get() refuses to start a new request.
    requestInterruption();
    // Ends the request's event loop in the thread, and every later one at once.
    quit();
}

QString TThread_SprawdzaniaWersji::SearchingText(bool english) {
    return english ? QStringLiteral("Searching for update")
                   : QStringLiteral("Trwa wyszukiwanie aktualizacji");
}

QString TThread_SprawdzaniaWersji::NoInformationText(bool english) {
    return english ? QStringLiteral("No update information.")
                   : QStringLiteral("Brak informacji o aktualizacji.");
}

QString TThread_SprawdzaniaWersji::RecordAddress(const QByteArray& pointerBody) {
    QString text = QString::fromUtf8(pointerBody).trimmed();
    // An address followed by an HTML fragment: the address alone.
    const qsizetype lt = text.indexOf(u'<');
    if (lt > 0) text.truncate(lt);
    return text.trimmed();
}

QStringList TThread_SprawdzaniaWersji::ParseRecord(const QString& body) {
    // The server writes one flat object in a one-element array, without white
    // space between tokens; the values carry no escapes other than "\/".
    QString text = u' ' + body.trimmed() + u' ';
    text.remove(QStringLiteral(" [{"));
    text.remove(QStringLiteral("}] "));
    QStringList pairs;
    const QString separator = QStringLiteral("\":\"");
    for (QString piece : text.split(QStringLiteral(",\""))) {
        const qsizetype at = piece.indexOf(separator);
        // Pieces without a quoted value, such as numbers or nulls, are dropped.
        if (at < 0) continue;
        piece.replace(at, separator.size(), QStringLiteral("="));
        piece.remove(u'"');
        piece.replace(QStringLiteral("\\/"), QStringLiteral("/"));
        pairs << piece;
    }
    return pairs;
}

void TThread_SprawdzaniaWersji::run() {
    const QString searching = SearchingText(english_);
    // This QThread object belongs to the thread that created it, so a queued call on it runs
    // there, not inside run().
    QMetaObject::invokeMethod(
        this, [this, searching] { emit checkStarted(searching); }, Qt::QueuedConnection);

    // Reset on each run, so a failed check reports "no information" and no update.
    statusText_ = NoInformationText(english_);
    update_ = false;
    pairs_.clear();
    try {
        // Created inside run() so that the manager and its replies live in the worker thread.
        QNetworkAccessManager http;
        Check(http);
    } catch (...) {
        // A failed check leaves the panel at "no information".
    }

    // The queued call works on copies taken here.
    const QStringList pairs = pairs_;
    const QString status = statusText_;
    const bool update = update_;
    QMetaObject::invokeMethod(
        this,
        [this, pairs, status, update] {
            for (const QString& pair : pairs) {
                const qsizetype eq = pair.indexOf(u'=');
                // Pairs with an empty name are skipped.
                if (eq > 0) apl_.SetValue(pair.left(eq), pair.mid(eq + 1));
            }
            emit checkFinished(status, update);
        },
        Qt::QueuedConnection);
}

void TThread_SprawdzaniaWersji::Check(QNetworkAccessManager& http) {
    if (pointer_.isEmpty()) {
        problem_ = QStringLiteral("HTTPConfig is empty");
        return;
    }
    QByteArray body;
    QString address;
    // When Get() fails, problem_ already holds its reason.
    if (Get(http, QUrl(pointer_), body, problem_)) address = RecordAddress(body);
    if (address.isEmpty()) {
        if (problem_.isEmpty()) problem_ = QStringLiteral("the pointer document names no record");
        return;
    }
    // The pointer may name the record by macros ($Name, $Ver, $aplguidshort ...).
    address = AsciiLower(macros_.ExpandMacros(address));
    body.clear();
    if (!Get(http, QUrl(address), body, problem_)) return;
    // An answer under 3 bytes counts as an empty record.
    if (body.size() < 3) {
        problem_ = QStringLiteral("the version record is empty: ") + address;
        return;
    }
    pairs_ = ParseRecord(QString::fromUtf8(body));

    bool numeric = false;
    qint64 offered =
        PairValue(pairs_, QStringLiteral("HTTPSETPVER")).trimmed().toLongLong(&numeric);
    // A missing or non-numeric HTTPSETPVER counts as 0. With own 120 and offered 121 an update is
    // reported; with offered 120 it is not.
    if (!numeric) offered = 0;
    if (own_.number < offered) {
        statusText_ = (english_ ? QStringLiteral("Download the update (")
                                : QStringLiteral("Pobierz aktualizację (")) +
                      PairValue(pairs_, QStringLiteral("WERSJA")) + u')';
        update_ = true;
    } else {
        statusText_ =
            (english_ ? QStringLiteral("No updates (") : QStringLiteral("Brak aktualizacji (")) +
            own_.text + u')';
    }
}

bool TThread_SprawdzaniaWersji::Get(QNetworkAccessManager& http, const QUrl& url, QByteArray& body,
                                    QString& problem) {
    body.clear();
    const QString scheme = url.scheme().toLower();
    // Only the web: an address from the server never reads a local file.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        problem = QStringLiteral("not an http or https address: ") + url.toString();
        return false;
    }
    if (isInterruptionRequested()) {
        problem = QStringLiteral("stopped");
        return false;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    // The request is aborted after 10 s without transferred data.
    request.setTransferTimeout(ReadTimeoutMs);
    // Redirects are followed except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is deleted on every return path.
    std::unique_ptr<QNetworkReply> reply(http.get(request));

    bool tooLarge = false;
    QEventLoop loop;
    // The flag marks the size limit, because abort() also finishes the reply with an error, which
    // is checked only after tooLarge.
    const auto cut = [&] {
        tooLarge = true;
        reply->abort();
    };
    connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Checked as soon as headers arrive, before any of the body is read.
        if (length.isValid() && length.toLongLong() > MaxBody) cut();
    });
    connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > MaxBody) cut();
    });
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    // If the reply is still unfinished here, the loop was ended by quit() rather than by finished.
    if (!reply->isFinished()) {
        // Stop(): the loop ended before the answer.
        reply->abort();
        problem = QStringLiteral("stopped");
        return false;
    }
    if (tooLarge) {
        body.clear();
        problem =
            QStringLiteral("the answer is larger than %1 bytes: ").arg(MaxBody) + url.toString();
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        body.clear();
        problem = reply->errorString() + QStringLiteral(": ") + url.toString();
        return false;
    }
    // Takes the data still buffered after the last readyRead and applies the size check once more.
    body += reply->readAll();
    if (body.size() > MaxBody) {
        body.clear();
        problem =
            QStringLiteral("the answer is larger than %1 bytes: ").arg(MaxBody) + url.toString();
        return false;
    }
    return true;
}

}  // namespace vantora
