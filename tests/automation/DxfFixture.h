#pragma once

// Small ASCII DXF drawings written for the automation tests and benchmark:
// block references with attributes and extended data on chosen layers.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vantora::test {

struct FixtureEntity {
    QString handle;           // hex, unique
    QString type = "INSERT";  // INSERT or LINE
    QString layer = "0";
    QString block;  // INSERT only
    double x = 0, y = 0;
    QList<QPair<QString, QString>> attributes;  // tag, text
    QString xdataApp;
    QList<QPair<int, QString>> xdata;  // 1000 strings, 1070 numbers (as text)
    // On the paper-space layout (Layout1): group 67 = 1 and owned by the
    // *Paper_Space block record, as CAD programs write it.
    bool paperSpace = false;
};

// An R2000 drawing with the blocks, layers and applications the entities use;
// with a BLOCK_RECORD table and owners when an entity is in paper space.
QByteArray FixtureDxf(const QList<FixtureEntity>& entities, const QStringList& apps = {"ACAD"});

}  // namespace vantora::test

namespace vantora::test {

// Four entities: two poles (block SLUP on layer POLE, attributes NR and TYP,
// the first with VANTORA extended data), a well (STUD on WELLS, no
// attributes) and a line on layer 0. Handles 1A0..1A3.
QList<FixtureEntity> StandardEntities();
QStringList StandardApps();  // ACAD, VANTORA

// Writes the standard drawing to a file and returns its path.
QString WriteStandardDrawing(const QString& folder, const QString& name = "poles.dxf");

}  // namespace vantora::test
