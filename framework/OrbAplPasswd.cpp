/*
 * Enciphers and deciphers the stored e-mail and database passwords, hashes login passwords, and
 * holds the two process-wide credential keys. Text becomes UTF-16LE bytes, which are padded to
 * 8-byte blocks whose last byte records the tail length; each block passes through the scheduled
 * key array, and the result is written as Base64. Decryption reverses these steps and checks the
 * format. The keys live in one mutex-guarded store, which LoadCredentialKeys, SetCredentialKeys
 * and ClearCredentialKeys replace and every cipher routine reads. EnsureCredentialKeys fills
 * missing keys in the secrets file, carrying older hive values over, and then removes the hive
 * copies.
 */
#include "framework/OrbAplPasswd.h"

#include "framework/BlowfishPi.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <mutex>

namespace vantora {

namespace {

constexpr const char* BadBase64Message = "Invalid Base64 Character";
constexpr const char* BadFormatMessage = "Invalid file format";
// Cipher block length in bytes; both padded data and decoded input are multiples of it.
constexpr int BlockSize = 8;

// Each UTF-16 unit is written low byte first: "A" becomes 0x41 0x00.
QByteArray utf16LeBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

QString fromUtf16LeBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // An odd trailing byte is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return text;
}

// Little-endian: the bytes 01 02 03 04 read as 0x04030201.
quint32 readLe32(const unsigned char* at) {
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

void writeLe32(unsigned char* at, quint32 word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(word >> (8 * i));
}

// The word pair run through the block routine: the even entries act on the
// first word and the odd entries on the second.
void transformWords(const passwd::PArray& p, quint32& w0, quint32& w1) {
    for (std::size_t i = 0; i < p.size(); i += 2) {
        w0 ^= p[i];
        w1 ^= p[i + 1];
    }
}

void requireKeySize(const QByteArray& key) {
    // The key schedule and every cipher routine refuse other sizes with invalid_argument.
    if (key.size() != CredentialKeySize)
        throw std::invalid_argument("a credential key must be 16 bytes");
}

// --- the process-wide keys -------------------------------------------------

enum class KeyState { Missing, Malformed, Loaded };

struct HeldKey {
    KeyState state = KeyState::Missing;
    QByteArray bytes;
};

// Held as a single static instance by keyStore(); each read and write takes its mutex.
struct KeyStore {
    std::mutex mutex;
    HeldKey email;
    HeldKey db;
    QString aplReg;            // where the keys were looked for; empty when never loaded
    QString secretsFile;       // the machine's secrets file
    bool fromSecrets = false;  // false: read from the machine hive of an older deployment
    QString unreadable;        // why neither key could be read
};

KeyStore& keyStore() {
    // A function-local static, created on first use; there is one per process.
    static KeyStore store;
    return store;
}

QString machineKeyPath(const QString& aplReg) {
    QString path = reg::hiveName(reg::Hive::LocalMachine);
    // Inserts a backslash unless aplReg already starts with one.
    if (!aplReg.startsWith(u'\\')) path += u'\\';
    return path + aplReg;
}

HeldKey heldKeyFrom(const reg::Value* value) {
    HeldKey held;
    // An absent, non-text or blank value counts as Missing; text that is not 32 hex digits counts
    // as Malformed.
    if (!value || !value->isString() || value->text().trimmed().isEmpty()) return held;
    if (auto bytes = passwd::ParseKeyHex(value->text())) {
        held.state = KeyState::Loaded;
        held.bytes = *bytes;
    } else {
        held.state = KeyState::Malformed;
    }
    return held;
}

const reg::Key* findKey(const reg::Key& root, const QString& path) {
    const reg::Key* key = &root;
    // Steps down one child per path segment; any missing segment gives null.
    for (const QString& name : reg::splitKeyPath(path))
        if (!(key = key->child(name))) return nullptr;
    return key;
}

const reg::Value* valueIn(const reg::Key* key, const char* name) {
    return key ? key->value(QLatin1String(name)) : nullptr;
}

QByteArray requireKey(HeldKey KeyStore::*which, const char* valueName) {
    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    const HeldKey& held = store.*which;
    // A loaded key is returned even when the load recorded a permission failure.
    if (held.state == KeyState::Loaded) return held.bytes;
    // After a load that hit a permission error, every request for a key that is not loaded reports
    // that same message.
    if (!store.unreadable.isEmpty()) throw CredentialKeyError(store.unreadable.toStdString());

    QString where;
    // The message names where the key was sought: nothing loaded yet, the secrets file, or the
    // hive when there was no secrets file.
    if (store.aplReg.isEmpty())
        where = QStringLiteral(
            "HKEY_LOCAL_MACHINE under the settings key, in the "
            "deployment's secrets file");
    else if (store.fromSecrets)
        where = machineKeyPath(store.aplReg) + QStringLiteral(" in ") + store.secretsFile;
    else
        where = machineKeyPath(store.aplReg) + QStringLiteral("; there is no secrets file ") +
                store.secretsFile;
    QString message = QStringLiteral("The credential key %1 is not configured (%2)")
                          .arg(QLatin1String(valueName), where);
    // Malformed values get the digit-count hint, and missing values after a load get the
    // installation-step hint.
    if (held.state == KeyState::Malformed)
        message += QStringLiteral(": the value is not 32 hexadecimal digits");
    else if (!store.aplReg.isEmpty())
        message += QStringLiteral(": the installation step (vantora-cli deploy-init) creates it");
    // The lock_guard releases the mutex as the exception leaves.
    throw CredentialKeyError(message.toStdString());
}

QByteArray emailKey() {
    return requireKey(&KeyStore::email, CredentialKeyEmailName);
}
QByteArray dbKey() {
    return requireKey(&KeyStore::db, CredentialKeyDbName);
}

bool isEmptyValue(const reg::Value* value) {
    // Null, no data, or text made only of blanks all count as empty, so EnsureCredentialKeys
    // replaces such entries.
    if (!value || value->data.isEmpty()) return true;
    return value->isString() && value->text().trimmed().isEmpty();
}

// The same key, whatever the case of its digits.
bool sameKey(const reg::Value& a, const reg::Value& b) {
    // Equal type and data match at once. Otherwise both must be text that parses to the same 16
    // bytes, so "ab…" matches "AB…", while unparseable text never matches.
    if (a.type == b.type && a.data == b.data) return true;
    if (!a.isString() || !b.isString()) return false;
    const auto keyA = passwd::ParseKeyHex(a.text());
    return keyA && keyA == passwd::ParseKeyHex(b.text());
}

QString randomKeyHex() {
    // Four 32-bit words from the system generator, written low byte first, give 16 bytes, that is,
    // 32 upper-case hex digits that ParseKeyHex accepts.
    std::array<quint32, CredentialKeySize / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray bytes;
    for (const quint32 word : words)
        for (int i = 0; i < 4; ++i) bytes.append(char(word >> (8 * i)));
    return QString::fromLatin1(bytes.toHex().toUpper());
}

}  // namespace

// --- primitives --------------------------------------------------------------

namespace passwd {

PArray ScheduleKey(const QByteArray& key) {
    requireKeySize(key);
    PArray p = blowfish::PiWords;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    // Key bytes are taken cyclically, four at a time and big-endian; with 16 bytes, entries i and
    // i+4 receive the same word.
    int next = 0;
    for (auto& entry : p) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | keyBytes[next];
            next = (next + 1) % CredentialKeySize;
        }
        entry ^= word;
    }
    // The zero block is run through the routine with the array as replaced so
    // far; stored data depend on exactly this order.
    quint32 w0 = 0;
    quint32 w1 = 0;
    // Each pair is replaced by the running word pair, and the next pass computes that pair from
    // the array with this replacement already in it.
    for (std::size_t i = 0; i < p.size(); i += 2) {
        transformWords(p, w0, w1);
        p[i] = w0;
        p[i + 1] = w1;
    }
    return p;
}

