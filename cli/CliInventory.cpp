// The inventory work from the command line: the same data module and start-up
// as the main program, the drawing either in the running CAD program or
// opened in this process.

#include "Cli.h"
#include "CliSession.h"

#include "inventory/LayerExport.h"
#include "inventory/MainCommands.h"
#include "inventory/ObjectCatalogue.h"
#include "platform/data/DataSetScope.h"
#include "platform/system/Csv.h"
#include "platform/system/ReplacedFolder.h"

#include <QElapsedTimer>

namespace vantora::cli {

namespace {

const char* const kUsage =
    "usage: vantora-cli import (--cad | --drawing FILE.dxf) [--out DIR] [--locale 1045|1033] [--timing]\n"
    "       vantora-cli write-back (--cad | --drawing FILE.dxf --save)\n"
    "       vantora-cli edit (--cad | --drawing FILE.dxf --save) --handle H --set FIELD=VALUE ...\n"
    "       vantora-cli assign-commune (--cad | --drawing FILE.dxf --save) --id ID [--handles H1,H2,...]\n"
    "       vantora-cli export-layers [--folder DIR]\n"
    "       vantora-cli labels sync\n"
    "       vantora-cli hints register\n"
    "  common options: --login NAME (password on stdin) --locale 1045|1033 --cadid N\n"
    "                  --restore-defaults (answer Yes when start-up offers it)\n"
    "                  --name N --producer P --ver V\n";

// One table as RFC 4180 text: a header of the field names, then the rows.
QByteArray CsvText(const data::DataSet& table) {
    QString text;
    QStringList header;
    for (int i = 0; i < table.FieldCount(); ++i) header << table.Fields(i)->name();
    text += sys::CsvRecord(header) + QStringLiteral("\r\n");
    for (int row = 0; row < table.RecordCount(); ++row) {
        QStringList values;
        for (int i = 0; i < table.FieldCount(); ++i) values << inventory::ObjectTables::ValueText(*table.Fields(i), row);
        text += sys::CsvRecord(values) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// The files an import writes into its --out folder: the folder is replaced
// whole, so it may hold nothing else.
bool IsImportTable(const QString& name) {
    return name.startsWith(QLatin1String("VT_")) && name.endsWith(QLatin1String(".csv")) && name.size() > 7;
}

void WriteCsvFolder(TDane& dane, const QString& out) {
    sys::ReplacedFolder folder(out, IsImportTable);
    folder.Begin();
    for (const data::MemTable* t : dane.ObjectTables())
        if (t->RecordCount() > 0) folder.WriteFile(t->Name() + ".csv", CsvText(*t));
    folder.WriteFile(dane.VT_XdataTeryt().Name() + ".csv", CsvText(dane.VT_XdataTeryt()));
    folder.Commit();
}

// The process's resident memory now, from /proc (0 where there is none).
long ResidentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
}

void noArgumentsLeft(const QStringList& args) {
    if (!args.isEmpty()) throw UsageError(("unexpected argument: " + args.first()).toStdString());
}

int importCommand(QStringList args, CliIo& io) {
    const QString out = takeValue(args, "--out");
    const bool timing = takeFlag(args, "--timing");
    // A folder that cannot be used is told before the drawing is read.
    if (!out.isNull()) sys::ReplacedFolder::Check(out, IsImportTable);
    Session s(io);
    s.Start(args, true);
    noArgumentsLeft(args);
    QElapsedTimer clock;
    if (timing) {
        // Attaching (or opening the file here) is timed apart from the import.
        clock.start();
        s.dane().OrbCad20141().ConnectCad();
        io.err << "attach: " << clock.elapsed() << " ms, " << ResidentMiB() << " MiB resident\n";
        clock.restart();
    }
    if (!s.Import() || s.Problems() > 0) return 1;
    if (timing) io.err << "import: " << clock.elapsed() << " ms, " << ResidentMiB() << " MiB resident\n";
    TDane& dane = s.dane();
    for (const data::MemTable* t : dane.ObjectTables()) io.out << t->Name() << '\t' << t->RecordCount() << '\n';
    io.out << dane.VT_XdataTeryt().Name() << '\t' << dane.VT_XdataTeryt().RecordCount() << '\n';
    if (!out.isNull()) WriteCsvFolder(dane, out);
    return 0;
}

int writeBackCommand(QStringList args, CliIo& io) {
    Session s(io);
    s.Start(args, true, true);
    noArgumentsLeft(args);
    if (!s.Import() || s.Problems() > 0) return 1;
    s.dane().StoreToDrawing();
    // A write the CAD program refused leaves the file as it was.
    if (s.Problems() > 0) return 1;
    s.SaveIfAsked();
    return 0;
}

int editCommand(QStringList args, CliIo& io) {
    const QString handle = takeValue(args, "--handle");
    QStringList sets;
    for (QString v = takeOption(args, "--set"); !v.isNull(); v = takeOption(args, "--set")) sets << v;
    if (handle.isEmpty() || sets.isEmpty()) throw UsageError("edit needs --handle H and at least one --set FIELD=VALUE");
    // Every value is checked before anything is read or written.
    for (const QString& assignment : sets) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0) throw UsageError(("no field to set: " + assignment).toStdString());
        CheckDrawingText(assignment.left(eq), assignment.mid(eq + 1), 1);
    }
    Session s(io);
    s.Start(args, true, true);
    noArgumentsLeft(args);
    if (!s.Import() || s.Problems() > 0) return 1;
    TDane& dane = s.dane();
    // The row shows one of the blocks; the edit could land on another.
    if (dane.DuplicateHandles().contains(handle, Qt::CaseInsensitive)) {
        io.err << "several blocks share the handle " << handle << "; not edited\n";
        return 1;
    }
    data::MemTable* table = nullptr;
    for (data::MemTable* t : dane.ObjectTables())
        if (t->FindKey(handle)) table = t;
    if (!table) {
        io.err << "no object with handle " << handle << '\n';
        return 1;
    }
    // A text longer than its field is refused as the editors refuse it.
    for (const QString& assignment : sets) {
        const qsizetype eq = assignment.indexOf('=');
        const data::Field* field = table->FindField(assignment.left(eq));
        const qsizetype length = assignment.size() - eq - 1;
        if (field && inventory::ObjectTables::TextTooLong(*field, length)) {
            io.err << "the text for " << field->name() << " has " << length << " characters; the field holds at most "
                   << field->size() << '\n';
            return 2;
        }
    }
    // As an editor saves: the values, the store rule, then the block.
    {
        data::EditScope edit(*table);
        for (const QString& assignment : sets) {
            const qsizetype eq = assignment.indexOf('=');
            const QString name = assignment.left(eq);
            data::Field* field = eq > 0 ? table->FindField(name) : nullptr;
            if (!field || name.compare("HANDLE", Qt::CaseInsensitive) == 0)
                throw UsageError(("no field to set: " + assignment).toStdString());
            dane.SetFieldText(*field, assignment.mid(eq + 1));
        }
        edit.Post();
    }
    dane.OrbCad20141().WriteObjectByHandle(handle);
    if (s.Problems() > 0) return 1;
    const int row = table->RowOfKeyValue(handle);
    for (int i = 0; i < table->FieldCount(); ++i) {
        const QString text = dane.ValueText(*table->Fields(i), row);
        if (!text.isEmpty()) io.out << table->Fields(i)->name() << '=' << text << '\n';
    }
    s.SaveIfAsked();
    return 0;
}

int assignCommuneCommand(QStringList args, CliIo& io) {
    const QString id = takeValue(args, "--id");
    const QString handles = takeValue(args, "--handles");
    if (id.isEmpty()) throw UsageError("assign-commune needs --id ID");
    // Written as an extended-data string.
    CheckDrawingText(QStringLiteral("--id"), id, 1000);
    Session s(io);
    s.Start(args, true, true);
    noArgumentsLeft(args);
    if (!handles.isNull()) s.QueuePick(handles.split(',', Qt::SkipEmptyParts));
    s.dane().AssignCommune(id);
    if (s.Problems() > 0) return 1;
    s.SaveIfAsked();
    return 0;
}

int exportLayersCommand(QStringList args, CliIo& io) {
    const QString folder = takeValue(args, "--folder");
    Session s(io);
    s.Start(args, false);
    noArgumentsLeft(args);
    inventory::LayerExport run(*s.dane().Queries(), s.apl(), &s.prompter());
    ConsoleProgress bar;
    int files = 0;
    run.SetFilesMax = [&](int max) { files = max; };
    run.SetFilesPosition = [&](int position) { bar.Show(files - 1, position - 1); };
    const bool done = folder.isNull() ? run.Run() : run.Run(folder);
    bar.Finish();
    if (!done) {
        io.err << "no data-files folder: "
               << (folder.isNull() ? s.apl().GetStr("VantoraDane") : folder) << '\n';
        return 1;
    }
    for (const QString& f : run.WrittenFiles()) io.out << f << '\n';
    return run.FailedFiles().isEmpty() ? 0 : 1;
}

// The start of a command that changes the shared texts: its one verb, then
// the data module. Only an administrator may go on (the level the main
// window applies too).
void startAdministration(Session& s, QStringList& args, const char* command, const char* verb) {
    if (args.value(0) != QLatin1String(verb)) throw UsageError(std::string(command) + ' ' + verb);
    args.removeFirst();
    s.Start(args, false);
    noArgumentsLeft(args);
    if (s.dane().User().EffectiveLevel() < 100) throw std::runtime_error("this command is for administrators (level 100)");
}

int labelsCommand(QStringList args, CliIo& io) {
    Session s(io);
    startAdministration(s, args, "labels", "sync");
    s.dane().SyncFieldLabels();
    s.dane().ApplyDataLabels();
    return 0;
}

int hintsCommand(QStringList args, CliIo& io) {
    Session s(io);
    startAdministration(s, args, "hints", "register");
    const bool english = s.apl().IsEnglish();
    QList<inventory::CommandHint> commands;
    for (const inventory::MainCommand& c : inventory::MainCommands())
        if (c.isAction) commands.append({c.action, c.Caption(english), {}});
    const int added = s.dane().Hints().RegisterCommandHints(inventory::kMainFormName, commands);
    io.out << "hints added: " << added << '\n';
    return 0;
}

}  // namespace

int runInventory(const QString& command, const QStringList& args, CliIo& io) {
    try {
        if (command == "import") return importCommand(args, io);
        if (command == "write-back") return writeBackCommand(args, io);
        if (command == "edit") return editCommand(args, io);
        if (command == "assign-commune") return assignCommuneCommand(args, io);
        if (command == "export-layers") return exportLayersCommand(args, io);
        if (command == "labels") return labelsCommand(args, io);
        if (command == "hints") return hintsCommand(args, io);
    } catch (const UsageError& e) {
        io.err << e.what() << '\n' << kUsage;
        return 2;
    }
    return -1;
}

}  // namespace vantora::cli
