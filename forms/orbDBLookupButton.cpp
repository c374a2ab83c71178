#include "orbDBLookupButton.h"

#include <QHeaderView>
#include <QTreeView>

namespace vantora {

TOrbDBLookupComboBox::TOrbDBLookupComboBox(QWidget* parent) : widgets::LookupComboBox(parent) {
    // The list model sorts with the locale's collation on its own; header
    // clicks re-sort it while the header shows.
    setHeaderVisible(false);
    listView()->header()->setSectionsClickable(true);
}

void TOrbDBLookupComboBox::SetListSource(data::DataSet* source, const QString& keyField, const QString& listFields) {
    setListSource(source, keyField, listFields);
}

void TOrbDBLookupComboBox::SetDataBinding(data::DataSet* dataSet, const QString& field) {
    dataSet_ = dataSet;
    field_ = field;
    setDataBinding(dataSet, field);
}

}  // namespace vantora
