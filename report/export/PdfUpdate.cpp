/*
 * Reads just enough of a finished PDF to extend it: the startxref offset, one classic
 * cross-reference table, the trailer, the catalog and the page tree. A small Lexer returns each
 * value as its raw bytes, ParseDict and ArrayItems split dictionaries and arrays into those
 * pieces, and Reader uses them to map object numbers to offsets and to list the pages with their
 * media boxes. AppendUpdate numbers its new objects from the old /Size upward, rewrites the
 * catalog under its own number, and closes with an xref section and a trailer whose /Prev points
 * at the old table. Every failure is reported before the single append at the end, so the input
 * bytes change only on success.
 */
#include "report/export/PdfUpdate.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vantora::report::pdf {

namespace {

// The PDF white-space characters, NUL included.
bool IsWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// strchr also matches the terminating NUL of its pattern, so NUL has to be excluded explicitly or
// it would count as a delimiter.
bool IsDelimiter(char c) {
    return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0';
}

// Reads PDF values as raw bytes: enough of the syntax to walk the trailer,
// the catalog and the page tree of a file, nothing more.
class Lexer {
public:
    // Keeps a reference to data, which must outlive the lexer; pos is a byte offset into it.
    Lexer(const QByteArray& data, qsizetype pos) : d_(data), pos_(pos) {}
    qsizetype Pos() const { return pos_; }

    // A % comment runs to the end of its line and is skipped like white space.
    void SkipWhite() {
        while (pos_ < d_.size()) {
            const char c = d_[pos_];
            if (IsWhite(c)) {
                ++pos_;
            } else if (c == '%') {
                while (pos_ < d_.size() && d_[pos_] != '\n' && d_[pos_] != '\r') ++pos_;
            } else {
                break;
            }
        }
    }

    // One plain token (number, keyword); empty at a delimiter or the end.
    QByteArray Token() {
        // Stops before any delimiter, so at "/Type" or "<<" it returns an empty token without
        // moving.
        SkipWhite();
        const qsizetype start = pos_;
        while (pos_ < d_.size() && !IsWhite(d_[pos_]) && !IsDelimiter(d_[pos_])) ++pos_;
        return d_.mid(start, pos_ - start);
    }

    // Tests without consuming the text itself, though the white space before it is consumed.
    bool Peek(const char* text) {
        SkipWhite();
        const qsizetype n = qsizetype(std::strlen(text));
        return pos_ + n <= d_.size() && std::memcmp(d_.constData() + pos_, text, size_t(n)) == 0;
    }

