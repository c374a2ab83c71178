/*
 * Writes one .DAT text file per row of Q_EXPORTFILES into a folder, named after that row's PLIK.
 * Run clears the result lists, checks the folder and turns the buttons off; whether the walk ends
 * or throws, it then closes the four export statements and turns the buttons back on. For each
 * file Walk sets the plik parameter and counts its layers for the progress hooks, then WriteFile
 * writes an eight-line header and one ExportLine per row of Q_EXPORTLAYERS, each encoded in the
 * chosen code page and ended by CR LF. A file that cannot be written is listed as failed and
 * reported, and the walk goes on.
 */
#include "inventory/LayerExport.h"

#include "db/ConfigQueries.h"
#include "framework/OrbAplMain.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include <utility>

namespace vantora::inventory {

namespace {

template <class Hook, class... Args>
void Call(const Hook& hook, Args&&... args) {
    // An empty hook is skipped, so callers may leave any of them unset.
    if (hook) hook(std::forward<Args>(args)...);
}

// Reopening picks up the parameter set just before.
void Reopen(data::DataSet& set) {
    set.Close();
    set.Open();
}

int Count(data::DataSet& set) {
    // Reads ILOSC of the current row right after opening; the value is narrowed to int.
    return int(set.FieldByName(QStringLiteral("ILOSC"))->asLargeInt());
}

// Qt's long time format carries the time zone ("t"), which the Windows long
// time format the files always had does not.
QString LongTimeFormat(const QLocale& locale) {
    QString format;
    bool quoted = false;
    // Drops every unquoted t; a t inside quotes is literal text and stays. Example: "HH:mm:ss t"
    // becomes "HH:mm:ss ", then "HH:mm:ss" after trimming.
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        format += c;
    }
    format = format.trimmed();
    // Removing t can leave a double blank between other parts; repeated replacement collapses any
    // run of blanks to one.
    while (format.contains(QStringLiteral("  ")))
        format.replace(QStringLiteral("  "), QStringLiteral(" "));
    return format;
}

QStringList HeaderLines(const QLocale& locale, const QDateTime& now) {
    // "// " plus 77 dashes makes an 80-character rule line, used above and below the header text.
    const QString rule = QStringLiteral("// ") + QString(77, u'-');
    // The date follows the locale's short format; the time, when shown, follows its long format
    // without the zone.
    QString stamp = locale.toString(now.date(), locale.dateFormat(QLocale::ShortFormat));
    // Like a Windows date-time text: no time at midnight exactly.
    if (now.time() != QTime(0, 0))
        stamp += u' ' + locale.toString(now.time(), LongTimeFormat(locale));
    return {
        rule,
        QStringLiteral("// Plik danych aplikacji Vantora "),
        QStringLiteral("// wygenerowny przez program Vantora"),
        QStringLiteral("// Data generacji: ") + stamp,
        QStringLiteral("// Struktura pliku: WARSTWA#BLOKOPISOWY#KOLORCAD#LINETYPE"),
        QStringLiteral("// Wersja struktury pliku 1.0"),
        rule,
        QStringLiteral("//"),
    };
}

// Each encoder is used where it was made: Qt's ICU converter counts
// unmappable characters at the address it was created at.
QByteArray Encode(const QByteArray& codePage, const QString& text) {
    {
        QStringEncoder encoder(codePage.constData());
        const QByteArray bytes = encoder.encode(text);
        // The whole line is encoded at once when the code page can hold all of it; only otherwise
        // is it redone character by character.
        if (!encoder.hasError()) return bytes;
    }
    // ICU writes SUB for a character the code page lacks; the files have
    // always had "?" there, as Windows writes it.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair counts as one character, so one character outside the basic plane
        // becomes a single ? rather than two. A fresh encoder per character keeps one error from
        // marking the next ones.
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        QStringEncoder one(codePage.constData());
        const QByteArray encoded = one.encode(QStringView(text).mid(i, length));
        bytes += one.hasError() ? QByteArray("?") : encoded;
        i += length;
    }
    return bytes;
}

// The statements Walk and WriteFile open; CloseStatements closes each one that exists.
const char* const kStatements[] = {"Q_EXPORTFILES", "Q_EXPORTFILESCOUNT", "Q_EXPORTLAYERS",
                                   "Q_EXPORTLAYERSCOUNT"};

}  // namespace

QString ExportLine(const data::DataSet& layers) {
    QStringList fields;
    // Replacing # keeps each line at exactly four fields for a reader that splits on it.
    for (const char* name : {"WARSTWA", "BLOKOPISOWY", "KOLORCAD", "LINETYPE"})
        fields << layers.FieldByName(QLatin1String(name))->asString().replace(u'#', u'X');
    return fields.join(u'#');
}

