#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <functional>
#include <vector>

// The texts of one row: cells 0 to 50.
using TGridData = std::array<QString, 51>;

// What a cell's text stands for; the view shows each state in its own colour, so the model needs no Qt Gui.
enum class TCellState { Plain, Enabled, Disabled, Playing, Waiting, Failed };
// Picks the state of a cell from its whole text.
using TCellStateRule = std::function<TCellState(const QString&)>;

// Rows of 51 texts addressed by column and row number, with O(1) access. Qt Core only.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Besides the text: a cell's TCellState (as int; none for Plain), and true on the row under the pointer.
    static constexpr int kCellStateRole = Qt::UserRole + 1;
    static constexpr int kHotRowRole = Qt::UserRole + 2;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int RowCount() const { return static_cast<int>(FRows.size()); }
    // The index of a row, also while the list has no columns.
    QModelIndex RowIndex(int row) const { return createIndex(row, 0); }
    void AddRows(int n);
    QString GetCell(int col, int row) const;
    void SetCell(int col, int row, const QString& value);
    void DeleteRow(int row);
    void Clear();
    // Pairs nest; change notices are gathered until the outermost pair ends.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateDepth > 0; }

    struct TColumn {
        QString Caption;
        int Width = 0;
        bool Visible = true;
    };
    void ClearColumns();
    void AddColumn(const QString& caption, int width, bool visible);
    const std::vector<TColumn>& Columns() const { return FColumns; }

    // Reorders the rows (stable) by compare(a, b) < 0.
    void SortRows(const std::function<int(const TGridData&, const TGridData&)>& compare);

    void SetCellStateRule(TCellStateRule rule) { FStateRule = std::move(rule); }
    // The row under the mouse pointer, or -1; the view paints it with the hot-row background.
    void SetHotRow(int row);
    int HotRow() const { return FHotRow; }

private:
    bool ValidCell(int col, int row) const;

    std::vector<TGridData> FRows;
    std::vector<TColumn> FColumns;
    TCellStateRule FStateRule;
    int FHotRow = -1;
    int FUpdateDepth = 0;
    int FDirtyFirst = -1;
    int FDirtyLast = -1;
};
