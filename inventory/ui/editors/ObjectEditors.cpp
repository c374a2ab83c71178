/*
 * Maps object kind codes to their editor classes and runs those editors modally.
 * CreateObjectEditor picks a factory from a static table keyed by the kind's code.
 * OpenObjectEditor makes the editor, opens it in a mode, remembers its row, sets the save hooks
 * and runs it through the prompter. EditCurrentObject first locates the current row's object in
 * the drawing by its HANDLE and then opens it in edit mode. ShowCommuneList runs the commune list
 * window.
 */
#include "ObjectEditors.h"

#include "EdUtt_koa_zkop.h"
#include "EdUtt_kmx_kbop.h"
#include "EdUtt_kmx_szsymop.h"
#include "EdUtt_kmx_zkop.h"
#include "EdUtt_kmx_zlop.h"
#include "EdUtt_knx_kbop.h"
#include "EdUtt_knx_rkop.h"
#include "EdUtt_knx_stop.h"
#include "EdUtt_kow_kbop.h"
#include "EdUtt_kox_kbop.h"
#include "EdUtt_kox_zkop.h"
#include "EdUtt_kox_zlop.h"
#include "EdUtt_kxx_obiektop.h"
#include "EdUtt_kxx_opis.h"
#include "LwBdTeryt.h"

#include "inventory/MDane.h"

#include <functional>

namespace vantora {

namespace {

// Instantiated once per editor class, so every factory has the same function-pointer type and fits
// into one table.
template <typename Editor>
std::unique_ptr<TFEdUtt> Make(TDane& dane, ui::Prompter& prompter, QWidget* parent) {
    return std::make_unique<Editor>(dane, prompter, parent);
}

using Maker = std::unique_ptr<TFEdUtt> (*)(TDane&, ui::Prompter&, QWidget*);

// The table is built on the first call; a code that is not in it gives a null Maker, which is
// QHash::value's default.
Maker MakerOf(const QString& code) {
    static const QHash<QString, Maker> makers{
        {QStringLiteral("utt_knx_stop"), &Make<TFEd_utt_knx_stop>},
        {QStringLiteral("utt_knx_kbop"), &Make<TFEd_utt_knx_kbop>},
        {QStringLiteral("utt_knx_rkop"), &Make<TFEd_utt_knx_rkop>},
        {QStringLiteral("utt_kxx_obiektop"), &Make<TFEd_utt_kxx_obiektop>},
        {QStringLiteral("utt_kmx_szsymop"), &Make<TFEd_utt_kmx_szsymop>},
        {QStringLiteral("utt_kmx_kbop"), &Make<TFEd_utt_kmx_kbop>},
        {QStringLiteral("utt_kmx_zlop"), &Make<TFEd_utt_kmx_zlop>},
        {QStringLiteral("utt_kmx_zkop"), &Make<TFEd_utt_kmx_zkop>},
        {QStringLiteral("utt_kox_kbop"), &Make<TFEd_utt_kox_kbop>},
        {QStringLiteral("utt_kox_zlop"), &Make<TFEd_utt_kox_zlop>},
        {QStringLiteral("utt_kox_zkop"), &Make<TFEd_utt_kox_zkop>},
        {QStringLiteral("utt_koa_zkop"), &Make<TFEd_utt_koa_zkop>},
        {QStringLiteral("utt_kow_kbop"), &Make<TFEd_utt_kow_kbop>},
        {QStringLiteral("utt_kxx_opis"), &Make<TFEd_Utt_kxx_opis>},
    };
    return makers.value(code);
}

}  // namespace

std::unique_ptr<TFEdUtt> CreateObjectEditor(TDane& dane, const inventory::ObjectKind& kind, ui::Prompter& prompter,
                                           QWidget* parent) {
    // An unknown kind code yields nullptr rather than an exception, and OpenObjectEditor turns
    // that into false.
    const Maker make = MakerOf(kind.code);
    return make ? make(dane, prompter, parent) : nullptr;
}

bool OpenObjectEditor(TDane& dane, const inventory::ObjectKind& kind, ui::Prompter& prompter, QWidget* parent,
                      QString* savedHandle, int mode, const QVariant& keyValue, const QString& keyFieldName) {
    // Cleared first, so every false return leaves the handle empty.
    if (savedHandle) savedHandle->clear();
    const data::MemTable& table = dane.Objects().Table(kind);
    // Editing "the current row" of an empty table would edit nothing.
    if (mode == TFOrbEd::ModeEdit && table.Active() && table.CurrentRow() < 0) return false;
    // The unique_ptr frees the editor on every return, including when running the form throws.
    const std::unique_ptr<TFEdUtt> editor = CreateObjectEditor(dane, kind, prompter, parent);
    if (!editor) return false;
    editor->OrbMain = &dane.OrbAplMain();
    editor->OpenEditor(mode, keyValue, keyFieldName);
    editor->RememberRow();
    editor->OnBeforeSave = &TFEdUtt::CheckTexts;
    editor->OnAfterSave = &TFEdUtt::WriteBack;
    // Only Accepted counts as a save; the key is read while the editor still exists, before it is
    // freed at scope end.
    const bool saved = prompter.execForm(*editor) == QDialog::Accepted;
    if (saved && savedHandle) *savedHandle = editor->EditedKey().toString();
    return saved;
}

bool EditCurrentObject(TDane& dane, const inventory::ObjectKind& kind, ui::Prompter& prompter, QWidget* parent,
                       QString* savedHandle) {
    if (savedHandle) savedHandle->clear();
    const data::MemTable& table = dane.Objects().Table(kind);
    // Without an open table that has a current row, there is no HANDLE to locate.
    if (!table.Active() || table.CurrentRow() < 0) return false;
    // The field is dereferenced without a check, so the kind's table must have a HANDLE column.
    const QString handle = table.FieldByName(QStringLiteral("HANDLE"))->asString();
    // The drawing shows the object before the editor opens; the link reports its own failures.
    dane.OrbCad20141().LocateByHandle(handle);
    // Uses the defaults: mode 2, an empty key and HANDLE as the key field, which edits the current
    // row.
    return OpenObjectEditor(dane, kind, prompter, parent, savedHandle);
}

void ShowCommuneList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    // The main window object and the report set-up go to the runner; dane, prompter and parent go
    // to the list's constructor.
    RunListWindow<TFLw_BdTeryt>(dane.OrbAplMain(), reportSetup, prompter, dane, prompter, parent);
}

}  // namespace vantora
