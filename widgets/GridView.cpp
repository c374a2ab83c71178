#include "widgets/GridView.h"

#include "widgets/GridTexts.h"
#include "widgets/Localizer.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantora::widgets {

using data::DataSet;
using data::FieldType;

namespace {

constexpr int kCellPad = 6;

}  // namespace

// ---- header: captions, sort marks, and the filter row below them

class GridHeader : public QHeaderView {
public:
    explicit GridHeader(GridView* view) : QHeaderView(Qt::Horizontal), view_(view) {
        setSectionsMovable(true);
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setTextElideMode(Qt::ElideRight);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    int FilterHeight() const {
        return filterRow_ ? fontMetrics().height() + 10 : 0;
    }
    // The caption row: one line, or with wrapping as many as the narrowest
    // caption needs.
    int CaptionHeight() const {
        const int line = QHeaderView::sizeHint().height();
        if (!wrap_ || !model()) return line;
        int lines = fontMetrics().height();
        for (int c = 0; c < count(); ++c) {
            // A column being hidden is resized to nothing first.
            if (isSectionHidden(c) || sectionSize(c) <= 0) continue;
            const QRect box(0, 0, std::max(1, sectionSize(c) - 2 * kTextMargin), 1 << 16);
            const QString caption = model()->headerData(c, Qt::Horizontal).toString();
            lines = std::max(lines, fontMetrics().boundingRect(box, kWrapFlags, caption).height());
        }
        return line + lines - fontMetrics().height();
    }
    void SetWrap(bool on) {
        wrap_ = on;
        setTextElideMode(on ? Qt::ElideNone : Qt::ElideRight);
        Relayout();
    }
    bool Wrap() const { return wrap_; }
    // Column widths and captions change the wrapped height.
    void Relayout() {
        updateGeometry();
        view_->table_->RelayoutHeader();
        view_->PlaceFilterEditors();
        viewport()->update();
    }
    void SetFilterRow(bool on) {
        filterRow_ = on;
        updateGeometry();
        view_->table_->updateGeometry();
        view_->table_->doItemsLayout();
    }
    bool FilterRow() const { return filterRow_; }
    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(CaptionHeight() + FilterHeight());
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        QRect top = rect;
        top.setHeight(rect.height() - FilterHeight());
        painter->save();
        if (wrap_) {
            // The style draws the section without its text, the caption comes wrapped.
            QStyleOptionHeader opt;
            initStyleOption(&opt);
            opt.rect = top;
            opt.section = logical;
            opt.text.clear();
            // The style puts back a clip region it found empty as an empty
            // clip, which would hide the caption.
            painter->save();
            style()->drawControl(QStyle::CE_Header, &opt, painter, this);
            painter->restore();
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(top.adjusted(kTextMargin, 0, -kTextMargin, 0), kWrapFlags,
                              model()->headerData(logical, Qt::Horizontal).toString());
        } else {
            QHeaderView::paintSection(painter, top, logical);
        }
        painter->restore();
        const QList<SortKey>& sort = view_->model_->Sort();
        for (int i = 0; i < sort.size(); ++i) {
            if (sort[i].column != logical) continue;
            // A small triangle at the right, numbered when several columns sort.
            const int h = 5;
            const QPoint c(top.right() - 9, top.center().y());
            QPolygon tri;
            if (sort[i].order == Qt::AscendingOrder) {
                tri << QPoint(c.x() - h, c.y() + h / 2) << QPoint(c.x() + h, c.y() + h / 2)
                    << QPoint(c.x(), c.y() - h / 2 - 1);
            } else {
                tri << QPoint(c.x() - h, c.y() - h / 2) << QPoint(c.x() + h, c.y() - h / 2)
                    << QPoint(c.x(), c.y() + h / 2 + 1);
            }
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette().color(QPalette::ButtonText));
            painter->drawPolygon(tri);
            if (sort.size() > 1) {
                QFont f = font();
                f.setPointSizeF(f.pointSizeF() * 0.75);
                painter->setFont(f);
                painter->setPen(palette().color(QPalette::ButtonText));
                painter->drawText(QRect(c.x() - 22, top.top(), 12, top.height()),
                                  Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
            }
            painter->restore();
        }
        if (FilterHeight() > 0) {
            const QRect bottom(rect.left(), top.bottom() + 1, rect.width(), FilterHeight());
            painter->fillRect(bottom, palette().color(QPalette::Base));
            painter->setPen(palette().color(QPalette::Mid));
            painter->drawLine(bottom.bottomLeft(), bottom.bottomRight());
            painter->drawLine(bottom.topRight(), bottom.bottomRight());
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        pressModifiers_ = e->modifiers();
        pressPos_ = e->position().toPoint();
        pressed_ = -1;
        if (e->button() == Qt::LeftButton && pressPos_.y() < CaptionHeight()) {
            // Not on a resize handle at either edge of the caption.
            const int logical = logicalIndexAt(pressPos_);
            const int x = pressPos_.x() - sectionViewportPosition(logical);
            if (logical >= 0 && x > kHandle && x < sectionSize(logical) - kHandle) pressed_ = logical;
        }
        QHeaderView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint pos = e->position().toPoint();
        if (grouping_) {
            view_->MoveColumnDrag(e->globalPosition().toPoint());
            return;
        }
        // Leaving the header upwards with a caption, towards the group-by
        // box, drags it there instead of moving the column.
        if (pressed_ >= 0 && (e->buttons() & Qt::LeftButton) && pos.y() < 0 && view_->GroupByBoxVisible() &&
            (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            CancelPress();
            grouping_ = true;
            view_->BeginColumnDrag(pressed_, false, e->globalPosition().toPoint());
            return;
        }
        QHeaderView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (grouping_) {
            grouping_ = false;
            pressed_ = -1;
            view_->EndColumnDrag(e->globalPosition().toPoint());
            return;
        }
        pressed_ = -1;
        QHeaderView::mouseReleaseEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        view_->ShowHeaderMenu(logicalIndexAt(e->pos()), e->globalPos());
    }

private:
    static constexpr int kHandle = 4;
    static constexpr int kTextMargin = 4;
    static constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

    // Ends the header's own press where it began: no column moves, no click sorts.
    void CancelPress() {
        QMouseEvent move(QEvent::MouseMove, QPointF(pressPos_), mapToGlobal(QPointF(pressPos_)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QHeaderView::mouseMoveEvent(&move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pressPos_), mapToGlobal(QPointF(pressPos_)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        const bool blocked = blockSignals(true);
        QHeaderView::mouseReleaseEvent(&release);
        blockSignals(blocked);
    }

    GridView* view_;
    bool filterRow_ = true;
    bool wrap_ = false;
    QPoint pressPos_;
    int pressed_ = -1;
    bool grouping_ = false;

public:
    Qt::KeyboardModifiers pressModifiers_;
};

// ---- a chip of the group-by box: a click ungroups; dragged, it moves among
// the chips or, let go outside the box, ungroups

class GroupChip : public QToolButton {
public:
    GroupChip(GridView* view, int column, QWidget* parent) : QToolButton(parent), view_(view), column_(column) {}
    int Column() const { return column_; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        pressPos_ = e->position().toPoint();
        QToolButton::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) {
            view_->MoveColumnDrag(e->globalPosition().toPoint());
            return;
        }
        if ((e->buttons() & Qt::LeftButton) &&
            (e->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            setDown(false);
            view_->BeginColumnDrag(column_, true, e->globalPosition().toPoint());
            return;
        }
        QToolButton::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_) {
            QToolButton::mouseReleaseEvent(e);
            return;
        }
        dragging_ = false;
        view_->EndColumnDrag(e->globalPosition().toPoint());
    }

private:
    GridView* view_;
    int column_;
    QPoint pressPos_;
    bool dragging_ = false;
};

// ---- footer: a summary under each column

class GridFooter : public QWidget {
public:
    explicit GridFooter(GridView* view) : QWidget(view), view_(view) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {100, fontMetrics().height() + 10}; }

protected:
    int Origin() const {
        return view_->table_->viewport()->mapTo(view_, QPoint(0, 0)).x() - x();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        const QHeaderView* h = view_->header_;
        const int origin = Origin();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical)) continue;
            const QRect cell(origin + h->sectionViewportPosition(logical), 3, h->sectionSize(logical),
                             height() - 6);
            if (cell.right() < 0 || cell.left() > width()) continue;
            const QString text = view_->model_->SummaryText(logical);
            if (view_->model_->Columns()[logical].summary == SummaryKind::None) continue;
            const QRect box = cell.adjusted(2, 0, -2, 0);
            p.setPen(palette().color(QPalette::Mid));
            p.setBrush(palette().color(QPalette::Base));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::Text));
            p.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                       fontMetrics().elidedText(text, Qt::ElideLeft, box.width() - 8));
        }
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        const QHeaderView* h = view_->header_;
        const int logical = h->logicalIndexAt(e->pos().x() - Origin());
        if (logical < 0) return;
        QMenu menu(this);
        for (SummaryKind k : {SummaryKind::None, SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max,
                              SummaryKind::Count, SummaryKind::Average}) {
            const bool numeric = view_->model_->IsNumeric(logical);
            if (!numeric && k != SummaryKind::None && k != SummaryKind::Count) continue;
            QAction* a = menu.addAction(SummaryCaption(k));
            a->setCheckable(true);
            a->setChecked(view_->model_->Columns()[logical].summary == k);
            connect(a, &QAction::triggered, this, [this, logical, k] {
                view_->SetSummary(logical, k, view_->model_->Columns()[logical].summaryFormat);
            });
        }
        menu.exec(e->globalPos());
    }

