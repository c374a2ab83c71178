// Writing a drawing: groups in the file's own format, the new APPID entries,
// the edited spans spliced into the original bytes, and the file replaced
// through a temporary beside it.

#include "DrawingPrivate.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <cstdio>

namespace vantora::dxf {

namespace {

struct Patch {
    qint64 begin, end;
    QByteArray bytes;
};

}  // namespace

// ---------------------------------------------------------------------------
// Writing

void Drawing::Impl::putCode(QByteArray& out, int code) const {
    if (fmt.binary) {
        if (fmt.codeWidth == 1 && code < 255) {
            out.append(char(code));
            return;
        }
        if (fmt.codeWidth == 1) out.append(char(255));
        const qint16 c = qint16(code);
        out.append(reinterpret_cast<const char*>(&c), 2);
        return;
    }
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, fmt.codePad ? "%3d" : "%d", code);
    out.append(buf, n);
    out.append(fmt.crlf ? "\r\n" : "\n");
}

QByteArray Drawing::Impl::content(int code, const QVariant& v) const {
    const ValueType type = valueType(code);
    if (fmt.binary) {
        QByteArray out;
        auto raw = [&](const auto& x) { out.append(reinterpret_cast<const char*>(&x), sizeof x); };
        switch (type) {
            case ValueType::String:
                return codec.encode(v.toString());
            case ValueType::Real:
                raw(v.toDouble());
                break;
            case ValueType::Int16:
                raw(qint16(v.toInt()));
                break;
            case ValueType::Int32:
                raw(qint32(v.toInt()));
                break;
            case ValueType::Int64:
                raw(qint64(v.toLongLong()));
                break;
            case ValueType::Bool:
                out.append(char(v.toInt() != 0));
                break;
            case ValueType::Chunk:
                return v.toByteArray();
            case ValueType::Invalid:
                break;
        }
        return out;
    }
    switch (type) {
        case ValueType::String:
            return codec.encode(v.toString());
        case ValueType::Real: {
            char buf[40];
            auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble());
            QByteArray s(buf, int(r.ptr - buf));
            if (!s.contains('.') && !s.contains('e') && !s.contains("inf") && !s.contains("nan"))
                s += ".0";
            return s;
        }
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
        case ValueType::Bool: {
            char buf[32];
            const int n =
                std::snprintf(buf, sizeof buf, fmt.codePad ? "%6lld" : "%lld", v.toLongLong());
            return QByteArray(buf, n);
        }
        case ValueType::Chunk:
            return v.toByteArray().toHex().toUpper();
        case ValueType::Invalid:
            break;
    }
    return {};
}

void Drawing::Impl::putTag(QByteArray& out, int code, const QVariant& v) const {
    putCode(out, code);
    const QByteArray c = content(code, v);
    const ValueType type = valueType(code);
    // The edits check their texts first; this only keeps a text that slipped
    // past them from ending its value and adding groups of its own.
    if (type == ValueType::String && (c.contains('\n') || c.contains('\r') || c.contains('\0')))
        throw DxfError(
            QStringLiteral("group %1: text would end its value early").arg(code).toStdString());
    if (fmt.binary) {
        if (type == ValueType::Chunk) out.append(char(c.size()));
        out.append(c);
        if (type == ValueType::String) out.append('\0');
    } else {
        out.append(c);
        out.append(fmt.crlf ? "\r\n" : "\n");
    }
}

QByteArray Drawing::Impl::appidEntries() const {
    QByteArray out;
    const bool r12 = !(version > QLatin1String("AC1009"));
    for (const NewApp& a : addedApps) {
        putTag(out, 0, QStringLiteral("APPID"));
        if (!r12) {
            putTag(out, 5, hexHandle(a.handle));
            if (version >= QLatin1String("AC1015") && !appidTableHandle.isEmpty())
                putTag(out, 330, appidTableHandle);
            putTag(out, 100, QStringLiteral("AcDbSymbolTableRecord"));
            putTag(out, 100, QStringLiteral("AcDbRegAppTableRecord"));
        }
        putTag(out, 2, a.name);
        putTag(out, 70, 0);
    }
    return out;
}

