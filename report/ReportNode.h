#pragma once

// A report definition as the .fr3 files hold it: a tree of objects, each
// with its class name ("TfrxMemoView") and its properties in file order. The
// tree keeps every property and object it was read with, known or not, so a
// template written back loses nothing; the typed view of it is ReportModel.h.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace vantora::report {

class Node {
public:
    explicit Node(QString type = {}) : type_(std::move(type)) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const QString& Type() const { return type_; }
    void SetType(const QString& type) { type_ = type; }
    QString Name() const { return Prop(QStringLiteral("Name")); }

    // Properties in the order they were read or first set.
    const QList<std::pair<QString, QString>>& Props() const { return props_; }
    bool Has(const QString& name) const;
    QString Prop(const QString& name, const QString& fallback = {}) const;
    void SetProp(const QString& name, const QString& value);  // keeps its place when present
    void RemoveProp(const QString& name);

    // Numbers as the designer writes them: "3,77953" and "3.77953" both read.
    double Number(const QString& name, double fallback = 0) const;
    void SetNumber(const QString& name, double value);  // shortest exact text, decimal point
    int Int(const QString& name, int fallback = 0) const;
    // "True"/"False" (any case); anything else gives the fallback.
    bool Bool(const QString& name, bool fallback = false) const;
    void SetBool(const QString& name, bool value);

    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    Node* AddChild(const QString& type);
    Node* InsertChild(size_t index, std::unique_ptr<Node> child);
    std::unique_ptr<Node> TakeChild(const Node* child);
    void ClearChildren() { children_.clear(); }
    // The first object of this subtree (itself included) with the given Name.
    Node* Find(const QString& name);
    const Node* Find(const QString& name) const;
    std::unique_ptr<Node> Clone() const;

private:
    QString type_;
    QList<std::pair<QString, QString>> props_;
    std::vector<std::unique_ptr<Node>> children_;
    Node* parent_ = nullptr;
};

// A template file: its root object (TfrxReport) and what surrounds it.
struct Document {
    std::unique_ptr<Node> root;
    // Bytes after the root element (designers append INI text there); kept as read.
    QByteArray trailing;
    // Quirks met while reading (attributes re-read in the ANSI code page, a
    // binary PropData stream decoded, ...), each said once.
    QStringList notes;
};

// An empty report: a TfrxReport with its data page and one A4 report page.
Document NewReport();

// Reads the XML text of an .fr3 file. Returns false with a message in *error
// when the text holds no report; a report read with quirks returns true with notes.
bool ReadFr3(const QByteArray& bytes, Document& out, QString* error);
// The XML text of the report, UTF-8, every property and unknown object kept.
QByteArray WriteFr3(const Document& document);

}  // namespace vantora::report