private:
    GridView* view_;
};

// ---- cells: group rows, wrapped text, an editor per field type

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridView* view, GridModel* model) : QStyledItemDelegate(view), view_(view), model_(model) {}
    bool autoHeight = true;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (model_->IsGroup(index)) {
            painter->save();
            const QPalette& pal = option.palette;
            const bool selected = option.state & QStyle::State_Selected;
            painter->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
            QFont f = option.font;
            f.setBold(true);
            painter->setFont(f);
            painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
            painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data().toString());
            painter->setPen(pal.color(QPalette::Mid));
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->restore();
            return;
        }
        QStyleOptionViewItem opt = option;
        if (model_->IsBoolean(index.column())) {
            opt.displayAlignment = Qt::AlignCenter;
            opt.decorationAlignment = Qt::AlignCenter;
        }
        QStyledItemDelegate::paint(painter, opt, index);
        // Grid lines from the palette, readable in both schemes.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const int line = fm.height() + 6;
        const QString text = index.data().toString();
        const int one = std::max(line, 22);
        if (!autoHeight || !Wraps(index)) return {fm.horizontalAdvance(text) + 2 * kCellPad, one};
        if (text.isEmpty()) return {2 * kCellPad, one};
        const int width = std::max(20, view_->Table()->header()->sectionSize(index.column()) - 2 * kCellPad);
        // Most cells hold one short line: measured once, without wrapping.
        if (!text.contains(u'\n')) {
            const int advance = fm.horizontalAdvance(text);
            if (advance <= width) return {advance + 2 * kCellPad, one};
        }
        const QRect r = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
        return {r.width() + 2 * kCellPad, std::max(r.height() + 6, std::max(line, 22))};
    }

    // Text wraps to grow the row; numbers, check boxes and group rows stay on one line.
    bool Wraps(const QModelIndex& index) const {
        return !model_->IsGroup(index) && !model_->IsBoolean(index.column()) && !model_->IsNumeric(index.column());
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!Wraps(index)) option->features &= ~QStyleOptionViewItem::WrapText;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const int column = index.column();
        if (model_->IsLookup(column)) {
            auto* combo = new QComboBox(parent);
            for (const auto& [key, text] : model_->LookupItems(column)) combo->addItem(text, key);
            return combo;
        }
        if (model_->IsBoolean(column)) return nullptr;  // toggled in place
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        const data::FieldDef& def = model_->FieldDefOf(column);
        if (def.size > 0) edit->setMaxLength(def.size);
        if (def.type == FieldType::Integer || def.type == FieldType::LargeInt) {
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), edit));
        } else if (data::IsNumeric(def.type)) {
            auto* v = new QDoubleValidator(edit);
            v->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(v);
        }
        edit->setAlignment(data::EffectiveAlignment(def));
        Q_UNUSED(option);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QVariant v = index.data(Qt::EditRole);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(combo->findData(v.isValid() ? QVariant(data::TextOf(v)) : QVariant()));
            if (combo->currentIndex() < 0) {
                for (int i = 0; i < combo->count(); ++i) {
                    if (data::TextOf(combo->itemData(i)) == data::TextOf(v)) combo->setCurrentIndex(i);
                }
            }
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const data::FieldDef& def = model_->FieldDefOf(index.column());
            if (data::IsNumeric(def.type) && v.isValid()) {
                QString t = data::ValueText(def.type, v);
                t.replace(u'.', QLocale().decimalPoint());
                edit->setText(t);
            } else {
                edit->setText(data::TextOf(v));
            }
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentData());
            return;
        }
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit) return;
        const data::FieldDef& def = model_->FieldDefOf(index.column());
        const QString text = edit->text();
        if (data::IsNumeric(def.type)) {
            if (text.trimmed().isEmpty()) {
                model->setData(index, QVariant());
                return;
            }
            bool ok = false;
            double d = QLocale().toDouble(text, &ok);
            if (!ok) d = QLocale::c().toDouble(text, &ok);
            if (!ok) return;
            model->setData(index, d);
            return;
        }
        if (text.isEmpty() && !index.data(Qt::EditRole).isValid()) return;  // null stays null
        model->setData(index, text);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
    }

