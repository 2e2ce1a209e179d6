// The grid's logic without widgets: the sort marker cycle and its marking order, header
// geometry, filter cells turned into filter text, the layout record and row search.
#include "grid/filterrow.h"
#include "grid/findrow.h"
#include "grid/gridlayout.h"
#include "grid/headerlayout.h"
#include "grid/sorting.h"
#include "memtable/errors.h"
#include "memtable/table.h"

#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>

namespace grid {
namespace {

using memtable::FieldType;

// The columns a, b and c let each letter of a click string map to its index through *p - 'a'.
std::vector<GridColumn> threeColumns()
{
    return {GridColumn::forField("a"), GridColumn::forField("b"), GridColumn::forField("c")};
}

// Markers as "a+1 b-2": + ascending (down), - descending (up), then the marking order.
std::string markers(const std::vector<GridColumn> &cols)
{
    // Unmarked columns are skipped, and the remaining ones appear in column order, not marking
    // order. For example, after clicks c, b, a the result is "a+3 b+2 c+1".
    std::string out;
    for (const GridColumn &c : cols) {
        if (c.sortMarker == SortMarker::None)
            continue;
        if (!out.empty())
            out += ' ';
        out += c.fieldName.toStdString() + (c.sortMarker == SortMarker::Down ? '+' : '-') + std::to_string(c.sortIndex);
    }
    return out;
}

struct ClickCase
{
    const char *clicks; // columns clicked in order: "aab"
    // The markers string that markers() should produce after all the clicks.
    const char *expected;
};

class SortClicks : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(SortClicks, MarkersAndOrder)
{
    auto cols = threeColumns();
    for (const char *p = GetParam().clicks; *p; ++p)
        cycleSortMarker(cols, *p - 'a');
    EXPECT_EQ(markers(cols), GetParam().expected) << GetParam().clicks;
}

// A trace of "abcaab": a, b and c give a+1 b+2 c+3. The next a turns to a-1, and the one after
// removes a, so b becomes 1 and c becomes 2. The last b turns descending, giving "b-1 c+2".
INSTANTIATE_TEST_SUITE_P(Cycle, SortClicks,
                         ::testing::Values(ClickCase{"", ""}, ClickCase{"a", "a+1"}, ClickCase{"aa", "a-1"},
                                           ClickCase{"aaa", ""}, ClickCase{"aaaa", "a+1"},
                                           // A then B: A first, B second; A descending keeps its place.
                                           ClickCase{"ab", "a+1 b+2"}, ClickCase{"aba", "a-1 b+2"},
                                           // A third time leaves B alone, now first.
                                           ClickCase{"abaa", "b+1"},
                                           // Removing the middle one moves the later one up.
                                           ClickCase{"abcbb", "a+1 c+2"}, ClickCase{"cba", "a+3 b+2 c+1"},
                                           ClickCase{"abcaab", "b-1 c+2"}, ClickCase{"abcaaba", "a+3 b-1 c+2"}));

// Clicking month once and KindName twice marks month ascending first and KindName descending
// second. The spec lists both in marking order, names the lookup by its own name rather than
// kind_id, and puts only KindName in descFields. One more click on KindName and two on month clear
// every marker, and the spec becomes empty.
TEST(SortSpecs, FieldsInMarkingOrderLookupsByTheirOwnName)
{
    memtable::Table kinds("kinds");
    kinds.addField("kind_id", FieldType::Guid);
    kinds.addField("kind_name", FieldType::String, 20);
    memtable::Table t("t");
    t.addField("name", FieldType::String, 20);
    t.addField("kind_id", FieldType::Guid);
    t.addField("month", FieldType::Word);
    t.addLookupField("KindName", FieldType::String, 20, "kind_id", kinds, "kind_id", "kind_name");
    std::vector<GridColumn> cols{GridColumn::forField("name"), GridColumn::forField("KindName"),
                                 GridColumn::forField("month")};
    cycleSortMarker(cols, 2);
    cycleSortMarker(cols, 1);
    cycleSortMarker(cols, 1);
    const SortSpec s = sortSpec(cols, t);
    EXPECT_EQ(s.fields, QStringList({"month", "KindName"}));
    EXPECT_EQ(s.descFields, QStringList({"KindName"}));
    cycleSortMarker(cols, 1);
    cycleSortMarker(cols, 2);
    cycleSortMarker(cols, 2);
    EXPECT_TRUE(sortSpec(cols, t).isEmpty());
}

// Only the first bar splits, so "A|B|C" keeps "B|C" as the lower title. A title with no bar has an
// empty upper part.
TEST(Header, TitlesSplitAtTheFirstBar)
{
    EXPECT_EQ(splitTitle("Прибор|Модель").upper, "Прибор");
    EXPECT_EQ(splitTitle("Прибор|Модель").lower, "Модель");
    EXPECT_EQ(splitTitle("Год").upper, "");
    EXPECT_EQ(splitTitle("Год").lower, "Год");
    EXPECT_EQ(splitTitle("A|B|C").lower, "B|C");
}

// Columns 0 and 1 share "Прибор" and touch, so they form one band at x 0 with width 100 + 50 =
// 150. Column 2 has no upper title and makes no band, which leaves column 3 alone at x 190.
// Columns 4 and 5 give 30 + 30 = 60.
TEST(Header, BandsSpanAdjacentColumnsSharingTheUpperTitle)
{
    // Visual order: Прибор, Прибор, Год, Прибор, К-во, К-во (the third Прибор stands apart).
    const std::vector<BandInput> cols{{0, 0, 100, "Прибор"}, {1, 100, 50, "Прибор"}, {2, 150, 40, ""},
                                      {3, 190, 60, "Прибор"}, {4, 250, 30, "К-во"}, {5, 280, 30, "К-во"}};
    const auto bands = headerBands(cols);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].title, "Прибор");
    EXPECT_EQ(bands[0].x, 0);
    EXPECT_EQ(bands[0].width, 150);
    EXPECT_EQ(bands[0].firstLogical, 0);
    EXPECT_EQ(bands[0].lastLogical, 1);
    EXPECT_EQ(bands[1].x, 190);
    EXPECT_EQ(bands[1].width, 60);
    EXPECT_EQ(bands[2].title, "К-во");
    EXPECT_EQ(bands[2].width, 60);
    EXPECT_TRUE(headerBands({}).empty());
}

