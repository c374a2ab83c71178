/*
 * Checks that LibreCAD reads a saved drawing whole: librecad prints each variant to PDF, pdftoppm
 * renders the page to PNG, and the image bytes are compared. The sample, an unchanged re-save and
 * a copy with one attribute changed must give the same page. A new empty drawing must give a
 * different one, which shows the page depends on the drawing's content. Each variant sits in its
 * own temporary folder under the same name, so the fixed output names do not collide.
 */
#include "DxfTestUtil.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantora::dxf;
using namespace vantora::dxf::test;

namespace {

// LibreCAD prints a drawing to PDF; the page rendered to an image shows what
// it read. (Its console printer draws no texts, so attribute values are
// checked by the ezdxf tests; here it must read the saved drawing whole.)
QByteArray printedPage(const QString& dxf, QString* error) {
    const QString folder = QFileInfo(dxf).absolutePath();
    QProcess lc;
    lc.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets librecad start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    lc.setProcessEnvironment(env);
    // Run in the drawing's folder with the bare file name; the PDF is then looked for beside it
    // under the drawing's base name.
    lc.start("librecad", {"dxf2pdf", "-a", QFileInfo(dxf).fileName()});
    // On timeout or a non-zero exit, stderr goes into *error and the result is empty.
    if (!lc.waitForFinished(120000) || lc.exitCode() != 0) {
        *error = "librecad failed: " + QString::fromUtf8(lc.readAllStandardError());
        return {};
    }
    const QString pdf = folder + '/' + QFileInfo(dxf).completeBaseName() + ".pdf";
    QProcess render;
    // -singlefile drops the page-number suffix, so the 60 dpi render lands in exactly page.png.
    render.start("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, folder + "/page"});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) {
        *error = "pdftoppm failed on " + pdf;
        return {};
    }
    QFile png(folder + "/page.png");
    // An unreadable image also gives an empty result.
    return png.open(QIODevice::ReadOnly) ? png.readAll() : QByteArray();
}

}  // namespace

TEST(DxfLibreCad, PrintsTheChangedDrawingLikeTheOriginal) {
    if (QStandardPaths::findExecutable("librecad").isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("librecad");
    }
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("pdftoppm (poppler-utils)");
    }
    QTemporaryDir original, same, changed, empty;
    const QString source = dataFile("attrib.dxf");
    ASSERT_TRUE(QFile::copy(source, original.filePath("plan.dxf")));

    auto drawing = Drawing::Open(source);
    drawing->SaveAs(same.filePath("plan.dxf"));  // unchanged: prints the same
    int block = -1;
    for (int i = 0; i < drawing->EntityCount() && block < 0; ++i)
        if (!drawing->Entity(i).attributes.isEmpty()) block = i;
    ASSERT_GE(block, 0);
    // Only a text value changes, so the printed page must still equal the original.
    drawing->SetAttributeText(block, 0, "ZMIENIONY 12345");
    drawing->SaveAs(changed.filePath("plan.dxf"));

    Drawing::CreateNew()->SaveAs(empty.filePath("plan.dxf"));

    QString error;
    const QByteArray before = printedPage(original.filePath("plan.dxf"), &error);
    ASSERT_FALSE(before.isEmpty()) << error.toStdString();
    EXPECT_NE(printedPage(empty.filePath("plan.dxf"), &error), before);  // the page shows the drawing
    EXPECT_EQ(printedPage(same.filePath("plan.dxf"), &error), before) << error.toStdString();
    EXPECT_EQ(printedPage(changed.filePath("plan.dxf"), &error), before) << error.toStdString();
}