private:
    GridView* view_;
    GridModel* model_;
};

// ---- the table

GridTable::GridTable(QWidget* parent) : QTreeView(parent) {}

void GridTable::SetIndicatorVisible(bool visible) {
    indicator_ = visible;
    viewport()->update();
}

void GridTable::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    QTreeView::drawBranches(painter, rect, index);
    auto* m = qobject_cast<const GridModel*>(model());
    if (!indicator_ || !m || m->IsGroup(index)) return;
    const QRect slot(rect.left(), rect.top(), indentation(), rect.height());
    painter->save();
    painter->fillRect(slot, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(slot.topRight(), slot.bottomRight());
    painter->drawLine(slot.bottomLeft(), slot.bottomRight());
    const bool current = currentIndex().isValid() && currentIndex().row() == index.row() &&
                         currentIndex().parent() == index.parent();
    painter->setPen(palette().color(QPalette::ButtonText));
    const DataSet* ds = m->dataSet();
    if (m->IsNewRow(index)) {
        painter->drawText(slot, Qt::AlignCenter, QStringLiteral("*"));
    } else if (current && ds && ds->state() == DataSet::State::Edit) {
        painter->drawText(slot, Qt::AlignCenter, QStringLiteral("✎"));
    } else if (current) {
        const QPoint c = slot.center();
        QPolygon tri;
        tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 3, c.y()) << QPoint(c.x() - 2, c.y() + 4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(tri);
    }
    painter->restore();
}

void GridTable::keyPressEvent(QKeyEvent* event) {
    event->ignore();
    emit keyPressedBeforeView(event);
    if (event->isAccepted()) return;
    event->accept();
    QTreeView::keyPressEvent(event);
}

// ---- the view

GridView::GridView(const QString& name, DataSet* dataSet, QList<GridColumn> columns, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    model_ = new GridModel(dataSet, std::move(columns), this);
    model_->SetEditable(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    groupBox_ = new QWidget(this);
    groupBox_->setObjectName(QStringLiteral("groupByBox"));
    groupBox_->setAutoFillBackground(true);
    groupBox_->setBackgroundRole(QPalette::Dark);
    auto* gl = new QHBoxLayout(groupBox_);
    gl->setContentsMargins(6, 4, 6, 4);
    groupChips_ = new QHBoxLayout;
    groupChips_->setSpacing(4);
    gl->addLayout(groupChips_);
    groupHint_ = new QLabel(groupBox_);
    groupHint_->setForegroundRole(QPalette::BrightText);
    gl->addWidget(groupHint_);
    gl->addStretch();
    // As high with chips as with the hint, so the rows do not jump.
    groupBox_->setMinimumHeight(QToolButton().sizeHint().height() + 8);
    groupBox_->hide();
    layout->addWidget(groupBox_);

    table_ = new GridTable(this);
    header_ = new GridHeader(this);
    table_->setHeader(header_);
    table_->setModel(model_);
    header_->setStretchLastSection(false);
    header_->setSectionsClickable(true);  // setModel turned it off
    header_->setMinimumSectionSize(20);
    table_->setItemDelegate(new GridDelegate(this, model_));
    table_->setUniformRowHeights(false);
    table_->setWordWrap(true);
    table_->setAllColumnsShowFocus(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setRootIsDecorated(true);
    table_->setIndentation(14);
    table_->setExpandsOnDoubleClick(true);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by rows: the scroll bar counts rows, so no row heights are
    // needed beyond the shown page.
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(table_, 1);

    footer_ = new GridFooter(this);
    footer_->hide();
    layout->addWidget(footer_);

    for (int c = 0; c < ColumnCount(); ++c) {
        // A column to fit to its content starts at the default width.
        const int width = model_->Columns()[c].width;
        ownWidths_.push_back(std::max(20, width > 0 ? width : GridColumn().width));
        header_->resizeSection(c, ownWidths_.back());
        if (!model_->Columns()[c].visible) header_->hideSection(c);
    }
    BuildFilterEditors();

    connect(header_, &QHeaderView::sectionResized, this, &GridView::OnSectionResized);
    // A click on a caption (not a drag or a resize) sorts; Shift adds the column.
    connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) {
        ClickSort(logical, (header_->pressModifiers_ & Qt::ShiftModifier) != 0);
    });
    connect(header_, &QHeaderView::sectionMoved, this, [this] {
        FitWidths();  // the indent goes with the first shown column
        PlaceFilterEditors();
        footer_->update();
    });
    connect(header_, &QHeaderView::geometriesChanged, this, &GridView::PlaceFilterEditors);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (header_->Wrap()) header_->Relayout();
    });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        PlaceFilterEditors();
        footer_->update();
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridView::OnCurrentChanged);
    connect(model_, &GridModel::modelReset, this, &GridView::AfterReset);
    connect(model_, &GridModel::summariesChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &GridModel::editRefused, this, &GridView::editRefused);
    connect(dataSet, &DataSet::currentRowChanged, this, &GridView::OnDataSetRow);
    connect(dataSet, &DataSet::stateChanged, table_->viewport(), qOverload<>(&QWidget::update));
    connect(table_, &GridTable::keyPressedBeforeView, this, &GridView::OnKey);
    connect(table_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = model_->SourceRow(index);
        if (row >= 0) emit rowDoubleClicked(row);
    });
    connect(table_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        expanded_.insert(model_->GroupPath(i));
        // Group rows inside a group opened after the fill span the row too.
        SpanGroupRows(i);
    });
    connect(table_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { expanded_.remove(model_->GroupPath(i)); });
    // The hint and tool tips of the group-by box follow the language; menus
    // and the filter in words are made when asked for.
    connect(&Localizer::instance(), &Localizer::localeChanged, this, &GridView::UpdateGroupBox);
    table_->viewport()->installEventFilter(this);

    factory_ = Layout();
    for (int c = 0; c < ColumnCount(); ++c) {
        if (model_->Columns()[c].width == 0) BestFit(c);
    }
    UpdateGroupBox();
    if (dataSet->Active() && dataSet->CurrentRow() >= 0) OnDataSetRow(dataSet->CurrentRow());
}

