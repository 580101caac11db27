#include "uGridView.h"

#include "uVirtualTreeHelper.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

constexpr int kRowHeight = 22;
constexpr int kHeaderHeight = 25;
const QColor kGridLineColour(0xD8, 0xD8, 0xD8);

class TGridDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The hot row's background shows through the selection highlight only when not selected.
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid())
            painter->fillRect(option.rect, background.value<QColor>());
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        painter->save();
        painter->setPen(kGridLineColour);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// Follows the mouse for the hot row and keeps right clicks away from the focused row.
class TViewportFilter final : public QObject {
public:
    TViewportFilter(QTreeView* view, TGridModel* model) : QObject(view), FView(view), FModel(model) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            FModel->SetHotRow(FView->indexAt(mouse->position().toPoint()).row());
            break;
        }
        case QEvent::Leave:
            FModel->SetHotRow(-1);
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
    QTreeView* FView;
    TGridModel* FModel;
};

void ApplyColumn(QTreeView* view, const TGridModel* model, int col) {
    const auto& column = model->Columns()[static_cast<size_t>(col)];
    view->header()->resizeSection(col, column.Width);
    view->setColumnHidden(col, !column.Visible);
}

} // namespace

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
    QFont rowFont = view->font();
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
