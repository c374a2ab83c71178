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

// Names of the REG_SZ values under the settings key in HKEY_LOCAL_MACHINE that
// hold the two keys as 32 hexadecimal digits.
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

// Reads both keys from HKEY_LOCAL_MACHINE\<aplReg>. A missing or malformed
// value leaves that key unavailable; a malformed hive raises reg::RegistryError.
void LoadCredentialKeys(const reg::Registry& registry, const QString& aplReg);
// Sets the keys directly (16 bytes each, empty = not available).
void SetCredentialKeys(const QByteArray& emailKey, const QByteArray& dbKey);
void ClearCredentialKeys();
// Installation step: creates each key that is missing or empty with random
// bytes, in one locked write; returns the names of the values it created.
// An existing key is never replaced.
QStringList EnsureCredentialKeys(reg::Registry& registry, const QString& aplReg);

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
