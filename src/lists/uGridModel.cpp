/*
 * Implements a flat table model whose cells are 32-bit offsets into one shared UTF-16 buffer; each
 * text sits there as a two-unit length followed by its characters, and offset 0 means empty.
 * SetCell goes through StoreText, which reuses an equal text found in the same cell, in the row
 * above or in a small per-column hash table before appending a new one. Replaced and deleted texts
 * are only counted as garbage, and Compact rewrites the buffer once that count is large enough.
 * Loading, nested update pairs and the hot row decide which Qt notifications the views get and
 * when.
 */
#include "uGridModel.h"

#include <algorithm>

namespace {
// Highest column index a cell may have, so a row can address 51 cells, 0 to 50.
constexpr int kLastCell = 50;
// A text's length stands before its characters in two units.
constexpr size_t kHeadUnits = 2;
// Keeps every offset below 2^31, so Compact can use the top bit of a length's high unit as a
// "moved" mark.
constexpr size_t kMaxTextUnits = 0x7FFFFFFF;
// Hash slots per column in FRecent; each text may be found in one of two of them.
constexpr size_t kRecentPerColumn = 256;
} // namespace

int TGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    // Columns up to kLastCell count as valid even beyond the stored width; such cells read as
    // empty.
    if (!index.isValid() || !ValidCell(index.column(), index.row()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellView(index.column(), index.row()).toString();
    case Qt::ToolTipRole: {
        const QString text = CellView(index.column(), index.row()).toString();
        // The tooltip rule gets the whole cell text; an empty result falls back to the text
        // itself.
        if (FToolTipRule)
            if (const QString tip = FToolTipRule(text); !tip.isEmpty())
                return tip;
        return text;
    }
    case kCellStateRole:
        // Plain, or no rule at all, yields an invalid QVariant, so the view treats the cell as
        // having no state.
        if (FStateRule)
            if (const TCellState state = FStateRule(CellView(index.column(), index.row()).toString());
                state != TCellState::Plain)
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

void TGridModel::RulesChanged() {
    // Only states and tooltips are announced as changed, over every cell. An empty grid is
    // skipped, because index() would return invalid indexes there.
    if (RowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1), {kCellStateRole, Qt::ToolTipRole});
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FColumns.size()))
        return {};
    // The header tooltip repeats the caption.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return FColumns[static_cast<size_t>(section)].Caption;
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TGridModel::ValidCell(int col, int row) const {
    // The row range comes from RowCount and the column range from kLastCell, not from the columns
    // or the stored width.
    return row >= 0 && row < RowCount() && col >= 0 && col <= kLastCell;
}

QStringView TGridData::operator[](size_t col) const {
    return FModel.CellView(static_cast<int>(col), FRow);
}

QStringView TGridModel::TextAt(quint32 at) const {
    // Offset 0 is the empty text; AppendText never places a text there.
    if (at == 0)
        return {};
    const char16_t* text = FTexts.data() + at;
    // The length is stored low unit first. For example, 70000 is 0x11170, stored as 0x1170 then
    // 0x0001.
    const qsizetype length = qsizetype(text[0]) | (qsizetype(text[1]) << 16);
    return {text + kHeadUnits, length};
}

size_t TGridModel::TextSize(quint32 at) const {
    return kHeadUnits + static_cast<size_t>(TextAt(at).size());
}

QStringView TGridModel::CellView(int col, int row) const {
    // Cells at or beyond FWidth have no stored slot and read as empty.
    if (!ValidCell(col, row) || col >= FWidth)
        return {};
    return TextAt(FCells[static_cast<size_t>(row) * static_cast<size_t>(FWidth) + static_cast<size_t>(col)]);
}

QString TGridModel::GetCell(int col, int row) const {
    return CellView(col, row).toString();
}

quint32 TGridModel::AppendText(QStringView value) {
    // Lengths and places are kept in 31 and 32 bits; one list's texts would fill gigabytes before either runs out.
    if (FTexts.size() + kHeadUnits + static_cast<size_t>(value.size()) > kMaxTextUnits)
        Compact();
    if (FTexts.size() + kHeadUnits + static_cast<size_t>(value.size()) > kMaxTextUnits)
        qFatal("The texts of one list exceed %zu characters", kMaxTextUnits);
    if (FTexts.empty())
        FTexts.push_back(0); // so that 0 never starts a text and can stand for the empty one
    const auto at = static_cast<quint32>(FTexts.size());
    const auto length = static_cast<quint32>(value.size());
    FTexts.push_back(static_cast<char16_t>(length & 0xFFFF));
    FTexts.push_back(static_cast<char16_t>(length >> 16));
    FTexts.insert(FTexts.end(), value.utf16(), value.utf16() + value.size());
    return at;
}

