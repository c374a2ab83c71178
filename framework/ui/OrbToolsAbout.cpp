/*
 * Builds the about dialog: an Information tab with the program name and version, a form of
 * producer, GUID, web site, e-mail, phone and address, and a Close button. The constructor lays
 * out empty widgets. Fill then sets every text in Polish or English from OrbMain, reads the
 * running program's version, and resizes the dialog through FitToTexts. Fill runs again on each
 * show. Clicking the GUID copies it, and clicking the web or e-mail link opens that address.
 */
#include "OrbToolsAbout.h"

#include "framework/OrbAplMain.h"
#include "framework/OrbToolsFileVer.h"
#include "widgets/LinkLabel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace vantora {

namespace {

// A plain-text, mouse-selectable value label, so shown data can be selected and copied but is
// never interpreted as markup.
QLabel* Value(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

widgets::LinkLabel* Link(QWidget* parent, const char* name) {
    auto* label = new widgets::LinkLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

TF_OrbToolsAbout::TF_OrbToolsAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_OrbToolsAbout"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    // The page has no parent yet; addTab reparents it to the tab widget.
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("TabInformacje"));
    auto* page = new QVBoxLayout(info);
    page->setContentsMargins(18, 18, 18, 18);
    page->setSpacing(10);

    name_ = Value(info, "ProgramName");
    QFont big = name_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name_->setFont(big);
    page->addWidget(name_);
    version_ = Value(info, "Version");
    page->addWidget(version_);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(8);
    // Captions are created empty and get their language-dependent text in Fill.
    auto caption = [&](const char* name) {
        auto* label = new QLabel(info);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    producerCaption_ = caption("ProducerCaption");
    producer_ = Value(info, "Producer");
    form->addRow(producerCaption_, producer_);
    idCaption_ = caption("IdCaption");
    id_ = Link(info, "Id");
    form->addRow(idCaption_, id_);
    webCaption_ = caption("WebSiteCaption");
    web_ = Link(info, "WebSite");
    form->addRow(webCaption_, web_);
    emailCaption_ = caption("EmailCaption");
    email_ = Link(info, "Email");
    form->addRow(emailCaption_, email_);
    phoneCaption_ = caption("PhoneCaption");
    phone_ = Value(info, "Phone");
    form->addRow(phoneCaption_, phone_);
    addressCaption_ = caption("AddressCaption");
    address_ = Value(info, "Address");
    form->addRow(addressCaption_, address_);
    page->addSpacing(6);
    page->addLayout(form);
    page->addStretch();
    // The tab title stays empty until Fill knows the language.
    pages_->addTab(info, QString());
    root->addWidget(pages_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("BtZamknij"));
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close_);
    root->addLayout(buttons);

    connect(id_, &widgets::LinkLabel::clicked, this, &TF_OrbToolsAbout::CopyId);
    connect(web_, &widgets::LinkLabel::clicked, this, &TF_OrbToolsAbout::OpenWebSite);
    connect(email_, &widgets::LinkLabel::clicked, this, &TF_OrbToolsAbout::OpenEmail);
    pages_->setMinimumWidth(fontMetrics().averageCharWidth() * 64);  // on the page: the form sizes itself on show
}

void TF_OrbToolsAbout::Fill() {
    // Without OrbMain the texts are Polish.
    const bool english = OrbMain && OrbMain->IsEnglish();
    const auto text = [english](const char* polish, const char* en) {
        return QString::fromUtf8(english ? en : polish);
    };
    setWindowTitle(text("O programie", "About"));
    pages_->setTabText(0, text("Informacje", "Information"));
    close_->setText(text("Zamknij", "Close"));
    producerCaption_->setText(text("Producent programu:", "Program producer:"));
    idCaption_->setText(QStringLiteral("Id"));
    id_->setToolTip(text("Kliknij, aby skopiować", "Click to copy"));
    webCaption_->setText(text("Strona WWW:", "Web site:"));
    emailCaption_->setText(QStringLiteral("E-mail:"));
    phoneCaption_->setText(text("Telefon:", "Phone:"));
    addressCaption_->setText(text("Adres:", "Address:"));

    TOrbToolsFileVer version;
    version.ReadVersion();
    // With no version section, FileVerInfo is empty and the label shows only the prefix.
    version_->setText(text("Wersja programu: ", "Program version: ") + version.FileVerInfo());
    // Without settings, the program and contact labels keep their earlier text (empty on first
    // fill), and the dialog is still sized for the captions.
    if (!OrbMain) {
        FitToTexts();
        return;
    }
    name_->setText(OrbMain->AplName());
    producer_->setText(OrbMain->AplProducer());
    id_->setText(OrbMain->AplGUID());
    web_->setText(OrbMain->GetStr(QStringLiteral("HTTPMain")));
    email_->setText(OrbMain->GetStr(QStringLiteral("HTTPMainEmail")));
    phone_->setText(OrbMain->GetStr(QStringLiteral("HTTPMainPhone")));
    address_->setText(OrbMain->GetStr(QStringLiteral("HTTPMainAdress")));
    FitToTexts();
}

void TF_OrbToolsAbout::FitToTexts() {
    // Sized for the texts just set; the first show would otherwise keep an
    // earlier, narrower hint and cut the GUID off.
    ensurePolished();
    // Delivers pending layout requests so that activate() and sizeHint() account for the texts
    // just set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layout()->activate();
    // expandedTo keeps the dialog at least its minimum size, which the tab widget's minimum width
    // feeds into.
    resize(sizeHint().expandedTo(minimumSize()));
}

void TF_OrbToolsAbout::showEvent(QShowEvent* event) {
    // The dialog refills on every show, so settings or language changed since the last show
    // appear. The Fill that ShowAbout calls beforehand therefore runs again here.
    Fill();
    QDialog::showEvent(event);
}

void TF_OrbToolsAbout::CopyId() { QGuiApplication::clipboard()->setText(id_->text()); }

// When the system cannot open an address nothing else happens.
void TF_OrbToolsAbout::OpenWebSite() {
    // fromUserInput accepts an address stored without a scheme and adds one.
    if (!web_->text().isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(web_->text()));
}

void TF_OrbToolsAbout::OpenEmail() {
    // The stored address is prefixed with mailto: so the system hands it to a mail client.
    if (!email_->text().isEmpty()) QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + email_->text()));
}

void TOrbToolsAbout::ShowAbout(ui::Prompter& prompter, QWidget* parent) {
    // The form lives on the stack for the modal run. Filling it before execForm sizes it before it
    // first appears.
    TF_OrbToolsAbout form(parent);
    form.OrbMain = OrbMain;
    form.Fill();
    prompter.execForm(form);
}

}  // namespace vantora
