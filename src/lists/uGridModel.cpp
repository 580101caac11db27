#include "uGridModel.h"

#include <algorithm>

int TGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !ValidCell(index.column(), index.row()))
        return {};
    const QString& text = FRows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text;
    case kCellStateRole:
        if (FStateRule)
            if (const TCellState state = FStateRule(text); state != TCellState::Plain)
                return static_cast<int>(state);
        return {};
    case kHotRowRole:
        if (index.row() == FHotRow)
            return true;
        return {};
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FColumns.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return FColumns[static_cast<size_t>(section)].Caption;
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TGridModel::ValidCell(int col, int row) const {
    return row >= 0 && row < RowCount() && col >= 0 && col <= 50;
}

void TGridModel::AddRows(int n) {
    if (n <= 0)
        return;
    beginInsertRows({}, RowCount(), RowCount() + n - 1);
    FRows.resize(FRows.size() + static_cast<size_t>(n));
    endInsertRows();
}

QString TGridModel::GetCell(int col, int row) const {
    return ValidCell(col, row) ? FRows[static_cast<size_t>(row)][static_cast<size_t>(col)] : QString();
}

void TGridModel::SetCell(int col, int row, const QString& value) {
    if (!ValidCell(col, row))
        return;
    FRows[static_cast<size_t>(row)][static_cast<size_t>(col)] = value;
    if (Updating()) {
        FDirtyFirst = FDirtyFirst < 0 ? row : std::min(FDirtyFirst, row);
        FDirtyLast = std::max(FDirtyLast, row);
        return;
    }
    if (col < columnCount())
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
}

void TGridModel::DeleteRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    beginRemoveRows({}, row, row);
    FRows.erase(FRows.begin() + row);
    if (FHotRow >= RowCount())
        FHotRow = -1;
    FDirtyFirst = FDirtyLast = -1;
    endRemoveRows();
}

void TGridModel::Clear() {
    beginResetModel();
    FRows.clear();
    FHotRow = -1;
    FDirtyFirst = FDirtyLast = -1;
    endResetModel();
}

void TGridModel::BeginUpdate() {
    ++FUpdateDepth;
}

void TGridModel::EndUpdate() {
    if (FUpdateDepth == 0 || --FUpdateDepth > 0)
        return;
    if (FDirtyFirst >= 0 && FDirtyLast < RowCount() && columnCount() > 0)
        emit dataChanged(index(FDirtyFirst, 0), index(FDirtyLast, columnCount() - 1));
    FDirtyFirst = FDirtyLast = -1;
}

void TGridModel::ClearColumns() {
    beginResetModel();
    FColumns.clear();
    endResetModel();
}

void TGridModel::AddColumn(const QString& caption, int width, bool visible) {
    const int at = static_cast<int>(FColumns.size());
    beginInsertColumns({}, at, at);
    FColumns.push_back({caption, width, visible});
    endInsertColumns();
}

void TGridModel::SortRows(const std::function<int(const TGridData&, const TGridData&)>& compare) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Remember where each row goes so the view keeps its current row.
    std::vector<int> order(FRows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(FRows[static_cast<size_t>(a)], FRows[static_cast<size_t>(b)]) < 0;
    });
    std::vector<TGridData> sorted;
    sorted.reserve(FRows.size());
    std::vector<int> newPlace(FRows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(FRows[static_cast<size_t>(order[i])]));
        newPlace[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    FRows = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex& idx : before)
        after << index(newPlace[static_cast<size_t>(idx.row())], idx.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TGridModel::SetHotRow(int row) {
    if (row < 0 || row >= RowCount())
        row = -1;
    if (row == FHotRow)
        return;
    const int old = FHotRow;
    FHotRow = row;
    const int last = std::max(0, columnCount() - 1);
    if (old >= 0)
        emit dataChanged(index(old, 0), index(old, last), {kHotRowRole});
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, last), {kHotRowRole});
}
