#pragma once

// The update download's progress form: shown, not modal, while the
// installer is fetched.

#include "framework/OrbAplMainAktualizacja.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vantora {

class TOrbAplMain;

class TF_AplMainAktualizacjaPobierz : public QDialog, public UpdateDownloadView {
    Q_OBJECT

public:
    // settings: gives the language.
    explicit TF_AplMainAktualizacjaPobierz(const TOrbAplMain* settings, QWidget* parent = nullptr);

    // Makes the form, shows it and hands it over as the download's view.
    static std::unique_ptr<UpdateDownloadView> Open(const TOrbAplMain* settings, QWidget* parent);
    // Lets the download show this form.
    static void UseFor(TOrbMainAktualizacje& download, QWidget* parent);

    void DownloadProgress(qint64 received, qint64 total) override;
    void DownloadStatus(const QString& text) override;

    QLabel* Caption() const { return caption_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* Status() const { return status_; }

private:
    QLabel* caption_;
    QProgressBar* progress_;
    QLabel* status_;
};

}  // namespace vantora
