#pragma once

#include <QHeaderView>
#include <QPoint>

#include <vector>

class QLineEdit;

namespace vantora::widgets {

// The header of a grid view over a GridModel: captions (wrapped on demand)
// with the sort marks of the model, and the filter row below them, an editor
// per column. A caption dragged up out of the header is offered to the
// group-by box instead of moving the column.
class GridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeader(QWidget* parent = nullptr);

    // An editor per column of the model; call once the model is set.
    void BuildFilterEditors();
    // The editors follow the sections; call after they moved or resized.
    void PlaceFilterEditors();
    QString FilterEditorText(int column) const;
    void SetFilterEditorText(int column, const QString& text);

    int FilterHeight() const;
    // The caption row: one line, or with wrapping as many as the narrowest
    // caption needs.
    int CaptionHeight() const;
    void SetWrap(bool on);
    bool Wrap() const { return wrap_; }
    // Column widths and captions change the wrapped height.
    void Relayout();
    // The view lays out its rows again and then places the editors.
    void SetFilterRow(bool on);
    bool FilterRow() const { return filterRow_; }
    // Captions may be dragged to a group-by box only while one shows.
    void SetGroupDragEnabled(bool on) { groupDrag_ = on; }
    // The keys held when the last press began, for a click that sorts.
    Qt::KeyboardModifiers PressModifiers() const { return pressModifiers_; }

    QSize sizeHint() const override;

signals:
    void filterEdited(int column);     // as typed
    void filterCommitted(int column);  // Enter, or the cell left
    void captionDragStarted(int column, const QPoint& globalPos);
    void captionDragMoved(const QPoint& globalPos);
    void captionDragEnded(const QPoint& globalPos);
    void menuRequested(int column, const QPoint& globalPos);
    // The header's height may have changed: the view lays it out again.
    void heightChanged();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void PaintSortMark(QPainter* painter, const QRect& caption, int logical) const;
    // Ends the header's own press where it began: no column moves, no click sorts.
    void CancelPress();

    std::vector<QLineEdit*> filterEdits_;
    bool filterRow_ = true;
    bool wrap_ = false;
    bool groupDrag_ = false;
    QPoint pressPos_;
    int pressed_ = -1;
    bool dragging_ = false;
    Qt::KeyboardModifiers pressModifiers_;
};

}  // namespace vantora::widgets
