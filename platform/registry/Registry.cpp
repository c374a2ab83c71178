#include "platform/registry/Registry.h"

#include "platform/registry/RegFormat.h"
#include "platform/system/ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora::reg {

namespace {

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QByteArray utf16WithNul(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2 + 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out.append(2, '\0');
}

RegistryError systemError(const QString& what, const QString& path) {
    const int code = errno;
    return RegistryError(QStringLiteral("%1 %2: %3")
                             .arg(what, path, QString::fromLocal8Bit(strerror(code)))
                             .toStdString());
}

// The per-user and class hives may hold enciphered secrets; the machine hive
// must stay readable for every user.
bool isPrivate(Hive hive) {
    return hive != Hive::LocalMachine;
}

void makeFolders(const QString& folder, mode_t mode) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir()) return;
    QString prefix;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(prefix).constData(), mode) != 0 && errno != EEXIST)
            throw systemError(QStringLiteral("cannot create folder"), prefix);
    }
}

// An exclusive flock on a file beside the hive. The hive itself cannot carry
// the lock because every write replaces it by a rename.
class HiveLock {
public:
    HiveLock(const QString& path, mode_t mode) {
        const QByteArray name = QFile::encodeName(path);
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
        if (fd_ < 0 && errno == EACCES) fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw systemError(QStringLiteral("cannot open lock file"), path);
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                RegistryError error = systemError(QStringLiteral("cannot lock"), path);
                ::close(fd_);
                throw error;
            }
        }
    }
    ~HiveLock() { ::close(fd_); }  // closing releases the lock
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd_ = -1;
};

// Writes a temporary file beside the target and renames it over the target,
// so that readers see either the old or the new file, never a partial one.
void writeAtomically(const QString& path, const QByteArray& bytes, bool privateFile) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp-" + QByteArray::number(qint64(::getpid()));
    const QString tempName = QFile::decodeName(temp);

    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          privateFile ? 0600 : 0666);
    if (fd < 0) throw systemError(QStringLiteral("cannot write"), tempName);
    auto abandon = [&](const QString& what) {
        RegistryError error = systemError(what, tempName);
        ::close(fd);
        ::unlink(temp.constData());
        return error;
    };

    // Keep the mode of the file being replaced; a leftover temporary file
    // from an earlier crash may carry a wider one.
    int chmodResult = 0;
    if (existed)
        chmodResult = ::fchmod(fd, old.st_mode & 07777);
    else if (privateFile)
        chmodResult = ::fchmod(fd, 0600);
    if (chmodResult != 0) throw abandon(QStringLiteral("cannot set the mode of"));

    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw abandon(QStringLiteral("cannot write"));
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) throw abandon(QStringLiteral("cannot write"));
    if (::close(fd) != 0) {
        RegistryError error = systemError(QStringLiteral("cannot write"), tempName);
        ::unlink(temp.constData());
        throw error;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        RegistryError error = systemError(QStringLiteral("cannot replace"), path);
        ::unlink(temp.constData());
        throw error;
    }
    // Make the rename itself durable; failing here loses nothing already written.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

Key* findKey(Key& root, const QStringList& path) {
    Key* key = &root;
    for (const QString& name : path)
        if (!(key = key->child(name))) return nullptr;
    return key;
}

const Key* findKey(const Key& root, const QStringList& path) {
    return findKey(const_cast<Key&>(root), path);
}

Key& ensureKey(Key& root, const QStringList& path, bool* created = nullptr) {
    Key* key = &root;
    for (const QString& name : path) {
        Key* next = key->child(name);
        if (!next) {
            key->children.append(Key{name, {}, {}});
            next = &key->children.last();
            if (created) *created = true;
        }
        key = next;
    }
    return *key;
}

// Sets a value, keeping the spelling and place of an existing one.
bool putValue(Key& key, const Value& value) {
    if (Value* old = key.value(value.name)) {
        if (old->type == value.type && old->data == value.data) return false;
        old->type = value.type;
        old->data = value.data;
        return true;
    }
    key.values.append(value);
    return true;
}

bool removeValue(Key& key, const QString& name) {
    for (qsizetype i = 0; i < key.values.size(); ++i) {
        if (sameName(key.values[i].name, name)) {
            key.values.removeAt(i);
            return true;
        }
    }
    return false;
}

bool removeKey(Key& root, const QStringList& path) {
    Key* parent = findKey(root, path.mid(0, path.size() - 1));
    if (!parent) return false;
    for (qsizetype i = 0; i < parent->children.size(); ++i) {
        if (sameName(parent->children[i].name, path.last())) {
            parent->children.removeAt(i);
            return true;
        }
    }
    return false;
}

struct StoredHive {
    Key root;
    format::TextStyle style;
};

