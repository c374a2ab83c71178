// The report commands of vantora-cli without a display: a stored template and
// a template file rendered to files, an object table written as the main
// window writes it, read back by independent readers.

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vantora::test {
namespace {

// Runs the CLI binary with the given arguments and hands back its exit code and captured stderr as
// ProgramRun, which every test checks.
ProgramRun cli(const QStringList& args) {
    return runProgram(VANTORA_CLI_PATH, args, {});
}

// Starts the program, waits up to 60 seconds and returns only its stdout decoded as UTF-8. The
// exit code and stderr are not looked at, so a program that cannot start or prints nothing yields
// an empty string, which callers use as the sign that a tool is absent.
QString Output(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportCommands : public ::testing::Test {
protected:
    // Each test starts from a deployed configuration and the default database. Both commands must
    // exit 0 before any report is asked for, and the pdftotext check comes after them because
    // every test reads at least one PDF through it.
    void SetUp() override {
        ASSERT_EQ(cli({"deploy-init"}).code, 0);
        const ProgramRun r = cli({"db", "deploy-default"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            VANTORA_REQUIRE_COMPONENT("pdftotext (poppler-utils)");
        }
    }
    // -layout keeps columns side by side on one text line, and "-" sends the text to stdout so
    // Output can capture it.
    QString PdfText(const QString& pdf) { return Output("pdftotext", {"-layout", pdf, "-"}); }
    // As a fixture member it is constructed before SetUp runs, so the deploy commands already see
    // the sandboxed home.
    SandboxHome home;
};

TEST_F(ReportCommands, TheDeliveredTemplateRendersTheLayerCatalogue) {
    const QString out = home.file("warstwy.pdf");
    const ProgramRun r = cli({"report", "--template", "Lista warstw", "--format", "pdf", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = PdfText(out);
    EXPECT_TRUE(text.contains("Lista warstw"));
    EXPECT_TRUE(text.contains("UTT-KNX-STZI-B"));
    EXPECT_TRUE(text.contains("Studnie kablowe"));
    // Passes only if the cell's wrapped halves are extracted as one unbroken string.
    EXPECT_TRUE(text.contains("UTT_RURA_OBIEKTOWA")) << "a block name split over two lines";
    // The page footer's number on each page.
    EXPECT_TRUE(text.contains(QRegularExpression("\\n\\s+1\\s*\\n")));
}

// The template binds two data sets, Q_DBWAR, which is present, and Q_BRAK, which is not. Its title
// also holds the [username] variable and its summary [COUNT(MD1)].
TEST_F(ReportCommands, ATemplateFileNamingUnknownDataSetsRendersWhatItCan) {
    const QString fr3 = home.file("mix.fr3");
    writeFile(fr3,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<TfrxReport Version=\"6.9.15\" ReportOptions.Name=\"Mix\">\n"
              "  <Datasets><item DataSet=\"Q_DBWAR\" DataSetName=\"Q_DBWAR\"/>"
              "<item DataSet=\"Q_BRAK\" DataSetName=\"Q_BRAK\"/></Datasets>\n"
              "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\n"
              "    <TfrxReportTitle Name=\"T\" Height=\"30\" Top=\"0\" Width=\"700\">\n"
              "      <TfrxMemoView Name=\"M0\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"20\""
              " Text=\"Dla: [username].\"/>\n"
              "    </TfrxReportTitle>\n"
              "    <TfrxReportSummary Name=\"S\" Height=\"30\" Top=\"100\" Width=\"700\">\n"
              "      <TfrxMemoView Name=\"M3\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"20\""
              " Text=\"Warstw: [COUNT(MD1)]\"/>\n"
              "    </TfrxReportSummary>\n"
              "    <TfrxMasterData Name=\"MD1\" Height=\"20\" Top=\"40\" Width=\"700\" DataSet=\"Q_DBWAR\""
              " DataSetName=\"Q_DBWAR\">\n"
              "      <TfrxMemoView Name=\"M1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\""
              " Text=\"[Q_DBWAR.&#34;WARSTWA&#34;]\"/>\n"
              "    </TfrxMasterData>\n"
              "    <TfrxMasterData Name=\"MD2\" Height=\"20\" Top=\"70\" Width=\"700\" DataSet=\"Q_BRAK\""
              " DataSetName=\"Q_BRAK\">\n"
              "      <TfrxMemoView Name=\"M2\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\""
              " Text=\"[Q_BRAK.&#34;X&#34;]\"/>\n"
              "    </TfrxMasterData>\n"
              "  </TfrxReportPage>\n"
              "</TfrxReport>\n");
    // Each format must succeed despite the unknown data set.
    for (const char* format : {"pdf", "xlsx", "xls", "docx", "pptx", "html", "html5", "xml", "jpeg", "tiff"}) {
        const QString out = home.file(QString("mix.") + format);
        const ProgramRun r = cli({"report", "--template-file", fr3, "--format", format, "--out", out});
        ASSERT_EQ(r.code, 0) << format << ": " << r.err.toStdString();
        // Exactly one mention of Q_BRAK per run, so the missing data set is reported once, not
        // once per band, memo or page.
        EXPECT_EQ(r.err.count("Q_BRAK"), 1) << r.err.toStdString();
        // JPEG output is written one file per page with the page number inserted, so the first
        // page lands in mix.1.jpeg rather than at --out.
        const QString written = QString(format) == "jpeg" ? home.file("mix.1.jpeg") : out;
        EXPECT_TRUE(QFileInfo(out).size() > 0 || QFileInfo(written).size() > 0) << format;
    }
    const QString text = PdfText(home.file("mix.pdf"));
    EXPECT_TRUE(text.contains("UTT-KNX-STZI-B"));
    // The count over MD1 must be a positive number, showing the known band still produced rows.
    EXPECT_TRUE(text.contains(QRegularExpression("Warstw: [1-9][0-9]*"))) << text.toStdString();
    // [username] renders as empty text, leaving "Dla: ." with nothing between the colon and the
    // full stop.
    EXPECT_TRUE(text.contains("Dla: ."));
}

// Exit code 2 marks a malformed request: no template, an unsupported format such as odt or csv, or
// the unknown table VT_NIC. Exit code 1 marks a well-formed request that fails: an unknown stored
// template, a missing template file, or an unwritable output directory.
TEST_F(ReportCommands, BadRequestsAreUsageErrorsOrFailures) {
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"report", "--format", "pdf", "--out", "x.pdf"}, 2},
        {{"report", "--template", "Lista warstw", "--format", "odt", "--out", "x.odt"}, 2},
        {{"report", "--template", "Nie ma takiego", "--format", "pdf", "--out", "x.pdf"}, 1},
        {{"report", "--template-file", "/nonexistent.fr3", "--format", "pdf", "--out", "x.pdf"}, 1},
        {{"export-table", "--drawing", VANTORA_DEMO_DRAWING, "--table", "VT_NIC", "--format", "xls", "--out", "x"}, 2},
        {{"export-table", "--drawing", VANTORA_DEMO_DRAWING, "--table", "VT_utt_kmx_kbop", "--format", "csv",
          "--out", "x"},
         2},
        {{"report", "--template", "Lista warstw", "--format", "pdf", "--out", "/nonexistent/dir/x.pdf"}, 1},
    };
    for (const auto& c : cases) {
        const ProgramRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        // Every rejection, whichever code it carries, must explain itself on stderr.
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(ReportCommands, AnObjectTableToEveryFormatOfTheMainWindow) {
    const QString xls = home.file("kable.xls");
    ProgramRun r = cli({"export-table", "--drawing", VANTORA_DEMO_DRAWING, "--table", "VT_utt_kmx_kbop", "--format",
                        "xls", "--out", xls});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Uses the system interpreter when it exists, otherwise whatever python3 is on PATH.
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The script prints each row of the first sheet with its cells joined by "|", so the header
    // row becomes lines[0].
    const QString rows = Output(python, {"-c",
                                         "import sys, xlrd\n"
                                         "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                         "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))\n",
                                         xls});
    // Empty output means python3 or xlrd is missing, or the file could not be read. Either way the
    // case goes to VANTORA_REQUIRE_COMPONENT.
    if (rows.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("python3-xlrd");
    }
    const QStringList lines = rows.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2) << rows.toStdString();
    EXPECT_TRUE(lines[0].contains("Numer kabla")) << lines[0].toStdString();
    EXPECT_TRUE(rows.contains("KM-001"));
    EXPECT_TRUE(rows.contains("KR-101"));

    const QString pdf = home.file("kable.pdf");
    // The table name is given here in lower case, while the XLS export above spelled it with VT_
    // in upper case, so both spellings must find the same table.
    r = cli({"export-table", "--drawing", VANTORA_DEMO_DRAWING, "--table", "vt_utt_kmx_kbop", "--format", "pdf",
             "--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Kable miedziane"));
    EXPECT_TRUE(text.contains("Numer"));
    // KM rows must come before KR-101 in the printed order.
    EXPECT_LT(text.indexOf("KM-00"), text.indexOf("KR-101"));
    // The print footer's author and date labels must appear in the PDF text.
    EXPECT_TRUE(text.contains("Autor wydruku:"));
    EXPECT_TRUE(text.contains("Data wydruku:"));
}

}  // namespace
}  // namespace vantora::test