GridView::~GridView() {
    // Children die after this object's members: they must not call back.
    table_->viewport()->removeEventFilter(this);
    for (QObject* sender : std::initializer_list<QObject*>{header_, table_, table_->horizontalScrollBar(),
                                                           table_->selectionModel(), model_}) {
        sender->disconnect(this);
    }
    if (model_->dataSet()) model_->dataSet()->disconnect(this);
    filterEdits_.clear();
}

int GridView::ColumnOfField(const QString& field) const {
    for (int c = 0; c < ColumnCount(); ++c) {
        if (model_->Columns()[c].field.compare(field, Qt::CaseInsensitive) == 0) return c;
    }
    return -1;
}

// ---- options

void GridView::SetFilterRowVisible(bool visible) {
    header_->SetFilterRow(visible);
    PlaceFilterEditors();
}
bool GridView::FilterRowVisible() const { return header_->FilterRow(); }
void GridView::SetFilterImmediate(bool immediate) { filterImmediate_ = immediate; }
void GridView::SetFooterVisible(bool visible) { footer_->setVisible(visible); }
bool GridView::FooterVisible() const { return !footer_->isHidden(); }
void GridView::SetGroupByBoxVisible(bool visible) { groupBox_->setVisible(visible); }
bool GridView::GroupByBoxVisible() const { return !groupBox_->isHidden(); }

void GridView::SetAutoWidth(bool autoWidth) {
    autoWidth_ = autoWidth;
    table_->setHorizontalScrollBarPolicy(autoWidth ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    FitWidths();
}

void GridView::SetCellAutoHeight(bool on) {
    autoHeight_ = on;
    static_cast<GridDelegate*>(table_->itemDelegate())->autoHeight = on;
    table_->setUniformRowHeights(!on);
    table_->RelayoutRows();
}

void GridView::SetHeaderAutoHeight(bool on) {
    header_->SetWrap(on);
}
bool GridView::HeaderAutoHeight() const { return header_->Wrap(); }

void GridView::SetRowIndicatorVisible(bool visible) {
    table_->SetIndicatorVisible(visible);
    table_->setRootIsDecorated(visible || !model_->Grouping().isEmpty());
    FitWidths();
}

void GridView::SetRowSelect(bool rows) {
    table_->setSelectionBehavior(rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    table_->setAllColumnsShowFocus(rows);
}

void GridView::SetEditable(bool editable) {
    editable_ = editable;
    model_->SetEditable(editable);
    table_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    table_->setExpandsOnDoubleClick(true);
}

void GridView::SetAllowInsert(bool allow) { allowInsert_ = allow; }
void GridView::SetAllowDelete(bool allow) { allowDelete_ = allow; }

// ---- columns

void GridView::SetColumnVisible(int column, bool visible) {
    if (column < 0 || column >= ColumnCount()) return;
    header_->setSectionHidden(column, !visible);
    FitWidths();
    PlaceFilterEditors();
    footer_->update();
}

bool GridView::ColumnVisible(int column) const { return !header_->isSectionHidden(column); }

void GridView::MoveColumn(int column, int visualPosition) {
    if (column < 0 || column >= ColumnCount()) return;
    header_->moveSection(header_->visualIndex(column), std::clamp(visualPosition, 0, ColumnCount() - 1));
}

int GridView::ColumnWidth(int column) const { return header_->sectionSize(column); }

void GridView::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount()) return;
    ownWidths_[size_t(column)] = std::max(20, width);
    if (autoWidth_) {
        FitWidths();
    } else {
        header_->resizeSection(column, ownWidths_[size_t(column)]);
    }
}

int GridView::IndentWidth() const {
    const int levels = int(model_->Grouping().size()) + (table_->rootIsDecorated() ? 1 : 0);
    return table_->indentation() * levels;
}

int GridView::FirstShownColumn() const {
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (!header_->isSectionHidden(c)) return c;
    }
    return -1;
}

