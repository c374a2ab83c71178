// Reports from the command line: a stored template or a template file
// rendered over the data module's data sets, and an object table written as
// the main window's export and report write it.

#include "Cli.h"
#include "CliSession.h"

#include "db/ConfigQueries.h"
#include "framework/OrbAplMain.h"
#include "inventory/MainCommands.h"
#include "inventory/ObjectCatalogue.h"
#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"
#include "report/ReportModel.h"
#include "report/Renderer.h"
#include "reports/GridExport.h"
#include "reports/GridReport.h"
#include "reports/ModuleSources.h"
#include "reports/ReportExports.h"
#include "reports/OrbAplMainFrSetVariable.h"
#include "widgets/GridView.h"

#include <QFile>
#include <QFileInfo>

namespace vantora::cli {

namespace {

// Printed after any usage error from either command by runReports; the report formats listed are
// the names FilterFor knows, while export-table checks its three formats itself.
const char* const kUsage =
    "usage: vantora-cli report (--template DESCRIPTION | --template-file FILE.fr3)\n"
    "                          --format pdf|xlsx|xls|docx|pptx|html|html5|xml|jpeg|tiff --out FILE\n"
    "       vantora-cli export-table (--cad | --drawing FILE.dxf) --table VT_... --format xls|xlsx|pdf --out FILE\n"
    "  common options: --login NAME (password on stdin) --locale 1045|1033 --cadid N\n";

// The filter of a --format value; null for an unknown one.
report::ExportFilter* FilterFor(ReportExports& exports, const QString& format) {
    // A name-to-filter table over the caller's ReportExports, so a returned pointer is valid only
    // while that exports object lives, which reportCommand keeps in the same scope.
    const struct {
        const char* name;
        report::ExportFilter* filter;
    } formats[] = {{"pdf", &exports.pdf},   {"xlsx", &exports.xlsx}, {"xls", &exports.xls},
                   {"docx", &exports.docx}, {"pptx", &exports.pptx}, {"html", &exports.html},
                   {"html5", &exports.html5}, {"xml", &exports.xml}, {"jpeg", &exports.jpeg},
                   {"tiff", &exports.tiff}};
    // A linear, case-sensitive comparison: "PDF" is not found and yields null, which reportCommand
    // turns into a usage error.
    for (const auto& f : formats)
        if (format == QLatin1String(f.name)) return f.filter;
    return nullptr;
}

// takeValue already rejects an empty value; this adds that the option must be present, so a
// missing --out fails before any session is started.
QString RequiredValue(QStringList& args, const char* name) {
    const QString value = takeValue(args, name);
    if (value.isNull()) throw UsageError(std::string(name) + " is required");
    return value;
}

// Called only after Session::Start has taken the common options, so anything still in args is
// unknown to both the command and the session.
void NoArgumentsLeft(const QStringList& args) {
    if (!args.isEmpty()) throw UsageError(("unexpected argument: " + args.first()).toStdString());
}

// The set-up as the program makes it after the login; a mail password that
// cannot be deciphered only costs the mail export its password.
void InitExports(TOrbAplMainFrSetVariable& setup, CliIo& io) {
    // Any std::exception from the set-up becomes a warning and the command goes on to write its
    // report.
    try {
        setup.InitExports();
    } catch (const std::exception& e) {
        io.err << "warning: the mail password cannot be read: " << e.what() << '\n';
    }
}

// What the renderer could not do, each once.
void TellNotices(const report::PreparedReport& prepared, CliIo& io) {
    // Notices go to the error stream so that standard output carries only the "written" line.
    for (const QString& notice : prepared.notices) io.err << "report: " << notice << '\n';
}

// Returns the exit code: 1 with the filter's own error text when the export fails, 0 otherwise;
// the page count comes from the prepared report.
int Write(report::ExportFilter& filter, const report::PreparedReport& prepared, const QString& out, CliIo& io) {
    if (!filter.Export(prepared, out)) {
        io.err << filter.ErrorString() << '\n';
        return 1;
    }
    io.out << "written: " << out << " (" << prepared.pages.size() << " pages)\n";
    return 0;
}

// reportCommand ensures exactly one of description and file is non-null; for a file, its name
// without the last extension becomes the report name, so "a.b.fr3" gives "a.b".
report::Document LoadTemplate(Session& s, const QString& description, const QString& file) {
    QByteArray bytes;
    QString name;
    if (!file.isNull()) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + file + ": " + in.errorString()).toStdString());
        bytes = in.readAll();
        name = QFileInfo(file).completeBaseName();
    } else {
        if (!s.dane().Queries()) throw std::runtime_error("no configuration database is open");
        data::DataSet& templates = s.dane().Queries()->Get(QStringLiteral("Q_DsReportTemplate"));
        // An already active query is used as it stands; it is opened only when inactive.
        if (!templates.Active()) templates.Open();
        int found = -1;
        const int opis = templates.FieldIndex(QStringLiteral("OPIS"));
        // Rows are scanned in order and the loop stops at the first exact OPIS match, so duplicate
        // descriptions resolve to the earliest row.
        for (int row = 0; row < templates.RecordCount() && found < 0; ++row)
            if (templates.RowValue(row, opis).toString() == description) found = row;
        if (found < 0) throw std::runtime_error(("no report template named " + description).toStdString());
        const QVariant text = templates.RowValue(found, templates.FieldIndex(QStringLiteral("TEMPLATE")));
        bytes = text.toString().toUtf8();
        name = description;
    }
    report::Document document;
    QString error;
    // A blank or whitespace-only template from either source yields a new empty report instead of
    // a parse error; only non-blank bytes that ReadFr3 rejects fail the command.
    if (bytes.trimmed().isEmpty()) {
        document = report::NewReport();
    } else if (!report::ReadFr3(bytes, document, &error)) {
        throw std::runtime_error(("the template cannot be read: " + error).toStdString());
    }
    // The report is named after its template, as the templates window names it.
    document.root->SetProp(QStringLiteral("ReportOptions.Name"), name);
    return document;
}

