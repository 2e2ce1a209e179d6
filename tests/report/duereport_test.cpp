// The shipped report of the rows falling due, over the schedule's report source with today and
// the days fixed: grouped by department, the earliest date first, the days said in words, the
// days ahead in the title.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/report.h"
#include "schedule/duewindow.h"
#include "schedule/schedulereportsource.h"
#include "support/fixedday.h"

using namespace tabulon;
using tabulon::test::ReportFixture;

namespace {

// The template that prepare loads; the title each test checks is this name without the extension,
// with the window's days in place of N.
const QString kDueReport = QStringLiteral("Приборы со сроком поверки в ближайшие N дней.frf");

// Members are built in declaration order: the clock before the window that reads it, and the
// window before the source given its address. The source is therefore destroyed before the window
// it points to.
struct DueReport : ReportFixture
{
    // Tests move clock.day between preparations, and the next prepare reports as of the new day.
    test::FixedDayMachine clock{QDate(2027, 1, 15)};
    // Looks 30 days ahead until setDays changes it; the title follows the count.
    DueWindow window{clock, 30};
    ScheduleReportSource dueSource{tables, &window};

    void SetUp() override
    {
        // The base fills the tables first, so setLast can find the schedule rows.
        ReportFixture::SetUp();
        // Манометр (12 months) due today, Термометр (24) two weeks ago, Вакуумметр (12) in 41 days.
        setLast(test::gid(21), QDate(2026, 1, 15));
        // 24 months from 01.01.2025 is 01.01.2027, 14 days before today.
        setLast(test::gid(22), QDate(2025, 1, 1));
        // 12 months on is 25.02.2027: 16 days left in January plus 25 gives 41, outside the 30-day
        // window.
        setLast(test::gid(23), QDate(2026, 2, 25));
    }
    void setLast(const QString &instrument, const QDate &last)
    {
        memtable::Table &s = tables.tSchedule;
        // A failed assertion only returns from setLast, but it marks the test failed before any
        // edit is made.
        ASSERT_TRUE(s.locate({QStringLiteral("instrument_id")}, {instrument}));
        s.edit();
        s.fieldByName(u"verification_last_date").setAsDate(last);
        s.post();
    }
    // Builds a new Report on each call, so a window or clock changed in between is read. Returns
    // the texts of its single page.
    QStringList prepare()
    {
        report::Report r;
        r.setDataSource(&dueSource);
        EXPECT_TRUE(r.LoadFromFile(test::sampleTemplate(kDueReport)));
        EXPECT_TRUE(r.PrepareReport());
        EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(u'\n').toStdString();
        const std::vector<QStringList> pages = test::pageTexts(r.prepared());
        EXPECT_EQ(pages.size(), 1u);
        // Keeps pages[0] from being read when the page count check has already failed.
        return pages.empty() ? QStringList() : pages[0];
    }
};

TEST_F(DueReport, ListsTheRowsDueAndPassedByDepartmentWithTheDaysInTheTitle)
{
    const QStringList t = prepare();
    EXPECT_EQ(t.value(0), QStringLiteral("Приборы со сроком поверки в ближайшие 30 дней"));
    EXPECT_EQ(t.value(1), QStringLiteral("ООО «Тест»"));
    EXPECT_TRUE(t.value(2).startsWith(QStringLiteral("на 15.01.2027"))) << t.value(2).toStdString();
    // Department headers, with Цех 2 required to come after Цех 1.
    const qsizetype first = t.indexOf(QStringLiteral("Цех 1")), second = t.indexOf(QStringLiteral("Цех 2"));
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    EXPECT_EQ(t.mid(first + 1, 6), QStringList({"1", "Манометр", "МП-100", "A1, A2", "15.01.2027", "сегодня"}));
    // With one row in the department, its count line comes right after that row's six texts.
    EXPECT_EQ(t.value(first + 7), QStringLiteral("Строк графика в подразделении: 1"));
    EXPECT_EQ(t.mid(second + 1, 6), QStringList({"2", "Термометр", "ТСП-8053", "", "01.01.2027", "истёк 14 дн. назад"}));
    EXPECT_FALSE(t.contains(QStringLiteral("Вакуумметр"))) << "due in 41 days";
    EXPECT_TRUE(t.contains(QStringLiteral("Всего строк графика: 2, из них с истёкшим сроком поверки: 1")));
}

TEST_F(DueReport, FollowsTheDaysAndTheDayItIsPreparedOn)
{
    window.setDays(45);
    QStringList t = prepare();
    EXPECT_EQ(t.value(0), QStringLiteral("Приборы со сроком поверки в ближайшие 45 дней"));
    const qsizetype first = t.indexOf(QStringLiteral("Цех 1"));
    ASSERT_GE(first, 0);
    // At 45 days Вакуумметр becomes the second row of Цех 1. Its texts start at first + 7, where
    // the count line stood at 30 days.
    EXPECT_EQ(t.mid(first + 7, 6), QStringList({"2", "Вакуумметр", "ВП-4", "C1", "25.02.2027", "через 41 дн."}))
        << "after the row due earlier, in its department";

    // A month on, everything has passed.
    clock.day = QDate(2027, 3, 1);
    window.setDays(21);
    t = prepare();
    // The word for days agrees with 21, unlike 30 and 45.
    EXPECT_EQ(t.value(0), QStringLiteral("Приборы со сроком поверки в ближайшие 21 день"));
    // From 25.02.2027 to 01.03.2027 is 4 days, since February 2027 has 28 days.
    EXPECT_TRUE(t.contains(QStringLiteral("истёк 4 дн. назад")));
    EXPECT_TRUE(t.contains(QStringLiteral("Всего строк графика: 3, из них с истёкшим сроком поверки: 3")));
}

TEST_F(DueReport, WithNothingDueTheTitleAndAZeroSummaryRemain)
{
    // Every due date now lies a year or more ahead, beyond 30 days, and none has passed.
    clock.day = QDate(2026, 1, 1);
    const QStringList t = prepare();
    EXPECT_EQ(t.value(0), QStringLiteral("Приборы со сроком поверки в ближайшие 30 дней"));
    EXPECT_FALSE(t.contains(QStringLiteral("Цех 1")));
    EXPECT_TRUE(t.contains(QStringLiteral("Всего строк графика: 0, из них с истёкшим сроком поверки: 0")));
}

} // namespace
