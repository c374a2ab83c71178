// Reading a drawing into its index: sections, tables, blocks, entities with
// their attributes and extended data; handles looked up through a table built
// on first use.

#include "DrawingPrivate.h"

#include <cstring>

namespace vantora::dxf {

namespace {

// The binary form opens with this sentinel, and the 22 bytes compared include the literal's
// terminating NUL, so the text form never matches it. The size check below keeps memcmp inside the
// file.
constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // plus its NUL: 22 bytes
constexpr qint64 kBinarySentinelSize = 22;

}  // namespace

// ---------------------------------------------------------------------------
// Indexing

void Drawing::Impl::index() {
    // Every piece of index state is reset first, so a second call to index() on the same Impl
    // starts from nothing left by an earlier parse.
    ents.clear();
    blockEnts.clear();
    attrs.clear();
    xrecs.clear();
    blocks.clear();
    blockByName.clear();
    layers.clear();
    appids.clear();
    overrides.clear();
    addedApps.clear();
    appidTable = false;
    // -1 marks a position not seen yet; firstContentSection, for example, stays -1 unless a BLOCKS
    // or ENTITIES section appears.
    appidEndtab = tablesEndsec = firstContentSection = eofTag = -1;
    appidCount = Span{};
    appidCountValue = 0;
    appidTableHandle.clear();
    handseed = Span{};
    paperSpaceRecord = 0;
    seedValue = maxHandle = 0;
    seedDirty = false;
    // handling starts true and turns false only when the header's $HANDLING group 70 reads 0.
    handling = true;
    version.clear();
    codePage.clear();
    handleIndex.clear();
    handleIndexBuilt = false;
    modified = false;

    if (size > kMaxFileSize) fail(0, QStringLiteral("file larger than 4 GB"));
    // Capacity only reserves addresses; pages are taken as records arrive,
    // and no record is copied by growth. An entity takes well over 64 bytes.
    const size_t guess = size_t(size / 64) + 16;
    // Assigning fresh vectors drops the capacity of the previous ones before the new reserve.
    // Worked example: a 64 MB file (67,108,864 bytes) reserves 1,048,592 entity and attribute
    // slots and 262,160 extended-data slots.
    ents = BigVector<EntRec>();
    attrs = BigVector<AttrRec>();
    ents.reserve(guess);
    attrs.reserve(guess);
    xrecs.reserve(size_t(size / 256) + 16);
    fmt = Format{};
    start = 0;
    if (size >= kBinarySentinelSize &&
        std::memcmp(data, kBinarySentinel, kBinarySentinelSize) == 0) {
        fmt.binary = true;
        start = kBinarySentinelSize;
        // Two bytes past the sentinel are needed because the next line reads data[start + 1].
        if (size < start + 2) fail(start, QStringLiteral("file ends after the binary header"));
        // The first group should be 0 SECTION: with two-byte codes the byte after the code's first
        // byte is the zero high byte, with one-byte codes it is the first character of the value,
        // which is nonzero.
        fmt.codeWidth = data[start + 1] == 0 ? 2 : 1;
    } else {
        // A UTF-8 byte order mark is passed over, so start points at the first group code.
        if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) start = 3;
        // The first line end tells the style; a save keeps it.
        const char* p = data + start;
        const char* e = data + size;
        while (p < e && *p != '\n' && *p != '\r') ++p;
        // Worked cases: "0\r\nSECTION" gives crlf, "0\rSECTION" gives cr, and "0\nSECTION", or a
        // file with no line end at all, gives neither.
        const bool cr = p < e && *p == '\r';
        fmt.crlf = cr && p + 1 < e && p[1] == '\n';
        fmt.cr = cr && !fmt.crlf;
        // codePad records a first code line that begins with a space, as right-justified codes
        // such as "  0" do.
        fmt.codePad = start < size && (data[start] == ' ');
    }
    // Text is decoded only on demand, after the header told the code page.
    codec.setup(false, QString());

