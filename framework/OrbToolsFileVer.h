#pragma once

#include <QChar>
#include <QString>

namespace vantora {

// The version a program file carries in its "vantora_version" section, as
// text ("20.11.09.01") and as the control number used to compare versions.
class TOrbToolsFileVer {
public:
    // Separator between the four numbers of the text.
    QChar znak() const { return znak_; }
    void setZnak(QChar separator) { znak_ = separator; }

    // Reads the version of the file; an empty name means the running program.
    // Returns false, with empty text and all numbers 0, when the file has no
    // readable version.
    bool ReadVersion(const QString& fileName = {});

    QString FileVerInfo() const;
    qint64 FileVerKontrolna() const;

    int Major() const { return major_; }
    int Minor() const { return minor_; }
    int Release() const { return release_; }
    int Build() const { return build_; }

    // "01.02.03.04": each number at least two digits, joined by the separator.
    static QString FormatVersion(int major, int minor, int release, int build, QChar znak = u'.');
    // build + release*100 + minor*10000 + major*1000000 in signed 32-bit
    // arithmetic, as earlier versions stored it; large numbers wrap.
    static qint64 ControlNumber(int major, int minor, int release, int build);

private:
    QChar znak_ = u'.';
    bool found_ = false;
    int major_ = 0;
    int minor_ = 0;
    int release_ = 0;
    int build_ = 0;
};

}  // namespace vantora