void GridView::FitWidths() {
    // Wrapped captions take their height from the widths once they are all set.
    const auto relayout = qScopeGuard([this] {
        if (header_->Wrap()) header_->Relayout();
    });
    // The row indicator and the group levels indent the first shown column;
    // it gets that room on top of its own width, so its values keep theirs.
    const int first = FirstShownColumn();
    const int indent = IndentWidth();
    if (first >= 0) table_->setTreePosition(first);  // the tree's column, by default the designed first
    if (!autoWidth_) {
        fitting_ = true;
        for (int c = 0; c < ColumnCount(); ++c) {
            header_->resizeSection(c, ownWidths_[size_t(c)] + (c == first ? indent : 0));
        }
        fitting_ = false;
        return;
    }
    const int avail = table_->viewport()->width() - indent;
    if (avail <= 0) return;
    double total = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!header_->isSectionHidden(c)) total += ownWidths_[size_t(c)];
    }
    if (total <= 0) return;
    fitting_ = true;
    int used = 0, lastVisible = -1;
    for (int v = 0; v < ColumnCount(); ++v) {
        const int c = header_->logicalIndex(v);
        if (header_->isSectionHidden(c)) continue;
        const int w = std::max(20, int(ownWidths_[size_t(c)] * avail / total));
        header_->resizeSection(c, w + (c == first ? indent : 0));
        used += w;
        lastVisible = c;
    }
    // The last column takes the rounding, so the columns fill the width exactly.
    if (lastVisible >= 0 && used != avail) {
        const int extra = lastVisible == first ? indent : 0;
        header_->resizeSection(lastVisible,
                               std::max(20, header_->sectionSize(lastVisible) - extra + avail - used) + extra);
    }
    fitting_ = false;
}

void GridView::OnSectionResized(int logical, int oldSize, int newSize) {
    if (header_->Wrap() && !fitting_) header_->Relayout();
    // Hiding and showing a column resize it from or to nothing: not the user's widths.
    if (!fitting_ && oldSize > 0 && newSize > 0) {
        const int first = FirstShownColumn();
        const auto own = [&](int c, int shown) { return std::max(20, shown - (c == first ? IndentWidth() : 0)); };
        newSize = own(logical, newSize);
        if (autoWidth_) {
            // The user's resize becomes the column's share; the others keep theirs.
            for (int c = 0; c < ColumnCount(); ++c) {
                if (!header_->isSectionHidden(c)) ownWidths_[size_t(c)] = own(c, header_->sectionSize(c));
            }
            ownWidths_[size_t(logical)] = newSize;
            QTimer::singleShot(0, this, [this] { FitWidths(); });
        } else {
            ownWidths_[size_t(logical)] = newSize;
        }
    }
    PlaceFilterEditors();
    footer_->update();
    if (autoHeight_) table_->RelayoutRows();
}

void GridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitWidths();
    PlaceFilterEditors();
}

// ---- filter row

void GridView::BuildFilterEditors() {
    for (int c = 0; c < ColumnCount(); ++c) {
        auto* edit = new QLineEdit(header_->viewport());
        edit->setFrame(false);
        edit->setClearButtonEnabled(false);
        edit->setObjectName(QStringLiteral("filter_") + model_->Columns()[c].field);
        if (model_->IsNumeric(c)) edit->setAlignment(Qt::AlignRight);
        connect(edit, &QLineEdit::textEdited, this, [this, c] {
            if (filterImmediate_) ApplyFilterFrom(c);
        });
        connect(edit, &QLineEdit::returnPressed, this, [this, c] { ApplyFilterFrom(c); });
        filterEdits_.push_back(edit);
    }
    PlaceFilterEditors();
}

void GridView::PlaceFilterEditors() {
    const int fh = header_->FilterHeight();
    const int top = header_->height() - fh;
    for (int c = 0; c < int(filterEdits_.size()); ++c) {
        QLineEdit* e = filterEdits_[size_t(c)];
        const bool show = fh > 0 && !header_->isSectionHidden(c);
        if (show) {
            e->setGeometry(header_->sectionViewportPosition(c) + 1, top + 1, header_->sectionSize(c) - 2, fh - 2);
        }
        e->setVisible(show);
    }
}

void GridView::ApplyFilterFrom(int column) {
    const int row = CurrentSourceRow();
    model_->SetFilter(column, filterEdits_[size_t(column)]->text());
    if (row >= 0) GoTo(model_->IndexOfSourceRow(row, std::max(0, table_->currentIndex().column())));
}

void GridView::SetFilterText(int column, const QString& text) {
    if (column < 0 || column >= ColumnCount()) return;
    filterEdits_[size_t(column)]->setText(text);
    ApplyFilterFrom(column);
}

QString GridView::FilterText(int column) const { return model_->Filter(column); }

// ---- sorting, grouping, summaries

void GridView::SetSort(const QList<SortKey>& keys) {
    model_->SetSort(keys);
    header_->viewport()->update();
}

void GridView::ClickSort(int column, bool add) {
    QList<SortKey> keys = model_->Sort();
    auto it = std::find_if(keys.begin(), keys.end(), [&](const SortKey& k) { return k.column == column; });
    if (add) {
        if (it != keys.end()) {
            it->order = it->order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        } else {
            keys << SortKey{column, Qt::AscendingOrder};
        }
    } else {
        const Qt::SortOrder order = (it != keys.end() && keys.size() == 1 && it->order == Qt::AscendingOrder)
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        keys = {SortKey{column, order}};
    }
    const int row = CurrentSourceRow();
    SetSort(keys);
    if (row >= 0) GoTo(model_->IndexOfSourceRow(row, std::max(0, table_->currentIndex().column())));
}

void GridView::SetGrouping(const QList<int>& columns) {
    model_->SetGrouping(columns);
    table_->setRootIsDecorated(table_->IndicatorVisible() || !model_->Grouping().isEmpty());
    UpdateGroupBox();
    FitWidths();
    PlaceFilterEditors();
}

void GridView::SetSummary(int column, SummaryKind kind, const QString& format) {
    if (column < 0 || column >= ColumnCount()) return;
    model_->Column(column).summary = kind;
    model_->Column(column).summaryFormat = format;
    model_->UpdateSummaries();
}

