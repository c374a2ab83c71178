/*
 * Each Node keeps its properties as an ordered list of name/value strings and owns its children
 * through unique_ptr. Each child's parent pointer is set when it is inserted and cleared when it
 * is taken out. Typed readers parse the stored text and return the fallback when the property is
 * absent or unreadable, while typed writers store text back through SetProp. Find searches the
 * whole subtree, and Clone copies it deeply.
 */
#include "report/ReportNode.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vantora::report {

bool Node::Has(const QString& name) const {
    return std::any_of(props_.begin(), props_.end(), [&](const auto& p) { return p.first == name; });
}

// The first pair with the name wins, so a duplicate name later in the list is never read.
QString Node::Prop(const QString& name, const QString& fallback) const {
    for (const auto& p : props_)
        if (p.first == name) return p.second;
    return fallback;
}

// Only the first match is updated in place, which keeps the file order; a new name goes at the
// end.
void Node::SetProp(const QString& name, const QString& value) {
    for (auto& p : props_) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    props_.append({name, value});
}

// Unlike SetProp, this removes every pair with the name, duplicates included.
void Node::RemoveProp(const QString& name) {
    props_.removeIf([&](const auto& p) { return p.first == name; });
}

double Node::Number(const QString& name, double fallback) const {
    QString text = Prop(name).trimmed();
    if (text.isEmpty()) return fallback;
    // A comma is read as the decimal point, so "12,5" gives 12.5; text that parses to NaN or
    // infinity also gives the fallback.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

void Node::SetNumber(const QString& name, double value) {
    // The shortest text that reads back as the same double, e.g. 0.1 is stored as "0.1".
    SetProp(name, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

int Node::Int(const QString& name, int fallback) const {
    bool ok = false;
    const int value = Prop(name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Only "True" or "False", in any case, are read; "1" or "yes" give the fallback.
bool Node::Bool(const QString& name, bool fallback) const {
    const QString text = Prop(name).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return fallback;
}

void Node::SetBool(const QString& name, bool value) {
    SetProp(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

Node* Node::AddChild(const QString& type) {
    return InsertChild(children_.size(), std::make_unique<Node>(type));
}

Node* Node::InsertChild(size_t index, std::unique_ptr<Node> child) {
    child->parent_ = this;
    // An index past the end appends the child.
    index = std::min(index, children_.size());
    return children_.insert(children_.begin() + qsizetype(index), std::move(child))->get();
}

// Looks only at direct children and returns nullptr if the child is not one; the caller owns what
// is returned.
std::unique_ptr<Node> Node::TakeChild(const Node* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<Node> taken = std::move(*it);
            children_.erase(it);
            taken->parent_ = nullptr;
            return taken;
        }
    }
    return nullptr;
}

Node* Node::Find(const QString& name) {
    return const_cast<Node*>(static_cast<const Node*>(this)->Find(name));
}

// Pre-order depth-first: the node itself is checked first, then each child's subtree in order.
const Node* Node::Find(const QString& name) const {
    if (Name() == name) return this;
    for (const auto& child : children_)
        if (const Node* found = child->Find(name)) return found;
    return nullptr;
}

std::unique_ptr<Node> Node::Clone() const {
    auto copy = std::make_unique<Node>(type_);
    copy->props_ = props_;
    // Each copied child gets the copy as its parent, while the returned root has none.
    for (const auto& child : children_) copy->InsertChild(copy->children_.size(), child->Clone());
    return copy;
}

}  // namespace vantora::report