// The command's own options are taken first, then Session::Start takes the common ones, and only
// then are leftovers rejected; usage errors here come before the session starts, so a bad format
// costs no login.
int reportCommand(QStringList args, CliIo& io) {
    const QString description = takeValue(args, "--template");
    const QString file = takeValue(args, "--template-file");
    // Equal nullness means both options were given or neither was; either case is a usage error.
    if (description.isNull() == file.isNull()) throw UsageError("give either --template DESCRIPTION or --template-file FILE");
    const QString format = RequiredValue(args, "--format");
    const QString out = RequiredValue(args, "--out");
    ReportExports exports;
    report::ExportFilter* filter = FilterFor(exports, format);
    if (!filter) throw UsageError(("unknown format: " + format).toStdString());

    Session s(io);
    // false: no drawing options are taken, so --cad or --drawing would be left over and rejected
    // as unexpected.
    s.Start(args, false);
    NoArgumentsLeft(args);
    const report::Document document = LoadTemplate(s, description, file);
    // A data set the module lacks is said by the renderer, once.
    const ModuleSources sources = SourcesFor(s.dane(), document);

    TOrbAplMainFrSetVariable setup(s.apl(), exports);
    InitExports(setup, io);
    // Read back from the document, so the title is the name LoadTemplate set, the file's base name
    // for a template file.
    const QString title = document.root->Prop(QStringLiteral("ReportOptions.Name"));
    setup.SetReportTitle(title, QString());

    report::RenderContext context;
    context.sources = sources.Sources();
    // Variables are looked up on demand during rendering; the lambda holds the session by
    // reference, and the session outlives the Render call.
    context.variable = [&s](const QString& name) { return s.dane().ReportVariableValue(name); };
    const report::PreparedReport prepared = report::Render(document, context);
    TellNotices(prepared, io);
    return Write(*filter, prepared, out, io);
}

int exportTableCommand(QStringList args, CliIo& io) {
    const QString tableName = RequiredValue(args, "--table");
    const QString format = RequiredValue(args, "--format");
    const QString out = RequiredValue(args, "--out");
    if (format != QLatin1String("xls") && format != QLatin1String("xlsx") && format != QLatin1String("pdf"))
        throw UsageError("--format is xls, xlsx or pdf");
    // The name is tried first as given, then lower-cased as a table key, so either form is
    // accepted.
    const inventory::ObjectKind* kind = inventory::FindKind(tableName);
    if (!kind) kind = inventory::FindKindByTableKey(tableName.toLower());
    if (!kind) throw UsageError(("no object table named " + tableName).toStdString());

    Session s(io);
    // true: this command needs --cad or --drawing, and Import below needs that drawing.
    s.Start(args, true);
    NoArgumentsLeft(args);
    if (!s.Import()) throw std::runtime_error("no drawing is open in the CAD program");
    data::MemTable* table = s.dane().ObjectTable(kind->code);
    if (!table) throw std::runtime_error(("no object table " + tableName).toStdString());

    // The main window's view of the table, as the user left its layout.
    const bool english = s.apl().IsEnglish();
    widgets::GridView view(kind->ViewName(), table, kind->gridView.columns);
    const QString ini = s.apl().GetGridConfigFile();
    // The saved layout is applied only when the configuration file is named and exists; otherwise
    // the view keeps the kind's own columns.
    if (!ini.isEmpty() && QFileInfo::exists(ini)) view.RestoreLayout(ini, inventory::kMainFormName);
    // Only rows the view shows count; the message follows the program's language and the exit code
    // is 1.
    if (view.SeenRows().empty()) {
        io.err << (english ? "There are no records to export." : "Nie ma rekordów do eksportu.") << '\n';
        return 1;
    }

    // xls and xlsx are written straight from the grid view; only pdf goes through the report
    // renderer below.
    if (format != QLatin1String("pdf")) {
        QString error;
        const bool written = format == QLatin1String("xls") ? ExportGridToXls(view, out, &error)
                                                            : ExportGridToXlsx(view, out, &error);
        if (!written) {
            io.err << error << '\n';
            return 1;
        }
        io.out << "written: " << out << " (" << view.SeenRows().size() << " rows)\n";
        return 0;
    }

    ReportExports exports;
    TOrbAplMainFrSetVariable setup(s.apl(), exports);
    InitExports(setup, io);
    const QString caption = kind->Caption(english);
    setup.SetReportTitle(caption, QString());
    // The grid is the report's only data source, and BuildGridReport lays out the document from
    // the view with the caption and user name.
    GridReportSource source(view);
    report::Document document;
    BuildGridReport(view, document, source, caption, s.dane().User().UserName(), QString());
    report::RenderContext context;
    context.sources = {&source};
    context.variable = [&s](const QString& name) { return s.dane().ReportVariableValue(name); };
    const report::PreparedReport prepared = report::Render(document, context);
    TellNotices(prepared, io);
    // The format was limited to three values above, so at this point it is pdf.
    return Write(exports.pdf, prepared, out, io);
}

}  // namespace

// Returns 2 after printing the usage for a UsageError and -1 for a command that is neither of
// these two; other exceptions are not caught here and reach the caller.
int runReports(const QString& command, const QStringList& args, CliIo& io) {
    try {
        if (command == "report") return reportCommand(args, io);
        if (command == "export-table") return exportTableCommand(args, io);
    } catch (const UsageError& e) {
        io.err << e.what() << '\n' << kUsage;
        return 2;
    }
    return -1;
}

}  // namespace vantora::cli
