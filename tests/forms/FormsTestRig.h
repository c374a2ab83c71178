/*
 * Shared setup for the window tests. The PrintTo overloads let googletest print QString and
 * QVariant values in failure messages. FormsRig gives each test a settings object in a sandbox
 * home, a scripted prompter that records every box, both user rights switched on and Polish as the
 * language. MakeTable returns an open memory table positioned on its first row. A test builds its
 * FormsRig before any window, so each window can be pointed at the rig's settings and prompter.
 */
#pragma once

// What the window tests share: settings in a sandbox, a scripted prompter
// and a small in-memory table.

#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Prompter.h"
#include "widgets/Localizer.h"
#include "support/TestSupport.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// An invalid QVariant prints as (null), so a failed expectation tells a missing value apart from
// an empty string.
inline void PrintTo(const QVariant& value, std::ostream* os) {
    if (!value.isValid())
        *os << "(null)";
    else
        *os << value.typeName() << " \"" << value.toString().toStdString() << '"';
}

namespace vantora::test {

struct FormsRig {
    SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;

    FormsRig() {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        apl.SetValue("UserCanPrint", true);
        apl.SetValue("UserCanExport", true);
        SetLanguage(LocalePolish);
    }
    // Resets the process-wide localizer singleton so that one test's English does not carry into
    // the next test.
    ~FormsRig() { SetLanguage(LocalePolish); }

    // Both the settings and the windows' localizer.
    void SetLanguage(int locale) {
        // The settings and the localizer are changed together, because windows read one or the
        // other depending on the path.
        apl.SetLocale(locale);
        widgets::Localizer::instance().SetLocale(locale);
    }
};

// ID (integer key), NAZWA (text), AKTYWNY (yes/no), with rows 1..rows named
// "Nazwa 1".., open.
inline std::unique_ptr<data::MemTable> MakeTable(int rows = 3) {
    auto t = std::make_unique<data::MemTable>("VT_TEST");
    t->AddField({.name = "ID", .type = data::FieldType::Integer, .displayLabel = "Lp."});
    t->AddField({.name = "NAZWA", .type = data::FieldType::String, .size = 40, .displayLabel = "Nazwa"});
    t->AddField({.name = "AKTYWNY", .type = data::FieldType::Boolean, .displayLabel = "Aktywny"});
    t->SetKeyField("ID");
    t->Open();
    for (int i = 1; i <= rows; ++i) {
        t->Append();
        t->FieldByName("ID")->setValue(i);
        t->FieldByName("NAZWA")->setValue(QStringLiteral("Nazwa %1").arg(i));
        // Even IDs are active: of three rows, only ID 2 is true.
        t->FieldByName("AKTYWNY")->setValue(i % 2 == 0);
        t->Post();
    }
    // Leaves the cursor on ID 1, so every test starts from a known record.
    t->First();
    return t;
}

}  // namespace vantora::test
