// The due date of a row (last date plus interval) and its state against the row's year and month.
#include "schedule/duedate.h"

#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// One row of the table below: a last date, an interval and a row month go in; the due date, the
// state and the explanation text are what must come out. The test body fixes the row's year at
// 2027.
struct DueCase
{
    const char *what;
    // An empty text parses to an invalid QDate through date(), which is how the no-last-date cases
    // reach checkDue.
    const char *last; // dd.MM.yyyy or empty
    // Counted in months: 12 on 15.03.2026 gives 15.03.2027. An interval of 0 is expected to give
    // NoData.
    int interval;
    // 0 stands for a row with no month; those cases expect OtherMonth or NotThisYear, never
    // InOrder.
    int month;        // of a row of 2027
    // Parsed by the same helper, so an empty expectation compares as an invalid QDate, which is
    // what the NoData cases must return.
    const char *due;  // expected, or empty
    DueState state;
    // Compared character for character with explanation(), so the spacing, dashes and
    // abbreviations here are part of the check.
    const char *why;
};

// Reads day first with a four-digit year; text that does not match, including an empty string,
// gives an invalid QDate instead of failing.
QDate date(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

class DueCases : public ::testing::TestWithParam<DueCase>
{
};

// Every case is read against the 2027 schedule. SCOPED_TRACE names the case in failures, because
// the generated test names are only indices.
TEST_P(DueCases, GiveTheDueDateTheStateAndWhy)
{
    const DueCase &c = GetParam();
    SCOPED_TRACE(c.what);
    const DueCheck check = checkDue(date(c.last), c.interval, 2027, c.month);
    EXPECT_EQ(check.due, date(c.due));
    EXPECT_EQ(check.state, c.state);
    EXPECT_EQ(check.explanation(), QString::fromUtf8(c.why));
}

// Overdue counts months from the due month to December 2026: 03.2026 gives 9 and 07.2026 gives 5,
// while 12.2026 gives none and so says only that it is overdue by the start of 2027. A month end
// that does not exist is moved back: 31.01 plus 1 month is 28.02, and the leap day plus 36 months
// is 28.02.2027.
INSTANTIATE_TEST_SUITE_P(
    Table, DueCases,
    ::testing::Values(
        DueCase{"12 months, due in the row's month", "15.03.2026", 12, 3, "15.03.2027", DueState::InOrder,
                "срок поверки 03.2027 — в месяце графика"},
        DueCase{"12 months, another month", "15.03.2026", 12, 9, "15.03.2027", DueState::OtherMonth,
                "срок поверки 03.2027 (март), а в графике — сентябрь"},
        DueCase{"6 months, due in the year", "10.09.2026", 6, 3, "10.03.2027", DueState::InOrder,
                "срок поверки 03.2027 — в месяце графика"},
        DueCase{"6 months, due last year", "10.01.2026", 6, 7, "10.07.2026", DueState::Overdue,
                "срок поверки 07.2026 — просрочено на 5 мес."},
        DueCase{"24 months", "20.05.2025", 24, 5, "20.05.2027", DueState::InOrder,
                "срок поверки 05.2027 — в месяце графика"},
        DueCase{"36 months, due this year", "20.05.2024", 36, 5, "20.05.2027", DueState::InOrder,
                "срок поверки 05.2027 — в месяце графика"},
        DueCase{"36 months, due after the year", "20.05.2025", 36, 5, "20.05.2028", DueState::NotThisYear,
                "срок поверки 05.2028 — не в 2027 году"},
        DueCase{"overdue by whole months", "15.03.2025", 12, 3, "15.03.2026", DueState::Overdue,
                "срок поверки 03.2026 — просрочено на 9 мес."},
        DueCase{"overdue by days only", "31.12.2025", 12, 1, "31.12.2026", DueState::Overdue,
                "срок поверки 12.2026 — просрочено к началу 2027 года"},
        DueCase{"no last date", "", 12, 3, "", DueState::NoData, "нет даты последней поверки"},
        DueCase{"interval 0", "15.03.2026", 0, 3, "", DueState::NoData, "не указан межповерочный интервал"},
        DueCase{"neither", "", 0, 3, "", DueState::NoData, "нет даты последней поверки и межповерочного интервала"},
        DueCase{"31 January + 1 month", "31.01.2027", 1, 2, "28.02.2027", DueState::InOrder,
                "срок поверки 02.2027 — в месяце графика"},
        DueCase{"leap day + 36 months", "29.02.2024", 36, 2, "28.02.2027", DueState::InOrder,
                "срок поверки 02.2027 — в месяце графика"},
        DueCase{"leap day + 48 months", "29.02.2024", 48, 2, "29.02.2028", DueState::NotThisYear,
                "срок поверки 02.2028 — не в 2027 году"},
        DueCase{"last date in the future", "10.06.2027", 12, 6, "10.06.2028", DueState::NotThisYear,
                "срок поверки 06.2028 — не в 2027 году"},
        DueCase{"month 0, due in the year", "15.05.2026", 12, 0, "15.05.2027", DueState::OtherMonth,
                "срок поверки 05.2027 (май), а месяц в графике не указан"},
        DueCase{"month 0, due after the year", "15.05.2026", 24, 0, "15.05.2028", DueState::NotThisYear,
                "срок поверки 05.2028 — не в 2027 году"}),
    [](const ::testing::TestParamInfo<DueCase> &info) { return "case" + std::to_string(info.index); });

TEST(DueStates, HaveTheNamesTheFieldShows)
{
    EXPECT_EQ(dueStateName(DueState::Overdue), QStringLiteral("Просрочено"));
    EXPECT_EQ(dueStateName(DueState::InOrder), QStringLiteral("В порядке"));
    // Year 0 with a valid date and interval must still give NoData, so a row without a year is
    // never checked against a month.
    EXPECT_EQ(checkDue(date("15.03.2026"), 12, 0, 3).state, DueState::NoData) << "a row without a year";
}

} // namespace
} // namespace tabulon::test
