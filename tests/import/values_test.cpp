// Values as clients write them: months, dates, counts and serial numbers.
#include "importfixture.h"

#include "import/importvalues.h"

using namespace tabulon::import;
using namespace importtest;

namespace {

constexpr int kNoMonth = -2, kNotUnderstood = -1;

struct MonthCase
{
    SheetCell cell;
    int month; // kNoMonth, kNotUnderstood, or the month
};

TEST(ImportValues, Months)
{
    const std::vector<MonthCase> cases = {
        {number(3), 3},
        {text("3"), 3},
        {text(" 12 "), 12},
        {text("март"), 3},
        {text("Март"), 3},
        {text("МАРТА"), 3},
        {text("мая"), 5},
        {text("май"), 5},
        {text("сент."), 9},
        {text("Июн"), 6},
        {text("июл"), 7},
        {text("III"), 3},
        {text("xii"), 12},
        {text("IX"), 9},
        {date(QDate(2024, 11, 5)), 11},
        // The schedule's month of a row not due this year, as its grid and export write it.
        {number(0), 0},
        {text("0"), 0},
        {text(""), kNoMonth},
        {SheetCell{}, kNoMonth},
        {number(13), kNotUnderstood},
        {number(-1), kNotUnderstood},
        {number(2.5), kNotUnderstood},
        {text("XIII"), kNotUnderstood},
        {text("ма"), kNotUnderstood},
        {text("весна"), kNotUnderstood},
    };
    for (const MonthCase &c : cases) {
        SCOPED_TRACE(c.cell.shown.toStdString());
        const ReadValue<int> m = readMonth(c.cell);
        if (c.month >= 0) {
            EXPECT_EQ(m.value, c.month);
        } else if (c.month == kNoMonth) {
            EXPECT_TRUE(m.empty());
        } else {
            EXPECT_FALSE(m.value);
            EXPECT_TRUE(m.problem.contains(c.cell.shown.trimmed())) << m.problem.toStdString();
        }
    }
}

struct DateCase
{
    SheetCell cell;
    QDate date; // null: none or not understood
    bool problem = false;
};

TEST(ImportValues, Dates)
{
    const std::vector<DateCase> cases = {
        {date(QDate(2024, 3, 15)), QDate(2024, 3, 15)},
        {text("15.03.2024"), QDate(2024, 3, 15)},
        {text("5.3.2024"), QDate(2024, 3, 5)},
        {text("01.02.25"), QDate(2025, 2, 1)},
        {text("31.12.99"), QDate(1999, 12, 31)},
        {text(""), {}},
        {text("31.02.2024"), {}, true},
        {text("2024-03-15"), {}, true},
        {text("весной"), {}, true},
        // A bare number is a day count only to the spreadsheet that formatted it; here it is no date.
        {number(45366), {}, true},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.cell.shown.toStdString());
        const ReadValue<QDate> d = readDate(c.cell);
        EXPECT_EQ(d.value.value_or(QDate()), c.date);
        EXPECT_EQ(!d.problem.isEmpty(), c.problem);
    }
}

TEST(ImportValues, Counts)
{
    const std::vector<std::pair<SheetCell, int>> cases = {
        {number(3), 3}, {text("3"), 3}, {text("12 шт."), 12}, {text("2шт"), 2}, {number(0), 0},
        {text(""), -2}, {number(1.5), -1}, {number(-1), -1}, {text("три"), -1}, {text("99999999999"), -1},
    };
    for (const auto &[cell, count] : cases) {
        SCOPED_TRACE(cell.shown.toStdString());
        const ReadValue<int> n = readCount(cell);
        if (count >= 0)
            EXPECT_EQ(n.value, count);
        else if (count == -2)
            EXPECT_TRUE(n.empty());
        else
            EXPECT_FALSE(n.problem.isEmpty());
    }
}

TEST(ImportValues, SerialNumbersAsShown)
{
    EXPECT_EQ(readSerials(number(245157, "0245157")), QStringList{"0245157"});
    EXPECT_EQ(readSerials(text(" 0012345 ")), QStringList{"0012345"});
    EXPECT_EQ(readSerials(text("A-1; A-2\nA 3")), (QStringList{"A-1", "A-2", "A 3"}));
    // A comma may belong to the number itself.
    EXPECT_EQ(readSerials(text("12,5")), QStringList{"12,5"});
    EXPECT_TRUE(readSerials(text("")).isEmpty());
    EXPECT_TRUE(readSerials(text(" ;\n")).isEmpty());
}

// In the lists LibreOffice wrote the serial number's zeros survive whether it is a formatted
// number (.xlsx, .ods) or text (.csv).
TEST(ImportValues, SerialNumbersOfTheClientLists)
{
    for (const char *name : {"client.xlsx", "client.ods"}) {
        const Sheet s = fixtureSheet(name);
        EXPECT_EQ(readSerials(s.cell(5, 3)), QStringList{"0245157"}) << name;
        EXPECT_EQ(readSerials(s.cell(6, 3)), QStringList{"0012345"}) << name;
        EXPECT_EQ(readDate(s.cell(6, 4)).value, QDate(1999, 1, 5)) << name;
    }
    const Sheet csv = fixtureSheet("plain.csv");
    EXPECT_EQ(readSerials(csv.cell(1, 2)), QStringList{"0245157"});
    EXPECT_EQ(readDate(csv.cell(2, 3)).value, QDate(2025, 2, 1));
}

} // namespace