    // The file itself is buffer 0; edited records live in override buffers with other numbers,
    // which Src.buf passes on to every record parsed.
    const Src s{data, size, 0};
    try {
        qint64 pos = start;
        Tag t;
        // Top level: 999 comments are skipped, every other group must be 0 SECTION or 0 EOF, and
        // running out of tags before EOF fails.
        for (;;) {
            if (!next(s, pos, t)) fail(pos, QStringLiteral("missing EOF"));
            if (t.code == 999) {
                pos = t.end;
                continue;
            }
            if (t.code != 0)
                fail(t.begin, QStringLiteral("expected group 0, found %1").arg(t.code));
            if (valueIs(data, t, "EOF")) {
                eofTag = t.begin;
                break;
            }
            if (!valueIs(data, t, "SECTION")) fail(t.begin, QStringLiteral("expected SECTION"));
            const qint64 sectionStart = t.begin;
            mustNext(s, t.end, t, "SECTION");
            if (t.code != 2) fail(t.begin, QStringLiteral("SECTION without a name"));
            pos = t.end;
            if (valueIs(data, t, "HEADER")) {
                // The codec is set as soon as the header is read, so later sections decode with
                // its code page; the version comparison is plain string order on the upper-cased
                // text.
                pos = parseHeader(s, pos);
                codec.setup(version >= QLatin1String("AC1021"), codePage);
            } else if (valueIs(data, t, "TABLES")) {
                pos = parseTables(s, pos);
            } else if (valueIs(data, t, "BLOCKS")) {
                // firstContentSection keeps the position of the 0 SECTION tag of whichever of
                // BLOCKS or ENTITIES comes first.
                if (firstContentSection < 0) firstContentSection = sectionStart;
                pos = parseBlocks(s, pos);
            } else if (valueIs(data, t, "ENTITIES")) {
                if (firstContentSection < 0) firstContentSection = sectionStart;
                pos = parseEntities(s, pos, ents);
            } else {
                // Any other section is passed over, but its handles still reach noteHandle.
                pos = skipSection(s, pos);
            }
        }
    } catch (const LexError& e) {
        fail(e.pos, QString::fromLatin1(e.what));
    }
    // Set once more from whatever the header gave, or the defaults when no header was read;
    // finishIndex decodes block names with this codec.
    codec.setup(version >= QLatin1String("AC1021"), codePage);
    finishIndex();
}

qint64 Drawing::Impl::parseHeader(const Src& s, qint64 pos) {
    Tag t;
    // var ties each value group to the most recent group 9 variable name; any variable not listed
    // resets it to None, so its values are ignored.
    enum { None, AcadVer, CodePage, HandSeed, Handling } var = None;
    for (;;) {
        mustNext(s, pos, t, "HEADER");
        if (t.code == 0) {
            if (!valueIs(s.data, t, "ENDSEC"))
                fail(t.begin, QStringLiteral("HEADER not closed by ENDSEC"));
            return t.end;
        }
        if (t.code == 9) {
            var = valueIs(s.data, t, "$ACADVER")       ? AcadVer
                  : valueIs(s.data, t, "$DWGCODEPAGE") ? CodePage
                  : valueIs(s.data, t, "$HANDSEED")    ? HandSeed
                  : valueIs(s.data, t, "$HANDLING")    ? Handling
                                                       : None;
        } else if (var == AcadVer && t.code == 1) {
            // Trimmed and upper-cased so that the string comparisons against "AC1009" and "AC1021"
            // do not depend on padding or case.
            version = QString::fromLatin1(valueBytes(s.data, t)).trimmed().toUpper();
        } else if (var == CodePage && t.code == 3) {
            codePage = QString::fromLatin1(valueBytes(s.data, t)).trimmed();
        } else if (var == HandSeed && t.code == 5) {
            // The span is kept along with the parsed number, so the seed's place in the file stays
            // known.
            handseed = span(t);
            bool ok;
            seedValue = parseHex(s.data + t.valueBegin, t.valueEnd - t.valueBegin, &ok);
        } else if (var == Handling && t.code == 70) {
            // Any nonzero value counts as handling on.
            handling = intValue(s.data, t, fmt) != 0;
        }
        pos = t.end;
    }
}

