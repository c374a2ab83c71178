#pragma once

// Text of a drawing: its code page before R2007, UTF-8 from R2007, and the
// \U+XXXX escapes for characters the code page cannot hold.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vantora::dxf::detail {

// Qt converter name for a $DWGCODEPAGE value ("ANSI_1250" -> "windows-1250").
QByteArray converterName(const QString& dwgCodePage);

class TextCodec {
public:
    // utf8: R2007 and later, where the code page no longer applies.
    void setup(bool utf8, const QString& dwgCodePage);
    QString decode(const char* bytes, qsizetype size) const;
    QByteArray encode(const QString& text) const;

private:
    bool utf8_ = false;
    QByteArray name_;
    mutable QStringDecoder decoder_;
    mutable QStringEncoder encoder_;
};

}  // namespace vantora::dxf::detail
