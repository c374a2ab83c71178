#pragma once

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace vantora {

// A stored credential that cannot be deciphered; what() is the message the
// users and the support know ("Invalid Base64 Character", "Invalid file format").
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key a routine needs is not configured on this machine.
class CredentialKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Names of the REG_SZ values under the settings key of HKEY_LOCAL_MACHINE that
// hold the two keys as 32 hexadecimal digits. They are kept in the machine's
// secrets file (reg::Registry::readSecrets), not in the machine hive that every
// local user may read.
inline constexpr const char* CredentialKeyEmailName = "CredentialKeyEmail";
inline constexpr const char* CredentialKeyDbName = "CredentialKeyDb";
inline constexpr int CredentialKeySize = 16;

// Stored (Base64) form of the e-mail account password and back.
QString EncryptEmailPassword(const QString& text);
QString DecryptEmailPassword(const QString& stored);
// Stored form of the database password and back.
QString EncryptDbPassword(const QString& text);
QString DecryptDbPassword(const QString& stored);

// MD5 of the lower-cased text (UTF-16LE) as 32 upper-case hex digits; empty
// text gives empty text.
QString PasswordHash(const QString& text);
// The form in which logins are compared and stored.
QString NormalizeLogin(const QString& login);

// Reads both keys from the machine's secrets file, or from the machine hive of
// an older deployment when there is no secrets file at all. A missing or
// malformed value leaves that key unavailable; a secrets file this account may
// not read leaves both unavailable, the routines then saying who may read it.
// A malformed hive or secrets file raises reg::RegistryError.
void LoadCredentialKeys(const reg::Registry& registry, const QString& aplReg);
// Sets the keys directly (16 bytes each, empty = not available).
void SetCredentialKeys(const QByteArray& emailKey, const QByteArray& dbKey);
void ClearCredentialKeys();

// What the installation step did with the keys (value names).
struct CredentialKeySetup {
    QStringList created;  // made with random bytes
    QStringList moved;    // taken over from the machine hive of an older deployment
    // A different key of that name stays in the machine hive, where every local
    // user can read it: the administrator decides whether anything still needs it.
    QStringList leftInHive;
};
// Installation step: puts each key that is missing or empty in the secrets
// file, taken from the machine hive where an older deployment left it, else
// made with random bytes, in one locked write; then removes the copies from
// the machine hive. An existing key is never replaced.
CredentialKeySetup EnsureCredentialKeys(reg::Registry& registry, const QString& aplReg);

// The building blocks, for tests and tools that hold a key of their own.
namespace passwd {

using PArray = std::array<std::uint32_t, 18>;

// The P-array for a 16-byte key.
PArray ScheduleKey(const QByteArray& key);
// Transforms one 8-byte block in place; the same routine enciphers and deciphers.
void TransformBlock(const PArray& p, unsigned char* block);

QString EncryptText(const QByteArray& key, const QString& text);
QString DecryptText(const QByteArray& key, const QString& stored);

// Strict Base64 decoding; throws CipherError("Invalid Base64 Character").
QByteArray DecodeBase64(const QString& text);
// A key from its 32 hexadecimal digits (either case, surrounding blanks allowed).
std::optional<QByteArray> ParseKeyHex(const QString& text);

}  // namespace passwd

}  // namespace vantora
