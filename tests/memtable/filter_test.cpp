// Filter texts: what they select and how a wrong one is reported.
#include "fixtures.h"

namespace memtable::test {
namespace {

// A filter text and the names it must select, in the order c.names returns them.
struct FilterCase
{
    const char *text;
    QStringList names;
};

class Filters : public ::testing::TestWithParam<FilterCase>
{
protected:
    // The fifth row is inserted directly with no kind and no month, so kind_id and month are null
    // for it; only its since date is set.
    void SetUp() override
    {
        c.addKind(1, QStringLiteral("Давление"));
        c.addKind(2, QStringLiteral("Температура"));
        c.addItem(1, 1, QStringLiteral("Манометр"), 1);
        c.addItem(2, 1, QStringLiteral("мановакуум"), 2);
        c.addItem(3, 2, QStringLiteral("Термометр"), 3);
        // The apostrophe lets a case check that doubled quotes inside a literal are unescaped.
        c.addItem(4, 0, QStringLiteral("O'Brien"), 12);
        c.items.insert();
        c.items.fieldByName(u"item_id").setAsString(guid(5));
        c.items.fieldByName(u"name").setAsString(QStringLiteral("Без месяца"));
        c.items.fieldByName(u"since").setAsDate(QDate(2026, 5, 1));
        c.items.post();
    }
    Catalogue c;
};

TEST_P(Filters, SelectRows)
{
    // setFilterText only sets the condition; setFiltered(true) applies it.
    c.items.setFilterText(QString::fromUtf8(GetParam().text));
    c.items.setFiltered(true);
    EXPECT_EQ(c.names(c.items), GetParam().names) << GetParam().text;
    c.items.setFiltered(false);
    EXPECT_EQ(c.items.recordCount(), 5) << "turning the switch off shows every row";
}

// A null month passes "<> 1" and "not in (1, 3)", so "Без месяца" appears in those results. Text
// comparisons ignore case, so both "Манометр" and "мановакуум" fall below 'н'. Lookup fields,
// dates written as day.month.year and braced GUIDs can all be filtered on.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Filters,
    ::testing::Values(
        FilterCase{"month = 2", {"мановакуум"}},
        FilterCase{"[month] >= 3", {"Термометр", "O'Brien"}},
        FilterCase{"month <> 1", {"мановакуум", "Термометр", "O'Brien", "Без месяца"}},
        FilterCase{"name = 'МАНОМЕТР'", {"Манометр"}},            // letter case ignored
        FilterCase{"name = 'Мано'", {}},                          // no partial matches
        FilterCase{"name = 'o''brien'", {"O'Brien"}},
        FilterCase{"name < 'н'", {"Манометр", "мановакуум", "Без месяца"}},
        FilterCase{"month IN (1, 3)", {"Манометр", "Термометр"}},
        FilterCase{"month not in (1, 3)", {"мановакуум", "O'Brien", "Без месяца"}},
        FilterCase{"month IS NULL", {"Без месяца"}},
        FilterCase{"kind_id is not null and month < 3", {"Манометр", "мановакуум"}},
        FilterCase{"(month = 1 or month = 12) and not name = 'Манометр'", {"O'Brien"}},
        FilterCase{"KindName = 'давление'", {"Манометр", "мановакуум"}}, // computed fields too
        FilterCase{"since = '01.05.2026'", {"Без месяца"}},
        FilterCase{"kind_id = '{00000002-0000-0000-0000-000000000000}'", {"Термометр"}}),
    [](const auto &info) { return std::to_string(info.index); });

// Each bad text must throw FilterSyntax quoting the text, keep the previous filter text, and keep
// its result (one row).
TEST(FilterErrors, AreClearAndLeaveTheOldFilter)
{
    Catalogue c;
    c.addItem(1, 0, QStringLiteral("a"), 1);
    c.addItem(2, 0, QStringLiteral("b"), 2);
    c.items.setFilterText(QStringLiteral("month = 1"));
    c.items.setFiltered(true);
    // An incomplete comparison, unknown field, text for a number, open quote, unbalanced brackets,
    // unknown operator, impossible date, and IN without brackets.
    for (const char *bad : {"month =", "nosuch = 1", "month = 'x'", "name = 'open", "month = 1 )", "(month = 1",
                            "month ~ 1", "since = '31.02.2026'", "month in 1"}) {
        try {
            c.items.setFilterText(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), ErrorCode::FilterSyntax);
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(bad))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(c.items.filterText(), QStringLiteral("month = 1"));
    EXPECT_EQ(c.items.recordCount(), 1);
    // An empty filter text selects every row even though filtering is still switched on.
    c.items.setFilterText(QString());
    EXPECT_EQ(c.items.recordCount(), 2) << "no filter text shows every row";
}

// Brackets and NOT nested far past what anyone writes are refused with a message instead of
// exhausting the stack; a long run of alternatives is not nesting and keeps working.
TEST(FilterErrors, DeepNestingIsRefusedLongRunsWork)
{
    Catalogue c;
    c.addItem(1, 0, QStringLiteral("a"), 1);
    c.addItem(2, 0, QStringLiteral("b"), 2);
    // 100000 levels, far past the 200-level limit the message names; all three kinds of nesting
    // must be refused the same way.
    const int n = 100000;
    for (const QString &deep : QStringList{QStringLiteral("(").repeated(n) + QStringLiteral("month = 1") + QStringLiteral(")").repeated(n),
                                QStringLiteral("not ").repeated(n) + QStringLiteral("month = 1"),
                                QStringLiteral("(not ").repeated(n) + QStringLiteral("month = 1") + QStringLiteral(")").repeated(n)}) {
        try {
            c.items.setFilterText(deep);
            ADD_FAILURE() << "accepted: " << deep.left(20).toStdString();
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), ErrorCode::FilterSyntax);
            EXPECT_TRUE(e.text().contains(QStringLiteral("условие вложено слишком глубоко (больше 200 уровней)")))
                << e.text().left(200).toStdString();
        }
    }
    // 150 levels is under the limit and still filters normally, selecting the month-2 row.
    c.items.setFilterText(QStringLiteral("(").repeated(150) + QStringLiteral("month = 2") + QStringLiteral(")").repeated(150));
    c.items.setFiltered(true);
    EXPECT_EQ(c.names(c.items), QStringList{QStringLiteral("b")});
    // 100000 ORs form a flat chain rather than nesting, so they must not hit the depth limit. Only
    // the last term matches, selecting "a".
    c.items.setFilterText(QStringLiteral("month = 7 or ").repeated(n) + QStringLiteral("month = 1"));
    EXPECT_EQ(c.names(c.items), QStringList{QStringLiteral("a")});
    // Every "month >= 1" holds, so the final "month <> 1" decides and selects "b".
    c.items.setFilterText(QStringLiteral("month >= 1 and ").repeated(n) + QStringLiteral("month <> 1"));
    EXPECT_EQ(c.names(c.items), QStringList{QStringLiteral("b")});
}

} // namespace
} // namespace memtable::test
