/*
 * Keeps a drop-down of a looked-up data set's rows, sorted by locale collation, and ties the
 * chosen row's key to a field of a bound data set. LookupListModel maps each model row to a data
 * set row through order_, and each list column to a data set field through columns_. It rebuilds
 * both whenever its source signals a change. LookupComboBox shows that model in a tree view;
 * choosing a row writes its key into the bound field, and signals from the bound data set bring
 * the shown row back in line through SyncFromField. Typed letters feed an incremental search, both
 * in the closed box and in the open list.
 */
#include "LookupComboBox.h"

#include "platform/data/DataError.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <numeric>

namespace vantora::widgets {

using data::DataSet;

// --- LookupListModel ---------------------------------------------------------

LookupListModel::LookupListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Disconnects from the previous source before taking the new one, so a replaced source no longer
// triggers rebuilds. The sort returns to the first list column, ascending.
void LookupListModel::setSource(DataSet* source, const QString& keyField, const QStringList& listFields) {
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    source_ = source;
    keyField_ = keyField;
    listFields_ = listFields;
    sortColumn_ = 0;
    sortOrder_ = Qt::AscendingOrder;
    if (source) {
        // Dictionaries are small: any change re-reads and re-sorts the whole list.
        const auto rebuild = [this] { Rebuild(); };
        // The connections are kept in connections_ so that the next setSource can drop exactly
        // these.
        connections_ << connect(source, &DataSet::rowsReset, this, rebuild)
                     << connect(source, &DataSet::rowsInserted, this, rebuild)
                     << connect(source, &DataSet::rowsRemoved, this, rebuild)
                     << connect(source, &DataSet::rowValuesChanged, this, rebuild)
                     << connect(source, &DataSet::stateChanged, this, rebuild)
                     << connect(source, &DataSet::fieldLayoutChanged, this, rebuild);
    }
    // Runs even for a null source, which leaves a model with no rows and no columns.
    Rebuild();
}

// Resets the whole model. It resolves the key and list field names to data set columns, lists
// every row in data set order when the source is active, and then sorts by sortColumn_ if that
// column's field exists.
void LookupListModel::Rebuild() {
    beginResetModel();
    columns_.clear();
    order_.clear();
    keyColumn_ = -1;
    if (source_) {
        keyColumn_ = source_->FieldIndex(keyField_);
        for (const QString& name : listFields_) columns_.append(source_->FieldIndex(name));
        // An inactive source still gives columns, but no rows.
        if (source_->Active()) {
            const int n = source_->RecordCount();
            order_.reserve(n);
            for (int row = 0; row < n; ++row) order_.append(row);
        }
    }
    // A sort column beyond a shorter field list falls back to the first column.
    if (sortColumn_ >= columns_.size()) sortColumn_ = 0;
    // With no list columns, or with a missing field in the sort column, no sort happens and rows
    // stay in data set order.
    if (!columns_.isEmpty() && columns_.value(sortColumn_) >= 0) {
        collator_ = QCollator(QLocale());
        const int column = sortColumn_;
        QList<QCollatorSortKey> keys;
        keys.reserve(order_.size());
        // Builds one sort key per row from its displayed text, so each comparison is a key compare
        // rather than a full collation. order_ is still the identity order here, so keys[i]
        // belongs to order_[i].
        for (int row = 0; row < int(order_.size()); ++row) keys.append(collator_.sortKey(textAt(row, column)));
        QList<int> ranks(order_.size());
        // Sorting positions rather than order_ itself keeps each key tied to its row.
        std::iota(ranks.begin(), ranks.end(), 0);
        const bool descending = sortOrder_ == Qt::DescendingOrder;
        // stable_sort keeps rows with equal text in data set order. Descending flips the
        // comparison instead of reversing the result, so equal rows keep that order in both
        // directions. For example, texts B, A, B at rows 0, 1, 2 sort ascending to 1, 0, 2 and
        // descending to 0, 2, 1.
        std::stable_sort(ranks.begin(), ranks.end(), [&](int a, int b) {
            const int c = keys[a].compare(keys[b]);
            return descending ? c > 0 : c < 0;
        });
        QList<int> sorted;
        sorted.reserve(order_.size());
        for (const int r : ranks) sorted.append(order_[r]);
        order_ = std::move(sorted);
    }
    // endResetModel emits modelReset, which the combo box uses to restore its shown row.
    endResetModel();
}

// A flat table: only the invisible root has children.
int LookupListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(order_.size()); }

int LookupListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// Returns empty text for an out-of-range row or column and for a list field the source lacks.
// Otherwise it formats the value in the data set row behind this model row using the field's
// definition.
QString LookupListModel::textAt(int row, int column) const {
    if (!source_ || row < 0 || row >= int(order_.size()) || column < 0 || column >= int(columns_.size())) return {};
    const int field = columns_[column];
    if (field < 0) return {};
    return data::DisplayText(source_->Fields(field)->def(), source_->RowValue(order_[row], field));
}

// Gives a null QVariant with no source, no key field, or an out-of-range row, including -1 when
// the combo box has no current index.
QVariant LookupListModel::keyAt(int row) const {
    if (!source_ || keyColumn_ < 0 || row < 0 || row >= int(order_.size())) return {};
    return source_->RowValue(order_[row], keyColumn_);
}

// Normalizes the wanted key to the key field's type and compares text forms, so a key given in
// another type still matches when it normalizes to the same value. The scan returns the first
// match in shown order.
int LookupListModel::rowOfKey(const QVariant& key) const {
    // An invalid or null key matches no row; the -1 result empties the combo box.
    if (!source_ || keyColumn_ < 0 || !key.isValid() || key.isNull()) return -1;
    const data::FieldDef& def = source_->Fields(keyColumn_)->def();
    QString wanted;
    try {
        wanted = data::ValueText(def.type, data::NormalizeValue(def, key));
    } catch (const data::DataError&) {
        return -1;  // a value the key column cannot hold is in no row
    }
    for (int row = 0; row < int(order_.size()); ++row)
        if (data::ValueText(def.type, source_->RowValue(order_[row], keyColumn_)) == wanted) return row;
    return -1;
}

QVariant LookupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return textAt(index.row(), index.column());
        case KeyRole:
            return keyAt(index.row());
        // Horizontal alignment comes from the field; vertical alignment is always centred.
        case Qt::TextAlignmentRole: {
            const int field = columns_.value(index.column(), -1);
            if (!source_ || field < 0) return {};
            return QVariant::fromValue(source_->Fields(field)->alignment() | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

QVariant LookupListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !source_) return {};
    const int field = columns_.value(section, -1);
    // A list field the source lacks is headed by its configured name, so the column still has a
    // label.
    return field < 0 ? QVariant(listFields_.value(section)) : QVariant(source_->Fields(field)->displayLabel());
}

// Ignores out-of-range columns. Any accepted sort rebuilds the whole model, which resets attached
// views.
void LookupListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= int(columns_.size())) return;
    sortColumn_ = column;
    sortOrder_ = order;
    Rebuild();
}

// --- LookupComboBox ----------------------------------------------------------

LookupComboBox::LookupComboBox(QWidget* parent)
    : QComboBox(parent), model_(new LookupListModel(this)), view_(new QTreeView) {
    // The model is owned as a QObject child. The view is handed over through setView below.
    setModel(model_);
    // The header starts hidden; setHeaderVisible can show it for click-to-sort.
    view_->setHeaderHidden(true);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // showPopup sizes the columns to their contents, so horizontal scrolling is not needed.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = view_->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    // Clicking the current sort column while it is ascending switches to descending; any other
    // click sorts ascending. The indicator is set by hand because the model does the sorting.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const bool again = section == model_->sortColumn();
        const Qt::SortOrder order =
            again && model_->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        model_->sort(section, order);
        view_->header()->setSortIndicator(section, order);
    });
    setView(view_);  // the combo box takes the view
    // A drop-down list below the box, not a menu laid over it: the columns
    // line up under the box whatever row is current.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // While the list is open the view has the keyboard, so this filter routes its key presses to
    // Search.
    view_->installEventFilter(this);

    // Keep the shown row across a re-read of the list.
    auto saved = std::make_shared<QVariant>();
    // The key is saved before the reset, because afterwards the current index no longer refers to
    // the same row. A shared_ptr lets both lambdas use one slot.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this, saved] { *saved = keyValue(); });
    // When bound, the field decides what is shown. Unbound, the key saved before the reset is
    // reselected, which may now sit at another row or be gone (-1).
    connect(model_, &QAbstractItemModel::modelReset, this, [this, saved] {
        if (bound_)
            SyncFromField();
        else
            setKeyValue(*saved);
    });
    // activated fires only for user choices, never for setCurrentIndex, so only user choices reach
    // Choose.
    connect(this, &QComboBox::activated, this, &LookupComboBox::Choose);
}