QByteArray AnsiCodePageName(const TOrbAplMain* settings, const QLocale& locale) {
    if (settings) {
        const QString wanted = settings->GetStr(QStringLiteral("AnsiCodePage")).trimmed();
        // A bare number becomes a windows- name: "1250" or " 1250 " gives windows-1250; any other
        // text is used as it is. An empty or unknown name falls through to the locale.
        bool number = false;
        wanted.toUInt(&number);
        const QByteArray name = number ? "windows-" + wanted.toLatin1() : wanted.toLatin1();
        // A name the converter does not know would write nothing at all.
        if (!name.isEmpty() && QStringEncoder(name.constData()).isValid()) return name;
    }
    switch (locale.language()) {
        case QLocale::Serbian:
            // Serbian and Bosnian pick between the Latin and Cyrillic pages by script, with
            // opposite defaults: Serbian in any script but Latin gets windows-1251, Bosnian in any
            // script but Cyrillic gets windows-1250.
            return locale.script() == QLocale::LatinScript ? "windows-1250" : "windows-1251";
        case QLocale::Bosnian:
            return locale.script() == QLocale::CyrillicScript ? "windows-1251" : "windows-1250";
        case QLocale::Polish:
        case QLocale::Czech:
        case QLocale::Slovak:
        case QLocale::Hungarian:
        case QLocale::Croatian:
        case QLocale::Slovenian:
        case QLocale::Romanian:
        case QLocale::Albanian:
        // No language at all (C/POSIX): the product's home market.
        case QLocale::C:
        case QLocale::AnyLanguage:
            return "windows-1250";
        case QLocale::Russian:
        case QLocale::Ukrainian:
        case QLocale::Belarusian:
        case QLocale::Bulgarian:
        case QLocale::Macedonian:
            return "windows-1251";
        case QLocale::Greek:
            return "windows-1253";
        case QLocale::Turkish:
            return "windows-1254";
        case QLocale::Lithuanian:
        case QLocale::Latvian:
        case QLocale::Estonian:
            return "windows-1257";
        default:
            // Any language not listed gets windows-1252.
            return "windows-1252";
    }
}

// prompter may be null; write errors then go only into FailedFiles.
LayerExport::LayerExport(db::ConfigQueries& queries, TOrbAplMain& apl, ui::Prompter* prompter)
    : queries_(queries), apl_(apl), prompter_(prompter) {}

bool LayerExport::Run() {
    return Run(apl_.GetStr(QStringLiteral("VantoraDane")));
}

bool LayerExport::Run(const QString& folder) {
    // Cleared before the folder check, so the lists never hold an earlier run's paths.
    written_.clear();
    failed_.clear();
    if (!QFileInfo(folder).isDir()) return false;

    Call(SetButtonsEnabled, false);
    try {
        // A trailing / is added when missing so folder + name forms a path.
        Walk(folder.endsWith(u'/') ? folder : folder + u'/');
    } catch (...) {
        CloseStatements();
        Call(SetButtonsEnabled, true);
        throw;
    }
    CloseStatements();
    Call(SetButtonsEnabled, true);
    return true;
}

void LayerExport::Walk(const QString& folder) {
    QByteArray codePage = AnsiCodePageName(&apl_, Locale);
    // A Qt without ICU knows no Windows code page.
    if (!QStringEncoder(codePage.constData()).isValid()) codePage = "ISO-8859-1";
    data::DataSet& files = queries_.Get(QStringLiteral("Q_EXPORTFILES"));
    data::DataSet& fileCount = queries_.Get(QStringLiteral("Q_EXPORTFILESCOUNT"));
    data::SqlDataSet& layerCount = queries_.Get(QStringLiteral("Q_EXPORTLAYERSCOUNT"));

    // The file count sets the files bar's maximum before the files query opens; the count
    // statement is closed again right away.
    Reopen(fileCount);
    Call(SetFilesMax, Count(fileCount));
    fileCount.Close();
    Call(SetFilesPosition, 0);

    Reopen(files);
    int filesDone = 0;
    for (files.First(); !files.Eof(); files.Next()) {
        const QVariant prefix = files.FieldByName(QStringLiteral("PLIK"))->value();
        // The same prefix is set as plik on Q_EXPORTLAYERS in WriteFile, so the count and the
        // written lines cover the same layers.
        layerCount.SetParam(QStringLiteral("plik"), prefix);
        Reopen(layerCount);
        Call(SetLayersMax, Count(layerCount));
        layerCount.Close();
        Call(SetLayersPosition, 0);

        const QString name = prefix.toString() + QStringLiteral(".DAT");
        Call(ShowFileName, name);
        const QString path = folder + name;
        QDir().mkpath(folder);
        // A failure is reported per file and the walk goes on to the next one.
        if (WriteFile(path, codePage, prefix)) {
            written_ << path;
        } else {
            failed_ << path;
            if (prompter_)
                prompter_->show(ui::MsgType::Error, kExportWriteError.Text(),
                                ui::BtnOk);
        }
        // Progress and a repaint after every file, written or failed.
        Call(SetFilesPosition, ++filesDone);
        Call(ProcessEvents);
    }
    files.Close();
}

bool LayerExport::WriteFile(const QString& path, const QByteArray& codePage,
                            const QVariant& prefix) {
    QFile::remove(path);
    // Written beside the target and renamed over it on commit, so a failed
    // write or a database error never leaves half a file behind.
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    // When opening failed, put writes nothing but the layers are still walked, so the progress
    // hooks advance and the result is false.
    const auto put = [&](const QString& line) {
        if (opened) file.write(Encode(codePage, line) + "\r\n");
    };
    for (const QString& line : HeaderLines(Locale, Now())) put(line);
    Call(ProcessEvents);

    data::SqlDataSet& layers = queries_.Get(QStringLiteral("Q_EXPORTLAYERS"));
    layers.SetParam(QStringLiteral("plik"), prefix);
    Reopen(layers);
    int position = 0;
    for (layers.First(); !layers.Eof(); layers.Next()) {
        Call(SetLayersPosition, ++position);
        Call(ProcessEvents);
        put(ExportLine(layers));
    }
    layers.Close();
    // commit renames the temporary file over path only when every write succeeded.
    return opened && file.commit();
}

void LayerExport::CloseStatements() {
    // Find instead of Get, so a statement that is not registered is passed over.
    for (const char* name : kStatements)
        if (data::DataSet* set = queries_.Find(QLatin1String(name))) set->Close();
}

}  // namespace vantora::inventory
