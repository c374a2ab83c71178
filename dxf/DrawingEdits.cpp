// Edits: an entity's or attribute's groups rewritten into a buffer of their
// own and indexed again from it; registered applications added.

#include "DrawingPrivate.h"

namespace vantora::dxf {

// ---------------------------------------------------------------------------
// Checking texts before they are written

namespace {

// Longest value of a string group in bytes, its line end not counted, as the
// DXF reference gives them: its table of group code value types (0-9 and the
// other strings: 2049 single-byte characters since AutoCAD 2000, 255 before;
// 100-102: 255) and its table of extended-data groups (1000: 255 bytes, the
// other 1002-1009 values are shorter by nature). For 1001 that table still
// says 31 bytes, the symbol name limit of R12; later versions take extended
// symbol names of 255.
int maxTextBytes(int code, bool r12) {
    if (code >= 100 && code <= 102) return 255;
    if (code == 1001) return r12 ? 31 : 255;
    if (code >= 1000 && code <= 1009) return 255;
    return r12 ? 255 : 2049;
}

[[noreturn]] void refuse(const QString& what, const QString& why) {
    throw DxfError(QStringLiteral("%1: %2").arg(what, why).toStdString());
}

void checkCharacters(const QString& what, const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7F) continue;
        if (u == u'\n' || u == u'\r') refuse(what, QStringLiteral("text holds a line break"));
        if (u == 0) refuse(what, QStringLiteral("text holds a NUL character"));
        if (u == u'\t') refuse(what, QStringLiteral("text holds a tab"));
        refuse(what, QStringLiteral("text holds the control character U+%1")
                         .arg(QString::number(int(u), 16).toUpper().rightJustified(4, u'0')));
    }
}

void checkLength(const QString& what, qsizetype bytes, int code, bool r12) {
    const int max = maxTextBytes(code, r12);
    if (bytes > max)
        refuse(what, QStringLiteral("text is %1 bytes long; group %2 holds at most %3")
                         .arg(bytes)
                         .arg(code)
                         .arg(max));
}

void checkStringCode(const QString& what, int code) {
    if (valueType(code) != ValueType::String)
        refuse(what, QStringLiteral("group %1 holds no text").arg(code));
}

}  // namespace

void Drawing::CheckText(const QString& what, const QString& text, int groupCode) {
    checkStringCode(what, groupCode);
    checkCharacters(what, text);
    // UTF-8, as R2007 and later store it; within a code page a character takes
    // one byte, or the seven of a \U+XXXX escape, which CheckTextFits counts.
    checkLength(what, text.toUtf8().size(), groupCode, false);
}

void Drawing::CheckTextFits(const QString& what, const QString& text, int groupCode) const {
    checkStringCode(what, groupCode);
    checkCharacters(what, text);
    checkLength(what, d->codec.encode(text).size(), groupCode, !d->hasExtendedNames());
}

// ---------------------------------------------------------------------------
// Edits

void Drawing::SetXData(int entityIndex, const QString& app, const XData& data) {
    d->ent(entityIndex);  // range check
    EntRec& r = d->ents[size_t(entityIndex)];
    // Everything is checked before anything changes.
    if (!d->hasApp(app)) d->checkAppName(app);
    CheckTextFits(QStringLiteral("extended data application name"), app, 1001);
    for (qsizetype k = 0; k < data.size(); ++k) {
        const XDataItem& it = data[k];
        if (it.code < 1000 || it.code > 1071 || it.code == 1001 ||
            valueType(it.code) == ValueType::Invalid)
            throw DxfError(QStringLiteral("%1: extended data cannot hold group code %2")
                               .arg(d->path, QString::number(it.code))
                               .toStdString());
        if (valueType(it.code) == ValueType::Chunk && it.value.toByteArray().size() > 127)
            throw DxfError(QStringLiteral("%1: binary extended data longer than 127 bytes")
                               .arg(d->path)
                               .toStdString());
        if (valueType(it.code) == ValueType::String)
            CheckTextFits(QStringLiteral("extended data %1, item %2 (group %3)")
                              .arg(app)
                              .arg(k + 1)
                              .arg(it.code),
                          it.value.toString(), it.code);
    }

    QByteArray rec;
    if (!data.isEmpty()) {
        d->putTag(rec, 1001, app);
        for (const XDataItem& it : data) d->putTag(rec, it.code, it.value);
    }
    const char* src = d->bufData(r.buf);
    const qint64 srcSize = d->bufSize(r.buf);
    QByteArray out;
    qint64 pos = r.begin;
    Tag t;
    bool placed = false, skipping = false;
    while (pos < r.end && readTag(src, srcSize, pos, d->fmt, t)) {
        if (t.code == 1001) {
            skipping = false;
            const QString name = d->codec.decode(src + t.valueBegin, t.valueEnd - t.valueBegin);
            if (name.compare(app, Qt::CaseInsensitive) == 0) {
                skipping = true;
                if (!placed) out += rec;
                placed = true;
            }
        }
        if (!skipping) d->putRawTag(out, src, t);
        pos = t.end;
    }
    if (!placed) out += rec;

    const size_t xrecsBefore = d->xrecs.size();
    const qint32 buf = d->addOverride(out);
    const Src s{d->bufData(buf), d->bufSize(buf), buf};
    EntRec n = r;
    n.handle = n.layer = n.name = n.type = Span{};
    try {
        d->parseEntityHead(s, 0, n, true);
    } catch (const LexError& e) {
        d->xrecs.resize(xrecsBefore);
        d->overrides.pop_back();
        d->fail(e.pos, QString::fromLatin1(e.what));
    }
    AddRegisteredApplication(app);  // checked above: cannot throw now
    n.origBegin = r.origBegin;
    n.origEnd = r.origEnd;
    n.assigned = r.assigned;
    n.firstAttr = r.firstAttr;
    n.nAttr = r.nAttr;
    r = n;
    d->modified = true;
}

