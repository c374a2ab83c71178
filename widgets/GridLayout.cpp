/*
 * Stores and restores GridLayout values as named sections of a small INI text file. ReadIni parses
 * the whole file into sections kept in their first-seen order. ToEntries and FromEntries turn one
 * layout into numbered key=value lines and back, percent-encoding field names and texts so that
 * commas and line breaks cannot split them. LoadGridLayout reads one section. SaveGridLayout reads
 * the file again, replaces or appends its own section and writes every section back in order.
 */
#include "widgets/GridLayout.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora::widgets {

namespace {

// Files above this size are not read at all. ReadIni checks the limit against the size from stat
// and again against the bytes actually read.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// Written as the Version key of every section. FromEntries rejects a section whose Version
// differs, so a layout in another format falls back to the defaults.
constexpr int kVersion = 1;

using Entries = QList<std::pair<QString, QString>>;

// order keeps the section names as they were first met, because QMap iterates its keys
// alphabetically and SaveGridLayout must write the sections back in file order.
struct IniFile {
    QStringList order;
    QMap<QString, Entries> sections;
};

// Parses the file; nullopt when it is missing, too large or not an INI text.
std::optional<IniFile> ReadIni(const QString& path) {
    // Only a regular file, opened without waiting: a fifo or a device in its
    // place leaves the layouts at their defaults.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    QFile file;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Reading one byte past the limit catches a file that grew after fstat.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) return std::nullopt;
    // A NUL byte, or invalid UTF-8 (decoded to the replacement character), marks the file as not
    // text.
    if (bytes.contains('\0')) return std::nullopt;
    const QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter)) return std::nullopt;
    IniFile ini;
    QString current;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        // A repeated section header adds no second entry to order; its lines are appended to the
        // entries of the first one.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).toString();
            if (!ini.sections.contains(current)) ini.order << current;
            ini.sections[current];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=', an empty key, or a key before any section header makes the whole
        // file unreadable rather than being skipped.
        if (eq <= 0 || current.isEmpty()) return std::nullopt;
        ini.sections[current].append({line.left(eq).trimmed().toString(),
                                      line.mid(eq + 1).trimmed().toString()});
    }
    return ini;
}

// Every byte outside the URL unreserved set, except space, becomes %XX, so ',', '=', ']' and
// newlines never appear raw; e.g. "a,b" becomes "a%2Cb".
QString Encode(const QString& s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s, " "));
}
// The inverse of Encode; the percent escapes are decoded as UTF-8.
QString Decode(QStringView s) {
    return QUrl::fromPercentEncoding(s.toLatin1());
}

QString SummaryName(SummaryKind k) {
    switch (k) {
        case SummaryKind::Sum: return QStringLiteral("Sum");
        case SummaryKind::Count: return QStringLiteral("Count");
        case SummaryKind::Min: return QStringLiteral("Min");
        case SummaryKind::Max: return QStringLiteral("Max");
        case SummaryKind::Average: return QStringLiteral("Average");
        case SummaryKind::None: break;
    }
    return QStringLiteral("None");
}

// Inverts SummaryName by trying each kind, so an unknown name yields nullopt and the section is
// rejected.
std::optional<SummaryKind> SummaryFromName(const QString& s) {
    for (SummaryKind k : {SummaryKind::None, SummaryKind::Sum, SummaryKind::Count, SummaryKind::Min,
                          SummaryKind::Max, SummaryKind::Average}) {
        if (SummaryName(k) == s) return k;
    }
    return std::nullopt;
}

// Column lines hold five comma-joined parts: field, width, visible, summary and format. E.g. field
// "Net price", width 80, visible, Sum and no format give "Column0=Net price,80,1,Sum," with an
// empty fifth part. Filter lines follow the QMap's key order.
Entries ToEntries(const GridLayout& l) {
    Entries e;
    e.append({QStringLiteral("Version"), QString::number(kVersion)});
    e.append({QStringLiteral("Footer"), l.footer ? QStringLiteral("1") : QStringLiteral("0")});
    e.append({QStringLiteral("GroupByBox"), l.groupByBox ? QStringLiteral("1") : QStringLiteral("0")});
    e.append({QStringLiteral("AutoWidth"), l.autoWidth ? QStringLiteral("1") : QStringLiteral("0")});
    for (int i = 0; i < l.columns.size(); ++i) {
        const auto& c = l.columns[i];
        e.append({QStringLiteral("Column%1").arg(i),
                  QStringList{Encode(c.field), QString::number(c.width),
                              c.visible ? QStringLiteral("1") : QStringLiteral("0"),
                              SummaryName(c.summary), Encode(c.summaryFormat)}
                      .join(u',')});
    }
    for (int i = 0; i < l.sort.size(); ++i) {
        e.append({QStringLiteral("Sort%1").arg(i),
                  Encode(l.sort[i].field) + u',' +
                      (l.sort[i].order == Qt::AscendingOrder ? QStringLiteral("Asc") : QStringLiteral("Desc"))});
    }
    for (int i = 0; i < l.grouping.size(); ++i) {
        e.append({QStringLiteral("Group%1").arg(i), Encode(l.grouping[i])});
    }
    int i = 0;
    for (auto it = l.filter.cbegin(); it != l.filter.cend(); ++it, ++i) {
        e.append({QStringLiteral("Filter%1").arg(i), Encode(it.key()) + u',' + Encode(it.value())});
    }
    return e;
}