    // One value as its raw bytes; a reference "n g R" is one value.
    std::optional<QByteArray> Value() {
        // Composite values recurse: a dictionary or array reads values until its closing bracket,
        // so "<< /Kids [3 0 R] >>" comes back whole, brackets included. An unterminated container,
        // a stray closing delimiter or the end of the data yields nullopt, which every caller
        // treats as a parse failure.
        SkipWhite();
        if (pos_ >= d_.size()) return std::nullopt;
        const qsizetype start = pos_;
        const char c = d_[pos_];
        if (c == '<' && pos_ + 1 < d_.size() && d_[pos_ + 1] == '<') {
            pos_ += 2;
            while (!Peek(">>")) {
                if (pos_ >= d_.size() || !Value()) return std::nullopt;
            }
            pos_ += 2;
        } else if (c == '[') {
            ++pos_;
            while (!Peek("]")) {
                if (pos_ >= d_.size() || !Value()) return std::nullopt;
            }
            ++pos_;
        } else if (c == '(') {
            // depth reaches 1 at the opening parenthesis itself. A backslash skips the next byte,
            // so "(a\)b)" is one string and "(a(b)c)" stays balanced.
            int depth = 0;
            for (; pos_ < d_.size(); ++pos_) {
                const char s = d_[pos_];
                if (s == '\\') {
                    ++pos_;
                } else if (s == '(') {
                    ++depth;
                } else if (s == ')' && --depth == 0) {
                    ++pos_;
                    break;
                }
            }
            if (depth != 0) return std::nullopt;
        } else if (c == '<') {
            // A hex string runs to the first '>'; the "<<" case was already taken above.
            const qsizetype end = d_.indexOf('>', pos_);
            if (end < 0) return std::nullopt;
            pos_ = end + 1;
        } else if (c == '/') {
            ++pos_;
            while (pos_ < d_.size() && !IsWhite(d_[pos_]) && !IsDelimiter(d_[pos_])) ++pos_;
        } else if (c == ']' || c == '>' || c == ')' || c == '{' || c == '}') {
            // A closing delimiter or a brace where a value should start.
            return std::nullopt;
        } else {
            // Numbers and keywords such as true, null or obj.
            const QByteArray first = Token();
            if (first.isEmpty()) return std::nullopt;
            bool number = false;
            first.toLongLong(&number);
            if (number) {
                // Perhaps a reference.
                const qsizetype save = pos_;
                bool second = false;
                Token().toLongLong(&second);
                if (second && Token() == "R") return d_.mid(start, pos_ - start);
                pos_ = save;
            }
        }
        return d_.mid(start, pos_ - start);
    }

private:
    const QByteArray& d_;
    qsizetype pos_;
};

using Dict = QList<std::pair<QByteArray, QByteArray>>;  // key without '/', raw value

// Keys keep their order and any duplicates, and Get returns the first match. "<< /Type /Page
// /Parent 2 0 R >>" gives ("Type", "/Page") and ("Parent", "2 0 R"). A key that is not a name
// makes the whole dictionary nullopt.
std::optional<Dict> ParseDict(const QByteArray& raw) {
    if (!raw.startsWith("<<")) return std::nullopt;
    Lexer lexer(raw, 2);
    Dict dict;
    while (!lexer.Peek(">>")) {
        const auto key = lexer.Value();
        const auto value = lexer.Value();
        if (!key || !value || !key->startsWith('/')) return std::nullopt;
        dict.append({key->mid(1), *value});
    }
    return dict;
}

// Empty when the key is absent; a stored value is never empty, because Value never returns an
// empty one.
QByteArray Get(const Dict& dict, const QByteArray& key) {
    for (const auto& [k, v] : dict)
        if (k == key) return v;
    return {};
}

// The object number of a reference "n g R"; -1 otherwise.
int RefNumber(const QByteArray& raw) {
    // simplified() folds any white space to single spaces, so "12 0\nR" gives 12, while "12 0 obj"
    // or a direct value gives -1.
    const QList<QByteArray> parts = raw.simplified().split(' ');
    if (parts.size() != 3 || parts[2] != "R") return -1;
    bool ok = false;
    const int n = parts[0].toInt(&ok);
    return ok ? n : -1;
}

// Anything that is not an array gives an empty list; an unreadable item ends the list with what
// was read so far.
QList<QByteArray> ArrayItems(const QByteArray& raw) {
    QList<QByteArray> items;
    if (!raw.startsWith('[')) return items;
    Lexer lexer(raw, 1);
    while (!lexer.Peek("]")) {
        const auto value = lexer.Value();
        if (!value) break;
        items << *value;
    }
    return items;
}

// ReadTrailer must succeed before Object or Pages are used, since it fills the offsets they look
// up. The reader holds a reference to the PDF bytes.
class Reader {
public:
    explicit Reader(const QByteArray& pdf) : pdf_(pdf) {}

    bool ReadTrailer(QString* error) {
        // Uses the last startxref in the file; 9 is the length of that keyword.
        const qsizetype at = pdf_.lastIndexOf("startxref");
        if (at < 0) return Fail(error, "no startxref");
        Lexer lexer(pdf_, at + 9);
        bool ok = false;
        xrefOffset_ = lexer.Token().toLongLong(&ok);
        // The offset must land inside the file before the table is read there.
        if (!ok || xrefOffset_ <= 0 || xrefOffset_ >= pdf_.size()) return Fail(error, "bad startxref");
        Lexer table(pdf_, xrefOffset_);
        // Only a classic "xref" table is understood; a file using cross-reference streams fails
        // here.
        if (table.Token() != "xref") return Fail(error, "no classic cross-reference table");
        // Each subsection is "first count" followed by count entries of "offset generation n|f",
        // repeated until the trailer keyword. At the end of the data the tokens come back empty,
        // toInt fails, and the loop ends with an error instead of spinning.
        for (;;) {
            const QByteArray first = table.Token();
            if (first == "trailer") break;
            const QByteArray count = table.Token();
            bool ok1 = false, ok2 = false;
            const int firstNumber = first.toInt(&ok1);
            const int n = count.toInt(&ok2);
            if (!ok1 || !ok2 || n < 0) return Fail(error, "bad cross-reference table");
            for (int i = 0; i < n; ++i) {
                const QByteArray offset = table.Token();
                table.Token();  // generation
                const QByteArray kind = table.Token();
                // Only in-use entries are kept; a later entry for the same number replaces an
                // earlier one.
                if (kind == "n") offsets_.insert(firstNumber + i, offset.toLongLong());
                else if (kind != "f") return Fail(error, "bad cross-reference entry");
            }
        }
        const auto trailer = table.Value();
        if (!trailer) return Fail(error, "bad trailer");
        const auto dict = ParseDict(*trailer);
        if (!dict) return Fail(error, "bad trailer");
        trailer_ = *dict;
        // /Size is one past the highest object number, so it is where new numbers begin.
        size_ = Get(trailer_, "Size").trimmed().toInt();
        if (size_ <= 0) return Fail(error, "trailer without /Size");
        return true;
    }