void GridView::UpdateGroupBox() {
    while (QLayoutItem* item = groupChips_->takeAt(0)) {
        // Later: the chip may be the one whose click or drag got us here.
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (int c : model_->Grouping()) {
        auto* chip = new GroupChip(this, c, groupBox_);
        chip->setObjectName(QStringLiteral("group_") + model_->Columns()[c].field);
        chip->setText(model_->Caption(c) + QStringLiteral("  ✕"));
        chip->setToolTip(GridText("Usuń grupowanie według tej kolumny", "Remove grouping by this column"));
        chip->setAutoRaise(false);
        connect(chip, &QToolButton::clicked, this, [this, c] {
            QList<int> g = model_->Grouping();
            g.removeAll(c);
            SetGrouping(g);
        });
        groupChips_->addWidget(chip);
        chip->show();
    }
    groupHint_->setText(model_->Grouping().isEmpty()
                            ? GridText("Przeciągnij tutaj nagłówek kolumny, aby grupować według niej",
                                 "Drag a column header here to group by that column")
                            : QString());
    groupHint_->setVisible(model_->Grouping().isEmpty());
}

// ---- dragging columns into and out of the group-by box

int GridView::GroupDropPosition(const QPoint& globalPos) const {
    if (!GroupByBoxVisible()) return -1;
    const QPoint p = groupBox_->mapFromGlobal(globalPos);
    if (!groupBox_->rect().contains(p)) return -1;
    // Before the first chip whose middle lies right of the point.
    int at = 0;
    for (int i = 0; i < groupChips_->count(); ++i) {
        const QWidget* chip = groupChips_->itemAt(i)->widget();
        if (chip && chip->geometry().center().x() < p.x()) at = i + 1;
    }
    return at;
}

void GridView::BeginColumnDrag(int column, bool fromChip, const QPoint& globalPos) {
    drag_ = {column, fromChip};
    if (!dragGhost_) {
        dragGhost_ = new QLabel(this);
        dragGhost_->setAutoFillBackground(true);
        dragGhost_->setBackgroundRole(QPalette::Button);
        dragGhost_->setForegroundRole(QPalette::ButtonText);
        dragGhost_->setFrameShape(QFrame::Box);
        dragGhost_->setMargin(3);
        dragGhost_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dropMark_ = new QWidget(groupBox_);
        dropMark_->setAutoFillBackground(true);
        dropMark_->setBackgroundRole(QPalette::Highlight);
        dropMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    dragGhost_->setText(model_->Caption(column));
    dragGhost_->adjustSize();
    dragGhost_->show();
    dragGhost_->raise();
    MoveColumnDrag(globalPos);
}

void GridView::MoveColumnDrag(const QPoint& globalPos) {
    if (drag_.column < 0 || !dragGhost_) return;
    dragGhost_->move(mapFromGlobal(globalPos) + QPoint(8, 4));
    const int at = GroupDropPosition(globalPos);
    dropMark_->setVisible(at >= 0);
    if (at < 0) return;
    // A bar where the column would join the grouping.
    int x = groupChips_->geometry().left();
    if (at > 0) {
        if (const QWidget* before = groupChips_->itemAt(at - 1)->widget()) x = before->geometry().right() + 2;
    }
    dropMark_->setGeometry(x - 1, 3, 3, groupBox_->height() - 6);
    dropMark_->raise();
}

void GridView::EndColumnDrag(const QPoint& globalPos) {
    const ColumnDrag drag = drag_;
    drag_ = {};
    if (dragGhost_) {
        dragGhost_->hide();
        dropMark_->hide();
    }
    if (drag.column < 0) return;
    const int at = GroupDropPosition(globalPos);
    QList<int> g = model_->Grouping();
    if (at < 0) {
        // A chip let go outside the box ungroups; a caption let go elsewhere does nothing.
        if (drag.fromChip) {
            g.removeAll(drag.column);
            SetGrouping(g);
        }
        return;
    }
    int to = at;
    const int from = int(g.indexOf(drag.column));
    if (from >= 0) {
        g.removeAt(from);
        if (from < to) --to;
    }
    g.insert(std::clamp(to, 0, int(g.size())), drag.column);
    SetGrouping(g);
}

void GridView::SpanGroupRows(const QModelIndex& parent) {
    // Data rows follow no groups.
    for (int r = 0, n = model_->rowCount(parent); r < n && model_->IsGroup(model_->index(r, 0, parent)); ++r)
        table_->setFirstColumnSpanned(r, parent, true);
}

void GridView::AfterReset() {
    // Group rows span the row; groups the user opened stay open (opening
    // one spans the group rows inside it).
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        const int n = model_->rowCount(parent);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            if (!model_->IsGroup(i)) return;  // data rows follow no groups
            if (expanded_.contains(model_->GroupPath(i))) {
                table_->expand(i);
                walk(i);
            }
        }
    };
    if (!model_->Grouping().isEmpty()) {
        const QSet<QString> keep = expanded_;
        SpanGroupRows(QModelIndex());
        walk(QModelIndex());
        expanded_ = keep;
    }
    const DataSet* ds = dataSet();
    if (ds && ds->Active() && ds->CurrentRow() >= 0) OnDataSetRow(ds->CurrentRow());
    header_->viewport()->update();
}

void GridView::ExpandAll() {
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            if (!model_->IsGroup(i)) return;
            expanded_.insert(model_->GroupPath(i));
            walk(i);
        }
    };
    walk(QModelIndex());
    table_->expandAll();
}

void GridView::CollapseAll() {
    expanded_.clear();
    table_->collapseAll();
}

// ---- best fit

void GridView::BestFit(int column) {
    if (column < 0 || column >= ColumnCount()) return;
    const QFontMetrics fm(table_->font());
    const QFontMetrics hfm(header_->font());
    int w = hfm.horizontalAdvance(model_->Caption(column)) + 2 * kCellPad + 24;  // room for the sort mark
    if (model_->IsBoolean(column)) w = std::max(w, 30);
    for (const QString& text : model_->WidestTexts(column)) {
        int line = 0;
        for (const QStringView l : QStringView(text).tokenize(u'\n')) line = std::max(line, fm.horizontalAdvance(l.toString()));
        w = std::max(w, line + 2 * kCellPad + 2);
    }
    ownWidths_[size_t(column)] = w;
    fitting_ = true;
    header_->resizeSection(column, w + (column == FirstShownColumn() ? IndentWidth() : 0));
    fitting_ = false;
    if (autoWidth_) FitWidths();
}

void GridView::BestFitAll() {
    const bool wasAuto = autoWidth_;
    autoWidth_ = false;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!header_->isSectionHidden(c)) BestFit(c);
    }
    autoWidth_ = wasAuto;
    FitWidths();
}

