#pragma once

#include "uGridModel.h"

#include <QItemSelectionModel>
#include <QObject>

#include <functional>

#include <type_traits>

// True for texts of ASCII digits with at most one inner full stop ("12", "3.5"; not "1.", ".5", "-3").
bool IsNumber(QStringView text);
// Compares by UTF-16 code after mapping a..z to A..Z; a prefix comes first.
int CompareText(QStringView a, QStringView b);
// The sort order of two cells: numerically (difference rounded half to even) when both are numbers.
int CompareCells(QStringView a, QStringView b);

// One list used as a flat grid of texts, addressed by column and row number. Qt Core only: a view
// attaches to Model() and SelectionModel(); without a view the adapter works the same.
class TVirtualTreeAdapter : public QObject {
    Q_OBJECT

public:
    explicit TVirtualTreeAdapter(bool sortable, QObject* parent = nullptr);

    int RowCount() const { return FModel.RowCount(); }
    void AddRows(int n) { FModel.AddRows(n); }
    QString GetCell(int col, int row) const { return FModel.GetCell(col, row); }
    // The text of a cell without a copy, for loops over many rows; valid until the list next changes.
    QStringView CellView(int col, int row) const { return FModel.CellView(col, row); }
    void SetCell(int col, int row, const QString& value) { FModel.SetCell(col, row, value); }
    // The same with a named cell (TPlanCell, THolidayCell, TLogCell).
    template <typename TCell>
    requires std::is_enum_v<TCell> QString GetCell(TCell col, int row)
    const { return GetCell(static_cast<int>(col), row); }
    template <typename TCell>
    requires std::is_enum_v<TCell>
    void SetCell(TCell col, int row, const QString& value) { SetCell(static_cast<int>(col), row, value); }
    // The model index of the row, invalid when there is no such row.
    QModelIndex GetNode(int row) const;
    // Deleting the focused row leaves the list without one: no neighbour becomes the row the user chose.
    void DeleteRow(int row);
    void Clear() { FModel.Clear(); }
    void BeginUpdate() { FModel.BeginUpdate(); }
    void EndUpdate() { FModel.EndUpdate(); }
    void AddColumn(const QString& caption, int width, bool visible) { FModel.AddColumn(caption, width, visible); }
    void ClearColumns() { FModel.ClearColumns(); }

    // How the list is read again after a command changed what it shows (the owner of the list sets it); nothing
    // when none was set.
    void SetReload(std::function<void()> reload) { FReload = std::move(reload); }
    void Reload() {
        if (FReload)
            FReload();
    }

    // The row the single-row commands act on, or -1: the view's current row, always the one selected row.
    int FocusedRow() const;
    void SetFocusedRow(int row);

    bool Sortable() const { return FSortable; }
    // A left click on column `col` of the header: flips the one direction of the whole header and sorts.
    void HeaderClick(int col);
    // Sorts again as the last header click did, after the rows were filled anew.
    void SortAgain();
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortDirection() const { return FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder; }

    TGridModel* Model() { return &FModel; }
    QItemSelectionModel* SelectionModel() { return &FSelection; }

signals:
    void Sorted(int column, Qt::SortOrder order);

private:
    TGridModel FModel;
    QItemSelectionModel FSelection;
    bool FSortable;
    std::function<void()> FReload;
    bool FSortAscending = true;
    int FSortColumn = -1;
};
