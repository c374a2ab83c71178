#include "WyEksport.h"

#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "framework/ui/InterfaceLanguage.h"
#include "inventory/LayerExport.h"
#include "inventory/MDane.h"
#include "widgets/Localizer.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vantora {

namespace {

const QString kFolderSetting = QStringLiteral("VantoraDane");
const BiText kFolderLabel("", "Folder plików danych", "Data files folder");
const BiText kFolderTitle("", "Folder plików danych aplikacji CAD", "Folder of the CAD application's data files");

int UiLocale() {
    return widgets::Localizer::instance().Locale() == LocaleEnglish ? LocaleEnglish : LocalePolish;
}

}  // namespace

// The labels and buttons are created without text, and Retranslate fills them.
TFWy_Eksport::TFWy_Eksport(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), dane_(dane), prompter_(prompter) {
    setObjectName(QStringLiteral("FWy_Eksport"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 12);
    root->setSpacing(4);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    labelFile_ = label("LabelFile");
    labelPlik_ = label("LabelPlik");
    labelPlik_->setAlignment(Qt::AlignCenter);
    QPalette navy = labelPlik_->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    labelPlik_->setPalette(navy);
    QFont bold = labelPlik_->font();
    bold.setBold(true);
    labelPlik_->setFont(bold);
    labelDane_ = label("LabelDane");
    pbDane_ = new QProgressBar(this);
    pbDane_->setObjectName(QStringLiteral("PbDane"));
    labelPliki_ = label("LabelPliki");
    pbPlik_ = new QProgressBar(this);
    pbPlik_->setObjectName(QStringLiteral("PbPlik"));
    // Ends with range 0..1 at value 0; a range of 0..0 would show Qt's busy indicator instead of
    // an empty bar.
    for (QProgressBar* bar : {pbDane_, pbPlik_}) {
        bar->setRange(0, 0);
        bar->setValue(0);
        bar->setMaximum(1);
        bar->setTextVisible(false);
    }
    labelFolder_ = label("LabelFolder");
    edFolder_ = new QLineEdit(this);
    edFolder_->setObjectName(QStringLiteral("EdFolder"));
    edFolder_->setReadOnly(true);
    btFolder_ = new QPushButton(QStringLiteral("..."), this);
    btFolder_->setObjectName(QStringLiteral("BtFolder"));
    btFolder_->setAutoDefault(false);
    btFolder_->setFixedWidth(32);
    labelFolder_->setBuddy(edFolder_);

    root->addWidget(labelFile_);
    root->addWidget(labelPlik_);
    root->addSpacing(6);
    root->addWidget(labelDane_);
    root->addWidget(pbDane_);
    root->addSpacing(6);
    root->addWidget(labelPliki_);
    root->addWidget(pbPlik_);
    root->addSpacing(10);
    root->addWidget(labelFolder_);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(4);
    folderRow->addWidget(edFolder_, 1);
    folderRow->addWidget(btFolder_);
    root->addLayout(folderRow);
    root->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btEksport_ = new QPushButton(this);
    btEksport_->setObjectName(QStringLiteral("BtEksport"));
    btEksport_->setDefault(true);
    // This Polish design text is replaced by Retranslate a few lines below.
    btEksport_->setText(inventory::kExportButtonDesign.Text(LocalePolish));
    btZamknij_ = new QPushButton(this);
    btZamknij_->setObjectName(QStringLiteral("BtZamknij"));
    btZamknij_->setAutoDefault(false);
    for (QPushButton* b : {btEksport_, btZamknij_}) {
        b->setMinimumWidth(120);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(btEksport_, &QPushButton::clicked, this, &TFWy_Eksport::Eksport);
    connect(btZamknij_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btFolder_, &QPushButton::clicked, this, &TFWy_Eksport::ChooseFolder);

    // Shown with native separators; chosen_ keeps forward slashes.
    edFolder_->setText(QDir::toNativeSeparators(Folder()));
    FollowInterfaceLanguage();
    Retranslate();
    // The destructor unregisters the callback, so it never runs on a destroyed dialog.
    widgets::Localizer::instance().Register(this, [this] { Retranslate(); });

    // A fixed dialog in the middle of the screen.
    setFixedSize(460, sizeHint().height());
    // primaryScreen can be null, and then the dialog keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFWy_Eksport::~TFWy_Eksport() {
    widgets::Localizer::instance().Unregister(this);
}

void TFWy_Eksport::Retranslate() {
    // Any locale other than English gives the Polish texts.
    const int locale = UiLocale();
    setWindowTitle(inventory::kExportCaption.Text(locale));
    labelFile_->setText(inventory::kExportFileLabel.Text(locale));
    labelDane_->setText(inventory::kExportDataLabel.Text(locale));
    labelPliki_->setText(inventory::kExportFilesLabel.Text(locale));
    labelFolder_->setText(kFolderLabel.Text(locale));
    btEksport_->setText(inventory::kExportButton.Text(locale));
    btZamknij_->setText(inventory::kExportCloseButton.Text(locale));
}

QString TFWy_Eksport::Folder() const {
    // Until the user picks a folder, each call reads the stored setting afresh.
    return chosen_.isEmpty() ? dane_.OrbAplMain().GetStr(kFolderSetting) : chosen_;
}

void TFWy_Eksport::ChooseFolder() {
    ui::FileRequest request;
    request.folderOnly = true;
    request.title = kFolderTitle.Text(UiLocale());
    request.folder = Folder();
    const std::optional<QString> folder = prompter_.fileName(request);
    // A cancelled or empty choice keeps the previous folder.
    if (!folder || folder->isEmpty()) return;
    chosen_ = QDir::fromNativeSeparators(*folder);
    edFolder_->setText(QDir::toNativeSeparators(chosen_));
}

void TFWy_Eksport::Eksport() {
    db::ConfigQueries* queries = dane_.Queries();
    if (!queries) return;
    TOrbAplMain& apl = dane_.OrbAplMain();
    // The walk is given the prompter so it can ask or report on its own.
    inventory::LayerExport walk(*queries, apl, &prompter_);
    walk.ShowFileName = [this](const QString& name) { labelPlik_->setText(name); };
    // std::max keeps the maximum at 1 or more; for example, 0 layers gives the range 0..1, not the
    // busy indicator.
    walk.SetLayersMax = [this](int max) { pbDane_->setMaximum(std::max(max, 1)); };
    walk.SetLayersPosition = [this](int position) { pbDane_->setValue(position); };
    walk.SetFilesMax = [this](int max) { pbPlik_->setMaximum(std::max(max, 1)); };
    walk.SetFilesPosition = [this](int position) { pbPlik_->setValue(position); };
    // Repaints the labels and bars during the run without handling the user's clicks.
    walk.ProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    walk.SetButtonsEnabled = [this](bool enabled) {
        btEksport_->setEnabled(enabled);
        btZamknij_->setEnabled(enabled);
        btFolder_->setEnabled(enabled);
    };
    // A caller's OnPrepare can replace any of the callbacks set above before the run starts.
    if (OnPrepare) OnPrepare(walk);
    const QString folder = Folder();
    bool ran = false;
    try {
        ran = walk.Run(folder);
    } catch (const std::exception& e) {
        // The walk has closed its statements and enabled the buttons.
        prompter_.show(ui::MsgType::Error, QString::fromStdString(e.what()), ui::BtnOk);
        // On an error the dialog stays open for another attempt.
        return;
    }
    // Only a folder chosen in this dialog is stored, and only after a run that reports success.
    if (ran && !chosen_.isEmpty()) StoreFolder(folder);
    // Closes the dialog as accepted even when the run reports false.
    accept();
}

void TFWy_Eksport::StoreFolder(const QString& folder) {
    TOrbAplMain& apl = dane_.OrbAplMain();
    // Writes under the same key that Folder() reads, so a later dialog starts in this folder.
    apl.SetValue(kFolderSetting, folder);
    // Kept for the next start too; a registry that refuses leaves it for this run.
    try {
        // The registry gets native separators, while the application value gets forward slashes.
        apl.Registry().setValues(reg::Hive::CurrentUser, apl.AplReg(),
                                 {reg::Value::string(kFolderSetting, QDir::toNativeSeparators(folder))});
    } catch (const std::exception&) {
    }
}

}  // namespace vantora
