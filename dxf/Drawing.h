#pragma once

// The DXF drawing engine of the CAD program: opens ASCII and binary DXF
// (R12 .. R2018), indexes what the program needs without turning every group
// code into an object, applies a few edits and saves them by splicing the
// changed entities into the original bytes.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantora::dxf {

// Told of each temporary file a save creates (with termination signals held
// back) and of its end, renamed or removed: a program that ends on a signal
// half way removes those left. Both or neither; none by default.
using TemporaryFileHook = void (*)(const QString& path);
void SetTemporaryFileHooks(TemporaryFileHook created, TemporaryFileHook ended);

// Malformed input or a failed save; the message names the file and the line
// (ASCII) or byte offset (binary).
class DxfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file was written (changed, cut short) while the drawing was read from
// it, or after, under a drawing opened only for reading.
class FileChangedError : public DxfError {
public:
    using DxfError::DxfError;
};

struct Point {
    double x = 0, y = 0, z = 0;
};

// One extended-data value: 1000-1009 QString (1004 QByteArray), 1010-1059
// double (a point is three items: 1010, 1020, 1030), 1060-1070 int16 and 1071
// int32 as int.
struct XDataItem {
    int code = 0;
    QVariant value;
};
// One application's record, without its 1001 group.
using XData = QList<XDataItem>;

struct Attribute {
    QString handle, tag, text;
};

struct EntityInfo {
    QString type, handle, layer;  // type upper-case ("INSERT")
    bool paperSpace = false;
    // INSERT only
    QString blockName;
    Point insertion;
    bool attributesFollow = false;
    QList<Attribute> attributes;  // the ATTRIBs following an INSERT with 66=1
    QStringList xdataApps;        // applications with extended data on the entity
};

class Drawing;

// What a save does with a file that changed on disk since the drawing was
// opened or last saved (see Drawing::ChangedOnDisk).
enum class SaveMode {
    RefuseIfChanged,  // throw DxfError; automation must not overwrite others' work
    Overwrite,        // replace it anyway, after the user agreed
};

// Walks the group codes of one entity straight from the drawing's bytes.
// Valid while the drawing lives, until it is saved or that entity changed.
//   for (auto t = drawing.EntityTags(i); t.Next();) if (t.Code() == 10) x = t.Real();
class TagReader {
public:
    TagReader() = default;
    bool Next();             // advances to the next group; false at the end
    int Code() const;        // group code of the current group
    QString Text() const;    // string value, decoded (code page, \U+XXXX)
    double Real() const;     // numeric value (0 when not a number)
    qint64 Int() const;      // integral value (0 when not a number)
    QVariant Value() const;  // typed by group code

private:
    friend class Drawing;
    const Drawing* drawing_ = nullptr;
    const char* data_ = nullptr;
    qint64 pos_ = 0, end_ = 0;
    int code_ = -1;
    qint64 valueBegin_ = 0, valueEnd_ = 0;
};

class Drawing {
public:
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // How Open holds the file's bytes.
    enum class OpenMode {
        // Memory of its own: what others do to the file later cannot change
        // what is read or saved.
        OwnCopy,
        // Its own copy too, for a drawing that is only read (and seldom
        // saved): the file stays open, and every chunk of a bulk read and
        // every save first check (CheckBytes) that it was not written since.
        ReadOnly,
    };
    // Reads a regular file. Throws DxfError; FileChangedError when the file
    // changed or was cut short while it was read.
    static std::unique_ptr<Drawing> Open(const QString& path, OpenMode mode = OpenMode::OwnCopy);
    static std::unique_ptr<Drawing> CreateNew();  // R2013 ASCII, unsaved, no path
    // A drawing read from memory; name only labels errors. Unsaved, no path.
    static std::unique_ptr<Drawing> FromBytes(const QByteArray& bytes, const QString& name = {});

    QString Path() const;
    QString Version() const;   // $ACADVER: "AC1009", "AC1015", ...; "" when the file has none
    QString CodePage() const;  // $DWGCODEPAGE as written ("ANSI_1250"); "" when none
    bool IsBinary() const;
    bool Modified() const;

    // True when the file was changed, replaced or removed on disk since the
    // drawing was opened or last saved. The drawing keeps its own copy of the
    // bytes, so it reads and saves the same whatever happens to the file.
    bool ChangedOnDisk() const;

    // Both write a temporary file beside the target and rename it into place;
    // a file already there is kept as <path>.bak ("plan.dxf.bak"), with its
    // mode, owner and group given to the new one. A symbolic link is written
    // through and kept; a read-only file is refused. Unchanged parts are
    // copied byte for byte. Throw DxfError, leaving file and drawing as they
    // were. Over the drawing's own file changed on disk (ChangedOnDisk) they
    // refuse unless the mode is SaveMode::Overwrite; Save() and SaveAs(path)
    // refuse.
    void Save();
    void Save(SaveMode mode);
    void SaveAs(const QString& path);  // becomes the drawing's path
    void SaveAs(const QString& path, SaveMode mode);
    QByteArray ToBytes() const;  // what Save would write