// nullopt for a section this code did not write or cannot understand.
std::optional<GridLayout> FromEntries(const Entries& entries) {
    QMap<QString, QString> v;
    // A duplicate key keeps its last value, because insert overwrites.
    for (const auto& [key, value] : entries) v.insert(key, value);
    if (v.value(QStringLiteral("Version")) != QString::number(kVersion)) return std::nullopt;
    GridLayout l;
    l.footer = v.value(QStringLiteral("Footer")) == QStringLiteral("1");
    l.groupByBox = v.value(QStringLiteral("GroupByBox")) == QStringLiteral("1");
    // Files written before the key existed shared the width.
    l.autoWidth = v.value(QStringLiteral("AutoWidth"), QStringLiteral("1")) == QStringLiteral("1");
    // Numbered keys are read from 0 up to the first gap: with Column0, Column1 and Column3
    // present, only two columns load.
    for (int i = 0; v.contains(QStringLiteral("Column%1").arg(i)); ++i) {
        const QStringList p = v.value(QStringLiteral("Column%1").arg(i)).split(u',');
        // split keeps empty parts, so an empty format still counts as the fifth part.
        if (p.size() != 5) return std::nullopt;
        GridLayout::Column c;
        bool ok = false;
        c.field = Decode(p[0]);
        c.width = p[1].toInt(&ok);
        // A width outside 0 to 100000, or an empty field, rejects the whole section.
        if (!ok || c.width < 0 || c.width > 100000 || c.field.isEmpty()) return std::nullopt;
        c.visible = p[2] == QStringLiteral("1");
        const auto kind = SummaryFromName(p[3]);
        if (!kind) return std::nullopt;
        c.summary = *kind;
        c.summaryFormat = Decode(p[4]);
        l.columns << c;
    }
    for (int i = 0; v.contains(QStringLiteral("Sort%1").arg(i)); ++i) {
        const QStringList p = v.value(QStringLiteral("Sort%1").arg(i)).split(u',');
        if (p.size() != 2) return std::nullopt;
        // Any order text other than "Desc" reads as ascending.
        l.sort << GridLayout::Sort{Decode(p[0]),
                                   p[1] == QStringLiteral("Desc") ? Qt::DescendingOrder : Qt::AscendingOrder};
    }
    for (int i = 0; v.contains(QStringLiteral("Group%1").arg(i)); ++i) {
        l.grouping << Decode(v.value(QStringLiteral("Group%1").arg(i)));
    }
    for (int i = 0; v.contains(QStringLiteral("Filter%1").arg(i)); ++i) {
        const QStringList p = v.value(QStringLiteral("Filter%1").arg(i)).split(u',');
        if (p.size() != 2) return std::nullopt;
        l.filter.insert(Decode(p[0]), Decode(p[1]));
    }
    return l;
}

}  // namespace

std::optional<GridLayout> LoadGridLayout(const QString& path, const QString& name) {
    const auto ini = ReadIni(path);
    // nullopt for an unreadable file, a missing section, or a section that FromEntries rejects.
    if (!ini || !ini->sections.contains(name)) return std::nullopt;
    return FromEntries(ini->sections.value(name));
}

bool SaveGridLayout(const QString& path, const QString& name, const GridLayout& layout) {
    // A ']' or a newline in the name would break the section header line, so the section could not
    // be found again.
    if (name.isEmpty() || name.contains(u']') || name.contains(u'\n')) return false;
    // An unreadable file starts over empty, and its other sections are dropped.
    IniFile ini = ReadIni(path).value_or(IniFile{});
    // An existing section keeps its place; a new one goes last.
    if (!ini.sections.contains(name)) ini.order << name;
    ini.sections[name] = ToEntries(layout);
    QString out;
    for (const QString& section : ini.order) {
        out += u'[' + section + QStringLiteral("]\n");
        for (const auto& [key, value] : ini.sections.value(section)) out += key + u'=' + value + u'\n';
        out += u'\n';
    }
    // QSaveFile writes to a temporary file, and commit() replaces the target only when every step
    // succeeded, so a failed write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The user's own settings file: the user's alone, like F_Main.ini beside it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(out.toUtf8());
    return file.commit();
}

}  // namespace vantora::widgets
