// The mail dialog of a report sent by e-mail, as the preview shows it, and
// the same after OK with a recipient that is not an address.
#include "GalleryPage.h"

#include "report/ui/MailDialog.h"

#include <QLineEdit>

namespace vantora::gallery {

namespace {

class SamplePdf : public report::ExportFilter {
public:
    QString Name() const override { return QStringLiteral("PDF"); }
    QString NameFilter() const override { return QStringLiteral("PDF (*.pdf)"); }
    QString DefaultExtension() const override { return QStringLiteral(".pdf"); }
    bool Export(const report::PreparedReport&, const QString&) override { return false; }
};

report::MailDialog* MakeDialog(GalleryContext& context) {
    static SamplePdf pdf;
    pdf.fileName = QStringLiteral("Vantora_Warstwy.pdf");
    report::MailExport mail;
    mail.attachment = &pdf;
    mail.fromName = QStringLiteral("Łukasz Żółtowski");
    mail.fromAddress = QStringLiteral("lukasz.zoltowski@firma.pl");
    mail.to = QStringLiteral("anna.nowak@firma.pl");
    mail.subject = context.english ? QStringLiteral("Layers") : QStringLiteral("Warstwy");
    mail.messageText = context.english ? QStringLiteral("Please find the report attached.\n\nBest regards\nŁukasz")
                                       : QStringLiteral("W załączniku raport „Warstwy”.\n\nPozdrawiam\nŁukasz");
    return new report::MailDialog(mail, context.english);
}

QWidget* MailDialogPage(GalleryContext& context) { return MakeDialog(context); }

QWidget* MailDialogProblemPage(GalleryContext& context) {
    report::MailDialog* dialog = MakeDialog(context);
    dialog->EdTo()->setText(QStringLiteral("anna.nowak@firma.pl; bartek"));
    dialog->accept();  // stays open and says why
    return dialog;
}

}  // namespace

VANTORA_GALLERY_PAGE("mail-dialog", MailDialogPage);
VANTORA_GALLERY_PAGE("mail-dialog-problem", MailDialogProblemPage);

}  // namespace vantora::gallery