void Drawing::SetAttributeText(int entityIndex, int attributeIndex, const QString& text) {
    const EntRec& r = d->ent(entityIndex);
    if (attributeIndex < 0 || attributeIndex >= r.nAttr)
        throw std::out_of_range("attribute index out of range");
    AttrRec& a = d->attrs[size_t(r.firstAttr + attributeIndex)];
    CheckTextFits(QStringLiteral("attribute %1").arg(d->text(a.buf, a.tag).trimmed()), text, 1);
    const char* src = d->bufData(a.buf);
    const qint64 srcSize = d->bufSize(a.buf);
    QByteArray out;
    qint64 pos = a.begin;
    Tag t;
    bool placed = false;
    const qint64 textAt = a.text.valid() ? a.text.off : -1;
    while (pos < a.end && readTag(src, srcSize, pos, d->fmt, t)) {
        if (t.valueBegin == textAt) {
            d->putTag(out, 1, text);
            placed = true;
        } else if (!placed && textAt < 0 && (t.code == 101 || t.code == 1001)) {
            // An attribute without a text group gets one before its extras.
            d->putTag(out, 1, text);
            placed = true;
            d->putRawTag(out, src, t);
        } else {
            d->putRawTag(out, src, t);
        }
        pos = t.end;
    }
    if (!placed) d->putTag(out, 1, text);
    const qint32 buf = d->addOverride(out);
    const Src s{d->bufData(buf), d->bufSize(buf), buf};
    AttrRec n;
    try {
        d->parseAttrib(s, 0, n, true);
    } catch (const LexError& e) {
        d->overrides.pop_back();
        d->fail(e.pos, QString::fromLatin1(e.what));
    }
    n.origBegin = a.origBegin;
    n.origEnd = a.origEnd;
    n.assigned = a.assigned;
    a = n;
    d->modified = true;
}

bool Drawing::Impl::hasApp(const QString& name) const {
    for (const QString& a : appids)
        if (a.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void Drawing::Impl::checkAppName(const QString& name) const {
    // The text itself first, so that the message below never quotes a line break.
    checkCharacters(QStringLiteral("application name"), name);
    checkLength(QStringLiteral("application name"), codec.encode(name).size(), 1001,
                !hasExtendedNames());
    bool valid = !name.isEmpty();
    for (QChar c : name)
        if (c.isSpace() || c == u'<' || c == u'>' || c == u'/' || c == u'\\' || c == u'"' ||
            c == u':' || c == u';' || c == u'?' || c == u'*' || c == u'|' || c == u',' ||
            c == u'=' || c == u'`')
            valid = false;
    if (!valid)
        throw DxfError(
            QStringLiteral("%1: invalid application name \"%2\"").arg(path, name).toStdString());
}

void Drawing::AddRegisteredApplication(const QString& name) {
    if (d->hasApp(name)) return;
    d->checkAppName(name);
    quint64 handle = 0;
    if (d->version > QLatin1String("AC1009")) {
        handle = d->nextHandle++;
        d->seedDirty = true;
    }
    d->appids.append(name);
    d->addedApps.append(Impl::NewApp{name, handle});
    d->modified = true;
}

}  // namespace vantora::dxf
