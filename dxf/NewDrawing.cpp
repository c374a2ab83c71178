/*
 * Builds a new, empty drawing from an embedded text template. CreateNew reads the template one
 * line per group and expands each LAYOUT_ line into a full LAYOUT object through appendLayout. It
 * then writes every group as ASCII DXF, with codes right-aligned in three columns and CR LF line
 * ends. The finished bytes are handed to FromBytes, whose Drawing is returned.
 */
#include "Drawing.h"

#include <QStringList>

namespace vantora::dxf {

namespace {

// The smallest R2013 drawing the usual readers accept: one group per line as
// "code value"; handles are fixed and $HANDSEED lies above all of them.
constexpr const char* kNewDrawing = R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1027
9 $ACADMAINTVER
70 105
9 $DWGCODEPAGE
3 ANSI_1252
9 $INSBASE
10 0.0
20 0.0
30 0.0
9 $EXTMIN
10 0.0
20 0.0
30 0.0
9 $EXTMAX
10 100.0
20 100.0
30 0.0
9 $LIMMIN
10 0.0
20 0.0
9 $LIMMAX
10 420.0
20 297.0
9 $CLAYER
8 0
9 $INSUNITS
70 6
9 $MEASUREMENT
70 1
9 $HANDSEED
5 40
0 ENDSEC
0 SECTION
2 CLASSES
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 VPORT
5 8
330 0
100 AcDbSymbolTable
70 1
0 VPORT
5 29
330 8
100 AcDbSymbolTableRecord
100 AcDbViewportTableRecord
2 *Active
70 0
10 0.0
20 0.0
11 1.0
21 1.0
12 50.0
22 50.0
13 0.0
23 0.0
14 10.0
24 10.0
15 10.0
25 10.0
16 0.0
26 0.0
36 1.0
17 0.0
27 0.0
37 0.0
40 100.0
41 1.5
42 50.0
43 0.0
44 0.0
50 0.0
51 0.0
71 0
72 1000
73 1
74 3
75 0
76 0
77 0
78 0
281 0
65 1
110 0.0
120 0.0
130 0.0
111 1.0
121 0.0
131 0.0
112 0.0
122 1.0
132 0.0
79 0
146 0.0
0 ENDTAB
0 TABLE
2 LTYPE
5 5
330 0
100 AcDbSymbolTable
70 3
0 LTYPE
5 14
330 5
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 ByBlock
70 0
3 
72 65
73 0
40 0.0
0 LTYPE
5 15
330 5
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 ByLayer
70 0
3 
72 65
73 0
40 0.0
0 LTYPE
5 16
330 5
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 Continuous
70 0
3 Solid line
72 65
73 0
40 0.0
0 ENDTAB
0 TABLE
2 LAYER
5 2
330 0
100 AcDbSymbolTable
70 1
0 LAYER
5 10
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 0
70 0
62 7
6 Continuous
370 -3
390 F
0 ENDTAB
0 TABLE
2 STYLE
5 3
330 0
100 AcDbSymbolTable
70 1
0 STYLE
5 11
330 3
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 Standard
70 0
40 0.0
41 1.0
50 0.0
71 0
42 2.5
3 txt
4 
0 ENDTAB
0 TABLE
2 VIEW
5 6
330 0
100 AcDbSymbolTable
70 0
0 ENDTAB
0 TABLE
2 UCS
5 7
330 0
100 AcDbSymbolTable
70 0
0 ENDTAB
0 TABLE
2 APPID
5 9
330 0
100 AcDbSymbolTable
70 1
0 APPID
5 12
330 9
100 AcDbSymbolTableRecord
100 AcDbRegAppTableRecord
2 ACAD
70 0
0 ENDTAB
0 TABLE
2 DIMSTYLE
5 A
330 0
100 AcDbSymbolTable
70 1
100 AcDbDimStyleTable
71 0
0 DIMSTYLE
105 27
330 A
100 AcDbSymbolTableRecord
100 AcDbDimStyleTableRecord
2 Standard
70 0
0 ENDTAB
0 TABLE
2 BLOCK_RECORD
5 1
330 0
100 AcDbSymbolTable
70 2
0 BLOCK_RECORD
5 1F
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Model_Space
340 22
70 0
280 1
281 0
0 BLOCK_RECORD
5 1B
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Paper_Space
340 1E
70 0
280 1
281 0
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
5 20
330 1F
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 *Model_Space
70 0
10 0.0
20 0.0
30 0.0
3 *Model_Space
1 
0 ENDBLK
5 21
330 1F
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 BLOCK
5 1C
330 1B
100 AcDbEntity
67 1
8 0
100 AcDbBlockBegin
2 *Paper_Space
70 0
10 0.0
20 0.0
30 0.0
3 *Paper_Space
1 
0 ENDBLK
5 1D
330 1B
100 AcDbEntity
67 1
8 0
100 AcDbBlockEnd
0 ENDSEC
0 SECTION
2 ENTITIES
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 C
330 0
100 AcDbDictionary
281 1
3 ACAD_GROUP
350 D
3 ACAD_LAYOUT
350 1A
0 DICTIONARY
5 D
102 {ACAD_REACTORS
330 C
102 }
330 C
100 AcDbDictionary
281 1
0 DICTIONARY
5 1A
102 {ACAD_REACTORS
330 C
102 }
330 C
100 AcDbDictionary
281 1
3 Layout1
350 1E
3 Model
350 22
LAYOUT_ 22 Model 1 0 1F
LAYOUT_ 1E Layout1 0 1 1B
0 ENDSEC
0 EOF
)";

// Appends the groups of one LAYOUT object owned by dictionary 1A, whose entries map Layout1 to 1E
// and Model to 22. handle is the layout's own handle and record is its block record; flags and tab
// go to the AcDbLayout 70 and 71 groups. The plot-settings 70 group takes one of two fixed values,
// chosen by whether flags is 1. Each block record in the template names its layout through 340, so
// handle and record must pair up: block record 1F names 22, and LAYOUT_ 22 names 1F.
void appendLayout(QStringList& out, const QString& handle, const QString& name, int flags, int tab,
                  const QString& record) {
    const QStringList lines = {QStringLiteral("0 LAYOUT"),
                               QStringLiteral("5 ") + handle,
                               QStringLiteral("102 {ACAD_REACTORS"),
                               QStringLiteral("330 1A"),
                               QStringLiteral("102 }"),
                               QStringLiteral("330 1A"),
                               QStringLiteral("100 AcDbPlotSettings"),
                               QStringLiteral("1 "),
                               QStringLiteral("2 none_device"),
                               QStringLiteral("4 "),
                               QStringLiteral("6 "),
                               QStringLiteral("40 0.0"),
                               QStringLiteral("41 0.0"),
                               QStringLiteral("42 0.0"),
                               QStringLiteral("43 0.0"),
                               QStringLiteral("44 0.0"),
                               QStringLiteral("45 0.0"),
                               QStringLiteral("46 0.0"),
                               QStringLiteral("47 0.0"),
                               QStringLiteral("48 0.0"),
                               QStringLiteral("49 0.0"),
                               QStringLiteral("140 0.0"),
                               QStringLiteral("141 0.0"),
                               QStringLiteral("142 1.0"),
                               QStringLiteral("143 1.0"),
                               QStringLiteral("70 ") + QString::number(flags == 1 ? 1712 : 688),
                               QStringLiteral("72 1"),
                               QStringLiteral("73 0"),
                               QStringLiteral("74 5"),
                               QStringLiteral("7 "),
                               QStringLiteral("75 16"),
                               QStringLiteral("147 1.0"),
                               QStringLiteral("148 0.0"),
                               QStringLiteral("149 0.0"),
                               QStringLiteral("100 AcDbLayout"),
                               QStringLiteral("1 ") + name,
                               QStringLiteral("70 ") + QString::number(flags),
                               QStringLiteral("71 ") + QString::number(tab),
                               QStringLiteral("10 0.0"),
                               QStringLiteral("20 0.0"),
                               QStringLiteral("11 420.0"),
                               QStringLiteral("21 297.0"),
                               QStringLiteral("12 0.0"),
                               QStringLiteral("22 0.0"),
                               QStringLiteral("32 0.0"),
                               QStringLiteral("14 0.0"),
                               QStringLiteral("24 0.0"),
                               QStringLiteral("34 0.0"),
                               QStringLiteral("15 0.0"),
                               QStringLiteral("25 0.0"),
                               QStringLiteral("35 0.0"),
                               QStringLiteral("146 0.0"),
                               QStringLiteral("13 0.0"),
                               QStringLiteral("23 0.0"),
                               QStringLiteral("33 0.0"),
                               QStringLiteral("16 1.0"),
                               QStringLiteral("26 0.0"),
                               QStringLiteral("36 0.0"),
                               QStringLiteral("17 0.0"),
                               QStringLiteral("27 1.0"),
                               QStringLiteral("37 0.0"),
                               QStringLiteral("76 0"),
                               QStringLiteral("330 ") + record};
    // The groups go after whatever out already holds, so the LAYOUT object lands where its LAYOUT_
    // line stood in the template.
    out += lines;
}

}  // namespace