void TransformBlock(const PArray& p, unsigned char* block) {
    // The block's 8 bytes are read as two little-endian words and written back in place.
    quint32 w0 = readLe32(block);
    quint32 w1 = readLe32(block + 4);
    transformWords(p, w0, w1);
    writeLe32(block, w0);
    writeLe32(block + 4, w1);
}

QString EncryptText(const QByteArray& key, const QString& text) {
    requireKeySize(key);
    // The size check comes first; after it, empty text gives an empty result without scheduling
    // the key.
    if (text.isEmpty()) return {};
    const PArray p = ScheduleKey(key);

    QByteArray data = utf16LeBytes(text);
    // The final block is always present and carries the length of its tail in
    // its last byte, so the text length is recoverable without a terminator.
    const int tail = int(data.size() % BlockSize);
    data.append(QByteArray(BlockSize - tail, '\0'));
    data[data.size() - 1] = char(tail);

    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    for (qsizetype at = 0; at < data.size(); at += BlockSize) TransformBlock(p, bytes + at);
    // Base64 output is ASCII, so the Latin-1 conversion keeps it exactly.
    return QString::fromLatin1(data.toBase64());
}

QString DecryptText(const QByteArray& key, const QString& stored) {
    requireKeySize(key);
    if (stored.isEmpty()) return {};
    QByteArray data = DecodeBase64(stored);
    // Input that decodes to nothing, or to a partial block, is rejected with CipherError.
    if (data.isEmpty() || data.size() % BlockSize != 0) throw CipherError(BadFormatMessage);

    const PArray p = ScheduleKey(key);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    for (qsizetype at = 0; at < data.size(); at += BlockSize) TransformBlock(p, bytes + at);

    // Reverses the padding: a tail of 6 on 16 bytes keeps 16 - 8 + 6 = 14 bytes. A tail of 8 or
    // more, or an odd byte count left over, is rejected.
    const int tail = bytes[data.size() - 1];
    if (tail >= BlockSize) throw CipherError(BadFormatMessage);
    data.truncate(data.size() - BlockSize + tail);
    if (data.size() % 2 != 0) throw CipherError(BadFormatMessage);
    return fromUtf16LeBytes(data);
}