qint64 Drawing::Impl::parseTables(const Src& s, qint64 pos) {
    Tag t;
    QByteArray table;       // current table name
    bool inHeader = false;  // between TABLE and the first entry
    bool inEntry = false;
    Span entryName;
    int entryColor = 7;
    quint64 entryHandle = 0;
    // Runs at the next 0 group and turns the entry just read into a layer, an application name or
    // the paper-space block record handle; an entry without a group 2 name is dropped, and a layer
    // without group 62 gets color 7.
    auto finishEntry = [&] {
        if (!inEntry) return;
        inEntry = false;
        if (!entryName.valid()) return;
        const QString name = codec.decode(s.data + entryName.off, entryName.len);
        if (table == "LAYER")
            layers.append(LayerRec{name, entryColor});
        else if (table == "APPID")
            appids.append(name);
        else if (table == "BLOCK_RECORD" && name.compare(u"*Paper_Space", Qt::CaseInsensitive) == 0)
            paperSpaceRecord = entryHandle;
    };
    for (;;) {
        mustNext(s, pos, t, "TABLES");
        switch (t.code) {
            case 0:
                finishEntry();
                if (valueIs(s.data, t, "ENDSEC")) {
                    tablesEndsec = t.begin;
                    return t.end;
                }
                if (valueIs(s.data, t, "TABLE")) {
                    // A TABLE group opens the table header; the table's name is the first group 2
                    // after it. Any 0 group other than TABLE, ENDTAB or ENDSEC starts an entry.
                    inHeader = true;
                    table.clear();
                } else if (valueIs(s.data, t, "ENDTAB")) {
                    // Only the APPID table's close is recorded: appidTable says the table exists,
                    // appidEndtab where its ENDTAB starts.
                    if (table == "APPID") {
                        appidTable = true;
                        appidEndtab = t.begin;
                    }
                    inHeader = false;
                    table.clear();
                } else {
                    inHeader = false;
                    inEntry = true;
                    entryName = Span{};
                    entryColor = 7;
                    entryHandle = 0;
                }
                break;
            case 2:
                // Upper-cased and trimmed so the table-name comparisons do not depend on case or
                // padding.
                if (inHeader && table.isEmpty())
                    table = valueBytes(s.data, t).trimmed().toUpper();
                else if (inEntry && !entryName.valid())
                    entryName = span(t);
                break;
            case 5:
            case 105:
                noteHandle(s.data, t);
                // Only group 5 in the APPID table's header, before any entry, is taken as the
                // table's own handle.
                if (inHeader && table == "APPID" && t.code == 5)
                    appidTableHandle = QString::fromLatin1(valueBytes(s.data, t)).trimmed();
                if (inEntry && t.code == 5) {
                    bool ok;
                    entryHandle = parseHex(s.data + t.valueBegin, t.valueEnd - t.valueBegin, &ok);
                }
                break;
            case 62:
                if (inEntry) entryColor = int(intValue(s.data, t, fmt));
                break;
            case 70:
                // Group 70 in the APPID table's header holds its entry count; both its span and
                // its value are kept.
                if (inHeader && table == "APPID") {
                    appidCount = span(t);
                    appidCountValue = int(intValue(s.data, t, fmt));
                }
                break;
            default:
                break;
        }
        pos = t.end;
    }
}

qint64 Drawing::Impl::skipSection(const Src& s, qint64 pos) {
    Tag t;
    for (;;) {
        mustNext(s, pos, t, "section");
        if (t.code == 0 && valueIs(s.data, t, "ENDSEC")) return t.end;
        // Reaching EOF inside an unclosed section fails instead of reading on.
        if (t.code == 0 && valueIs(s.data, t, "EOF"))
            fail(t.begin, QStringLiteral("section not closed by ENDSEC"));
        if (t.code == 5 || t.code == 105) noteHandle(s.data, t);
        pos = t.end;
    }
}

// pos is at the object's 0 group; returns the position of the next 0 group.
qint64 Drawing::Impl::skipObject(const Src& s, qint64 pos) {
    // The first read is the object's own 0 group and is passed over; the position returned is the
    // start of the next 0 group, not its end, so the caller reads that group again.
    Tag t;
    mustNext(s, pos, t, "object");
    pos = t.end;
    for (;;) {
        mustNext(s, pos, t, "object");
        if (t.code == 0) return pos;
        if (t.code == 5 || t.code == 105) noteHandle(s.data, t);
        pos = t.end;
    }
}