StoredHive load(Hive hive, const QString& path) {
    StoredHive stored;
    stored.root.name = hiveName(hive);
    QFile file(path);
    if (!file.exists()) return stored;
    if (!file.open(QIODevice::ReadOnly))
        throw RegistryError(
            (QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString())
                .toStdString());
    const format::Document doc = format::parse(file.readAll(), path);
    if (!doc.empty) stored.style = doc.style;
    for (const format::Section& section : doc.sections) {
        if (section.hive != hive)
            format::fail(path, section.line,
                         QStringLiteral("section of %1 in the file of %2")
                             .arg(hiveName(section.hive), hiveName(hive)));
        if (section.remove)
            format::fail(path, section.line, QStringLiteral("key deletion in a hive file"));
        Key& key = ensureKey(stored.root, section.path);
        for (const format::ValueEntry& entry : section.values) {
            if (entry.remove)
                format::fail(path, entry.line, QStringLiteral("value deletion in a hive file"));
            putValue(key, entry.value);
        }
    }
    return stored;
}

}  // namespace

Value Value::string(const QString& name, const QString& text) {
    return Value{name, RegSz, utf16WithNul(text)};
}

Value Value::expandString(const QString& name, const QString& text) {
    return Value{name, RegExpandSz, utf16WithNul(text)};
}

Value Value::dword(const QString& name, quint32 number) {
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i) data[i] = char((number >> (8 * i)) & 0xff);
    return Value{name, RegDword, data};
}

QString Value::text() const {
    if (!isString()) return {};
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    QString out(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    while (out.endsWith(QChar(u'\0'))) out.chop(1);
    return out;
}

quint32 Value::number() const {
    if (type != RegDword || data.size() != 4) return 0;
    quint32 n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | uchar(data[i]);
    return n;
}

HiveFiles HiveFiles::standard() {
    const QString folder = qEnvironmentVariable("VANTORA_REGISTRY_DIR");
    if (!folder.isEmpty()) return inFolder(folder);

    const QString prefix = sys::installPrefix();

    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) home = QDir::homePath();
        config = home + QStringLiteral("/.config");
    }
    const QString user = config + QStringLiteral("/vantora/");
    return HiveFiles{
        QDir::cleanPath(prefix + QStringLiteral("/etc/vantora/HKEY_LOCAL_MACHINE.reg")),
        user + QStringLiteral("HKEY_CURRENT_USER.reg"),
        user + QStringLiteral("HKEY_CLASSES_ROOT.reg")};
}

HiveFiles HiveFiles::inFolder(const QString& folder) {
    return HiveFiles{folder + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"),
                     folder + QStringLiteral("/HKEY_CURRENT_USER.reg"),
                     folder + QStringLiteral("/HKEY_CLASSES_ROOT.reg")};
}