quint32 TGridModel::StoreText(int col, int row, QStringView value) {
    // The caller must pass a col below FWidth and a valid row; the cell index is not checked here.
    const auto width = static_cast<size_t>(FWidth);
    const size_t cell = static_cast<size_t>(row) * width + static_cast<size_t>(col);
    // The cheapest finds first: the text the cell has already, then the one in the row above.
    if (const quint32 now = FCells[cell]; now != 0 && TextAt(now) == value)
        return now;
    if (row > 0)
        if (const quint32 above = FCells[cell - width]; above != 0 && TextAt(above) == value)
            return above;
    if (FRecent.empty())
        FRecent.assign(width * kRecentPerColumn, 0);
    const size_t hash = qHash(value);
    // Two candidate slots come from different bits of one hash. For example, hash 0x12345 gives
    // first = 69 and second = 1.
    const size_t first = hash % kRecentPerColumn;
    const size_t second = (hash >> 16) % kRecentPerColumn;
    const auto recentOf = [this, col] { return FRecent.data() + static_cast<size_t>(col) * kRecentPerColumn; };
    for (const size_t slot : {first, second})
        if (const quint32 at = recentOf()[slot]; at != 0 && TextAt(at) == value)
            return at;
    const quint32 at = AppendText(value);
    // A compaction inside AppendText emptied FRecent, so the new text is not recorded; recentOf is
    // not called on the emptied table.
    if (FRecent.empty()) // a compaction made room, and forgot the recent texts
        return at;
    quint32* recent = recentOf();
    // An empty slot if there is one, else one of the two by turns (a plain bit of the hash).
    const size_t slot = recent[first] == 0 ? first : (recent[second] == 0 || (hash >> 31) % 2 ? second : first);
    recent[slot] = at;
    return at;
}

void TGridModel::SetWidth(int width) {
    if (width == FWidth)
        return;
    const auto rows = static_cast<size_t>(FRowCount);
    const auto oldWidth = static_cast<size_t>(FWidth);
    const auto newWidth = static_cast<size_t>(width);
    // New cells start at 0, meaning empty. Narrowing drops the cells beyond the new width. For
    // example, 3 rows widened from 2 to 4 copy 2 cells per row to offsets 0, 4 and 8.
    std::vector<quint32> cells(rows * newWidth, 0);
    const size_t kept = std::min(oldWidth, newWidth);
    for (size_t r = 0; r < rows; ++r)
        std::copy_n(FCells.begin() + static_cast<std::ptrdiff_t>(r * oldWidth), kept,
                    cells.begin() + static_cast<std::ptrdiff_t>(r * newWidth));
    FCells = std::move(cells);
    FWidth = width;
    // Hash slots are laid out by column count, so a new width invalidates them.
    FRecent.clear();
}

void TGridModel::FitWidth() {
    const int columns = static_cast<int>(FColumns.size());
    // With no rows there are no cells to move, so only the width is set. Once rows exist, the
    // width never shrinks here.
    if (FRowCount == 0)
        FWidth = std::min(columns, kLastCell + 1);
    else if (columns > FWidth)
        SetWidth(std::min(columns, kLastCell + 1));
}

void TGridModel::ReleaseRows() {
    FRowCount = 0;
    // Swapping with an empty vector frees the memory itself; clear would keep the capacity.
    std::vector<quint32>().swap(FCells);
    std::vector<char16_t>().swap(FTexts);
    std::vector<quint32>().swap(FRecent);
    FGarbage = 0;
    // Brings the width back to the column count, capped at 51, now that no rows hold cells.
    FitWidth();
}

void TGridModel::CompactIfWorthIt() {
    // Won back once the unused space is large beside what a compaction walks: amortised O(1) per change, and the
    // buffer stays within about twice the texts in use.
    if (FGarbage >= 4096 && FGarbage >= FTexts.size() / 2 + FCells.size() / 8)
        Compact();
}

