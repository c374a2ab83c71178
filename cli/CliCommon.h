#pragma once

#include "cli/Cli.h"
#include "framework/OrbAplMain.h"

#include <memory>

namespace vantora::cli {

// The settings store as the programs set it up at start: CAD detection from
// the LISP files beside the program, identity options (--name, --producer,
// --ver) applied over it, then Initialize. Options it used are removed from args.
std::unique_ptr<TOrbAplMain> initializedSettings(QStringList& args);

// The identity options --name, --producer and --ver, applied over what the
// CAD detection set.
struct IdentityOptions {
    QString name, producer, ver;
    static IdentityOptions Take(QStringList& args);
    void ApplyTo(TOrbAplMain& apl) const;
};

// Takes "--name value" out of args; returns the value or a null string.
QString takeOption(QStringList& args, const QString& name);
bool takeFlag(QStringList& args, const QString& name);

}  // namespace vantora::cli