// ---- header menu

void GridView::ShowHeaderMenu(int column, const QPoint& globalPos) {
    QMenu menu(this);
    if (column >= 0) {
        menu.addAction(GridText("Sortuj rosnąco", "Sort ascending"), this,
                       [this, column] { SetSort({SortKey{column, Qt::AscendingOrder}}); });
        menu.addAction(GridText("Sortuj malejąco", "Sort descending"), this,
                       [this, column] { SetSort({SortKey{column, Qt::DescendingOrder}}); });
        menu.addAction(GridText("Wyczyść sortowanie", "Clear sorting"), this, [this] { SetSort({}); })
            ->setEnabled(!model_->Sort().isEmpty());
        menu.addSeparator();
        const bool grouped = model_->Grouping().contains(column);
        menu.addAction(grouped ? GridText("Nie grupuj według tej kolumny", "Ungroup by this column")
                               : GridText("Grupuj według tej kolumny", "Group by this column"),
                       this, [this, column, grouped] {
                           QList<int> g = model_->Grouping();
                           if (grouped) {
                               g.removeAll(column);
                           } else {
                               g << column;
                           }
                           SetGrouping(g);
                       });
    }
    QAction* box = menu.addAction(GridText("Panel grupowania", "Group by box"), this,
                                  [this](bool on) { SetGroupByBoxVisible(on); });
    box->setCheckable(true);
    box->setChecked(GroupByBoxVisible());
    if (!model_->Grouping().isEmpty()) {
        menu.addAction(GridText("Rozwiń wszystko", "Expand all"), this, &GridView::ExpandAll);
        menu.addAction(GridText("Zwiń wszystko", "Collapse all"), this, &GridView::CollapseAll);
    }
    menu.addSeparator();
    QMenu* chooser = menu.addMenu(GridText("Wybór kolumn", "Column chooser"));
    for (int c = 0; c < ColumnCount(); ++c) {
        QAction* a = chooser->addAction(model_->Caption(c), this, [this, c](bool on) { SetColumnVisible(c, on); });
        a->setCheckable(true);
        a->setChecked(ColumnVisible(c));
    }
    QAction* foot = menu.addAction(GridText("Stopka", "Footer"), this, [this](bool on) { SetFooterVisible(on); });
    foot->setCheckable(true);
    foot->setChecked(FooterVisible());
    QAction* share = menu.addAction(GridText("Dopasuj szerokość kolumn do siatki", "Columns share the grid width"),
                                    this, [this](bool on) { SetAutoWidth(on); });
    share->setCheckable(true);
    share->setChecked(autoWidth_);
    menu.addSeparator();
    if (column >= 0) {
        menu.addAction(GridText("Najlepsze dopasowanie", "Best fit"), this, [this, column] { BestFit(column); });
    }
    menu.addAction(GridText("Najlepsze dopasowanie (wszystkie kolumny)", "Best fit (all columns)"), this,
                   &GridView::BestFitAll);
    menu.exec(globalPos);
}

// ---- current row, keys, navigation

int GridView::CurrentSourceRow() const { return model_->SourceRow(table_->currentIndex()); }

void GridView::GoTo(const QModelIndex& index) {
    if (!index.isValid()) return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) table_->expand(p);
    // Scroll before selecting: selecting a row outside the shown ones makes
    // QTreeView add up the heights of every row between the top and it,
    // which is slow when rows grow to fit their text. Scrolling by rows
    // measures only the page around the row.
    QScrollBar* bar = table_->verticalScrollBar();
    const int top = bar->value();
    table_->scrollTo(index, QAbstractItemView::EnsureVisible);
    if (bar->value() != top) table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    table_->setCurrentIndex(index);
}

void GridView::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    table_->viewport()->update();
    if (syncing_) return;
    DataSet* ds = dataSet();
    if (!ds || !ds->Active()) return;
    const bool rowChanged = current.row() != previous.row() || current.parent() != previous.parent();
    if (!rowChanged || model_->IsNewRow(current)) return;
    const int target = model_->SourceRow(current);
    const int column = std::max(0, current.column());
    try {
        if (model_->IsNewRow(previous) && ds->state() == DataSet::State::Insert) ds->Post();
        if (target >= 0) ds->MoveTo(target);  // posts a pending edit
    } catch (const std::exception& e) {
        // The record stays in editing; so does the row.
        const QString message = QString::fromStdString(e.what());
        QTimer::singleShot(0, this, [this, column] {
            const QModelIndex back = dataSet()->state() == DataSet::State::Insert
                                         ? model_->NewRowIndex(column)
                                         : model_->IndexOfSourceRow(dataSet()->CurrentRow(), column);
            syncing_ = true;
            GoTo(back);
            syncing_ = false;
        });
        emit editRefused(message);
        return;
    }
    // Posting may have rebuilt the rows; stand on the target again.
    if (target >= 0) {
        const QModelIndex again = model_->IndexOfSourceRow(target, column);
        if (again.isValid() && again != table_->currentIndex()) {
            syncing_ = true;
            GoTo(again);
            syncing_ = false;
        }
    }
}

void GridView::OnDataSetRow(int row) {
    if (syncing_ || row < 0) return;
    if (CurrentSourceRow() == row) return;
    const QModelIndex i = model_->IndexOfSourceRow(row, std::max(0, table_->currentIndex().column()));
    if (!i.isValid()) return;
    syncing_ = true;
    GoTo(i);
    syncing_ = false;
}

QModelIndex GridView::ShownIndex(int step, const QModelIndex& from) const {
    // Walks data rows in the shown order, over groups whether open or not.
    const std::vector<int>& rows = model_->ShownRows();
    if (rows.empty()) return {};
    const int column = std::max(0, table_->currentIndex().column());
    if (step == INT_MIN) return model_->IndexOfSourceRow(rows.front(), column);
    if (step == INT_MAX) return model_->IndexOfSourceRow(rows.back(), column);
    const int src = model_->SourceRow(from);
    auto it = std::find(rows.begin(), rows.end(), src);
    if (it == rows.end()) return model_->IndexOfSourceRow(rows.front(), column);
    const long at = std::clamp(long(it - rows.begin()) + step, 0L, long(rows.size()) - 1);
    return model_->IndexOfSourceRow(rows[size_t(at)], column);
}