QByteArray Drawing::Impl::build() const {
    std::vector<Patch> patches;
    for (const EntRec& r : ents)
        if (r.buf != 0)
            patches.push_back(Patch{r.origBegin, r.origEnd, overrides[size_t(r.buf - 1)]});
    for (const AttrRec& a : attrs)
        if (a.buf != 0)
            patches.push_back(Patch{a.origBegin, a.origEnd, overrides[size_t(a.buf - 1)]});
    if (!addedApps.isEmpty()) {
        const QByteArray entries = appidEntries();
        if (appidTable) {
            patches.push_back(Patch{appidEndtab, appidEndtab, entries});
            if (appidCount.valid())
                patches.push_back(Patch{appidCount.off, appidCount.off + appidCount.len,
                                        content(70, appidCountValue + int(addedApps.size()))});
        } else {
            QByteArray table;
            putTag(table, 0, QStringLiteral("TABLE"));
            putTag(table, 2, QStringLiteral("APPID"));
            putTag(table, 70, int(addedApps.size()));
            table += entries;
            putTag(table, 0, QStringLiteral("ENDTAB"));
            if (tablesEndsec >= 0) {
                patches.push_back(Patch{tablesEndsec, tablesEndsec, table});
            } else {
                QByteArray section;
                putTag(section, 0, QStringLiteral("SECTION"));
                putTag(section, 2, QStringLiteral("TABLES"));
                section += table;
                putTag(section, 0, QStringLiteral("ENDSEC"));
                const qint64 at = firstContentSection >= 0 ? firstContentSection : eofTag;
                patches.push_back(Patch{at, at, section});
            }
        }
    }
    if (seedDirty && handseed.valid())
        patches.push_back(
            Patch{handseed.off, handseed.off + handseed.len, hexHandle(nextHandle).toLatin1()});
    std::stable_sort(patches.begin(), patches.end(),
                     [](const Patch& a, const Patch& b) { return a.begin < b.begin; });
    QByteArray out;
    qint64 total = size;
    for (const Patch& p : patches) total += p.bytes.size() - (p.end - p.begin);
    out.reserve(total);
    qint64 pos = 0;
    for (const Patch& p : patches) {
        out.append(data + pos, p.begin - pos);
        out.append(p.bytes);
        pos = p.end;
    }
    out.append(data + pos, size - pos);
    return out;
}

FileId Drawing::Impl::writeFile(const QString& target, const QByteArray& bytes) const {
    const QFileInfo fi(target);
    const QString dir = fi.absolutePath();
    auto error = [&](const QString& what) {
        throw DxfError(QStringLiteral("%1: %2").arg(target, what).toStdString());
    };
    QTemporaryFile tmp(dir + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(true);
    if (!tmp.open())
        error(
            QStringLiteral("cannot create a temporary file in %1: %2").arg(dir, tmp.errorString()));
    if (tmp.write(bytes) != bytes.size() || !tmp.flush())
        error(QStringLiteral("cannot write: %1").arg(tmp.errorString()));
    if (::fsync(tmp.handle()) != 0) error(QStringLiteral("cannot write to disk"));
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
    const QByteArray targetName = QFile::encodeName(fi.absoluteFilePath());
    if (fi.exists()) {
        // The previous drawing stays reachable under its name until the rename.
        const QByteArray bakName = targetName + ".bak";
        ::unlink(bakName.constData());
        if (::link(targetName.constData(), bakName.constData()) != 0) {
            if (!QFile::copy(fi.absoluteFilePath(), fi.absoluteFilePath() + QStringLiteral(".bak")))
                error(QStringLiteral("cannot keep the previous file as .bak"));
        }
    }
    QFile::setPermissions(
        tmp.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    struct stat st;
    if (::fstat(tmp.handle(), &st) != 0) error(QStringLiteral("cannot read back the file"));
    if (std::rename(tmpName.constData(), targetName.constData()) != 0)
        error(QStringLiteral("cannot replace the file"));
    tmp.setAutoRemove(false);
    return FileId::of(st);
}

// ---------------------------------------------------------------------------
// Saving

QByteArray Drawing::ToBytes() const {
    return d->build();
}

void Drawing::Save() {
    Save(SaveMode::RefuseIfChanged);
}

void Drawing::Save(SaveMode mode) {
    if (d->path.isEmpty()) throw DxfError("<new drawing>: no file name yet; use SaveAs");
    SaveAs(d->path, mode);
}

void Drawing::SaveAs(const QString& path) {
    SaveAs(path, SaveMode::RefuseIfChanged);
}

void Drawing::SaveAs(const QString& path, SaveMode mode) {
    const QString target = QFileInfo(path).absoluteFilePath();
    // Another file chosen by name is the caller's to replace; the drawing's
    // own file may hold someone else's work since it was read.
    if (mode == SaveMode::RefuseIfChanged && d->sameFile(target)) {
        const QString change = d->diskChange();
        if (!change.isEmpty()) throw DxfError(change.toStdString());
    }
    QByteArray bytes = d->build();
    const FileId written = d->writeFile(target, bytes);
    // Carry on from what was written, as if it had just been opened.
    d->path = target;
    d->load(std::move(bytes));
    d->onDisk = written;
    d->savedOnce = true;
}

}  // namespace vantora::dxf
