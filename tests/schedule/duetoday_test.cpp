// Due dates as of today: «Скоро срок» and «Срок истёк» at their edges, the days kept in the
// settings, the lists and their CSV, and a generated folder against a model worked out from its
// files alone.
#include "data/documentview.h"
#include "data/headlessdesktop.h"
#include "data/machine.h"
#include "data/registry.h"
#include "memtable/rowstore.h"
#include "memtable/table.h"
#include "schedule/duedate.h"
#include "schedule/duelist.h"
#include "schedule/duereportdata.h"
#include "schedule/duewindow.h"
#include "schedule/scheduledocument.h"
#include "support/duemodel.h"
#include "support/fixedday.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace tabulon::test {
namespace {

// Same day-first parser as in the due date tests; an empty text gives an invalid date.
QDate date(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

// One step of the whole path: checkDue turns the last date and interval into a due date, and
// checkDueNear measures that date against today, within a window of a given number of days.
struct NearCase
{
    const char *what;
    const char *last; // empty: no last date
    int interval;
    const char *today;
    // Days ahead of today that still count as Soon; 0 leaves only today itself.
    int within;
    DueNear state;
    // Signed distance from today to the due date, negative once it has passed. It is only compared
    // when a due date exists.
    int days;
    // Empty for None: a row that is neither soon nor expired is expected to have no explanation.
    const char *why;
};

class NearCases : public ::testing::TestWithParam<NearCase>
{
};

// The whole way a row goes: last date plus interval, then the day it is checked on.
TEST_P(NearCases, GiveTheStateTheDaysAndWhy)
{
    const NearCase &c = GetParam();
    SCOPED_TRACE(c.what);
    // The row month and year passed here do not matter, because only due.due is used after this.
    const DueCheck due = checkDue(date(c.last), c.interval, 2027, 1);
    const DueNearCheck near = checkDueNear(due.due, date(c.today), c.within);
    EXPECT_EQ(near.state, c.state);
    // With no last date or an interval of 0 there is no due date, so the days value in those cases
    // is not compared.
    if (near.due.isValid()) {
        EXPECT_EQ(near.days, c.days);
    }
    EXPECT_EQ(near.explanation(), QString::fromUtf8(c.why));
}

// The edges this table fixes: due today is Soon with 0 days. Exactly the window ahead (30) is
// Soon, and 31 is None. One day past is Expired with -1. 29.02.2024 plus 48 months stays
// 29.02.2028, so on 28.02.2028 it is 1 day ahead and, with a window of 0, None.
INSTANTIATE_TEST_SUITE_P(
    Table, NearCases,
    ::testing::Values(
        NearCase{"due today counts as soon, 0 days", "15.01.2026", 12, "15.01.2027", 30, DueNear::Soon, 0,
                 "срок 15.01.2027, сегодня"},
        NearCase{"due in exactly N days", "14.02.2026", 12, "15.01.2027", 30, DueNear::Soon, 30,
                 "срок 14.02.2027, через 30 дн."},
        NearCase{"due in N + 1 days: not yet", "15.02.2026", 12, "15.01.2027", 30, DueNear::None, 31, ""},
        NearCase{"due yesterday", "14.01.2026", 12, "15.01.2027", 30, DueNear::Expired, -1,
                 "срок истёк 14.01.2027, 1 дн. назад"},
        NearCase{"long passed", "03.12.2025", 12, "17.12.2026", 30, DueNear::Expired, -14,
                 "срок истёк 03.12.2026, 14 дн. назад"},
        NearCase{"no last date", "", 12, "15.01.2027", 30, DueNear::None, 0, ""},
        NearCase{"interval 0", "15.01.2026", 0, "15.01.2027", 30, DueNear::None, 0, ""},
        NearCase{"31 January + 1 month is 28 February", "31.01.2027", 1, "01.02.2027", 27, DueNear::Soon, 27,
                 "срок 28.02.2027, через 27 дн."},
        NearCase{"31 January + 1 month, a day before that", "31.01.2027", 1, "01.03.2027", 30, DueNear::Expired, -1,
                 "срок истёк 28.02.2027, 1 дн. назад"},
        NearCase{"leap day + 36 months falls on 28 February", "29.02.2024", 36, "28.02.2027", 30, DueNear::Soon, 0,
                 "срок 28.02.2027, сегодня"},
        NearCase{"to a leap day: 29 February is a day of its own", "29.02.2024", 48, "28.02.2028", 0, DueNear::None, 1, ""},
        NearCase{"the leap day itself, passed the next day", "29.02.2024", 48, "01.03.2028", 30, DueNear::Expired, -1,
                 "срок истёк 29.02.2028, 1 дн. назад"},
        NearCase{"across the year's end", "10.01.2026", 12, "20.12.2026", 30, DueNear::Soon, 21,
                 "срок 10.01.2027, через 21 дн."},
        NearCase{"0 days ahead: today only", "15.01.2026", 12, "15.01.2027", 0, DueNear::Soon, 0,
                 "срок 15.01.2027, сегодня"},
        NearCase{"0 days ahead: tomorrow is not soon", "16.01.2026", 12, "15.01.2027", 0, DueNear::None, 1, ""}),
    [](const ::testing::TestParamInfo<NearCase> &info) { return "case" + std::to_string(info.index); });

// daysText says "через N дн." ahead and "истёк N дн. назад" after. daysPhrase picks the noun form
// from the last digits: 1, 21 and 101 take "день"; 2, 4 and 22 take "дня"; 11 to 14, 111 and 112
// take "дней" despite their last digit.
TEST(DueNearTexts, SayTheDaysAsTitlesAndListsDo)
{
    EXPECT_EQ(dueNearName(DueNear::Soon), QStringLiteral("Скоро срок"));
    EXPECT_EQ(dueNearName(DueNear::Expired), QStringLiteral("Срок истёк"));
    EXPECT_EQ(checkDueNear(date("20.01.2027"), date("15.01.2027"), 30).daysText(), QStringLiteral("через 5 дн."));
    EXPECT_EQ(checkDueNear(date("10.01.2027"), date("15.01.2027"), 30).daysText(), QStringLiteral("истёк 5 дн. назад"));
    const std::pair<int, const char *> phrases[] = {{0, "0 дней"},   {1, "1 день"},    {2, "2 дня"},    {4, "4 дня"},
                                                    {5, "5 дней"},   {11, "11 дней"},  {12, "12 дней"}, {14, "14 дней"},
                                                    {21, "21 день"}, {22, "22 дня"},   {30, "30 дней"}, {101, "101 день"},
                                                    {111, "111 дней"}, {112, "112 дней"}};
    for (const auto &[n, text] : phrases)
        EXPECT_EQ(daysPhrase(n), QString::fromUtf8(text)) << n;
}

// storedDays falls back to 30 when nothing is stored. The table expects surrounding spaces to be
// trimmed and 0 and 3650 to be kept. Values above 3650, negative values, words, empty text and raw
// bytes all fall back to 30.
TEST(DueWindowSetting, KeepsTheDaysAndFallsBackToThirtyOnAnythingElse)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    {
        Registry registry(ini);
        EXPECT_EQ(DueWindow::storedDays(registry), 30) << "nothing kept yet";
        DueWindow::storeDays(registry, 45);
    }
    EXPECT_EQ(DueWindow::storedDays(Registry(ini)), 45) << "read back by a new start";
    const struct
    {
        QVariant kept;
        int days;
    } cases[] = {{QStringLiteral(" 7 "), 7},  {QStringLiteral("0"), 0},     {QStringLiteral("3650"), 3650},
                 {QStringLiteral("3651"), 30}, {QStringLiteral("-1"), 30},  {QStringLiteral("тридцать"), 30},
                 {QStringLiteral(""), 30},     {QByteArray("\x2d\0\0\0", 4), 30}};
    for (const auto &c : cases) {
        Registry registry(ini);
        // Writes the raw value straight through QSettings under DueWindow's key, so storedDays has
        // to cope with any type and text it finds there.
        registry.settings().setValue(QStringLiteral("Forms/TfmMain/DueSoonDays"), c.kept);
        EXPECT_EQ(DueWindow::storedDays(registry), c.days) << c.kept.toString().toStdString();
    }
    FixedDayMachine clock(date("15.01.2027"));
    // 5000 lies outside the range the settings accept, so the window starts at 30, as the next
    // line expects.
    DueWindow window(clock, 5000);
    EXPECT_EQ(window.days(), 30) << "out of range at the start";
    int changes = 0;
    QObject::connect(&window, &DueWindow::changed, [&] { ++changes; });
    // -2 is refused and 30 is already the value, so neither call may emit changed.
    window.setDays(-2);
    window.setDays(30);
    EXPECT_EQ(changes, 0) << "nothing taken, nothing changed";
    window.setDays(10);
    EXPECT_EQ(window.days(), 10);
    // Seen from 15.01.2027 with a window of 10, 25.01 is exactly 10 days ahead and Soon, and 26.01
    // is 11 days ahead and None.
    EXPECT_EQ(window.check(date("25.01.2027")).state, DueNear::Soon);
    EXPECT_EQ(window.check(date("26.01.2027")).state, DueNear::None);
    FixedDayMachine later(date("26.01.2027"));
    // Swapping the machine emits changed a second time after setDays(10). The same date is now
    // measured from 26.01.2027, one day after it, and so has Expired.
    window.setMachine(later);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(window.check(date("25.01.2027")).state, DueNear::Expired);
}

// The day as the machine's clock has it, kept between calls: it turns at local midnight, in
// either direction.
TEST(MachineToday, TurnsAtLocalMidnight)
{
    // Only now() is steered. today() is Machine's own and is expected to follow now(); the other
    // two overrides just complete the interface.
    struct Clock : Machine
    {
        QDateTime at;
        LockOwner self() override { return {}; }
        bool processRunning(qint64) override { return false; }
        QDateTime now() override { return at; }
    } clock;
    // The steps cross midnight forward and then go back an hour. They then try the first second of
    // 31.12 and the last second of 30.12. Last comes the same instant given in UTC, which must
    // still map to the local day.
    const QDateTime lastSecond(date("31.12.2026"), QTime(23, 59, 59)); // local time
    const struct
    {
        QDateTime at;
        const char *day;
    } steps[] = {{lastSecond, "31.12.2026"},          {lastSecond.addSecs(1), "01.01.2027"},
                 {lastSecond.addSecs(-3600), "31.12.2026"}, {lastSecond.addDays(-1).addSecs(1), "31.12.2026"},
                 {lastSecond.addDays(-1), "30.12.2026"},    {lastSecond.toUTC().addSecs(1), "01.01.2027"}};
    for (const auto &s : steps) {
        clock.at = s.at;
        EXPECT_EQ(clock.today(), date(s.day)) << s.at.toString(Qt::ISODate).toStdString();
    }
}

// ---------------------------------------------------------------- a generated folder

struct GeneratedFolder : ::testing::Test
{
    // Shared by the DueWindow and the model, so the lists, the report and the model measure the
    // same span ahead.
    static constexpr int kDays = 30;
    QTemporaryDir dir;
    // Declared before doc, which is built on it; members are constructed in declaration order.
    HeadlessDesktop desktop;
    ScheduleDocument doc{desktop};
    // A day on which the generated rows have both: due soon and already passed.
    FixedDayMachine clock{date("01.03.2026")};
    // Built on clock, which is declared just above and so is already constructed; the window
    // measures from 01.03.2026.
    DueWindow window{clock, kDays};
    // The rows expected Soon or Expired, worked out by modelDueRows from the generated files
    // alone, each with its key and signed days.
    std::vector<ModelDueRow> model;