void GridView::GoFirst() { GoTo(ShownIndex(INT_MIN, {})); }
void GridView::GoLast() { GoTo(ShownIndex(INT_MAX, {})); }
void GridView::GoPrior() { GoTo(ShownIndex(-1, table_->currentIndex())); }
void GridView::GoNext() { GoTo(ShownIndex(1, table_->currentIndex())); }

bool GridView::DeleteCurrent() {
    DataSet* ds = dataSet();
    if (!ds || !ds->Active()) return false;
    const QModelIndex current = table_->currentIndex();
    if (model_->IsNewRow(current)) {
        ds->Cancel();
        return true;
    }
    const int row = model_->SourceRow(current);
    if (row < 0) return false;
    if (confirmDelete && !confirmDelete()) return false;
    try {
        ds->MoveTo(row);
        ds->Delete();
    } catch (const std::exception& e) {
        emit editRefused(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void GridView::OnKey(QKeyEvent* event) {
    DataSet* ds = dataSet();
    const QModelIndex current = table_->currentIndex();
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !editable_) {
        const int row = model_->SourceRow(current);
        if (row >= 0) {
            emit enterPressed(row);
            event->accept();
        }
        return;
    }
    if (!ds || !ds->Active()) return;
    if (key == Qt::Key_Down && event->modifiers() == Qt::NoModifier && editable_ && allowInsert_) {
        if (model_->IsNewRow(current)) {
            event->accept();  // the new row is the last; posting it happens on leaving
            return;
        }
        const std::vector<int>& rows = model_->ShownRows();
        const bool onLast = rows.empty() || model_->SourceRow(current) == rows.back();
        if (onLast) {
            event->accept();
            try {
                ds->Append();
            } catch (const std::exception& e) {
                emit editRefused(QString::fromStdString(e.what()));
                return;
            }
            GoTo(model_->NewRowIndex(std::max(0, current.column())));
        }
        return;
    }
    if (key == Qt::Key_Escape && editable_ &&
        (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert)) {
        const int column = std::max(0, current.column());
        const bool wasNew = ds->state() == DataSet::State::Insert;
        ds->Cancel();
        if (wasNew) GoTo(model_->IndexOfSourceRow(ds->CurrentRow(), column));
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && editable_ && allowDelete_) {
        event->accept();
        DeleteCurrent();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editable_ && !model_->IsGroup(current)) {
        // Enter opens the cell's editor; committing an editor moves on.
        if (current.isValid() && !table_->Editing() && (model_->flags(current) & Qt::ItemIsEditable) &&
            !model_->IsBoolean(current.column())) {
            table_->edit(current);
            event->accept();
        }
    }
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    // Shared widths follow the rows' area, which the layout sizes after us.
    if (watched == table_->viewport() && event->type() == QEvent::Resize && autoWidth_) FitWidths();
    return false;
}

// ---- as seen

QList<int> GridView::SeenColumns() const {
    QList<int> out;
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (!header_->isSectionHidden(c)) out << c;
    }
    return out;
}

// ---- layouts

GridLayout GridView::Layout() const {
    GridLayout l;
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        const GridColumn& col = model_->Columns()[c];
        l.columns << GridLayout::Column{col.field, ownWidths_[size_t(c)], !header_->isSectionHidden(c),
                                        col.summary, col.summaryFormat};
    }
    for (const SortKey& k : model_->Sort()) l.sort << GridLayout::Sort{model_->Columns()[k.column].field, k.order};
    for (int g : model_->Grouping()) l.grouping << model_->Columns()[g].field;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!model_->Filter(c).isEmpty()) l.filter.insert(model_->Columns()[c].field, model_->Filter(c));
    }
    l.footer = FooterVisible();
    l.groupByBox = GroupByBoxVisible();
    return l;
}

void GridView::ApplyLayout(const GridLayout& layout) {
    int position = 0;
    for (const GridLayout::Column& c : layout.columns) {
        const int column = ColumnOfField(c.field);
        if (column < 0) continue;
        header_->moveSection(header_->visualIndex(column), std::min(position++, ColumnCount() - 1));
        ownWidths_[size_t(column)] = std::max(20, c.width);
        header_->setSectionHidden(column, !c.visible);
        model_->Column(column).summary = c.summary;
        model_->Column(column).summaryFormat = c.summaryFormat;
    }
    QList<SortKey> sort;
    for (const GridLayout::Sort& s : layout.sort) {
        const int column = ColumnOfField(s.field);
        if (column >= 0) sort << SortKey{column, s.order};
    }
    QList<int> grouping;
    for (const QString& g : layout.grouping) {
        const int column = ColumnOfField(g);
        if (column >= 0) grouping << column;
    }
    for (int c = 0; c < ColumnCount(); ++c) {
        const QString text = layout.filter.value(model_->Columns()[c].field);
        filterEdits_[size_t(c)]->setText(text);
        model_->SetFilter(c, text);
    }
    model_->SetSort(sort);
    SetGrouping(grouping);
    model_->UpdateSummaries();
    SetFooterVisible(layout.footer);
    SetGroupByBoxVisible(layout.groupByBox);
    FitWidths();
    PlaceFilterEditors();
    header_->viewport()->update();
    footer_->update();
}

void GridView::RestoreFactoryLayout() {
    GridLayout l = factory_;
    l.filter = Layout().filter;  // the filter is the user's, not part of the design
    ApplyLayout(l);
}

bool GridView::SaveLayout(const QString& iniPath, const QString& windowName) const {
    return SaveGridLayout(iniPath, windowName + u'_' + objectName(), Layout());
}

bool GridView::RestoreLayout(const QString& iniPath, const QString& windowName) {
    const auto layout = LoadGridLayout(iniPath, windowName + u'_' + objectName());
    if (!layout) return false;
    ApplyLayout(*layout);
    return true;
}

}  // namespace vantora::widgets