    // Model- and paper-space entities in file order (ATTRIB/VERTEX/SEQEND
    // belong to their owner and are not counted).
    int EntityCount() const;
    EntityInfo Entity(int index) const;
    QString EntityType(int index) const;
    QString EntityHandle(int index) const;
    QString EntityLayer(int index) const;
    bool EntityInPaperSpace(int index) const;
    // Case-insensitive hex; of entities sharing a handle, the first in the file.
    std::optional<int> FindHandle(const QString& handle) const;
    TagReader EntityTags(int index) const;  // the entity's own groups, ATTRIBs not included
    TagReader AttributeTags(int index, int attributeIndex) const;
    // The VERTEX entities (their 0 groups included) and SEQEND that follow a
    // POLYLINE; an empty reader for any other entity.
    TagReader EntityVertexTags(int index) const;

    // For readers of many entities: an entity's values as the file's bytes,
    // not decoded, so that a reader can test raw bytes and decode each
    // distinct value once (DecodeText gives what the getters above give).
    // The views stay valid while the drawing lives and is not changed.
    struct RawEntity {
        QByteArrayView type, layer, name;  // name: null when the entity has none
        bool attributesFollow = false;
        int attributeCount = 0;
    };
    RawEntity EntityRaw(int index) const;
    void AttributeRaw(int index, int attributeIndex, QByteArrayView* tag, QByteArrayView* text) const;
    QString DecodeText(QByteArrayView raw) const;
    // No-op: the bytes are the drawing's own. Kept for readers that let go
    // of what they walked.
    void ReleaseBytes() const;
    // Throws FileChangedError when the file of a drawing opened with
    // OpenMode::ReadOnly was written since it was read (size, modification
    // or change time differ), so that a long read does not go on from a
    // file that is no longer what it shows.
    void CheckBytes() const;
    // The first group `code` of the first record of app (compared without
    // regard to case) as text; null when there is none.
    QString XDataText(int entityIndex, const QString& app, int code) const;

    // The edits check every text they write (see CheckText) before changing
    // anything: a refused edit throws DxfError and leaves the drawing as it was.
    XData GetXData(int entityIndex, const QString& app) const;  // empty when none
    void SetXData(int entityIndex, const QString& app, const XData& data);
    void SetAttributeText(int entityIndex, int attributeIndex, const QString& text);

    QStringList RegisteredApplications() const;
    void AddRegisteredApplication(const QString& name);  // no-op when already there

    // Throws DxfError when text cannot be the value of groupCode: a line break
    // or other control character (below U+0020, U+007F) would end the value and
    // let the rest be read as groups of their own, and a text longer than the
    // group holds is cut or refused by other programs. `what` names the value in
    // the message ("attribute NRKAB: text holds a line break"). Counts UTF-8
    // bytes against the largest limit of any version, so a caller can check a
    // whole batch before writing any of it; CheckTextFits is the exact check
    // the edits of this drawing make (its code page and version).
    static void CheckText(const QString& what, const QString& text, int groupCode);
    void CheckTextFits(const QString& what, const QString& text, int groupCode) const;

    // DXF filter: codes 0 (type), 8 (layer), 2 (block name), 66 (attributes
    // follow), 67 (paper space); all ANDed, strings are wildcard patterns.
    // Without a 67 group only model-space entities are returned.
    QList<int> Select(const QList<int>& codes, const QVariantList& values) const;

    QStringList Layers() const;
    int LayerColor(const QString& layer) const;  // 62 of the LAYER entry; 7 when unknown

    // Block definitions, for drawing block references expanded.
    QStringList BlockNames() const;
    bool HasBlock(const QString& name) const;
    Point BlockBasePoint(const QString& name) const;
    int BlockEntityCount(const QString& name) const;
    EntityInfo BlockEntity(const QString& name, int index) const;
    TagReader BlockEntityTags(const QString& name, int index) const;
    TagReader BlockEntityVertexTags(const QString& name, int index) const;

    struct Impl;

private:
    friend class TagReader;
    Drawing();
    std::unique_ptr<Impl> d;
};

// For tests: Open reads `chunk` bytes a call and calls step with the bytes
// read so far after each call, so that a writer can strike in between. A
// chunk of 0 and an empty step undo it.
void SetReadStepForTest(qint64 chunk, std::function<void(qint64)> step);

// CAD wildcard match, case-insensitive: * ? # @ . [..] [~..] ` escapes,
// ~ at the start negates, ',' separates alternatives.
bool WildcardMatch(const QString& pattern, const QString& text);

// A pattern read once, for matching many texts (a selection over a drawing).
class WildcardPattern {
public:
    explicit WildcardPattern(const QString& pattern);
    bool Matches(const QString& text) const;

private:
    bool negate_ = false;
    QStringList alternatives_;  // case-folded
};

}  // namespace vantora::dxf
