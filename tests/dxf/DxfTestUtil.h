#pragma once

#include "dxf/Drawing.h"

#include <QDir>
#include <QProcess>
#include <QString>

namespace vantora::dxf::test {

inline QString dataDir() { return QStringLiteral(VANTORA_DXF_DATA); }
inline QString dataFile(const QString& name) { return dataDir() + u'/' + name; }
// The shared corpus beside the clone; absent on some machines.
inline QString corpusDir() { return QStringLiteral(VANTORA_DXF_CORPUS); }

inline QStringList dxfFilesUnder(const QString& dir)
{
    QStringList out;
    const QDir d(dir);
    for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        out += dxfFilesUnder(d.filePath(sub));
    for (const QString& f : d.entryList({"*.dxf", "*.DXF"}, QDir::Files, QDir::Name))
        out << d.filePath(f);
    return out;
}

// Debian's python3 with python3-ezdxf; a pyenv python first in PATH lacks it.
inline QString ezdxfPython()
{
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(py, {"-c", "import ezdxf"});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return py;
    }
    return {};
}

struct EzdxfResult {
    int exitCode = -1;
    QString output;
};

// Opens path with ezdxf's recovering reader, prints the audit's errors as
// "AUDIT-ERROR ..." lines, then runs `extra` (Python with doc in scope).
inline EzdxfResult runEzdxf(const QString& python, const QString& path, const QString& extra = {})
{
    const QString script = QStringLiteral(
        "import sys, ezdxf\n"
        "from ezdxf import recover\n"
        "if open(sys.argv[1], 'rb').read(18) == b'AutoCAD Binary DXF':\n"
        "    doc = ezdxf.readfile(sys.argv[1])\n"  // the recovering reader is ASCII only
        "    auditor = doc.audit()\n"
        "else:\n"
        "    doc, auditor = recover.readfile(sys.argv[1])\n"
        "for e in auditor.errors:\n"
        "    print('AUDIT-ERROR', e.message)\n"
        "msp = doc.modelspace()\n") + extra;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(python, {"-c", script, path});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll())};
}

}  // namespace vantora::dxf::test
