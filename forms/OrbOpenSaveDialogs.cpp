/*
 * Builds a save-file request with a typed filter and an all-files filter, and returns the chosen
 * name or an empty string.
 */
#include "forms/OrbOpenSaveDialogs.h"

#include "framework/OrbStrings.h"

namespace vantora {

QString AskSaveFileName(ui::Prompter& prompter, const QString& description, const QString& extension,
                        const QString& folder, const QString& title) {
    const bool modern = prompter.modernDialogs();
    // The classic dialog has always spelled its Polish all-files type this way.
    const BiText allFiles = modern ? BiText(nullptr, "Wszystkie pliki (*.*)", "All files (*.*)")
                                   : BiText(nullptr, "Wszytkie pliki (*.*)", "All files (*.*)");
    ui::FileRequest request;
    request.save = true;
    request.title = modern ? QString() : title;
    // For example, "Plik xls" and "xls" give "Plik xls (*.xls);;" followed by the all-files entry,
    // with ";;" separating the types.
    request.filter = description + QStringLiteral(" (*.") + extension + QStringLiteral(");;") + allFiles.Text();
    request.defaultExt = extension;
    request.folder = folder;
    return prompter.fileName(request).value_or(QString());
}

}  // namespace vantora
