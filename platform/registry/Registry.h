#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vantora::reg {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

// Windows value type codes; any other code read from a file is kept as it is.
enum ValueType : quint32 {
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
    RegMultiSz = 7,
    RegQword = 11,
};

// A value in its Windows form: the type code and the raw data bytes
// (strings as UTF-16LE with their terminating NUL, DWORD as 4 bytes LE).
struct Value {
    QString name;  // empty for the key's default value ("@")
    quint32 type = RegSz;
    QByteArray data;

    static Value string(const QString& name, const QString& text);
    static Value expandString(const QString& name, const QString& text);
    static Value dword(const QString& name, quint32 number);

    bool isString() const { return type == RegSz || type == RegExpandSz; }
    // Text of a string value (without the terminating NUL); empty for other types.
    QString text() const;
    // Number of a DWORD value; 0 for other types.
    quint32 number() const;

    bool operator==(const Value&) const = default;
};

// The limits of Windows: a key path of at most 512 names; key and value
// names of at most 255 characters.
inline constexpr int MaxKeyDepth = 512;
inline constexpr int MaxNameLength = 255;

// A malformed hive or import file (what() names the file and the line), a
// name beyond the limits, or a file that cannot be read or written.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file this account is not allowed to read.
class AccessDenied : public RegistryError {
public:
    AccessDenied(const QString& path, const QString& readers);
    QString path;
    // Who may read it, e.g. "the user root and members of the group vantora";
    // empty when that is unknown.
    QString readers;
};

// Where the three hives live.
struct HiveFiles {
    QString localMachine;
    QString currentUser;
    QString classesRoot;
    // The secret values of HKEY_LOCAL_MACHINE, beside the machine hive.
    QString machineSecrets;
    // The group that may read a new secrets file besides its owner.
    QString secretsGroup = QStringLiteral("vantora");

    // VANTORA_REGISTRY_DIR when set (all hives in that folder), else the
    // machine-wide hive and secrets under <installation>/etc/vantora/ and the
    // per-user and class hives under $XDG_CONFIG_HOME/vantora/.
    static HiveFiles standard();
    static HiveFiles inFolder(const QString& folder);
};

QString hiveName(Hive hive);                       // "HKEY_LOCAL_MACHINE", ...
std::optional<Hive> hiveFromName(const QString&);  // accepts HKLM, HKCU, HKCR too

// One key of a hive with its values and sub-keys, in file order.
struct Key {
    QString name;
    QList<Value> values;
    QList<Key> children;

    Key* child(const QString& name);  // case-insensitive
    const Key* child(const QString& name) const;
    Value* value(const QString& name);  // case-insensitive
    const Value* value(const QString& name) const;
};

// The typed registry over the hive files. Key paths are backslash separated,
// relative to the hive root ("\Software\x" and "Software\x\" are the same key);
// key and value names are compared without regard to case. Every change is a
// read-modify-write of the hive file under an exclusive lock, written to a
// temporary file and renamed, so concurrent writers never lose each other's
// changes. A malformed hive file raises RegistryError and is never rewritten.
//
// Writing refuses a folder that another user could change (writable by group
// or others without the sticky bit, or owned by another user than root), as
// such a user could swap the files under a writer. New files get their modes
// whatever the umask: 0600 for the per-user hives, 0644 for the machine hive;
// a rewrite keeps the owner, group and mode of the file it replaces, less any
// write permission for others.
class Registry {
public:
    explicit Registry(HiveFiles files = HiveFiles::standard());

    const HiveFiles& files() const { return files_; }
    QString fileOf(Hive hive) const;

    bool keyExists(Hive hive, const QString& key) const;
    QStringList subKeys(Hive hive, const QString& key) const;
    QList<Value> values(Hive hive, const QString& key) const;  // empty when the key is missing
    std::optional<Value> value(Hive hive, const QString& key, const QString& name) const;

    void createKey(Hive hive, const QString& key);
    void setValue(Hive hive, const QString& key, const Value& value);           // creates the key
    void setValues(Hive hive, const QString& key, const QList<Value>& values);  // one write
    bool deleteValue(Hive hive, const QString& key, const QString& name);
    bool deleteKey(Hive hive, const QString& key);  // with all sub-keys

    // Applies a .reg file ("Windows Registry Editor Version 5.00" or
    // "REGEDIT4"): keys, values, "[-key]" and "name"=- deletions.
    void importFile(const QString& path);
    // The key and its sub-keys as .reg text (UTF-8); empty when the key is missing.
    QByteArray exportKey(Hive hive, const QString& key) const;

    // Locked read-modify-write of a whole hive; `change` returns false to
    // leave the file untouched.
    void update(Hive hive, const std::function<bool(Key& root)>& change);
    // The hive as currently stored (an empty root when the file is missing).
    Key read(Hive hive) const;

    // The machine's secrets (the deployment's keys) are kept out of the
    // world-readable machine hive, in a file of the same format whose sections
    // are HKEY_LOCAL_MACHINE keys, e.g. <installation>/etc/vantora/secrets.reg:
    //   Windows Registry Editor Version 5.00
    //
    //   [HKEY_LOCAL_MACHINE\software\orbvantora\vantora\BC14]
    //   "CredentialKeyEmail"="<32 hexadecimal digits>"
    //   "CredentialKeyDb"="<32 hexadecimal digits>"
    // A new one is given to the group files().secretsGroup with mode 0640
    // when that group exists and may be given, else it stays its owner's with
    // mode 0600; a rewrite never lets others read it. readSecrets gives
    // nullopt when the file does not exist.
    std::optional<Key> readSecrets() const;
    void updateSecrets(const std::function<bool(Key& root)>& change);

private:
    HiveFiles files_;
};

// Splits a key path into its names, dropping empty parts.
QStringList splitKeyPath(const QString& key);

// Throws RegistryError for a key path or name beyond the limits.
void checkKeyPath(const QStringList& path);
void checkName(const QString& name, const char* what);  // what: "key name", "value name"

// For tests: replaces the random part of the temporary file names (the source
// is asked again after a name that already exists); nullptr restores it.
void setTemporaryNameSource(QString (*source)());

}  // namespace vantora::reg