    // The dictionary of object n (its first value, for a stream the stream's dictionary).
    std::optional<Dict> Object(int n) const {
        // The header at the recorded offset must name the same object number followed by "obj", so
        // a wrong offset gives nullopt rather than another object's dictionary. A value that is
        // not a dictionary also gives nullopt.
        const auto it = offsets_.constFind(n);
        if (it == offsets_.constEnd()) return std::nullopt;
        Lexer lexer(pdf_, it.value());
        if (lexer.Token().toInt() != n) return std::nullopt;
        lexer.Token();  // generation
        if (lexer.Token() != "obj") return std::nullopt;
        const auto value = lexer.Value();
        if (!value) return std::nullopt;
        return ParseDict(*value);
    }

    // The pages in order, each with its media box (inherited when not its own).
    bool Pages(int node, const QByteArray& inheritedBox, std::vector<std::pair<int, QByteArray>>& pages,
               int depth = 0) const {
        // The depth cap stops a cycle in /Kids from recursing without end.
        if (depth > 32) return false;
        const auto dict = Object(node);
        if (!dict) return false;
        QByteArray box = Get(*dict, "MediaBox");
        // A node without its own /MediaBox takes its nearest ancestor's; the root is passed an
        // empty one.
        if (box.isEmpty()) box = inheritedBox;
        const QByteArray type = Get(*dict, "Type").trimmed();
        // Any other node is walked through its /Kids. A node without kids adds no pages and still
        // succeeds.
        if (type == "/Page") {
            pages.emplace_back(node, box);
            return true;
        }
        for (const QByteArray& kid : ArrayItems(Get(*dict, "Kids"))) {
            const int n = RefNumber(kid);
            // One kid that is not a reference, or whose subtree fails, fails the whole walk.
            if (n < 0 || !Pages(n, box, pages, depth + 1)) return false;
        }
        return true;
    }

    const Dict& Trailer() const { return trailer_; }
    int Size() const { return size_; }
    qint64 XrefOffset() const { return xrefOffset_; }

private:
    static bool Fail(QString* error, const char* what) {
        if (error) *error = QStringLiteral("Cannot complete the PDF: %1").arg(QLatin1String(what));
        return false;
    }

    const QByteArray& pdf_;
    QMap<int, qint64> offsets_;
    Dict trailer_;
    int size_ = 0;
    qint64 xrefOffset_ = 0;
};

QByteArray Num(double value) {
    QByteArray s = QByteArray::number(value, 'f', 3);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s == "-0" ? QByteArray("0") : s;
}

// New references always carry generation 0, matching the " 00000 n" entries this update writes.
QByteArray Ref(int n) {
    return QByteArray::number(n) + " 0 R";
}

// The top of a media box "[x0 y0 x1 y1]" in points.
double BoxTop(const QByteArray& box) {
    // Takes the larger of the two y values, so either corner order works; a box without exactly
    // four items gives 0.
    const QList<QByteArray> items = ArrayItems(box);
    if (items.size() != 4) return 0;
    return std::max(items[1].toDouble(), items[3].toDouble());
}

}  // namespace

