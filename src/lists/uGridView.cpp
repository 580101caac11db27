#include "uGridView.h"

#include "uProgramFont.h"
#include "uVirtualTreeHelper.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>

namespace {

constexpr int kRowHeight = 22;
constexpr int kHeaderHeight = 25;
const QColor kGridLineColour(0xD8, 0xD8, 0xD8);
// A clear but light selection, so that the status colours stay readable on the selected row; the frame drawn
// round it makes the focused row (the one the commands act on) stand out from the row under the pointer.
const QColor kSelectionColour(166, 206, 245);
const QColor kFocusFrameColour(0, 84, 166);
constexpr int kFocusFrameWidth = 2;

// The first and last visible columns of the view, in the order shown.
std::pair<int, int> VisibleColumnEnds(const QHeaderView* header) {
    int first = -1;
    int last = -1;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        if (first < 0)
            first = logical;
        last = logical;
    }
    return {first, last};
}

// A frame round the whole row, drawn cell by cell: top and bottom in every cell, the sides in the end cells.
void PaintFocusFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* view = qobject_cast<const QTreeView*>(option.widget);
    if (!view)
        return;
    const auto [first, last] = VisibleColumnEnds(view->header());
    const QRect r = option.rect;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(kFocusFrameColour);
    painter->drawRect(QRect(r.left(), r.top(), r.width(), kFocusFrameWidth));
    painter->drawRect(QRect(r.left(), r.bottom() - kFocusFrameWidth + 1, r.width(), kFocusFrameWidth));
    if (index.column() == first)
        painter->drawRect(QRect(r.left(), r.top(), kFocusFrameWidth, r.height()));
    if (index.column() == last)
        painter->drawRect(QRect(r.right() - kFocusFrameWidth + 1, r.top(), kFocusFrameWidth, r.height()));
    painter->restore();
}

class TGridDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The hot row's background shows through the selection highlight only when not selected.
        if (index.data(TGridModel::kHotRowRole).isValid())
            painter->fillRect(option.rect, kHotRowColour);
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        initStyleOption(&opt, index);
        // A status shows in its colour, also when its row is selected.
        const QVariant state = index.data(TGridModel::kCellStateRole);
        if (const QColor colour = CellStateColour(static_cast<TCellState>(state.toInt()));
            state.isValid() && colour.isValid()) {
            opt.palette.setColor(QPalette::Text, colour);
            opt.palette.setColor(QPalette::HighlightedText, colour);
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        painter->save();
        painter->setPen(kGridLineColour);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
        // The view selects exactly the focused row.
        if (option.state & QStyle::State_Selected)
            PaintFocusFrame(painter, option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // A tooltip reads markup wherever it finds some; a cell's text (a typed name) is shown as it is.
        const QString text = index.data(Qt::ToolTipRole).toString();
        if (event->type() != QEvent::ToolTip || text.isEmpty())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text), view, option.rect);
        return true;
    }
};

// Follows the mouse for the hot row and keeps right clicks away from the focused row.
class TViewportFilter final : public QObject {
public:
    TViewportFilter(QTreeView* view, TGridModel* model) : QObject(view), FView(view), FModel(model) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove:
            SetHotRow(RowAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Paint:
            PaintHotRowEnd();
            break;
        case QEvent::Leave:
            SetHotRow(-1);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Right of the last column, where the view itself has no cells.
    int ColumnsEnd() const { return FView->header()->length() - FView->header()->offset(); }

    // The row under a point anywhere across the row's width, also right of the last column; -1 for none.
    int RowAt(QPoint pos) const {
        if (pos.x() >= ColumnsEnd() && ColumnsEnd() > 0)
            pos.setX(ColumnsEnd() - 1);
        return FView->indexAt(pos).row();
    }

    void SetHotRow(int row) {
        if (row == FModel->HotRow())
            return;
        FModel->SetHotRow(row);
        // The whole width, not only the cells, shows the hot row.
        FView->viewport()->update();
    }

    // The cells paint the hot row's background; this paints it on to the right edge, before the view paints.
    void PaintHotRowEnd() const {
        const int row = FModel->HotRow();
        if (row < 0 || ColumnsEnd() >= FView->viewport()->width())
            return;
        const QHeaderView* header = FView->header();
        const QRect cell = FView->visualRect(FModel->index(row, header->logicalIndexAt(ColumnsEnd() - 1)));
        if (!cell.isValid())
            return;
        QPainter painter(FView->viewport());
        painter.fillRect(QRect(ColumnsEnd(), cell.top(), FView->viewport()->width() - ColumnsEnd(), cell.height()),
                         kHotRowColour);
    }

    QTreeView* FView;
    TGridModel* FModel;
};

void ApplyColumn(QTreeView* view, const TGridModel* model, int col) {
    const auto& column = model->Columns()[static_cast<size_t>(col)];
    view->header()->resizeSection(col, column.Width);
    view->setColumnHidden(col, !column.Visible);
}

} // namespace

QColor CellStateColour(TCellState state) {
    switch (state) {
    case TCellState::Enabled:
    case TCellState::Playing:
        return {0, 128, 0};
    case TCellState::Disabled:
    case TCellState::Failed:
        return {255, 0, 0};
    case TCellState::Waiting:
        return {0, 0, 255};
    case TCellState::Plain:
        break;
    }
    return {};
}

void AttachGridView(QTreeView* view, TVirtualTreeAdapter* adapter) {
    TGridModel* model = adapter->Model();
    view->setModel(model);
    view->setSelectionModel(adapter->SelectionModel());
    view->setItemDelegate(new TGridDelegate(view));
    view->setFrameShape(QFrame::NoFrame);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(new TViewportFilter(view, model));
    QPalette palette = view->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kSelectionColour);
        palette.setColor(group, QPalette::HighlightedText, view->palette().color(group, QPalette::Text));
    }
    view->setPalette(palette);
    QFont rowFont = view->font();
    UseProgramFontFamilies(rowFont);
    rowFont.setPointSize(10);
    view->setFont(rowFont);

    QHeaderView* header = view->header();
    header->setFixedHeight(kHeaderHeight);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setCursor(Qt::PointingHandCursor);
    header->setFont(rowFont);

    for (int col = 0; col < model->columnCount(); ++col)
        ApplyColumn(view, model, col);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, view,
                     [view, model](const QModelIndex&, int first, int last) {
                         for (int col = first; col <= last; ++col)
                             ApplyColumn(view, model, col);
                     });
    QObject::connect(header, &QHeaderView::sectionClicked, adapter, &TVirtualTreeAdapter::HeaderClick);
    QObject::connect(adapter, &TVirtualTreeAdapter::Sorted, header, [header](int col, Qt::SortOrder order) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(col, order);
    });
}