void LookupComboBox::setListSource(DataSet* source, const QString& keyField, const QString& listFields) {
    QStringList fields;
    // Splits the list and trims each name; for example, "Name;;Code " gives Name and Code, because
    // the empty part is skipped.
    for (const QString& f : listFields.split(u';', Qt::SkipEmptyParts)) fields.append(f.trimmed());
    model_->setSource(source, keyField, fields);
    // Matches the model, which setSource resets to column 0, ascending.
    view_->header()->setSortIndicator(0, Qt::AscendingOrder);
}

void LookupComboBox::setDataBinding(DataSet* dataSet, const QString& dataField) {
    // Drops the previous binding's connections so an old data set stops driving the box.
    for (const auto& c : boundConnections_) disconnect(c);
    boundConnections_.clear();
    bound_ = dataSet;
    dataField_ = dataField;
    if (dataSet) {
        const auto sync = [this] { SyncFromField(); };
        boundConnections_ << connect(dataSet, &DataSet::currentRowChanged, this, sync)
                          << connect(dataSet, &DataSet::rowsReset, this, sync)
                          << connect(dataSet, &DataSet::rowValuesChanged, this,
                                     [this](int row) {
                                         // Only changes to the record being edited matter here.
                                         if (bound_ && row == bound_->CurrentRow()) SyncFromField();
                                     })
                          // A new record gets its values after the state changes: look again then.
                          << connect(dataSet, &DataSet::stateChanged, this, [this] {
                                 SyncFromField();
                                 // The zero-delay timer runs a second sync after control returns
                                 // to the event loop.
                                 QTimer::singleShot(0, this, &LookupComboBox::SyncFromField);
                             });
    }
    // Shows the field's current value, or clears the box when unbound.
    SyncFromField();
}

data::Field* LookupComboBox::BoundField() const {
    // Null when unbound, when the data set is closed, or when it has no field of that name.
    if (!bound_ || !bound_->Active()) return nullptr;
    return bound_->FindField(dataField_);
}

QVariant LookupComboBox::keyValue() const { return model_->keyAt(currentIndex()); }

// Saves and restores syncing_ rather than clearing it, so a nested call keeps the outer guard. A
// key found in no row gives index -1 and an empty box.
void LookupComboBox::setKeyValue(const QVariant& key) {
    const bool was = syncing_;
    syncing_ = true;
    setCurrentIndex(model_->rowOfKey(key));
    syncing_ = was;
}

void LookupComboBox::SyncFromField() {
    data::Field* field = BoundField();
    // Runs before the unbound check; UpdateEnabled itself leaves an unbound box's enabled state
    // alone.
    UpdateEnabled();
    if (!bound_) return;
    setKeyValue(field ? field->value() : QVariant());
}

void LookupComboBox::UpdateEnabled() {
    if (!bound_) return;
    data::Field* field = BoundField();
    // Disabled when the field is missing (including a closed data set) or read-only.
    setEnabled(field && !field->readOnly());
}

// Writes the chosen key. A record in Browse state is put into editing first, then the field is
// set. A missing field or a thrown error sends the box back to the field's value without emitting
// keyChosen. When unbound, the key is only shown and emitted.
void LookupComboBox::Choose(int row) {
    search_.clear();
    // Ignored while setKeyValue is moving the index, and for -1.
    if (syncing_ || row < 0) return;
    const QVariant key = model_->keyAt(row);
    if (bound_) {
        data::Field* field = BoundField();
        if (!field) {
            SyncFromField();
            return;
        }
        try {
            if (bound_->state() == DataSet::State::Browse) bound_->Edit();
            field->setValue(key);
        } catch (const std::exception&) {
            // Refused (read-only, or the record would not go into editing): show what the field holds.
            SyncFromField();
            return;
        }
    }
    // Re-showing by key keeps the box right even if the list was rebuilt while the field was
    // written.
    setKeyValue(key);
    emit keyChosen(key);
}

bool LookupComboBox::headerVisible() const { return !view_->isHeaderHidden(); }

void LookupComboBox::setHeaderVisible(bool visible) { view_->setHeaderHidden(!visible); }