// Writes each UTF-16 unit as four upper-case hex digits after the byte order mark, so "Aé" becomes
// <FEFF004100E9>. Characters outside the basic plane come out as their two surrogate units.
QByteArray TextString(const QString& text) {
    QByteArray hex = "<FEFF";
    for (QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// Seconds are the finest unit, and a UTC time ends in Z. An offset of 3600 s gives +01'00'; -19800
// s gives 330 minutes, written -05'30'.
QByteArray Date(const QDateTime& when) {
    QByteArray date = "D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const int offset = when.offsetFromUtc();
    if (offset == 0) return date + 'Z';
    const int minutes = std::abs(offset) / 60;
    date += offset > 0 ? '+' : '-';
    date += QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
            QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
    return date;
}

bool AppendUpdate(QByteArray& pdf, const Update& update, QString* error) {
    Reader reader(pdf);
    if (!reader.ReadTrailer(error)) return false;
    // The catalog is reached through the trailer's /Root reference.
    const int rootNumber = RefNumber(Get(reader.Trailer(), "Root"));
    const auto catalog = rootNumber >= 0 ? reader.Object(rootNumber) : std::nullopt;
    if (!catalog) {
        if (error) *error = QStringLiteral("Cannot complete the PDF: no catalog");
        return false;
    }
    std::vector<std::pair<int, QByteArray>> pages;
    const int pagesRoot = RefNumber(Get(*catalog, "Pages"));
    if (pagesRoot < 0 || !reader.Pages(pagesRoot, {}, pages)) {
        if (error) *error = QStringLiteral("Cannot complete the PDF: no page tree");
        return false;
    }

    // New objects are numbered from the old /Size up, so none collides with an existing number.
    int next = reader.Size();
    // QMap keeps the objects sorted by number, which the cross-reference subsections below rely
    // on.
    QMap<int, QByteArray> objects;  // number -> body between "obj" and "endobj"

    // Info.
    const DocumentInfo& info = update.info;
    QByteArray infoDict = "<<";
    const std::pair<const char*, const QString*> texts[] = {{"Title", &info.title},     {"Subject", &info.subject},
                                                          {"Author", &info.author},   {"Creator", &info.creator},
                                                          {"Producer", &info.producer}};
    // Empty fields are left out of the dictionary.
    for (const auto& [key, value] : texts)
        if (!value->isEmpty()) infoDict += "\n/" + QByteArray(key) + ' ' + TextString(*value);
    // Date output contains no parentheses or backslashes, so it goes into a literal string
    // unescaped.
    if (info.created.isValid()) infoDict += "\n/CreationDate (" + Date(info.created) + ')';
    infoDict += "\n>>";
    const int infoNumber = next++;
    objects.insert(infoNumber, infoDict);

    // Outline: entries on pages that exist, nested by level under the one before.
    struct Item {
        const OutlineEntry* entry;
        int parent = -1;  // index into items; -1: the outline root
        std::vector<int> children;
        // The item's object number, assigned once all items are known.
        int number = 0;
        // How many items lie beneath this one, children and theirs together.
        int descendants = 0;
    };
    std::vector<Item> items;
    std::vector<int> topLevel;
    std::vector<std::pair<int, int>> stack;  // (level, item)
    for (const OutlineEntry& entry : update.outline) {
        // Entries on pages that do not exist are dropped and leave the stack alone. Their would-be
        // children attach to the nearest shallower item kept before them.
        if (entry.page < 0 || entry.page >= int(pages.size())) continue;
        // Negative levels count as top level.
        const int level = std::max(0, entry.level);
        while (!stack.empty() && stack.back().first >= level) stack.pop_back();
        Item item{&entry};
        // Popping every item at the same level or deeper leaves the new entry's parent on top of
        // the stack. Levels 0, 1, 1, 0 give A, then B and C under A, then D at the top.
        item.parent = stack.empty() ? -1 : stack.back().second;
        // The index is taken before push_back, so it names the new item. The parent's children
        // list is reached through items after the push, not through a reference taken before it.
        const int index = int(items.size());
        items.push_back(item);
        (item.parent < 0 ? topLevel : items[size_t(item.parent)].children).push_back(index);
        stack.emplace_back(level, index);
    }
    int outlinesNumber = -1;
    if (!items.empty()) {
        outlinesNumber = next++;
        // The outline root takes the first new number, and the items take the following ones in
        // order.
        for (Item& item : items) item.number = next++;
        // Children always have larger indices than their parents, so walking backwards finishes
        // each child's count before its parent adds it. A over B over C gives C 0, B 1, A 2.
        for (size_t i = items.size(); i-- > 0;)
            for (int child : items[i].children) items[i].descendants += 1 + items[size_t(child)].descendants;
        const auto siblingsOf = [&](const Item& item) -> const std::vector<int>& {
            return item.parent < 0 ? topLevel : items[size_t(item.parent)].children;
        };
        for (const Item& item : items) {
            const std::vector<int>& siblings = siblingsOf(item);
            // The item's index, found from its address in items, locates it among its siblings for
            // /Prev and /Next.
            const auto at = std::find(siblings.begin(), siblings.end(), int(&item - items.data())) - siblings.begin();
            const auto& [pageNumber, box] = pages[size_t(item.entry->page)];
            // The entry's top is turned into points with the factor 0.75 and measured down from
            // the box top, since PDF y grows upward: a box top of 842 and a top of 100 give 767.
            // Negative tops count as 0.
            const double top = BoxTop(box) - std::max(0.0, item.entry->top) * 0.75;
            QByteArray dict = "<<\n/Title " + TextString(item.entry->text);
            dict += "\n/Parent " + Ref(item.parent < 0 ? outlinesNumber : items[size_t(item.parent)].number);
            if (at > 0) dict += "\n/Prev " + Ref(items[size_t(siblings[size_t(at - 1)])].number);
            if (size_t(at) + 1 < siblings.size()) dict += "\n/Next " + Ref(items[size_t(siblings[size_t(at + 1)])].number);
            if (!item.children.empty()) {
                dict += "\n/First " + Ref(items[size_t(item.children.front())].number);
                dict += "\n/Last " + Ref(items[size_t(item.children.back())].number);
                // A positive count shows the item opened, with all its descendants.
                dict += "\n/Count " + QByteArray::number(item.descendants);
            }
            // XYZ with a null zoom keeps the viewer's current zoom; the left edge is always 0.
            dict += "\n/Dest [" + Ref(pageNumber) + " /XYZ 0 " + Num(top) + " null]\n>>";
            objects.insert(item.number, dict);
        }
        // The root's count is every item, since all of them are shown open.
        objects.insert(outlinesNumber, "<<\n/Type /Outlines\n/First " + Ref(items[size_t(topLevel.front())].number) +
                                           "\n/Last " + Ref(items[size_t(topLevel.back())].number) + "\n/Count " +
                                           QByteArray::number(int(items.size())) + "\n>>");
    }

    // The catalog again, with what it gained.
    if (outlinesNumber >= 0 || !update.viewerPreferences.isEmpty()) {
        // Without bookmarks or preferences, Qt's catalog is kept exactly as it was.
        QByteArray dict = "<<";
        for (const auto& [key, value] : *catalog) {
            // Keys this update sets itself are dropped from the copy so none appears twice; every
            // other entry is copied as its raw bytes.
            if (key == "Outlines" || key == "PageMode" || key == "ViewerPreferences") continue;
            dict += "\n/" + key + ' ' + value;
        }
        // UseOutlines makes the viewer open with the bookmarks panel shown.
        if (outlinesNumber >= 0) dict += "\n/Outlines " + Ref(outlinesNumber) + "\n/PageMode /UseOutlines";
        if (!update.viewerPreferences.isEmpty()) dict += "\n/ViewerPreferences << " + update.viewerPreferences + " >>";
        dict += "\n>>";
        // Writing the catalog under its old number lets the new cross-reference entry supersede
        // Qt's definition.
        objects.insert(rootNumber, dict);
    }

    // The update: objects, a cross-reference section for them, the trailer.
    QByteArray out;
    // Makes sure the first "obj" line starts on a line of its own.
    if (!pdf.endsWith('\n')) out += '\n';
    QMap<int, qint64> offsets;
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        // Offsets are absolute: the existing length plus the bytes appended so far.
        offsets.insert(it.key(), pdf.size() + out.size());
        out += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
    }
    const qint64 xref = pdf.size() + out.size();
    out += "xref\n";
    // Consecutive numbers form one subsection, so objects 1, 20, 21 and 22 give the headers "1 1"
    // and "20 3".
    for (auto it = offsets.constBegin(); it != offsets.constEnd();) {
        auto end = it;
        int count = 0;
        while (end != offsets.constEnd() && end.key() == it.key() + count) {
            ++end;
            ++count;
        }
        out += QByteArray::number(it.key()) + ' ' + QByteArray::number(count) + '\n';
        // Each entry is ten digits, a space, the five-digit generation, a space, n, then CR LF: 20
        // bytes in all.
        for (; it != end; ++it) out += QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n\r\n";
    }
    // /Size is one past the highest new number, and /Root keeps its old number.
    out += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Root " + Ref(rootNumber) + "\n/Info " +
           Ref(infoNumber);
    const QByteArray id = Get(reader.Trailer(), "ID");
    // The file identifier is carried over unchanged.
    if (!id.isEmpty()) out += "\n/ID " + id;
    // /Prev chains readers back to the old table for every object not redefined here; startxref
    // now points at the new section.
    out += "\n/Prev " + QByteArray::number(reader.XrefOffset()) + "\n>>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    // The only change made to pdf, and it happens after every check has passed.
    pdf += out;
    return true;
}

}  // namespace vantora::report::pdf