std::unique_ptr<Drawing> Drawing::CreateNew() {
    // groups collects one "code value" string per group in template order, before any encoding.
    QStringList groups;
    // Splitting at LF with SkipEmptyParts drops only fully empty lines; a line such as "3 " still
    // carries a group whose value is empty.
    for (const QString& line : QString::fromLatin1(kNewDrawing).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"LAYOUT_ ")) {
            // A LAYOUT_ line is split at every space into handle, name, flags, tab and record, so
            // each such line needs exactly these six fields and none of them may contain a space.
            const QStringList f = line.split(u' ');
            appendLayout(groups, f[1], f[2], f[3].toInt(), f[4].toInt(), f[5]);
        } else {
            groups << line;
        }
    }
    QByteArray bytes;
    for (const QString& g : groups) {
        // Only the first space divides code from value, so "3 Solid line" keeps "Solid line"
        // whole, and "0 SECTION" becomes "  0", CR LF, "SECTION", CR LF; "3 " yields an empty
        // value line.
        const qsizetype sp = g.indexOf(u' ');
        const QString code = g.left(sp);
        // Codes go through toLatin1 and values through toUtf8; for the template's ASCII text both
        // give the same bytes, but a non-ASCII layout name would be written as UTF-8.
        bytes += code.rightJustified(3).toLatin1() + "\r\n" + g.mid(sp + 1).toUtf8() + "\r\n";
    }
    // FromBytes receives the complete file image, ending with the EOF group.
    return FromBytes(bytes);
}

}  // namespace vantora::dxf
