// Edits: an entity's or attribute's groups rewritten into a buffer of their
// own and indexed again from it; registered applications added.

#include "DrawingPrivate.h"

namespace vantora::dxf {

void Drawing::SetXData(int entityIndex, const QString& app, const XData& data) {
    d->ent(entityIndex);  // range check
    EntRec& r = d->ents[size_t(entityIndex)];
    for (const XDataItem& it : data) {
        if (it.code < 1000 || it.code > 1071 || it.code == 1001 ||
            valueType(it.code) == ValueType::Invalid)
            throw DxfError(QStringLiteral("%1: extended data cannot hold group code %2")
                               .arg(d->path, QString::number(it.code))
                               .toStdString());
        if (valueType(it.code) == ValueType::Chunk && it.value.toByteArray().size() > 127)
            throw DxfError(QStringLiteral("%1: binary extended data longer than 127 bytes")
                               .arg(d->path)
                               .toStdString());
    }
    AddRegisteredApplication(app);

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

    const qint32 buf = d->addOverride(out);
    const Src s{d->bufData(buf), d->bufSize(buf), buf};
    EntRec n = r;
    n.handle = n.layer = n.name = n.type = Span{};
    try {
        d->parseEntityHead(s, 0, n, true);
    } catch (const LexError& e) {
        d->fail(e.pos, QString::fromLatin1(e.what));
    }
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
        d->fail(e.pos, QString::fromLatin1(e.what));
    }
    n.origBegin = a.origBegin;
    n.origEnd = a.origEnd;
    n.assigned = a.assigned;
    a = n;
    d->modified = true;
}

void Drawing::AddRegisteredApplication(const QString& name) {
    for (const QString& a : d->appids)
        if (a.compare(name, Qt::CaseInsensitive) == 0) return;
    bool valid = !name.isEmpty() && name.size() <= 255;
    for (QChar c : name)
        if (c.isSpace() || c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'/' ||
            c == u'\\' || c == u'"' || c == u':' || c == u';' || c == u'?' || c == u'*' ||
            c == u'|' || c == u',' || c == u'=' || c == u'`')
            valid = false;
    if (!valid)
        throw DxfError(
            QStringLiteral("%1: invalid application name \"%2\"").arg(d->path, name).toStdString());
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
