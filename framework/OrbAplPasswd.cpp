#include "framework/OrbAplPasswd.h"

#include "framework/BlowfishPi.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <mutex>

namespace vantora {

namespace {

constexpr const char* BadBase64Message = "Invalid Base64 Character";
constexpr const char* BadFormatMessage = "Invalid file format";
constexpr int BlockSize = 8;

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
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return text;
}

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
    if (key.size() != CredentialKeySize)
        throw std::invalid_argument("a credential key must be 16 bytes");
}

// --- the process-wide keys -------------------------------------------------

enum class KeyState { Missing, Malformed, Loaded };

struct HeldKey {
    KeyState state = KeyState::Missing;
    QByteArray bytes;
};

struct KeyStore {
    std::mutex mutex;
    HeldKey email;
    HeldKey db;
    QString aplReg;  // where the keys were looked for; empty when never loaded
};

KeyStore& keyStore() {
    static KeyStore store;
    return store;
}

QString machineKeyPath(const QString& aplReg) {
    QString path = reg::hiveName(reg::Hive::LocalMachine);
    if (!aplReg.startsWith(u'\\')) path += u'\\';
    return path + aplReg;
}

HeldKey heldKeyFrom(const std::optional<reg::Value>& value) {
    HeldKey held;
    if (!value || !value->isString() || value->text().trimmed().isEmpty()) return held;
    if (auto bytes = passwd::ParseKeyHex(value->text())) {
        held.state = KeyState::Loaded;
        held.bytes = *bytes;
    } else {
        held.state = KeyState::Malformed;
    }
    return held;
}

QByteArray requireKey(HeldKey KeyStore::*which, const char* valueName) {
    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    const HeldKey& held = store.*which;
    if (held.state == KeyState::Loaded) return held.bytes;

    const QString where = store.aplReg.isEmpty()
                              ? QStringLiteral("HKEY_LOCAL_MACHINE under the settings key")
                              : machineKeyPath(store.aplReg);
    QString message = QStringLiteral("The credential key %1 is not configured (%2)")
                          .arg(QLatin1String(valueName), where);
    if (held.state == KeyState::Malformed)
        message += QStringLiteral(": the value is not 32 hexadecimal digits");
    throw CredentialKeyError(message.toStdString());
}

QByteArray emailKey() {
    return requireKey(&KeyStore::email, CredentialKeyEmailName);
}
QByteArray dbKey() {
    return requireKey(&KeyStore::db, CredentialKeyDbName);
}

bool isEmptyValue(const reg::Value* value) {
    if (!value || value->data.isEmpty()) return true;
    return value->isString() && value->text().trimmed().isEmpty();
}

QString randomKeyHex() {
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
    for (std::size_t i = 0; i < p.size(); i += 2) {
        transformWords(p, w0, w1);
        p[i] = w0;
        p[i + 1] = w1;
    }
    return p;
}

void TransformBlock(const PArray& p, unsigned char* block) {
    quint32 w0 = readLe32(block);
    quint32 w1 = readLe32(block + 4);
    transformWords(p, w0, w1);
    writeLe32(block, w0);
    writeLe32(block + 4, w1);
}

QString EncryptText(const QByteArray& key, const QString& text) {
    requireKeySize(key);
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
    return QString::fromLatin1(data.toBase64());
}

QString DecryptText(const QByteArray& key, const QString& stored) {
    requireKeySize(key);
    if (stored.isEmpty()) return {};
    QByteArray data = DecodeBase64(stored);
    if (data.isEmpty() || data.size() % BlockSize != 0) throw CipherError(BadFormatMessage);

    const PArray p = ScheduleKey(key);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    for (qsizetype at = 0; at < data.size(); at += BlockSize) TransformBlock(p, bytes + at);

    const int tail = bytes[data.size() - 1];
    if (tail >= BlockSize) throw CipherError(BadFormatMessage);
    data.truncate(data.size() - BlockSize + tail);
    if (data.size() % 2 != 0) throw CipherError(BadFormatMessage);
    return fromUtf16LeBytes(data);
}

QByteArray DecodeBase64(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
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
    const QByteArray digest =
        QCryptographicHash::hash(utf16LeBytes(text.toLower()), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString NormalizeLogin(const QString& login) {
    return login.toLower();
}

// --- keys -----------------------------------------------------------------------

void LoadCredentialKeys(const reg::Registry& registry, const QString& aplReg) {
    const HeldKey email = heldKeyFrom(
        registry.value(reg::Hive::LocalMachine, aplReg, QLatin1String(CredentialKeyEmailName)));
    const HeldKey db = heldKeyFrom(
        registry.value(reg::Hive::LocalMachine, aplReg, QLatin1String(CredentialKeyDbName)));

    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    store.email = email;
    store.db = db;
    store.aplReg = aplReg;
}

void SetCredentialKeys(const QByteArray& emailKeyBytes, const QByteArray& dbKeyBytes) {
    if (!emailKeyBytes.isEmpty()) requireKeySize(emailKeyBytes);
    if (!dbKeyBytes.isEmpty()) requireKeySize(dbKeyBytes);
    auto held = [](const QByteArray& bytes) {
        return bytes.isEmpty() ? HeldKey{} : HeldKey{KeyState::Loaded, bytes};
    };
    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    store.email = held(emailKeyBytes);
    store.db = held(dbKeyBytes);
}

void ClearCredentialKeys() {
    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    store.email = {};
    store.db = {};
    store.aplReg.clear();
}

QStringList EnsureCredentialKeys(reg::Registry& registry, const QString& aplReg) {
    QStringList created;
    registry.update(reg::Hive::LocalMachine, [&](reg::Key& root) {
        // The check and the write happen under the same lock, so two
        // installers running at once cannot both create a key.
        created.clear();
        reg::Key* key = &root;
        for (const QString& name : reg::splitKeyPath(aplReg)) {
            reg::Key* child = key->child(name);
            if (!child) {
                key->children.append(reg::Key{name, {}, {}});
                child = &key->children.last();
            }
            key = child;
        }
        for (const char* valueName : {CredentialKeyEmailName, CredentialKeyDbName}) {
            const QString name = QLatin1String(valueName);
            reg::Value* existing = key->value(name);
            if (!isEmptyValue(existing)) continue;
            const reg::Value fresh = reg::Value::string(name, randomKeyHex());
            if (existing)
                *existing = fresh;
            else
                key->values.append(fresh);
            created.append(name);
        }
        return !created.isEmpty();
    });
    return created;
}

}  // namespace vantora