qint64 Drawing::Impl::parseBlocks(const Src& s, qint64 pos) {
    Tag t;
    // t always holds the current 0 group at the loop's top; each branch leaves it at the next 0
    // group before going round.
    mustNext(s, pos, t, "BLOCKS");
    for (;;) {
        if (t.code != 0) fail(t.begin, QStringLiteral("expected group 0 in BLOCKS"));
        if (valueIs(s.data, t, "ENDSEC")) return t.end;
        if (!valueIs(s.data, t, "BLOCK")) {
            pos = skipObject(s, t.begin);
            mustNext(s, pos, t, "BLOCKS");
            continue;
        }
        BlockRec b;
        Span name;
        pos = t.end;
        for (;;) {
            mustNext(s, pos, t, "BLOCK");
            // The block header ends at its first 0 group, which is either the block's first entity
            // or ENDBLK; t still holds it for the loop below.
            if (t.code == 0) break;
            if (t.code == 2 && !name.valid())
                name = span(t);
            else if (t.code == 10)
                b.base.x = realValue(s.data, t, fmt);
            else if (t.code == 20)
                b.base.y = realValue(s.data, t, fmt);
            else if (t.code == 30)
                b.base.z = realValue(s.data, t, fmt);
            else if (t.code == 5)
                noteHandle(s.data, t);
            pos = t.end;
        }
        // A block's entities are the range of blockEnts from first to first + count.
        b.first = qint32(blockEnts.size());
        // Entities up to ENDBLK.
        for (;;) {
            if (t.code != 0) fail(t.begin, QStringLiteral("expected group 0 in BLOCK"));
            if (valueIs(s.data, t, "ENDBLK")) {
                pos = skipObject(s, t.begin);
                break;
            }
            if (valueIs(s.data, t, "ENDSEC") || valueIs(s.data, t, "BLOCK"))
                fail(t.begin, QStringLiteral("BLOCK not closed by ENDBLK"));
            // ATTRIB, VERTEX and SEQEND met directly inside a block have no entity to belong to
            // and are skipped.
            if (valueIs(s.data, t, "ATTRIB") || valueIs(s.data, t, "VERTEX") ||
                valueIs(s.data, t, "SEQEND"))
                pos = skipObject(s, t.begin);
            else
                pos = parseEntity(s, t, blockEnts);
            mustNext(s, pos, t, "BLOCK");
        }
        b.count = qint32(blockEnts.size()) - b.first;
        b.nameSpan = name;
        blocks.push_back(std::move(b));
        mustNext(s, pos, t, "BLOCKS");
    }
}

qint64 Drawing::Impl::parseEntities(const Src& s, qint64 pos, BigVector<EntRec>& out) {
    Tag t;
    mustNext(s, pos, t, "ENTITIES");
    for (;;) {
        if (t.code != 0) fail(t.begin, QStringLiteral("expected group 0 in ENTITIES"));
        if (valueIs(s.data, t, "ENDSEC")) return t.end;
        if (valueIs(s.data, t, "EOF"))
            fail(t.begin, QStringLiteral("ENTITIES not closed by ENDSEC"));
        // Skipped at section level, so they never become entities of their own.
        if (valueIs(s.data, t, "ATTRIB") || valueIs(s.data, t, "VERTEX") ||
            valueIs(s.data, t, "SEQEND"))
            pos = skipObject(s, t.begin);  // stray: nothing owns it
        else
            pos = parseEntity(s, t, out);
        mustNext(s, pos, t, "ENTITIES");
    }
}

