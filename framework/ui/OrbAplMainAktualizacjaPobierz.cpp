/*
 * Builds the non-modal download progress form: a caption, a progress bar and a plain-text status
 * line, with Polish or English texts chosen once from the settings. UseFor puts a factory into the
 * download's CreateView, so the download makes the form through Open when it needs a view. The
 * download then feeds the form through DownloadProgress and DownloadStatus.
 */
#include "OrbAplMainAktualizacjaPobierz.h"

#include "framework/OrbAplMain.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <limits>

namespace vantora {

TF_AplMainAktualizacjaPobierz::TF_AplMainAktualizacjaPobierz(const TOrbAplMain* settings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("F_AplMainAktualizacjaPobierz"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Null settings mean Polish texts.
    const bool english = settings && settings->IsEnglish();
    setWindowTitle(english ? QStringLiteral("Update") : QStringLiteral("Aktualizacja programu"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(8);
    caption_ = new QLabel(english ? QStringLiteral("Download progress:") : QString::fromUtf8("Postęp pobierania:"), this);
    caption_->setObjectName(QStringLiteral("Label1"));
    root->addWidget(caption_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    root->addWidget(progress_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setTextFormat(Qt::PlainText);
    root->addWidget(status_);
    setMinimumWidth(fontMetrics().averageCharWidth() * 56);
}

std::unique_ptr<UpdateDownloadView> TF_AplMainAktualizacjaPobierz::Open(const TOrbAplMain* settings,
                                                                        QWidget* parent) {
    auto form = std::make_unique<TF_AplMainAktualizacjaPobierz>(settings, parent);
    // The Window flag makes the form a separate top-level window even when it has a parent.
    form->setWindowFlag(Qt::Window);
    form->show();
    return form;
}

void TF_AplMainAktualizacjaPobierz::UseFor(TOrbMainAktualizacje& download, QWidget* parent) {
    const TOrbAplMain* settings = download.orbAplMain;
    // settings and parent are captured now, but the form is created only when the download calls
    // CreateView.
    download.CreateView = [settings, parent] { return Open(settings, parent); };
}

void TF_AplMainAktualizacjaPobierz::DownloadProgress(qint64 received, qint64 total) {
    // An unknown or non-positive total shows an empty 0 to 100 bar.
    if (total <= 0) {
        progress_->setRange(0, 100);
        progress_->setValue(0);
        return;
    }
    // The bar counts in int: large sizes are scaled down alike.
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max()) ++shift;
    // For example, a total of 5000000000 needs shift 2, giving a range of 0 to 1250000000.
    // received is clamped to total, so the value never exceeds the range.
    progress_->setRange(0, int(total >> shift));
    progress_->setValue(int(qMin(received, total) >> shift));
}

void TF_AplMainAktualizacjaPobierz::DownloadStatus(const QString& text) {
    status_->setText(text);
}

}  // namespace vantora
