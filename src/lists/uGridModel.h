#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class TGridModel;

// The texts of one row, cells 0 to 50, read in place; valid until the grid next changes.
class TGridData {
public:
    QStringView operator[](size_t col) const;

private:
    friend class TGridModel;
    TGridData(const TGridModel& model, int row) : FModel(model), FRow(row) {}

    const TGridModel& FModel;
    int FRow;
};

// What a cell's text stands for; the view shows each state in its own colour, so the model needs no Qt Gui.
enum class TCellState { Plain, Enabled, Disabled, Playing, Waiting, Failed };
// Picks the state of a cell from its whole text.
using TCellStateRule = std::function<TCellState(const QString&)>;

// Rows of texts addressed by column (0 to 50) and row number, with O(1) access. Qt Core only.
//
// A row keeps only the cells its list shows: as many as the list has columns (more only after a text was written
// beyond them, so that no write is lost). A cell is the place of its text in one buffer of the whole list, or 0 for
// an empty text; lists repeat kinds, statuses, names and files row after row, so a text equal to one stored a
// little before in the same column is stored once and shared. Texts are never changed in place: writing a cell
// points it at another text, and the space of texts no longer used is won back now and then.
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

    int RowCount() const { return FRowCount; }
    // The index of a row, also while the list has no columns.
    QModelIndex RowIndex(int row) const { return createIndex(row, 0); }
    void AddRows(int n);
    QString GetCell(int col, int row) const;
    // The text of a cell without a copy; valid until the grid next changes.
    QStringView CellView(int col, int row) const;
    void SetCell(int col, int row, const QString& value);
    void DeleteRow(int row);
    void Clear();
    // Replaces every row with rows appended one at a time, as a list is read from the store: the view sees one
    // reset, and only the new rows are held. Appending and writing cells during the load notify nothing.
    // AbortLoad ends a load that failed half-way with no rows rather than some.
    void BeginLoad();
    int AppendRow();
    void EndLoad();
    void AbortLoad();
    bool Loading() const { return FLoading; }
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
    // What a cell's tooltip says, from its text (the text itself without a rule, or when the rule gives nothing).
    void SetToolTipRule(std::function<QString(const QString&)> rule) { FToolTipRule = std::move(rule); }
    // Cell states and tooltips are to be read again (what the rules look at has changed).
    void RulesChanged();
    // The row under the mouse pointer, or -1; the view paints it with the hot-row background.
    void SetHotRow(int row);
    int HotRow() const { return FHotRow; }

private:
    bool ValidCell(int col, int row) const;
    QStringView TextAt(quint32 at) const;
    quint32 StoreText(int col, int row, QStringView value);
    quint32 AppendText(QStringView value);
    // Units of the buffer a text takes.
    size_t TextSize(quint32 at) const;
    void SetWidth(int width);
    // After a change of columns: an empty list takes the column count as its width, a list with rows only grows.
    void FitWidth();
    void ReleaseRows();
    void CompactIfWorthIt();
    void Compact();

    int FRowCount = 0;
    // Cells kept per row.
    int FWidth = 0;
    // Row r's cells are FCells[r * FWidth] onwards: 0 for an empty text, else where its text starts in FTexts.
    std::vector<quint32> FCells;
    // Each text as its length (two units, low first) followed by its characters; unit 0 is never a text's start.
    std::vector<char16_t> FTexts;
    // Units of FTexts that no cell may use any more: texts are shared, so a change cannot tell and this overcounts.
    size_t FGarbage = 0;
    // Per column, where some recently stored texts start, by hash: the place to find a repeated text.
    std::vector<quint32> FRecent;
    std::vector<TColumn> FColumns;
    TCellStateRule FStateRule;
    std::function<QString(const QString&)> FToolTipRule;
    int FHotRow = -1;
    int FUpdateDepth = 0;
    bool FLoading = false;
    int FDirtyFirst = -1;
    int FDirtyLast = -1;
};
