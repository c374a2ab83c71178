#pragma once

// The layer catalogue written out as the data files of the CAD-side
// application: one file per layer group and type, in the system's ANSI code
// page. The export window drives LayerExport through its hooks.

#include "framework/OrbStrings.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vantora {
class TOrbAplMain;
namespace data {
class DataSet;
}
namespace db {
class ConfigQueries;
}
namespace ui {
class Prompter;
}
}  // namespace vantora

namespace vantora::inventory {

// The export window's texts, under their names in the string table.
inline const BiText kExportCaption{"Vantora_ExportSL", "Eksport warstw do plików danych aplikacji CAD",
                                   "Data Export layers to files CAD data"};
inline const BiText kExportFileLabel{"Vantora_ExportSL_File", "Eksportuję do pliku", "Export to file"};
inline const BiText kExportDataLabel{"Vantora_ExportSL_Pr1", "Eksport danych", "Export data"};
inline const BiText kExportFilesLabel{"Vantora_ExportSl_Pr2", "Pliki danych", "Data files"};
inline const BiText kExportButton{"Vantora_AcSlownik_Eksport", "Eksport słowników", "Export dictionaries"};
inline const BiText kExportCloseButton{"orbSButtonClose", "Zamknij", "Close"};
// The export button's caption before the texts are loaded.
inline const BiText kExportButtonDesign{"", "Eksport", "Eksport"};
// Shown (error, OK) after a data file that could not be written.
inline const BiText kExportWriteError{"", "Nastąpił problem z zapisem do pliku danych",
                                      "Nastąpił problem z zapisem do pliku danych"};

// The record line of the current row of Q_EXPORTLAYERS:
// WARSTWA#BLOKOPISOWY#KOLORCAD#LINETYPE, null as empty text, every "#"
// inside a value replaced by "X".
QString ExportLine(const data::DataSet& layers);

// The converter name of the Windows ANSI code page for the language of
// locale ("windows-1250" for Polish and for the C locale). The setting
// "AnsiCodePage" ("windows-1250" or just "1250") overrides it when settings
// is given and the converter knows the name.
QByteArray AnsiCodePageName(const TOrbAplMain* settings, const QLocale& locale = QLocale::system());

// One run of the export. Everything the window shows goes through the hooks;
// any of them may be left empty.
class LayerExport {
public:
    LayerExport(db::ConfigQueries& queries, TOrbAplMain& apl, ui::Prompter* prompter);
    LayerExport(const LayerExport&) = delete;
    LayerExport& operator=(const LayerExport&) = delete;

    // Name of the file being written, without folder (LabelPlik).
    std::function<void(const QString&)> ShowFileName;
    // Progress over the layers of the current file (PbDane).
    std::function<void(int)> SetLayersMax;
    std::function<void(int)> SetLayersPosition;
    // Progress over the files (PbPlik).
    std::function<void(int)> SetFilesMax;
    std::function<void(int)> SetFilesPosition;
    // Lets the window repaint: after each file header, each layer and each file.
    std::function<void()> ProcessEvents;
    // The export and close buttons: off while the walk runs.
    std::function<void(bool)> SetButtonsEnabled;

    // The date line's clock and the system locale (date and time formats,
    // code page); tests fix both.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    QLocale Locale = QLocale::system();

    // Exports into the folder of the setting "VantoraDane".
    bool Run();
    // Returns false, having touched nothing, when the folder does not exist;
    // otherwise true once every group was walked (files that could not be
    // written were reported on the way). A database error ends the walk and
    // is rethrown after the statements are closed and the buttons enabled.
    bool Run(const QString& folder);

    // Full paths of the last run's files, as written and as failed.
    QStringList WrittenFiles() const { return written_; }
    QStringList FailedFiles() const { return failed_; }

private:
    void Walk(const QString& folder);
    bool WriteFile(const QString& path, const QByteArray& codePage, const QVariant& prefix);
    void CloseStatements();

    db::ConfigQueries& queries_;
    TOrbAplMain& apl_;
    ui::Prompter* prompter_;
    QStringList written_;
    QStringList failed_;
};

}  // namespace vantora::inventory