QByteArray DecodeBase64(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    // Bits carry across characters, and a byte is emitted whenever 8 or more are pending; leftover
    // bits at the end are dropped. "QQ==" gives 12 bits, which yield the byte 0x41 and 4 dropped
    // bits.
    quint32 pending = 0;
    int pendingBits = 0;
    bool inPadding = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        int sextet = -1;
        if (c >= u'A' && c <= u'Z')
            sextet = c - u'A';
        else if (c >= u'a' && c <= u'z')
            sextet = c - u'a' + 26;
        else if (c >= u'0' && c <= u'9')
            sextet = c - u'0' + 52;
        else if (c == u'+')
            sextet = 62;
        else if (c == u'/')
            sextet = 63;
        else if (c == u'=') {
            // Any number of '=' is skipped, but once one appears, any later data character throws.
            inPadding = true;
            continue;
        }
        // Anything else, and data after the padding, is not Base64 at all.
        if (sextet < 0 || inPadding) throw CipherError(BadBase64Message);

        pending = (pending << 6) | quint32(sextet);
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            out.append(char((pending >> pendingBits) & 0xFF));
            pending &= (1u << pendingBits) - 1;
        }
    }
    return out;
}

std::optional<QByteArray> ParseKeyHex(const QString& text) {
    const QString digits = text.trimmed();
    // Surrounding blanks are ignored; exactly 32 hex digits, in either case, are needed to make
    // the 16 bytes.
    if (digits.size() != CredentialKeySize * 2) return std::nullopt;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) return std::nullopt;
    }
    return QByteArray::fromHex(digits.toLatin1());
}

}  // namespace passwd