// The height is two levels of 20 plus a filter line of 22, which is 62. A column with an upper
// title has its title on the second line (y 20, height 20). One without an upper title spans both
// lines (y 0, height 40). The filter line starts at 40. Zones run up to but not including their
// end, so y 62 is None. With one level and no filter row the height is 20, and no upper zone
// exists.
TEST(Header, ZonesAndRectangles)
{
    HeaderMetrics m;
    m.lineHeight = 20;
    m.filterHeight = 22;
    m.levels = 2;
    m.filterRow = true;
    EXPECT_EQ(m.height(), 62);
    EXPECT_EQ(m.titleRect(10, 50, true), QRect(10, 20, 50, 20));
    EXPECT_EQ(m.titleRect(10, 50, false), QRect(10, 0, 50, 40));
    EXPECT_EQ(m.filterRect(10, 50), QRect(10, 40, 50, 22));
    struct Z
    {
        int y;
        bool upper;
        HeaderZone zone;
    };
    for (const Z &z : {Z{0, true, HeaderZone::Upper}, Z{19, true, HeaderZone::Upper}, Z{20, true, HeaderZone::Title},
                       Z{5, false, HeaderZone::Title}, Z{39, false, HeaderZone::Title}, Z{40, true, HeaderZone::Filter},
                       Z{61, false, HeaderZone::Filter}, Z{62, false, HeaderZone::None}, Z{-1, false, HeaderZone::None}})
        EXPECT_EQ(zoneAt(m, z.y, z.upper), z.zone) << z.y << " " << z.upper;
    m.filterRow = false;
    m.levels = 1;
    EXPECT_EQ(m.height(), 20);
    EXPECT_EQ(zoneAt(m, 5, true), HeaderZone::Title) << "one level: no upper zone";
    EXPECT_EQ(zoneAt(m, 25, false), HeaderZone::None);
}

struct CellCase
{
    FieldType type;
    const char *text;
    const char *expected; // nullptr: an error
};

