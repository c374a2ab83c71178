#pragma once

// The fourteen kinds of telecom objects, the names derived from their codes
// and the record layout of their in-memory tables.

#include "platform/data/Field.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantora::inventory {

struct ObjectKind {
    QString code;  // utt_kmx_kbop
    QString captionPl;
    QString captionEn;  // kept as given, trailing blanks included

    QString TableName() const { return QStringLiteral("VT_") + code; }
    QString TableKey() const { return TableName().toLower(); }
    QString DataSourceName() const;
    QString ViewName() const { return QStringLiteral("TV_") + code; }
    QString LevelName() const { return QStringLiteral("GL_") + code; }
    QString EditorClass() const;
    QString CaptionKey() const { return QStringLiteral("Vantora_") + code; }
    QString Caption(bool english) const { return english ? captionEn : captionPl; }
};

// In the order of the grid's tabs.
const QList<ObjectKind>& ObjectKinds();
// The kind of that code or table name (VT_...), compared exactly; null if none.
const ObjectKind* FindKind(const QString& codeOrTable);
// The codes in the order the tables are opened and closed.
const QStringList& OpenOrder();
// The table keys a description block may name; only the fourteen exist.
QStringList ObjectTableKeys();
// The keys the description-block form offers (the fourteen and one without a table).
QStringList OfferedTableKeys();

// The fields of a kind's table in record order.
QList<data::FieldDef> ObjectFields(const QString& code);

// The auxiliary tables.
QList<data::FieldDef> XdataTerytFields();
QList<data::FieldDef> TerytRegisterFields();
QList<data::FieldDef> LayerDictionaryFields();

}  // namespace vantora::inventory