// The entity's own groups from its 0 group at pos up to the next 0 group (or
// the end of an edited entity's bytes).
qint64 Drawing::Impl::parseEntityHead(const Src& s, qint64 pos, EntRec& r, bool allowEnd) {
    Tag t;
    mustNext(s, pos, t, "entity");
    r.buf = s.buf;
    r.begin = t.begin;
    r.type = span(t);
    const bool isInsert = valueIs(s.data, t, "INSERT");
    bool inX = false, inGroup = false, haveOwner = false;
    bool haveX = false, haveY = false, haveZ = false;
    XRec x;
    // This entity's extended-data records are appended to xrecs, from firstX for nX records.
    r.firstX = qint32(xrecs.size());
    r.nX = 0;
    pos = t.end;
    for (;;) {
        // allowEnd is used for an edited entity whose override buffer holds only its own groups,
        // so running out of bytes ends it; in the file it is an error.
        if (!next(s, pos, t)) {
            if (!allowEnd) fail(pos, QStringLiteral("unexpected end of file in entity"));
            break;
        }
        if (t.code == 0) break;
        switch (t.code) {
            case 5:
            case 105:
                // Only the first handle group is kept and noted.
                if (!r.handle.valid()) {
                    r.handle = span(t);
                    noteHandle(s.data, t);
                }
                break;
            case 8:
                if (!inX && !r.layer.valid()) r.layer = span(t);
                break;
            case 67:
                if (!inX) r.paper = intValue(s.data, t, fmt) != 0;
                break;
            case 102:
                // The flag tracks only open or closed, not nesting: any 102 value other than "}"
                // opens, "}" closes.
                inGroup =
                    !valueIs(s.data, t, "}");  // 330s inside {ACAD_REACTORS ...} are not the owner
                break;
            case 330:
                // The owner is the first 330 outside extended data and 102 groups, tested only
                // when TABLES gave a *Paper_Space block record handle. If that handle is 1F and
                // the owner reads 1F, the entity is marked paper; a group 67 may already have
                // marked it.
                if (!inX && !inGroup && !haveOwner && paperSpaceRecord != 0) {
                    haveOwner = true;
                    bool ok;
                    if (parseHex(s.data + t.valueBegin, t.valueEnd - t.valueBegin, &ok) ==
                        paperSpaceRecord)
                        r.paper = true;
                }
                break;
            case 1001:
                // Each 1001 closes the previous application's record at its own start and opens a
                // new one; the last record is closed after the loop.
                if (inX) {
                    x.end = t.begin;
                    xrecs.push_back(x);
                    ++r.nX;
                }
                inX = true;
                x = XRec{span(t), Off(t.begin), 0};
                break;
            default:
                // INSERT fields come only from groups outside extended data, and the first of each
                // coordinate wins.
                if (isInsert && !inX) {
                    if (t.code == 2 && !r.name.valid())
                        r.name = span(t);
                    else if (t.code == 10 && !haveX) {
                        r.ins.x = realValue(s.data, t, fmt);
                        haveX = true;
                    } else if (t.code == 20 && !haveY) {
                        r.ins.y = realValue(s.data, t, fmt);
                        haveY = true;
                    } else if (t.code == 30 && !haveZ) {
                        r.ins.z = realValue(s.data, t, fmt);
                        haveZ = true;
                    } else if (t.code == 66)
                        r.attrFollow = intValue(s.data, t, fmt) != 0;
                }
        }
        pos = t.end;
    }
    r.end = pos;
    if (inX) {
        x.end = pos;
        xrecs.push_back(x);
        ++r.nX;
    }
    return pos;
}

qint64 Drawing::Impl::parseAttrib(const Src& s, qint64 pos, AttrRec& a, bool allowEnd) {
    Tag t;
    mustNext(s, pos, t, "ATTRIB");
    a.buf = s.buf;
    a.begin = t.begin;
    bool stop = false;  // past the plain attribute groups
    pos = t.end;
    for (;;) {
        if (!next(s, pos, t)) {
            if (!allowEnd) fail(pos, QStringLiteral("unexpected end of file in ATTRIB"));
            break;
        }
        if (t.code == 0) break;
        // After a 101 or 1001, later 1 and 2 groups are not taken as the attribute's text or tag;
        // handles are still taken.
        if (t.code == 101 || t.code == 1001) stop = true;
        if ((t.code == 5 || t.code == 105) && !a.handle.valid()) {
            a.handle = span(t);
            noteHandle(s.data, t);
        } else if (!stop && t.code == 1 && !a.text.valid()) {
            a.text = span(t);
        } else if (!stop && t.code == 2 && !a.tag.valid()) {
            a.tag = span(t);
        }
        pos = t.end;
    }
    a.end = pos;
    return pos;
}

