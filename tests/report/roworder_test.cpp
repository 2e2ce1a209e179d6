// A data band's own row order: keys in brackets, compared as a reader sorts, with groups, row
// numbers and warnings on small data sets.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/preparer.h"

using namespace tabulon;
using namespace tabulon::report;
using test::VectorDataSource;

namespace {

// Holds one data set, "Rows", and a template whose single MasterData band runs over it in the
// given order, with 10 mm margins; band adds more bands.
struct OrderedList
{
    VectorDataSource source;
    ReportTemplate t;
    Band *rows = nullptr;

    OrderedList(QStringList fields, std::vector<QStringList> data, const QString &order, const QString &text)
    {
        source.add(QStringLiteral("Rows"), std::move(fields), std::move(data));
        t.page.leftMargin = t.page.topMargin = t.page.rightMargin = t.page.bottomMargin = 10;
        rows = &band(BandKind::MasterData, text);
        rows->dataSet = QStringLiteral("Rows");
        rows->order = order;
    }
    // Each band is 5 mm high and, unless text is empty, holds one 120 × 5 text box with that text.
    Band &band(BandKind kind, const QString &text)
    {
        Band &b = t.bands[size_t(t.addBand(kind))];
        b.height = 5;
        if (!text.isEmpty())
            b.objects.push_back(ReportObject::textBox(QRectF(0, 0, 120, 5), text));
        return b;
    }
    // Prepares the report with a fixed date and joins the texts of all pages in print order;
    // warnings are copied out only when a list is given.
    QStringList texts(QStringList *warnings = nullptr)
    {
        test::ensureGuiApp();
        PreparedReport out;
        Preparer p(t, &source, QDate(2027, 2, 1));
        p.run(out);
        if (warnings)
            *warnings = p.warnings();
        QStringList all;
        for (const QStringList &page : test::pageTexts(out))
            all += page;
        return all;
    }
};

} // namespace

TEST(RowOrder, KeysSortAsAReaderExpects)
{
    struct Case
    {
        const char *what;
        std::vector<QStringList> rows;
        QStringList expected;
    };
    // Numbers compare by value: as plain text, "10", "9", "1,5", "100" would sort to 1,5 10 100 9,
    // but here they come out as 1,5 9 10 100; likewise ШЦ-2 sorts before ШЦ-10.
    const Case cases[] = {
        {"letter case aside, ё beside е", {{"манометр"}, {"Вакуумметр"}, {"Ёмкость"}, {"Датчик"}, {"Емкость"}},
         {"Вакуумметр", "Датчик", "Емкость", "Ёмкость", "манометр"}},
        {"digits inside a text as numbers", {{"ШЦ-10"}, {"ШЦ-2"}, {"ШЦ-1"}}, {"ШЦ-1", "ШЦ-2", "ШЦ-10"}},
        {"numbers by value, decimal comma", {{"10"}, {"9"}, {"1,5"}, {"100"}}, {"1,5", "9", "10", "100"}},
        {"dates by day, empty first", {{"15.01.2027"}, {""}, {"01.02.2026"}}, {"", "01.02.2026", "15.01.2027"}},
        {"numbers before texts whatever the rows", {{"Б"}, {"7"}, {"А"}, {"3"}}, {"3", "7", "А", "Б"}},
    };
    for (const Case &c : cases) {
        // The band both sorts by v and prints v, so the printed list is the sorted order, and no
        // warning is allowed.
        OrderedList list({"v"}, c.rows, QStringLiteral("[Rows.\"v\"]"), QStringLiteral("[Rows.\"v\"]"));
        QStringList warnings;
        EXPECT_EQ(list.texts(&warnings), c.expected) << c.what;
        EXPECT_TRUE(warnings.isEmpty()) << c.what << ": " << warnings.join(u'\n').toStdString();
    }
}

TEST(RowOrder, LaterKeysBreakTiesAndEqualRowsKeepTheirOrder)
{
    // Name, then model descending by an expression; the two «Манометр МП-100» rows keep theirs.
    OrderedList list({"name", "model", "n"},
                     {{"Манометр", "МП-100", "1"}, {"Вакуумметр", "ВП-4", "2"}, {"Манометр", "МП-4", "3"},
                      {"Манометр", "МП-100", "4"}},
                     QStringLiteral("[Rows.\"name\"] [Rows.\"model\"]"), QStringLiteral("[Rows.name] [Rows.model] [Rows.n]"));
    // Within Манометр, МП-4 comes before МП-100 because the digits are compared as numbers; the
    // two equal rows come out as n 1 then n 4, the order they were given in.
    EXPECT_EQ(list.texts(), QStringList({"Вакуумметр ВП-4 2", "Манометр МП-4 3", "Манометр МП-100 1", "Манометр МП-100 4"}));
}

TEST(RowOrder, GroupsTotalsAndNumbersFollowThePrintedOrder)
{
    // Sorted by kind and name, the list splits into one group per kind however the data lies;
    // LINE# counts in the list, ROW# straight through.
    OrderedList list({"kind", "name", "count"},
                     {{"B", "y2", "5"}, {"A", "x2", "1"}, {"B", "y1", "2"}, {"A", "x1", "3"}},
                     QStringLiteral("[Rows.kind] [Rows.name]"), QStringLiteral("[ROW#]. [Rows.name]"));
    // The header's condition is the group key; the rows are already sorted by kind, so A and B
    // each open one group.
    Band &h = list.band(BandKind::GroupHeader, QStringLiteral("Вид [Rows.kind]"));
    h.condition = QStringLiteral("[Rows.kind]");
    list.band(BandKind::GroupFooter, QStringLiteral("Итого [SUM(Rows.count)]"));
    list.band(BandKind::ReportSummary, QStringLiteral("Всего [SUM(Rows.count)], последняя [LINE#]"));
    QStringList warnings;
    // Group A is x1 (3) and x2 (1), totalling 4; group B is y1 (2) and y2 (5), totalling 7; the
    // summary adds 11. ROW# runs 1 to 4 across both groups, and LINE# at the summary is 4.
    EXPECT_EQ(list.texts(&warnings), QStringList({"Вид A", "1. x1", "2. x2", "Итого 4", "Вид B", "3. y1", "4. y2", "Итого 7",
                                                  "Всего 11, последняя 4"}));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST(RowOrder, AKeyThatCannotBeReadIsNamedAndTheRestStillSorts)
{
    struct Case
    {
        const char *order;
        const char *warning;
    };
    // Each order pairs one unreadable key with a good [Rows."v"]: text outside brackets, an
    // expression that does not parse, and an unknown field. The warning names the problem, and the
    // rows still come out as 1, 2.
    const Case cases[] = {
        {"Rows.\"v\" [Rows.\"v\"]", "не в квадратных скобках"},
        {"[Rows.\"v\"] [IIF(Rows.v; ]", "не прочитан"},
        {"[Rows.\"nope\"] [Rows.\"v\"]", "nope"},
    };
    for (const Case &c : cases) {
        OrderedList list({"v"}, {{"2"}, {"1"}}, QString::fromUtf8(c.order), QStringLiteral("[Rows.v]"));
        QStringList warnings;
        EXPECT_EQ(list.texts(&warnings), QStringList({"1", "2"})) << c.order;
        EXPECT_TRUE(warnings.join(u'\n').contains(QString::fromUtf8(c.warning))) << c.order << ": " << warnings.join(u'\n').toStdString();
    }
}