void TGridModel::Compact() {
    std::vector<char16_t> texts;
    // Only a hint: FGarbage overcounts, so this may reserve too little or even 0, and the vector
    // then grows as needed.
    texts.reserve(FTexts.size() > FGarbage ? FTexts.size() - FGarbage : 0);
    // Unit 0 stays reserved, so offset 0 keeps meaning empty in the new buffer.
    texts.push_back(0);
    // Walks the cells in row order, so texts no cell points at are simply not copied.
    for (quint32& cell : FCells) {
        if (cell == 0)
            continue;
        char16_t* old = FTexts.data() + cell;
        // A moved text leaves its new place in its old length, marked by the top bit (a length needs 31 bits).
        if (old[1] & 0x8000) {
            cell = quint32(old[0]) | (quint32(old[1] & 0x7FFF) << 16);
            continue;
        }
        const QStringView text = TextAt(cell);
        const auto at = static_cast<quint32>(texts.size());
        // Copies the two-unit length along with the characters.
        texts.insert(texts.end(), old, old + kHeadUnits + text.size());
        old[0] = static_cast<char16_t>(at & 0xFFFF);
        // Overwrites the old header after the copy, which is why the length was read through
        // TextAt first. Offsets stay below 2^31, so the top bit is free.
        old[1] = static_cast<char16_t>((at >> 16) | 0x8000);
        cell = at;
    }
    FTexts = std::move(texts);
    FGarbage = 0;
    FRecent.clear(); // it points into the old buffer
}

void TGridModel::AddRows(int n) {
    if (n <= 0)
        return;
    beginInsertRows({}, RowCount(), RowCount() + n - 1);
    FRowCount += n;
    // The added cells are 0, so new rows read as empty.
    FCells.resize(static_cast<size_t>(FRowCount) * static_cast<size_t>(FWidth), 0);
    endInsertRows();
}

void TGridModel::SetCell(int col, int row, const QString& value) {
    // Cells outside rows 0 to RowCount()-1 or columns 0 to kLastCell are ignored without notice.
    if (!ValidCell(col, row))
        return;
    // A text beyond the cells the rows keep widens every row rather than being lost; an empty one is there already.
    if (col >= FWidth && !value.isEmpty())
        SetWidth(col + 1);
    if (col < FWidth) {
        const quint32 text = value.isEmpty() ? 0 : StoreText(col, row, value);
        quint32& cell = FCells[static_cast<size_t>(row) * static_cast<size_t>(FWidth) + static_cast<size_t>(col)];
        // The old text's space is counted as garbage even when other cells still share it, hence
        // the overcount; writing the same offset back counts nothing.
        if (cell != 0 && cell != text)
            FGarbage += TextSize(cell);
        cell = text;
        // Runs after the cell is updated so Compact follows the new offset and can drop the old
        // text.
        CompactIfWorthIt();
    }
    if (FLoading)
        return;
    if (Updating()) {
        // Widens the pending row range. For example, writes to row 5 then row 2 give 2 to 5,
        // announced by the outermost EndUpdate.
        FDirtyFirst = FDirtyFirst < 0 ? row : std::min(FDirtyFirst, row);
        FDirtyLast = std::max(FDirtyLast, row);
        return;
    }
    // Writes to cells beyond the shown columns change nothing a view displays, so they send no
    // notice.
    if (col < columnCount())
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
}

void TGridModel::DeleteRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    beginRemoveRows({}, row, row);
    const auto width = static_cast<size_t>(FWidth);
    const auto first = FCells.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * width);
    // Every text of the row is counted as garbage before the row's cells are erased.
    for (auto cell = first; cell != first + static_cast<std::ptrdiff_t>(width); ++cell)
        if (*cell != 0)
            FGarbage += TextSize(*cell);
    FCells.erase(first, first + static_cast<std::ptrdiff_t>(width));
    // Deleting the last row frees all three buffers instead of compacting.
    if (--FRowCount == 0)
        ReleaseRows();
    else
        CompactIfWorthIt();
    if (FHotRow >= RowCount())
        FHotRow = -1;
    // Pending update rows would now refer to shifted positions, so the pending range is dropped.
    FDirtyFirst = FDirtyLast = -1;
    endRemoveRows();
}

void TGridModel::Clear() {
    beginResetModel();
    ReleaseRows();
    FHotRow = -1;
    FDirtyFirst = FDirtyLast = -1;
    endResetModel();
}

