/*
 * Gives a flat grid list its sort order and its single-row focus. IsNumber and CompareText feed
 * CompareCells, which SortAgain applies to the chosen column of every row. HeaderClick sets that
 * column and direction, and SortAgain repeats them after a refill. The selection model is built on
 * the grid model and keeps the current row as the only selected row.
 */
#include "uVirtualTreeHelper.h"

#include <cmath>

bool IsNumber(QStringView text) {
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')))
        return false;
    // Counts full stops so that "1.2.3" is refused after the loop; any other non-digit, such as
    // "-" or a space, is refused at once.
    int stops = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            ++stops;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return stops <= 1;
}

int CompareText(QStringView a, QStringView b) {
    const auto upper = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; };
    const qsizetype n = std::min(a.size(), b.size());
    // Only ASCII letters fold, so "abc" against "ABD" compares 'C' with 'D' and gives -1, while
    // other characters compare by their raw UTF-16 code.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = upper(a.at(i).unicode());
        const char16_t cb = upper(b.at(i).unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareCells(QStringView a, QStringView b) {
    // Two numbers compare by their value, not their text: "10" against "9" gives 1, though as text
    // "1" sorts before "9". Because the difference is rounded, "2.5" against "2" (0.5 rounds to 0)
    // is equal, and "3.5" against "2" (1.5 rounds to 2) gives 1.
    if (IsNumber(a) && IsNumber(b)) {
        // nearbyint rounds a half to the even neighbour in the default rounding mode.
        const double difference = std::nearbyint(a.toDouble() - b.toDouble());
        return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
    }
    return CompareText(a, b);
}

TVirtualTreeAdapter::TVirtualTreeAdapter(bool sortable, QObject* parent)
    : QObject(parent), FSelection(&FModel), FSortable(sortable) {
    // The highlight marks exactly the focused row, so the row a command acts on is the row the user sees chosen.
    connect(&FSelection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // When SetFocusedRow is given a row that does not exist, GetNode returns an invalid index
        // and this handler clears the selection.
        if (current.isValid())
            FSelection.select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            FSelection.clearSelection();
    });
}

void TVirtualTreeAdapter::DeleteRow(int row) {
    // The current index is cleared before the model removes the row, so the selection model has no
    // current row left to move onto a neighbour.
    if (row >= 0 && row == FocusedRow())
        FSelection.clearCurrentIndex();
    FModel.DeleteRow(row);
}

QModelIndex TVirtualTreeAdapter::GetNode(int row) const {
    return row >= 0 && row < RowCount() ? FModel.RowIndex(row) : QModelIndex();
}

int TVirtualTreeAdapter::FocusedRow() const {
    const QModelIndex current = FSelection.currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TVirtualTreeAdapter::SetFocusedRow(int row) {
    FSelection.setCurrentIndex(GetNode(row), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TVirtualTreeAdapter::HeaderClick(int col) {
    if (!FSortable || col < 0 || col >= FModel.columnCount())
        return;
    FSortColumn = col;
    // The direction flips even when a different column is clicked. It starts ascending, so the
    // first click sorts descending.
    FSortAscending = !FSortAscending;
    SortAgain();
}

void TVirtualTreeAdapter::SortAgain() {
    if (FSortColumn < 0)
        return;
    const bool ascending = FSortAscending;
    const int col = FSortColumn;
    const auto c = static_cast<size_t>(col);
    // Hands SortRows a three-way comparison of the one column, negated for a descending sort.
    FModel.SortRows([c, ascending](const TGridData& a, const TGridData& b) {
        const int order = CompareCells(a[c], b[c]);
        return ascending ? order : -order;
    });
    emit Sorted(col, SortDirection());
}
