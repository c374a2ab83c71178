#pragma once

#include <QString>

namespace vantora {

// A fresh GUID key: 38 characters, braces, upper-case hexadecimal digits.
QString NewGuid();
// The same without braces (36 characters), as the application GUID is kept.
QString NewGuidNoBraces();
// True for a text of the key form "{8-4-4-4-12}" in upper-case hexadecimal.
bool IsGuidKey(const QString& text);

}  // namespace vantora