class FilterCells : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(FilterCells, Condition)
{
    // The cell holds the label, the field name, the type, the typed text and no name resolver. A
    // refused text must throw FilterSyntax with the label in «».
    FilterCell cell{"Имя", "f", GetParam().type, QString::fromUtf8(GetParam().text), {}};
    if (!GetParam().expected) {
        try {
            cellCondition(cell);
            FAIL() << "accepted: " << GetParam().text;
        } catch (const memtable::DbError &e) {
            EXPECT_EQ(e.code(), memtable::ErrorCode::FilterSyntax);
            EXPECT_TRUE(e.text().contains("«Имя»")) << e.text().toStdString();
        }
        return;
    }
    EXPECT_EQ(cellCondition(cell).toStdString(), GetParam().expected) << GetParam().text;
}

// Spaces around values are trimmed, and an inner quote is doubled. "Sandor", "Order" and
// "Nullable" stay plain values even though they contain the words and, or and null. Dates come out
// as dd.MM.yyyy, so "1.2.2026" becomes '01.02.2026'. Mixed || and && are written in sequence
// inside one pair of parentheses. Numbers in Word cells that are not integers, dates in another
// format, an unclosed quote or list, and a dangling operator are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, FilterCells,
    ::testing::Values(CellCase{FieldType::String, "", ""}, CellCase{FieldType::String, "   ", ""},
                      CellCase{FieldType::String, "Манометр", "[f] = 'Манометр'"},
                      CellCase{FieldType::String, "  Рабочее СИ ", "[f] = 'Рабочее СИ'"},
                      CellCase{FieldType::String, "O'Brien", "[f] = 'O''Brien'"},
                      CellCase{FieldType::String, "'a and b'", "[f] = 'a and b'"},
                      CellCase{FieldType::String, "<> x", "[f] <> 'x'"}, CellCase{FieldType::String, "!=x", "[f] <> 'x'"},
                      CellCase{FieldType::String, ">=М", "[f] >= 'М'"},
                      CellCase{FieldType::String, "null", "[f] IS NULL"},
                      CellCase{FieldType::String, "NOT NULL", "[f] IS NOT NULL"},
                      CellCase{FieldType::String, "Nullable", "[f] = 'Nullable'"},
                      CellCase{FieldType::String, "in (a, 'b,c')", "[f] IN ('a', 'b,c')"},
                      CellCase{FieldType::String, "not in(a)", "[f] NOT IN ('a')"},
                      CellCase{FieldType::Word, ">2 and <5", "([f] > 2 AND [f] < 5)"},
                      CellCase{FieldType::Word, "1 or 12", "([f] = 1 OR [f] = 12)"},
                      CellCase{FieldType::Word, "1 || 2 && 3", "([f] = 1 OR [f] = 2 AND [f] = 3)"},
                      CellCase{FieldType::String, "Sandor", "[f] = 'Sandor'"},
                      CellCase{FieldType::String, "Order", "[f] = 'Order'"},
                      CellCase{FieldType::Smallint, "-3", "[f] = -3"},
                      CellCase{FieldType::Date, "1.2.2026", "[f] = '01.02.2026'"},
                      CellCase{FieldType::Date, "<31.12.2025", "[f] < '31.12.2025'"},
                      // Errors
                      CellCase{FieldType::Word, "abc", nullptr}, CellCase{FieldType::Word, "1.5", nullptr},
                      CellCase{FieldType::Date, "2026-02-01", nullptr}, CellCase{FieldType::String, "=", nullptr},
                      CellCase{FieldType::String, "'open", nullptr}, CellCase{FieldType::String, "in (a", nullptr},
                      CellCase{FieldType::String, "in a", nullptr}, CellCase{FieldType::String, "a and", nullptr},
                      CellCase{FieldType::String, "not x", nullptr}));

TEST(FilterCellsLookup, NamesBecomeKeys)
{
    // The resolver stands in for the lookup table: one name matches regardless of case, one name
    // has two keys, and any other name has none.
    auto resolve = [](const QString &name) -> QStringList {
        if (name.compare("Цех 1", Qt::CaseInsensitive) == 0)
            return {"{1}"};
        if (name == "Дубль")
            return {"{2}", "{3}"};
        return {};
    };
    FilterCell cell{"Подразделение", "branch_id", FieldType::Guid, "цех 1", resolve};
    // The typed name is replaced by the keys the resolver gives. "<>" becomes NOT IN, and an IN
    // list joins the keys of every name. When the resolver gives nothing, the text itself is used,
    // so no key matches. Null skips the resolver entirely, and an ordering comparison on a lookup
    // throws.
    EXPECT_EQ(cellCondition(cell), "[branch_id] IN ('{1}')");
    cell.text = "<> Дубль";
    EXPECT_EQ(cellCondition(cell), "[branch_id] NOT IN ('{2}', '{3}')");
    cell.text = "Нет такого";
    EXPECT_EQ(cellCondition(cell), "[branch_id] IN ('Нет такого')") << "an unknown name matches no key";
    cell.text = "in (Цех 1, Дубль)";
    EXPECT_EQ(cellCondition(cell), "[branch_id] IN ('{1}', '{2}', '{3}')");
    cell.text = "null";
    EXPECT_EQ(cellCondition(cell), "[branch_id] IS NULL");
    cell.text = "> Цех 1";
    EXPECT_THROW(cellCondition(cell), memtable::DbError);
}

