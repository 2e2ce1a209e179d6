/*
 * Converts between live grid columns and a GridLayout record. captureLayout snapshots columns in
 * visual order, and serializeLayout writes them with QDataStream behind a magic number and a
 * version. parseLayout reads the record back and rejects anything malformed. applyLayout merges a
 * parsed layout into the live columns, matching them by field name. Write and read must keep the
 * same field order.
 */
#include "gridlayout.h"

#include "sorting.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace grid {
namespace {

constexpr quint32 kMagic = 0x54474C59; // "TGLY"
constexpr quint16 kVersion = 1;
// Caps the stored column count, so a damaged count is rejected before the column loop starts.
constexpr quint32 kMaxColumns = 1024;

} // namespace

GridLayout captureLayout(const std::vector<GridColumn> &columns, const std::vector<int> &visualOrder,
                         int rowHeight)
{
    GridLayout l;
    l.rowHeight = rowHeight;
    // Indexes outside columns are skipped. Hidden columns in the order are stored with visible
    // false.
    for (int i : visualOrder) {
        if (i < 0 || i >= int(columns.size()))
            continue;
        const GridColumn &c = columns[size_t(i)];
        l.columns.push_back({c.fieldName, c.width, c.visible, c.sortMarker, c.sortIndex, c.dropDownRows,
                             c.dropDownWidth});
    }
    return l;
}

QByteArray serializeLayout(const GridLayout &layout)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // The stream format is pinned, so records read the same whatever the running Qt's default
    // stream version is.
    s.setVersion(QDataStream::Qt_6_0);
    s << kMagic << kVersion << qint32(layout.rowHeight) << quint32(layout.columns.size());
    for (const ColumnLayout &c : layout.columns)
        s << c.fieldName << qint32(c.width) << c.visible << quint8(c.sortMarker) << qint32(c.sortIndex)
          << qint32(c.dropDownRows) << qint32(c.dropDownWidth);
    return out;
}

std::optional<GridLayout> parseLayout(const QByteArray &bytes)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    qint32 rowHeight = 0;
    // Reads the header in the order serializeLayout writes it. Any short read, other magic or
    // version, or a count above the cap yields nothing.
    s >> magic >> version >> rowHeight >> count;
    if (s.status() != QDataStream::Ok || magic != kMagic || version != kVersion || count > kMaxColumns)
        return std::nullopt;
    GridLayout l;
    l.rowHeight = rowHeight;
    for (quint32 i = 0; i < count; ++i) {
        ColumnLayout c;
        qint32 width = 0, sortIndex = 0, rows = 0, ddWidth = 0;
        quint8 marker = 0;
        s >> c.fieldName >> width >> c.visible >> marker >> sortIndex >> rows >> ddWidth;
        // Marker values above SortMarker::Up are rejected, so the cast below only sees values up
        // to it.
        if (s.status() != QDataStream::Ok || marker > quint8(SortMarker::Up))
            return std::nullopt;
        c.width = width;
        c.sortMarker = SortMarker(marker);
        c.sortIndex = sortIndex;
        c.dropDownRows = rows;
        c.dropDownWidth = ddWidth;
        l.columns.push_back(std::move(c));
    }
    // Trailing bytes after the last column also mark the record as damaged.
    if (!s.atEnd())
        return std::nullopt;
    return l;
}

std::vector<int> applyLayout(std::vector<GridColumn> &columns, const std::vector<int> &visualOrder,
                             int &rowHeight, const GridLayout &layout, LayoutParts parts)
{
    if (parts.testFlag(LayoutPart::RowHeight) && layout.rowHeight > 0)
        rowHeight = layout.rowHeight;
    // Field names match case-insensitively. The first column with the name wins.
    auto find = [&](const QString &name) {
        for (int i = 0; i < int(columns.size()); ++i)
            if (columns[size_t(i)].fieldName.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    std::vector<int> stored; // logical indexes in stored order
    std::vector<std::pair<int, int>> marks; // (stored sort index, logical)
    // With SortMarker requested, every marker is cleared first, so columns the layout does not
    // mark end up unmarked.
    if (parts.testFlag(LayoutPart::SortMarker))
        for (GridColumn &c : columns) {
            c.sortMarker = SortMarker::None;
            c.sortIndex = 0;
        }
    for (const ColumnLayout &cl : layout.columns) {
        const int i = find(cl.fieldName);
        // Unknown names and a second entry that resolves to an already used column are skipped.
        if (i < 0 || std::find(stored.begin(), stored.end(), i) != stored.end())
            continue;
        stored.push_back(i);
        GridColumn &c = columns[size_t(i)];
        // Stored zero or negative widths and row counts keep the column's own value; a drop-down
        // width of 0 is applied.
        if (parts.testFlag(LayoutPart::ColWidths) && cl.width > 0)
            c.width = cl.width;
        if (parts.testFlag(LayoutPart::ColVisible))
            c.visible = cl.visible;
        if (parts.testFlag(LayoutPart::DropDownRows) && cl.dropDownRows > 0)
            c.dropDownRows = cl.dropDownRows;
        if (parts.testFlag(LayoutPart::DropDownWidth) && cl.dropDownWidth >= 0)
            c.dropDownWidth = cl.dropDownWidth;
        if (parts.testFlag(LayoutPart::SortMarker) && cl.sortMarker != SortMarker::None) {
            c.sortMarker = cl.sortMarker;
            marks.push_back({cl.sortIndex, i});
        }
    }
    // Pairs compare by stored index and then by logical index. The markers are renumbered 1..n, so
    // stored indexes 3 and 7 become 1 and 2.
    std::stable_sort(marks.begin(), marks.end());
    for (size_t k = 0; k < marks.size(); ++k)
        columns[size_t(marks[k].second)].sortIndex = int(k) + 1;
    // Without ColIndex the order is returned unchanged, even though the other parts were applied.
    if (!parts.testFlag(LayoutPart::ColIndex))
        return visualOrder;
    // Stored columns come first, then the rest in their present visual order, then any column
    // missing from both. For example, columns A, B, C with stored C, A and order 0, 1, 2 give 2,
    // 0, 1.
    std::vector<int> order = stored;
    for (int i : visualOrder)
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    for (int i = 0; i < int(columns.size()); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    return order;
}

} // namespace grid
