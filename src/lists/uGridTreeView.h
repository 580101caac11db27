#pragma once

#include <QTreeView>

class TVirtualTreeAdapter;

// A list of the main window. Its focused row (the row the single-row commands act on) is set only by a left
// click or by the arrow, Home and End keys. A plain tree view also makes the first row current whenever it gains
// the focus without one (a popup menu closing, a tab switch, Tab), and a middle click, Page Up/Down or a typed
// letter move it too; here none of them does, so a command never acts on a row the user did not choose.
class TGridTreeView final : public QTreeView {
    Q_OBJECT

public:
    TGridTreeView(TVirtualTreeAdapter& adapter, QWidget* parent = nullptr);

signals:
    // Enter with a focused row, or a double click on a row (which focuses it first): 修改.
    void EditRequested();
    // A double click on the empty space below the rows: 添加.
    void AddRequested();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    // The row under pos across the whole width of the view, also right of the last column.
    QModelIndex RowIndexAt(QPoint pos) const;
};
