#pragma once

// The about box: the program's name, producer, version, application GUID and
// the producer's contact data, all from the settings store.

#include "platform/ui/Prompter.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;

namespace vantora {

class TOrbAplMain;

namespace widgets {
class LinkLabel;
}

class TF_OrbToolsAbout : public QDialog {
    Q_OBJECT

public:
    explicit TF_OrbToolsAbout(QWidget* parent = nullptr);

    TOrbAplMain* OrbMain = nullptr;

    // Takes the texts from OrbMain and the running program's version.
    void Fill();

    QLabel* ProgramName() const { return name_; }
    QLabel* Producer() const { return producer_; }
    QLabel* Version() const { return version_; }
    widgets::LinkLabel* Id() const { return id_; }
    widgets::LinkLabel* WebSite() const { return web_; }
    widgets::LinkLabel* Email() const { return email_; }
    QLabel* Phone() const { return phone_; }
    QLabel* Address() const { return address_; }
    QPushButton* CloseButton() const { return close_; }
    QTabWidget* Pages() const { return pages_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToTexts();
    void CopyId();
    void OpenWebSite();
    void OpenEmail();

    QTabWidget* pages_;
    QLabel* name_;
    QLabel* producerCaption_;
    QLabel* producer_;
    QLabel* version_;
    QLabel* idCaption_;
    widgets::LinkLabel* id_;
    QLabel* webCaption_;
    widgets::LinkLabel* web_;
    QLabel* emailCaption_;
    widgets::LinkLabel* email_;
    QLabel* phoneCaption_;
    QLabel* phone_;
    QLabel* addressCaption_;
    QLabel* address_;
    QPushButton* close_;
};

class TOrbToolsAbout {
public:
    TOrbAplMain* OrbMain = nullptr;

    // Shows TF_OrbToolsAbout modally through the prompter.
    void ShowAbout(ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