TEST(FilterText, CellsJoinedWithAnd)
{
    std::vector<FilterCell> cells{{"A", "a", FieldType::String, "x", {}},
                                  {"B", "b", FieldType::Word, "", {}},
                                  {"C", "c", FieldType::Word, "1 or 2", {}}};
    // The empty cell B adds nothing, and the OR group keeps its parentheses when joined with AND.
    // When every cell is empty the text is empty.
    EXPECT_EQ(buildFilterText(cells), "[a] = 'x' AND ([c] = 1 OR [c] = 2)");
    cells[0].text.clear();
    cells[2].text.clear();
    EXPECT_EQ(buildFilterText(cells), "");
}

TEST(FilterText, ParsesInTheEngine)
{
    // What the filter row writes, the table accepts and applies.
    memtable::Table t("t");
    t.addField("name", FieldType::String, 20);
    t.addField("n", FieldType::Word);
    t.addField("d", FieldType::Date);
    t.open();
    // Row i has n = i and the date January 1 + i. Odd rows (1 and 3) are named O'Brien.
    for (int i = 0; i < 5; ++i) {
        t.insert();
        t.fieldByName(u"name").setAsString(i % 2 ? "O'Brien" : "Манометр");
        t.fieldByName(u"n").setAsInteger(i);
        t.fieldByName(u"d").setAsDate(QDate(2026, 1, 1 + i));
        t.post();
    }
    const std::vector<FilterCell> cells{{"Имя", "name", FieldType::String, "o'brien", {}},
                                        {"N", "n", FieldType::Word, ">1 or null", {}},
                                        {"D", "d", FieldType::Date, "<=04.01.2026", {}}};
    t.setFilterText(buildFilterText(cells));
    t.setFiltered(true);
    // The name condition leaves rows 1 and 3, n > 1 leaves 3, and the date limit of January 4
    // keeps row 3, so exactly one row remains. The assertion relies on "o'brien" matching
    // "O'Brien", so the string comparison ignores case.
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.valueAt(0, t.fieldByName(u"n")).toInt(), 3);
}

TEST(Layout, RoundTripByFieldName)
{
    auto cols = threeColumns();
    cols[0].width = 120;
    cols[1].visible = false;
    cols[2].dropDownRows = 12;
    cols[2].dropDownWidth = 300;
    // The clicks give c+1, then a+2, then a turned descending. The capture stores the visual order
    // c, a, b and a row height of 21.
    cycleSortMarker(cols, 2);
    cycleSortMarker(cols, 0);
    cycleSortMarker(cols, 0);
    const QByteArray bytes = serializeLayout(captureLayout(cols, {2, 0, 1}, 21));

    // A later version of the window: "b" is gone, "d" is new, the order of definition differs.
    std::vector<GridColumn> next{GridColumn::forField("d"), GridColumn::forField("c"), GridColumn::forField("A")};
    int rowHeight = 17;
    const auto layout = parseLayout(bytes);
    ASSERT_TRUE(layout);
    // Stored columns are matched by field name, and "A" takes a's width and marker, so the match
    // ignores case. The stored order c, a, b maps to indices 1 and 2 in next, since b no longer
    // exists. Then d, which is new, is placed at 0 and goes last.
    const auto order = applyLayout(next, {0, 1, 2}, rowHeight, *layout, allLayoutParts());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0})) << "stored columns first, in stored order; new ones after";
    EXPECT_EQ(rowHeight, 21);
    EXPECT_EQ(next[2].width, 120);
    EXPECT_EQ(next[1].dropDownRows, 12);
    EXPECT_EQ(next[1].dropDownWidth, 300);
    EXPECT_EQ(markers(next), "c+1 A-2");
}