    void SetUp() override
    {
        QString problem;
        // If no folder can be generated, the test is skipped with the reason instead of failing.
        if (!generateFolder(dir.path(), 3000, &problem))
            GTEST_SKIP() << problem.toStdString();
        doc.setFolder(dir.path());
        SilentDocumentView view;
        doc.load(view);
        // Any loss on load would make the tables differ from the files the model reads, so it
        // stops the test here.
        ASSERT_FALSE(doc.loadReport().hasLoss()) << doc.loadReport().text().toStdString();
        model = modelDueRows(dir.path(), clock.day, kDays);
    }
    // Joins seven schedule fields as text through modelKey, the same key the model gives its rows,
    // so the two sides can be compared directly.
    QString keyOf(memtable::RowId row)
    {
        memtable::Table &s = doc.tables().tSchedule;
        QStringList values;
        for (const char *name : {"client_branch_id", "instrument_id", "schedule_month", "maintenance_type_id",
                                 "si_category_id", "service_id", "service_place_id"})
            values << s.valueOf(row, s.fieldByName(QString::fromLatin1(name))).toString();
        return modelKey(values);
    }
    // A multiset, because rows with equal keys must be counted and not merged.
    std::multiset<QString> modelKeys(bool expired) const
    {
        std::multiset<QString> out;
        for (const ModelDueRow &r : model)
            if (r.expired == expired)
                out.insert(r.key);
        return out;
    }
};

TEST_F(GeneratedFolder, TheListsHoldTheModelsRowsFallingDueAndPassed)
{
    // More than 50 of each kind keeps the comparisons below from passing on nearly empty sets.
    ASSERT_GT(modelKeys(false).size(), 50u);
    ASSERT_GT(modelKeys(true).size(), 50u);
    const ScheduleDue due(doc.tables());
    for (const bool expired : {false, true}) {
        SCOPED_TRACE(expired ? "expired" : "soon");
        // Each list must hold exactly the model's keys of its kind, ordered by ascending due date.
        const DueList list = DueList::of(due, expired ? DueListKind::Expired : DueListKind::Soon, clock.day, kDays);
        std::multiset<QString> keys;
        for (const DueEntry &e : list.entries)
            keys.insert(keyOf(e.row));
        EXPECT_EQ(keys, modelKeys(expired));
        for (size_t i = 1; i < list.entries.size(); ++i)
            EXPECT_LE(list.entries[i - 1].check.due, list.entries[i].check.due) << "by due date";
    }
    // Both together, as the command line lists them; the days are the model's.
    const DueList both = DueList::of(due, DueListKind::SoonOrExpired, clock.day, kDays);
    // Together the two kinds make up the whole model, so the combined list must match its size.
    ASSERT_EQ(both.entries.size(), model.size());
    std::multiset<QString> shown, expected;
    for (const DueEntry &e : both.entries)
        shown.insert(keyOf(e.row) + u'|' + QString::number(e.near.days));
    for (const ModelDueRow &r : model)
        expected.insert(r.key + u'|' + QString::number(r.days));
    EXPECT_EQ(shown, expected);
}

TEST_F(GeneratedFolder, TheReportsDueRowsAreTheModelsByBranchWithTheirSerialNumbers)
{
    // The data set measures through window, so its days count from 01.03.2026 with 30 days ahead,
    // like the model.
    DueRowsDataSet rows(doc.tables(), window);
    rows.beginReading();
    ASSERT_EQ(rows.rowCount(), int(model.size()));
    std::multiset<QString> printed, expected;
    QString lastBranch;
    QDate lastDue;
    const int branch = rows.fieldIndex(u"ClientBranchName"), instrument = rows.fieldIndex(u"InstrumentName"),
              due = rows.fieldIndex(u"DueDate"), days = rows.fieldIndex(u"DaysToDue"),
              serials = rows.fieldIndex(u"VendorNumbers");
    for (rows.first(); !rows.eof(); rows.next()) {
        // The serial numbers come as one text joined by ", "; splitting and sorting makes the
        // check independent of their order.
        QStringList numbers = rows.text(serials).split(QStringLiteral(", "), Qt::SkipEmptyParts);
        numbers.sort();
        printed.insert(QStringList{rows.text(branch), rows.text(instrument), rows.text(due), rows.text(days),
                                   numbers.join(u',')}
                           .join(u'|'));
        // The printed due date is in dd.MM.yyyy, the format date() parses.
        const QDate d = date(rows.text(due).toLatin1().constData());
        // Order is checked only between neighbouring rows of the same branch; a new branch starts
        // the comparison again.
        if (rows.text(branch) == lastBranch) {
            EXPECT_LE(lastDue, d) << "within a branch by due date";
        }
        lastBranch = rows.text(branch);
        lastDue = d;
    }
    for (const ModelDueRow &r : model) {
        QStringList numbers = r.serials;
        numbers.sort();
        // Formatted as the report prints it, so the two multisets compare as text.
        expected.insert(QStringList{r.branch, r.instrument, r.due.toString(QStringLiteral("dd.MM.yyyy")),
                                    QString::number(r.days), numbers.join(u',')}
                            .join(u'|'));
    }
    EXPECT_EQ(printed, expected);
}

// ---------------------------------------------------------------- the list's forms

TEST(DueListForms, CsvHasAHeaderQuotesWhatWouldSplitAndSaysItIsUtf8)
{
    // From 15.01.2027 with 30 days, a due date of 20.01.2027 is Soon with 5 days, and 10.01.2027
    // below is Expired with -5.
    DueEntry soon;
    soon.check = checkDue(date("20.01.2026"), 12, 2027, 1);
    soon.near = checkDueNear(soon.check.due, date("15.01.2027"), 30);
    soon.instrument = QStringLiteral("Штангенциркуль");
    soon.model = QStringLiteral("ШЦ-II-250-0,05");
    // Quotes and a semicolon make this branch need CSV quoting.
    soon.branch = QStringLiteral("Цех \"Северный\"; склад");
    DueEntry expired = soon;
    expired.check = checkDue(date("10.01.2026"), 12, 2027, 1);
    expired.near = checkDueNear(expired.check.due, date("15.01.2027"), 30);
    expired.model.clear();
    expired.branch.clear();
    // The entries are given expired first; text() and csv() print them in that order.
    const DueList list{DueListKind::SoonOrExpired, date("15.01.2027"), 30, {expired, soon}};
    // The plain text has tabs between fields, no header and no quoting, and each empty field
    // prints as a dash.
    EXPECT_EQ(list.text(), QStringLiteral("Срок истёк\tШтангенциркуль\t—\t—\t1\t10.01.2027\t-5\n"
                                          "Скоро срок\tШтангенциркуль\tШЦ-II-250-0,05\tЦех \"Северный\"; склад\t1\t20.01.2027\t5\n"));
    const QByteArray csv = list.csv();
    // The byte order mark is checked first, and the rest is decoded after it.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << "the byte order mark";
    // The CSV has semicolon separators, CRLF line ends and a header row. The model with its comma
    // and the branch with its quotes and semicolon are put in double quotes, with inner quotes
    // doubled.
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)),
              QStringLiteral("Состояние;Прибор;Тип;Подразделение;М-ц;Срок поверки;Дней до срока\r\n"
                             "Срок истёк;Штангенциркуль;—;—;1;10.01.2027;-5\r\n"
                             "Скоро срок;Штангенциркуль;\"ШЦ-II-250-0,05\";\"Цех \"\"Северный\"\"; склад\";1;20.01.2027;5\r\n"));
    // The total of 420 comes from the caller; the two counts come from the list's own entries.
    EXPECT_EQ(list.summary(420), QStringLiteral("Строк графика: 420, на 15.01.2027 срок в ближайшие 30 дн.: 1, срок истёк: 1"));
    // The rows not in order keep their six columns.
    const DueList notInOrder{DueListKind::NotInOrder, {}, 0, {expired}};
    EXPECT_EQ(notInOrder.text(), ScheduleDue::listText({expired}));
    EXPECT_EQ(notInOrder.header().size(), 6);
}

} // namespace
} // namespace tabulon::test