void TGridModel::BeginLoad() {
    // A second BeginLoad is ignored, so the reset stays single and open until EndLoad or
    // AbortLoad.
    if (FLoading)
        return;
    // The reset is begun here and ended only by EndLoad, so the view sees the whole load as one
    // reset.
    beginResetModel();
    FLoading = true;
    ReleaseRows();
    FHotRow = -1;
    FDirtyFirst = FDirtyLast = -1;
}

int TGridModel::AppendRow() {
    // Outside a load this is an ordinary notified insertion of one row.
    if (!FLoading) {
        AddRows(1);
        return FRowCount - 1;
    }
    const int row = FRowCount++;
    FCells.resize(static_cast<size_t>(FRowCount) * static_cast<size_t>(FWidth), 0);
    return row;
}

void TGridModel::EndLoad() {
    if (!FLoading)
        return;
    // The buffers grew by doubling; a long list gives back what it does not use.
    FCells.shrink_to_fit();
    FTexts.shrink_to_fit();
    FDirtyFirst = FDirtyLast = -1;
    FLoading = false;
    endResetModel();
}

void TGridModel::AbortLoad() {
    if (!FLoading)
        return;
    ReleaseRows();
    // Ends the open reset with no rows, so the view never shows a partly loaded list.
    EndLoad();
}

void TGridModel::BeginUpdate() {
    ++FUpdateDepth;
}

void TGridModel::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored; only the outermost pair emits.
    if (FUpdateDepth == 0 || --FUpdateDepth > 0)
        return;
    // The range is checked against the current row count and column count before any indexes are
    // made.
    if (FDirtyFirst >= 0 && FDirtyLast < RowCount() && columnCount() > 0)
        emit dataChanged(index(FDirtyFirst, 0), index(FDirtyLast, columnCount() - 1));
    FDirtyFirst = FDirtyLast = -1;
}

void TGridModel::ClearColumns() {
    beginResetModel();
    FColumns.clear();
    // With rows present the stored width stays as it is; only an empty list drops to width 0.
    FitWidth();
    endResetModel();
}

void TGridModel::AddColumn(const QString& caption, int width, bool visible) {
    const int at = static_cast<int>(FColumns.size());
    beginInsertColumns({}, at, at);
    FColumns.push_back({caption, width, visible});
    FitWidth();
    endInsertColumns();
}

void TGridModel::SortRows(const std::function<int(const TGridData&, const TGridData&)>& compare) {
    emit layoutAboutToBeChanged();
    // Taken before reordering so each persistent index, such as the view's current row, can be
    // moved to its row's new place.
    const QModelIndexList before = persistentIndexList();
    // Remember where each row goes so the view keeps its current row.
    const auto rows = static_cast<size_t>(FRowCount);
    std::vector<int> order(rows);
    for (size_t i = 0; i < rows; ++i)
        order[i] = static_cast<int>(i);
    // TGridData reads the unchanged FCells while sorting, because the reordered cells go into a
    // separate vector.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(TGridData(*this, a), TGridData(*this, b)) < 0; });
    const auto width = static_cast<size_t>(FWidth);
    std::vector<quint32> sorted(FCells.size());
    std::vector<int> newPlace(rows);
    for (size_t i = 0; i < rows; ++i) {
        const auto from = static_cast<size_t>(order[i]);
        std::copy_n(FCells.begin() + static_cast<std::ptrdiff_t>(from * width), width,
                    sorted.begin() + static_cast<std::ptrdiff_t>(i * width));
        // Inverse of order. For example, order [2, 0, 1] gives newPlace[2]=0, newPlace[0]=1 and
        // newPlace[1]=2.
        newPlace[from] = static_cast<int>(i);
    }
    FCells = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex& idx : before)
        after << index(newPlace[static_cast<size_t>(idx.row())], idx.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TGridModel::SetHotRow(int row) {
    // Any row outside the list means no hot row.
    if (row < 0 || row >= RowCount())
        row = -1;
    if (row == FHotRow)
        return;
    const int old = FHotRow;
    FHotRow = row;
    const int last = std::max(0, columnCount() - 1);
    // Both the old and the new hot row are repainted, only for the hot-row role.
    if (old >= 0)
        emit dataChanged(index(old, 0), index(old, last), {kHotRowRole});
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, last), {kHotRowRole});
}