qint64 Drawing::Impl::parseEntity(const Src& s, const Tag& head, BigVector<EntRec>& out) {
    EntRec r;
    qint64 pos = parseEntityHead(s, head.begin, r, false);
    // origBegin and origEnd keep the record's place in the file; edits carry them over while begin
    // and end move into an override buffer.
    r.origBegin = r.begin;
    r.origEnd = r.end;
    const bool isInsert = valueIs(s.data, head, "INSERT");
    const bool isPolyline = valueIs(s.data, head, "POLYLINE");
    r.firstAttr = qint32(attrs.size());
    Tag t;
    // Attributes are read only after an INSERT whose group 66 is nonzero. They are appended to
    // attrs one after another, so firstAttr and nAttr index them; the loop stops at the first 0
    // group that is not ATTRIB.
    if (isInsert && r.attrFollow) {
        for (;;) {
            mustNext(s, pos, t, "INSERT");
            if (!valueIs(s.data, t, "ATTRIB")) break;
            AttrRec a;
            // mustNext does not move pos, so pos is still at the ATTRIB's 0 group, where
            // parseAttrib expects to start.
            pos = parseAttrib(s, pos, a, false);
            a.origBegin = a.begin;
            a.origEnd = a.end;
            attrs.push_back(a);
        }
        // Without a SEQEND, pos stays at that 0 group for the caller to read.
        if (valueIs(s.data, t, "SEQEND")) pos = skipObject(s, pos);
    } else if (isPolyline) {
        for (;;) {
            mustNext(s, pos, t, "POLYLINE");
            if (!valueIs(s.data, t, "VERTEX")) break;
            // Vertices are skipped, not indexed; followEnd marks where the vertices and their
            // SEQEND end.
            pos = skipObject(s, pos);
        }
        if (valueIs(s.data, t, "SEQEND")) pos = skipObject(s, pos);
        r.followEnd = pos;
    }
    // nAttr is 0 for anything other than an INSERT with attributes.
    r.nAttr = qint32(attrs.size()) - r.firstAttr;
    out.push_back(r);
    return pos;
}

void Drawing::Impl::finishIndex() {
    // Block names wait for the code page, which a late header may give.
    for (BlockRec& b : blocks) b.name = text(0, b.nameSpan);
    blockByName.clear();
    for (int i = 0; i < int(blocks.size()); ++i) {
        const QString key = blocks[size_t(i)].name.toUpper();
        // On duplicate names, compared without case, the first block wins.
        if (!blockByName.contains(key)) blockByName.insert(key, i);
    }
    // New handles start past both the header seed and the largest handle seen. With seed 30 and
    // largest 40 (hex), entities without a handle get 41, 42 and so on: each entity, then its
    // attributes, then block entities.
    nextHandle = std::max(seedValue, maxHandle + 1);
    for (EntRec& r : ents) {
        if (!r.handle.valid()) r.assigned = nextHandle++;
        for (int k = 0; k < r.nAttr; ++k) {
            AttrRec& a = attrs[size_t(r.firstAttr + k)];
            if (!a.handle.valid()) a.assigned = nextHandle++;
        }
    }
    for (EntRec& r : blockEnts)
        if (!r.handle.valid()) r.assigned = nextHandle++;
}

// ---------------------------------------------------------------------------
// Handles

std::optional<int> Drawing::FindHandle(const QString& handle) const {
    // Built on first use from ents only, not block entities or attributes; index() clears it.
    if (!d->handleIndexBuilt) {
        d->handleIndex.reserve(qsizetype(d->ents.size()));
        for (int i = 0; i < int(d->ents.size()); ++i) {
            const EntRec& r = d->ents[size_t(i)];
            quint64 h = r.assigned;
            if (r.handle.valid()) {
                bool ok;
                h = parseHex(d->bufData(r.buf) + r.handle.off, r.handle.len, &ok);
                // An entity whose handle text does not parse is left out.
                if (!ok) continue;
            }
            // If two entities share a handle, the first one keeps it.
            if (!d->handleIndex.contains(h)) d->handleIndex.insert(h, i);
        }
        d->handleIndexBuilt = true;
    }
    const QByteArray key = handle.toLatin1();
    bool ok;
    // The query is parsed as hex like the stored handles, so matching is by number; text that does
    // not parse finds nothing.
    const quint64 h = parseHex(key.constData(), key.size(), &ok);
    if (!ok) return std::nullopt;
    const auto it = d->handleIndex.constFind(h);
    if (it == d->handleIndex.cend()) return std::nullopt;
    return *it;
}

}  // namespace vantora::dxf
