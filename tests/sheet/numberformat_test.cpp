// The text a number shows in a workbook's format, and serial days as dates.
#include "sheet/numberformat.h"

#include <gtest/gtest.h>

using namespace tabulon::sheet;

namespace {

// A format code, a value, and the exact text the format must produce for it.
struct Shown
{
    const char *code;
    double value;
    const char *shown;
};

class FormatShows : public testing::TestWithParam<Shown>
{
};

// The expected text is decoded as UTF-8 because some codes and results hold Cyrillic letters and
// U+00A0.
TEST_P(FormatShows, TheNumberAsTheSpreadsheetShowsIt)
{
    const Shown &c = GetParam();
    const NumberFormat f = NumberFormat::fromCode(QString::fromUtf8(c.code));
    EXPECT_EQ(f.show(c.value), QString::fromUtf8(c.shown)) << c.code;
}

// Worked cases: "0" shows 2.5 as "3". "#,##0" groups thousands with no-break spaces. "0%" scales
// 0.125 to 12.5 and rounds it to "13%". In "[Red]0000;[Blue]-0000" the positive 42 takes the first
// section and shows "0042". The last three codes fall back to General's text.
INSTANTIATE_TEST_SUITE_P(
    Codes, FormatShows,
    testing::Values(
        // General: a decimal comma, no float noise, at most 15 digits
        Shown{"General", 12, "12"}, Shown{"General", 1.5, "1,5"}, Shown{"General", 0.1 + 0.2, "0,3"},
        Shown{"General", -0.25, "-0,25"}, Shown{"General", 1e20, "1E+20"}, Shown{"", 245157, "245157"},
        // zero-padded serial numbers
        Shown{"0000000", 245157, "0245157"}, Shown{"000000", 1, "000001"}, Shown{"00000", 1234567, "1234567"},
        Shown{"0", 2.5, "3"}, Shown{"0.00", 1250.5, "1250,50"},
        Shown{"#,##0", 1234567, "1\u00A0234\u00A0567"}, Shown{"#,##0.00", -1234.5, "-1\u00A0234,50"},
        Shown{"0%", 0.125, "13%"}, Shown{"0.00%", 0.125, "12,50%"},
        Shown{"0\" шт.\"", 3, "3 шт."}, Shown{"[Red]0000;[Blue]-0000", 42, "0042"},
        // text and formats shown by default
        Shown{"@", 12.5, "12,5"}, Shown{"0.00E+00", 1234, "1234"}, Shown{"# ?/?", 0.5, "0,5"}));

// A date format code, the date and time to show, and the text expected.
struct DateShown
{
    const char *code;
    QDate date;
    QTime time;
    const char *shown;
};

class DateFormatShows : public testing::TestWithParam<DateShown>
{
};

// isDate is asserted first, so a code not taken as a date format stops the case instead of
// comparing text that no date format produced.
TEST_P(DateFormatShows, TheDateAsTheSpreadsheetShowsIt)
{
    const DateShown &c = GetParam();
    const NumberFormat f = NumberFormat::fromCode(QString::fromUtf8(c.code));
    ASSERT_TRUE(f.isDate()) << c.code;
    EXPECT_EQ(f.showDate(c.date, c.time), QString::fromUtf8(c.shown)) << c.code;
}

// Escaped separators such as "\\." appear literally. Codes in upper case work like lower case. The
// "[$-419]" prefix adds nothing to the output. "mm" next to "h" or "ss" means minutes. "[h]" gives
// unpadded elapsed hours.
INSTANTIATE_TEST_SUITE_P(
    Codes, DateFormatShows,
    testing::Values(DateShown{"dd\\.mm\\.yyyy", {2024, 3, 5}, {}, "05.03.2024"},
                    DateShown{"DD.MM.YYYY", {2024, 3, 5}, {}, "05.03.2024"},
                    DateShown{"[$-419]d/m/yy", {2024, 3, 5}, {}, "5.3.24"},
                    DateShown{"dd\\/mm\\/yyyy", {2024, 3, 5}, {}, "05/03/2024"},
                    DateShown{"dd.mm.yyyy hh:mm", {2024, 3, 5}, {9, 7}, "05.03.2024 09:07"},
                    DateShown{"h:mm", {}, {17, 45}, "17:45"}, DateShown{"mm:ss", {}, {0, 3, 9}, "03:09"},
                    DateShown{"yyyy\" г.\"", {2024, 3, 5}, {}, "2024 г."},
                    DateShown{"[h]:mm:ss", {}, {1, 2, 3}, "1:02:03"}));

// Built-in ids are checked both ways: the first list must be dates and the second must not. Id 14
// shows day.month.year, 49 is Text, and 2 shows two decimals with a comma.
TEST(NumberFormat, BuiltinFormatsByNumber)
{
    for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47})
        EXPECT_TRUE(NumberFormat::builtin(id).isDate()) << id;
    for (int id : {0, 1, 2, 3, 4, 9, 10, 11, 12, 49, 164})
        EXPECT_FALSE(NumberFormat::builtin(id).isDate()) << id;
    EXPECT_EQ(NumberFormat::builtin(14).showDate({2025, 12, 31}, {}), QStringLiteral("31.12.2025"));
    EXPECT_EQ(NumberFormat::builtin(49).kind(), NumberFormat::Kind::Text);
    EXPECT_EQ(NumberFormat::builtin(2).show(3), QStringLiteral("3,00"));
}

// A serial day count, which day system it uses, and the date and time it must give.
struct Serial
{
    double serial;
    bool date1904;
    QDate date;
    QTime time;
};

class SerialDays : public testing::TestWithParam<Serial>
{
};

// The round trip back to a serial runs only for the 1900 system, because dateToSerial takes no
// 1904 flag, and it allows a 1e-6 error.
TEST_P(SerialDays, AreTheDaysTheWorkbookMeant)
{
    const Serial &c = GetParam();
    QDate date;
    QTime time;
    ASSERT_TRUE(serialToDate(c.serial, c.date1904, date, time));
    EXPECT_EQ(date, c.date) << c.serial;
    EXPECT_EQ(time, c.time) << c.serial;
    if (!c.date1904)
        EXPECT_NEAR(dateToSerial(date, time), c.serial, 1e-6);
}

// Worked cases: in the 1900 system 59 is 28 February and 61 is 1 March, because 60 stands for the
// day that did not exist. The 1904 system's 43904 is 1462 less than 45366, and both give 15 March
// 2024.
INSTANTIATE_TEST_SUITE_P(
    Dates, SerialDays,
    testing::Values(
        // the 1900 system, with its 29 February 1900: days before it shift by one
        Serial{1, false, {1900, 1, 1}, {}}, Serial{59, false, {1900, 2, 28}, {}}, Serial{61, false, {1900, 3, 1}, {}},
        Serial{45366, false, {2024, 3, 15}, {}}, Serial{45366.5, false, {2024, 3, 15}, {12, 0}},
        // a time a hair before midnight rounds to the next day, not to 24:00
        Serial{45366.999999999, false, {2024, 3, 16}, {}},
        // the 1904 system
        Serial{0, true, {1904, 1, 1}, {}}, Serial{43904, true, {2024, 3, 15}, {}}));

// A negative count, a very large count and NaN must each return false.
TEST(SerialDays, NoDateForWhatIsNoDate)
{
    QDate d;
    QTime t;
    EXPECT_FALSE(serialToDate(-1, false, d, t));
    EXPECT_FALSE(serialToDate(1e9, false, d, t));
    EXPECT_FALSE(serialToDate(std::nan(""), false, d, t));
}

} // namespace