// --- the routines -------------------------------------------------------------

QString EncryptEmailPassword(const QString& text) {
    // Empty stays empty without asking for a key, so unset passwords work even when no keys are
    // configured; the other three routines behave the same way.
    if (text.isEmpty()) return {};
    return passwd::EncryptText(emailKey(), text);
}

QString DecryptEmailPassword(const QString& stored) {
    if (stored.isEmpty()) return {};
    return passwd::DecryptText(emailKey(), stored);
}

QString EncryptDbPassword(const QString& text) {
    if (text.isEmpty()) return {};
    return passwd::EncryptText(dbKey(), text);
}

QString DecryptDbPassword(const QString& stored) {
    if (stored.isEmpty()) return {};
    return passwd::DecryptText(dbKey(), stored);
}

QString PasswordHash(const QString& text) {
    if (text.isEmpty()) return {};
    // The text is lower-cased first, so passwords that differ only in case give the same hash; the
    // MD5 digest is returned as 32 upper-case hex digits.
    const QByteArray digest =
        QCryptographicHash::hash(utf16LeBytes(text.toLower()), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString NormalizeLogin(const QString& login) {
    return login.toLower();
}

// --- keys -----------------------------------------------------------------------

void LoadCredentialKeys(const reg::Registry& registry, const QString& aplReg) {
    // Everything is read into locals first and then published under the lock in one step, so
    // readers see either the old keys or the new ones.
    HeldKey email;
    HeldKey db;
    bool fromSecrets = false;
    QString unreadable;
    // Only reg::AccessDenied is caught here; any other error leaves this function with the store
    // unchanged.
    try {
        // When a secrets file exists it is the only source; the hive is read only when readSecrets
        // gives nothing.
        if (const std::optional<reg::Key> secrets = registry.readSecrets()) {
            fromSecrets = true;
            const reg::Key* key = findKey(*secrets, aplReg);
            email = heldKeyFrom(valueIn(key, CredentialKeyEmailName));
            db = heldKeyFrom(valueIn(key, CredentialKeyDbName));
        } else {
            const reg::Key hive = registry.read(reg::Hive::LocalMachine);
            const reg::Key* key = findKey(hive, aplReg);
            email = heldKeyFrom(valueIn(key, CredentialKeyEmailName));
            db = heldKeyFrom(valueIn(key, CredentialKeyDbName));
        }
    } catch (const reg::AccessDenied& denied) {
        // Most runs need no key: only a routine that does reports this.
        unreadable = QStringLiteral("cannot read the deployment's keys in %1: permission denied")
                         .arg(denied.path);
        // Adds who may read the keys, and for group access a reminder that a new member needs to
        // log in again.
        if (!denied.readers.isEmpty())
            unreadable += QStringLiteral(" \u2014 only %1 may").arg(denied.readers);
        if (denied.readers.contains(QLatin1String("members of the group")))
            unreadable += QStringLiteral(" (a new member of the group must log in again)");
    }

    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    store.email = email;
    store.db = db;
    store.aplReg = aplReg;
    store.secretsFile = registry.files().machineSecrets;
    store.fromSecrets = fromSecrets;
    store.unreadable = unreadable;
}

void SetCredentialKeys(const QByteArray& emailKeyBytes, const QByteArray& dbKeyBytes) {
    // An empty argument clears that key; a non-empty one must be 16 bytes, and both are checked
    // before anything is stored.
    if (!emailKeyBytes.isEmpty()) requireKeySize(emailKeyBytes);
    if (!dbKeyBytes.isEmpty()) requireKeySize(dbKeyBytes);
    auto held = [](const QByteArray& bytes) {
        return bytes.isEmpty() ? HeldKey{} : HeldKey{KeyState::Loaded, bytes};
    };
    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    store.email = held(emailKeyBytes);
    store.db = held(dbKeyBytes);
    // Clears any recorded permission failure, so requests reach the keys just set; aplReg is kept
    // and still shapes the message for a key left empty.
    store.unreadable.clear();
}

void ClearCredentialKeys() {
    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    store.email = {};
    store.db = {};
    store.aplReg.clear();
    store.secretsFile.clear();
    store.fromSecrets = false;
    store.unreadable.clear();
}

CredentialKeySetup EnsureCredentialKeys(reg::Registry& registry, const QString& aplReg) {
    const QStringList path = reg::splitKeyPath(aplReg);
    const QStringList names = {QLatin1String(CredentialKeyEmailName),
                               QLatin1String(CredentialKeyDbName)};
    CredentialKeySetup setup;
    QList<reg::Value> kept;  // the keys as the secrets file holds them
    registry.updateSecrets([&](reg::Key& root) {
        // The check and the write happen under the same lock, so two
        // installers running at once cannot both create or move a key.
        setup = {};
        kept.clear();
        const reg::Key hive = registry.read(reg::Hive::LocalMachine);
        const reg::Key* old = findKey(hive, aplReg);
        reg::Key* key = &root;
        // Creates any key along the path that the secrets file lacks.
        for (const QString& name : path) {
            reg::Key* child = key->child(name);
            if (!child) {
                key->children.append(reg::Key{name, {}, {}});
                child = &key->children.last();
            }
            key = child;
        }
        for (const QString& name : names) {
            reg::Value* existing = key->value(name);
            // Only an empty or absent value is filled, so a key already present in the secrets
            // file is never replaced.
            if (isEmptyValue(existing)) {
                // Passwords already enciphered with an older deployment's key
                // stay readable only with that same key.
                const reg::Value* legacy = old ? old->value(name) : nullptr;
                // A non-empty hive value is copied with its original type and data; otherwise a
                // new random key is made.
                const bool move = !isEmptyValue(legacy);
                const reg::Value value = move ? reg::Value{name, legacy->type, legacy->data}
                                              : reg::Value::string(name, randomKeyHex());
                (move ? setup.moved : setup.created).append(name);
                if (existing)
                    *existing = value;
                else
                    key->values.append(value);
                // Fetched again so that kept records the value as it now stands in the key.
                existing = key->value(name);
            }
            kept.append(*existing);
        }
        // True only when a key was created or moved.
        return !setup.created.isEmpty() || !setup.moved.isEmpty();
    });

    // Only once the secrets file holds the keys do the copies leave the hive.
    const auto hasCopies = [&](const reg::Key& root) {
        const reg::Key* key = findKey(root, aplReg);
        return key && std::any_of(names.cbegin(), names.cend(),
                                  [&](const QString& name) { return key->value(name); });
    };
    // The hive is updated only when it still has a value under either key name.
    if (hasCopies(registry.read(reg::Hive::LocalMachine))) {
        registry.update(reg::Hive::LocalMachine, [&](reg::Key& root) {
            setup.leftInHive.clear();
            reg::Key* key = const_cast<reg::Key*>(findKey(root, aplReg));
            if (!key) return false;
            bool changed = false;
            for (const reg::Value& secret : kept) {
                const reg::Value* copy = key->value(secret.name);
                if (!copy) continue;
                // A non-empty hive copy that differs from the secrets file is left in place and
                // reported in leftInHive.
                if (!isEmptyValue(copy) && !sameKey(*copy, secret)) {
                    setup.leftInHive.append(secret.name);
                    continue;
                }
                // Removal matches names regardless of case.
                key->values.removeIf([&](const reg::Value& v) {
                    return QString::compare(v.name, secret.name, Qt::CaseInsensitive) == 0;
                });
                changed = true;
            }
            return changed;
        });
    }
    return setup;
}

}  // namespace vantora