void LookupComboBox::showPopup() {
    search_.clear();
    int width = 0;
    // Measured from the rows: the last column is stretched and its width says nothing.
    for (int c = 0; c < model_->columnCount(); ++c) {
        // Each column gets its widest content plus 8 px; a column that reports no hint gets only
        // the 8 px.
        const int column = std::max(static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(c), 0) + 8;
        view_->setColumnWidth(c, column);
        width += column;
    }
    // Adds both frame edges, the vertical scroll bar's width, and 4 px of slack.
    const int frame = 2 * view_->frameWidth() + view_->verticalScrollBar()->sizeHint().width() + 4;
    // The list is never narrower than the box itself.
    const int popupWidth = std::max(width + frame, this->width());
    view_->setMinimumWidth(popupWidth);
    QComboBox::showPopup();
    // Under the box and as wide as its columns, kept on the screen.
    QWidget* popup = view_->window();
    // The view's window differs from the box's window only when the list sits in its own top-level
    // popup; only then is that popup moved.
    if (popup != window()) {
        QRect r = popup->geometry();
        // The popup's margins (its width minus the view's width) are added to the wanted view
        // width.
        r.setWidth(popupWidth + popup->width() - view_->width());
        r.moveLeft(mapToGlobal(QPoint(0, 0)).x());
        if (const QScreen* screen = this->screen()) {
            const QRect avail = screen->availableGeometry();
            // The right edge is fixed first and then the left, so a popup wider than the screen
            // keeps its left side visible.
            if (r.right() > avail.right()) r.moveRight(avail.right());
            if (r.left() < avail.left()) r.moveLeft(avail.left());
        }
        popup->setGeometry(r);
    }
    // Highlights the shown row in the opened list.
    if (currentIndex() >= 0) view_->setCurrentIndex(model_->index(currentIndex(), 0));
}

void LookupComboBox::hidePopup() {
    search_.clear();
    QComboBox::hidePopup();
}

// Builds a candidate prefix from the search plus the typed text, or minus one character on
// Backspace. It finds the first row in shown order whose text starts with that prefix, ignoring
// case. In the open list it highlights that row; in the closed box it chooses it at once. For
// example, with Apple, Banana, Blueberry and a search of "b", typing "l" tries "bl" and lands on
// Blueberry.
bool LookupComboBox::Search(QKeyEvent* event, bool popupOpen) {
    // Shortcuts with Ctrl, Alt or Meta go to normal handling; Shift passes, so capital letters can
    // be typed.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    QString candidate;
    if (event->key() == Qt::Key_Escape) {
        // With no search, Escape keeps its usual meaning.
        if (search_.isEmpty()) return false;
        search_.clear();
        return !popupOpen;  // an open list also closes
    }
    if (event->key() == Qt::Key_Backspace) {
        // Backspace with no search is swallowed and does nothing.
        if (search_.isEmpty()) return true;
        candidate = search_.chopped(1);
        // Deleting the last letter clears the search without moving the selection.
        if (candidate.isEmpty()) {
            search_.clear();
            return true;
        }
    } else {
        const QString typed = event->text();
        // Keys with no printable text, such as arrows and Enter, go to normal handling.
        if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
        if (typed == QLatin1String(" ") && search_.isEmpty() && !popupOpen) return false;  // opens the list
        candidate = search_ + typed;
    }
    // Searches modelColumn, the column the closed box shows.
    const int column = modelColumn();
    int found = -1;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->textAt(row, column).startsWith(candidate, Qt::CaseInsensitive)) {
            found = row;
            break;
        }
    }
    if (found < 0) {
        QApplication::beep();  // the letter does not fit: the search stays as it was
        return true;
    }
    if (popupOpen) {
        search_ = candidate;
        view_->setCurrentIndex(model_->index(found, 0));
        view_->scrollTo(view_->currentIndex());
    } else {
        Choose(found);
        search_ = candidate;  // Choose forgets the search
    }
    return true;
}

void LookupComboBox::keyPressEvent(QKeyEvent* event) {
    if (Search(event, false)) return;
    // These keys change the row by other means, so the typed prefix no longer describes it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        search_.clear();
    QComboBox::keyPressEvent(event);
}

void LookupComboBox::focusOutEvent(QFocusEvent* event) {
    // Focus passing into the popup list keeps the search, so typing carries on there.
    if (event->reason() != Qt::PopupFocusReason) search_.clear();
    QComboBox::focusOutEvent(event);
}

bool LookupComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the view that Search takes are swallowed; all other events follow the
    // usual filtering.
    if (watched == view_ && event->type() == QEvent::KeyPress && Search(static_cast<QKeyEvent*>(event), true))
        return true;
    return QComboBox::eventFilter(watched, event);
}

}  // namespace vantora::widgets