QString hiveName(Hive hive) {
    switch (hive) {
        case Hive::LocalMachine:
            return QStringLiteral("HKEY_LOCAL_MACHINE");
        case Hive::CurrentUser:
            return QStringLiteral("HKEY_CURRENT_USER");
        case Hive::ClassesRoot:
            return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    return {};
}

std::optional<Hive> hiveFromName(const QString& name) {
    static const struct {
        Hive hive;
        const char* brief;
    } hives[] = {
        {Hive::LocalMachine, "HKLM"}, {Hive::CurrentUser, "HKCU"}, {Hive::ClassesRoot, "HKCR"}};
    for (const auto& h : hives)
        if (sameName(name, hiveName(h.hive)) || sameName(name, QLatin1String(h.brief)))
            return h.hive;
    return std::nullopt;
}

Key* Key::child(const QString& childName) {
    for (Key& k : children)
        if (sameName(k.name, childName)) return &k;
    return nullptr;
}

const Key* Key::child(const QString& childName) const {
    return const_cast<Key*>(this)->child(childName);
}

Value* Key::value(const QString& valueName) {
    for (Value& v : values)
        if (sameName(v.name, valueName)) return &v;
    return nullptr;
}

const Value* Key::value(const QString& valueName) const {
    return const_cast<Key*>(this)->value(valueName);
}

QStringList splitKeyPath(const QString& key) {
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

Registry::Registry(HiveFiles files) : files_(std::move(files)) {}

QString Registry::fileOf(Hive hive) const {
    switch (hive) {
        case Hive::LocalMachine:
            return files_.localMachine;
        case Hive::CurrentUser:
            return files_.currentUser;
        case Hive::ClassesRoot:
            return files_.classesRoot;
    }
    return {};
}

Key Registry::read(Hive hive) const {
    return load(hive, fileOf(hive)).root;
}

void Registry::update(Hive hive, const std::function<bool(Key& root)>& change) {
    const QString path = fileOf(hive);
    const bool privateHive = isPrivate(hive);
    makeFolders(QFileInfo(path).absolutePath(), privateHive ? 0700 : 0755);
    HiveLock lock(path + QStringLiteral(".lock"), privateHive ? 0600 : 0644);
    StoredHive stored = load(hive, path);
    if (!change(stored.root)) return;
    const QString eol = stored.style.eol();
    QString text = format::header(eol);
    format::appendSections(text, hive, {}, stored.root, false, eol);
    writeAtomically(path, format::encode(text, stored.style.encoding), privateHive);
}

bool Registry::keyExists(Hive hive, const QString& key) const {
    return findKey(read(hive), splitKeyPath(key)) != nullptr;
}

QStringList Registry::subKeys(Hive hive, const QString& key) const {
    const Key root = read(hive);
    QStringList names;
    if (const Key* k = findKey(root, splitKeyPath(key)))
        for (const Key& c : k->children) names.append(c.name);
    return names;
}

QList<Value> Registry::values(Hive hive, const QString& key) const {
    const Key root = read(hive);
    const Key* k = findKey(root, splitKeyPath(key));
    return k ? k->values : QList<Value>{};
}

std::optional<Value> Registry::value(Hive hive, const QString& key, const QString& name) const {
    const Key root = read(hive);
    if (const Key* k = findKey(root, splitKeyPath(key)))
        if (const Value* v = k->value(name)) return *v;
    return std::nullopt;
}

void Registry::createKey(Hive hive, const QString& key) {
    const QStringList path = splitKeyPath(key);
    update(hive, [&](Key& root) {
        bool created = false;
        ensureKey(root, path, &created);
        return created;
    });
}

void Registry::setValue(Hive hive, const QString& key, const Value& value) {
    setValues(hive, key, {value});
}

void Registry::setValues(Hive hive, const QString& key, const QList<Value>& values) {
    const QStringList path = splitKeyPath(key);
    update(hive, [&](Key& root) {
        bool changed = false;
        Key& k = ensureKey(root, path, &changed);
        for (const Value& v : values) changed = putValue(k, v) || changed;
        return changed;
    });
}

bool Registry::deleteValue(Hive hive, const QString& key, const QString& name) {
    const QStringList path = splitKeyPath(key);
    bool removed = false;
    update(hive, [&](Key& root) {
        Key* k = findKey(root, path);
        removed = k && removeValue(*k, name);
        return removed;
    });
    return removed;
}

bool Registry::deleteKey(Hive hive, const QString& key) {
    const QStringList path = splitKeyPath(key);
    if (path.isEmpty())
        throw RegistryError(
            (QStringLiteral("the root of ") + hiveName(hive) + QStringLiteral(" cannot be deleted"))
                .toStdString());
    bool removed = false;
    update(hive, [&](Key& root) { return removed = removeKey(root, path); });
    return removed;
}

void Registry::importFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RegistryError(
            (QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString())
                .toStdString());
    // Parsed completely before anything changes, so a bad file changes nothing.
    const format::Document doc = format::parse(file.readAll(), path);
    if (doc.empty) format::fail(path, 1, QStringLiteral("bad header"));

    QList<Hive> hives;
    for (const format::Section& section : doc.sections) {
        if (section.remove && section.path.isEmpty())
            format::fail(path, section.line, QStringLiteral("a hive root cannot be deleted"));
        if (!hives.contains(section.hive)) hives.append(section.hive);
    }
    // A malformed hive file stops the import before any other hive changes.
    for (Hive hive : hives) read(hive);

    for (Hive hive : hives) {
        update(hive, [&](Key& root) {
            bool changed = false;
            for (const format::Section& section : doc.sections) {
                if (section.hive != hive) continue;
                if (section.remove) {
                    changed = removeKey(root, section.path) || changed;
                    continue;
                }
                Key& key = ensureKey(root, section.path, &changed);
                for (const format::ValueEntry& entry : section.values)
                    changed = (entry.remove ? removeValue(key, entry.value.name)
                                            : putValue(key, entry.value)) ||
                              changed;
            }
            return changed;
        });
    }
}

QByteArray Registry::exportKey(Hive hive, const QString& key) const {
    const Key root = read(hive);
    // Sections carry the names as stored, not as the caller spelled them.
    const Key* k = &root;
    QStringList path;
    for (const QString& name : splitKeyPath(key)) {
        if (!(k = k->child(name))) return {};
        path.append(k->name);
    }
    const QString eol = QStringLiteral("\r\n");
    QString text = format::header(eol);
    format::appendSections(text, hive, path, *k, true, eol);
    return format::encode(text, format::Encoding::Utf8);
}

}  // namespace vantora::reg