TEST(Layout, PartsLeftOutStayAsTheyAre)
{
    auto cols = threeColumns();
    cols[0].width = 120;
    cols[0].visible = false;
    cycleSortMarker(cols, 1);
    const QByteArray bytes = serializeLayout(captureLayout(cols, {2, 1, 0}, 30));
    auto fresh = threeColumns();
    cycleSortMarker(fresh, 0);
    int rowHeight = 17;
    // Only ColWidths is applied, so a takes width 120 but keeps its visibility. The order, the row
    // height and fresh's own a+1 marker stay as they were.
    const auto order = applyLayout(fresh, {0, 1, 2}, rowHeight, *parseLayout(bytes), LayoutPart::ColWidths);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rowHeight, 17);
    EXPECT_EQ(fresh[0].width, 120);
    EXPECT_TRUE(fresh[0].visible);
    EXPECT_EQ(markers(fresh), "a+1");
}

TEST(Layout, DamagedOrForeignRecordsAreRefused)
{
    // parseLayout accepts only an exact record. It refuses empty input, a record three bytes
    // short, one extra byte, and a change to byte 5.
    const QByteArray good = serializeLayout(captureLayout(threeColumns(), {0, 1, 2}, 20));
    EXPECT_TRUE(parseLayout(good));
    EXPECT_FALSE(parseLayout(QByteArray()));
    EXPECT_FALSE(parseLayout(good.left(good.size() - 3))) << "cut short";
    EXPECT_FALSE(parseLayout(good + "x")) << "trailing bytes";
    QByteArray otherVersion = good;
    otherVersion[5] = char(otherVersion[5] + 1);
    EXPECT_FALSE(parseLayout(otherVersion));
    QByteArray huge;
    QDataStream s(&huge, QIODevice::WriteOnly);
    // A header written by hand, followed by a column count of 0x7FFFFFFF.
    s << quint32(0x54474C59) << quint16(1) << qint32(20) << quint32(0x7FFFFFFF);
    EXPECT_FALSE(parseLayout(huge)) << "a column count no grid has";
    // Each byte in turn is XORed with 0x5A. The parse result is ignored; the parse only has to
    // return.
    for (int i = 0; i < good.size(); ++i) {
        QByteArray b = good;
        b[i] = char(b[i] ^ 0x5A);
        (void)parseLayout(b); // never crashes
    }
}

TEST(FindRows, DirectionWrapAndModes)
{
    const QStringList rows{"Манометр", "мановакуумметр", "Термометр", "Барометр"};
    // Each search starts at from and checks that row first, which is why find(0, "метр") returns
    // 0.
    auto find = [&](int from, FindOptions o, const QString &what) {
        return findRow(int(rows.size()), from, o, [&](int r) { return textMatches(rows[r], what, o); });
    };
    FindOptions o;
    EXPECT_EQ(find(0, o, "метр"), 0);
    EXPECT_EQ(find(1, o, "термо"), 2);
    // From row 3, the forward search finds no match and wraps to row 0. Backward from row 3, rows
    // 3 and 2 fail and row 1 matches, because matching ignores case by default.
    EXPECT_EQ(find(3, o, "мано"), 0) << "wraps to the top";
    o.wrap = false;
    EXPECT_EQ(find(3, o, "мано"), -1);
    o.wrap = true;
    o.forward = false;
    EXPECT_EQ(find(3, o, "мано"), 1);
    o.forward = true;
    // In Prefix mode only the start of the text counts, so "метр" matches no row.
    o.mode = MatchMode::Prefix;
    EXPECT_EQ(find(0, o, "ман"), 0);
    EXPECT_EQ(find(1, o, "ман"), 1);
    EXPECT_EQ(find(0, o, "метр"), -1);
    o.mode = MatchMode::WholeField;
    // WholeField compares the whole text, ignoring case until matchCase is set.
    EXPECT_EQ(find(0, o, "БАРОМЕТР"), 3);
    o.matchCase = true;
    EXPECT_EQ(find(0, o, "БАРОМЕТР"), -1);
    // With no rows there is nothing to find. A start of 7 in three rows still finds row 0.
    EXPECT_EQ(findRow(0, 0, o, [](int) { return true; }), -1);
    EXPECT_EQ(findRow(3, 7, FindOptions{}, [](int r) { return r == 0; }), 0) << "a start outside the rows";
}

} // namespace
} // namespace grid
