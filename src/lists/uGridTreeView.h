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

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};
