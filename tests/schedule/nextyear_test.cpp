// Next year's schedule: the planning rule per row, rows meeting on one key, serial numbers
// following their rows, the report, and the folder written and read back.
#include "rulesfixture.h"
#include "memtable/rowstore.h"
#include "schedule/nextyearplan.h"
#include "schedule/nextyearwriter.h"
#include "schedule/planreport.h"
#include "support/faultyfilesystem.h"

#include <QDir>
#include <QTemporaryDir>

namespace tabulon::test {
namespace {

// Parses dd.MM.yyyy. An empty string gives an invalid QDate, which the cases use for "no date"
// both as input and as the expected value.
QDate date(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

// One row of the planning table. The inputs are the row's year, month, last verification date and
// interval in months; the rest are the expected outcome, month, last date and due date.
struct RuleCase
{
    const char *what;
    int rowYear;
    int month;
    const char *last;
    int interval;
    PlanOutcome outcome;
    int toMonth;
    const char *toLast;
    const char *due;
};

class PlanRule : public ::testing::TestWithParam<RuleCase>
{
};

// This year is 2027.
TEST_P(PlanRule, GivesOutcomeMonthLastDateAndDue)
{
    const RuleCase &c = GetParam();
    SCOPED_TRACE(c.what);
    // planRow takes this year, the row's year, its month, its last date and the interval. For
    // example, 15.03.2026 every 12 months gives this year's verification on 15.03.2027 and a due
    // date of 15.03.2028, so the row is Due in month 3.
    const RowPlan p = planRow(2027, c.rowYear, c.month, date(c.last), c.interval);
    EXPECT_EQ(p.outcome, c.outcome);
    EXPECT_EQ(p.month, c.toMonth);
    // Only a Later row keeps its own year; every other outcome plans into 2028, the year after
    // 2027.
    EXPECT_EQ(p.year, c.outcome == PlanOutcome::Later ? c.rowYear : 2028);
    EXPECT_EQ(p.lastDate, date(c.toLast));
    EXPECT_EQ(p.due, date(c.due));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanRule,
    ::testing::Values(
        RuleCase{"due again in its month", 2027, 3, "15.03.2026", 12, PlanOutcome::Due, 3, "15.03.2027", "15.03.2028"},
        RuleCase{"verified earlier this year: due next year in another month", 2027, 9, "10.03.2027", 12,
                 PlanOutcome::Due, 3, "10.03.2027", "10.03.2028"},
        RuleCase{"no last date: verified on the 1st of its month", 2027, 5, "", 12, PlanOutcome::Due, 5, "01.05.2027",
                 "01.05.2028"},
        RuleCase{"not due next year", 2027, 5, "20.05.2025", 24, PlanOutcome::NotDue, 0, "20.05.2027", "20.05.2029"},
        RuleCase{"6 months: the first due date of next year", 2027, 3, "10.09.2026", 6, PlanOutcome::Due, 3,
                 "10.03.2027", "10.03.2028"},
        RuleCase{"31st verified in a 30-day month", 2027, 4, "31.01.2026", 12, PlanOutcome::Due, 4, "30.04.2027",
                 "30.04.2028"},
        RuleCase{"leap day", 2027, 2, "29.02.2024", 12, PlanOutcome::Due, 2, "28.02.2027", "28.02.2028"},
        RuleCase{"last date in the future", 2027, 6, "10.06.2028", 12, PlanOutcome::NotDue, 0, "10.06.2028",
                 "10.06.2029"},
        RuleCase{"month 0, verified this year", 2027, 0, "12.02.2027", 12, PlanOutcome::Due, 2, "12.02.2027",
                 "12.02.2028"},
        RuleCase{"month 0, falls due next year", 2027, 0, "15.05.2026", 24, PlanOutcome::Due, 5, "15.05.2026",
                 "15.05.2028"},
        RuleCase{"month 0, not due next year", 2027, 0, "15.05.2026", 36, PlanOutcome::NotDue, 0, "15.05.2026",
                 "15.05.2029"},
        RuleCase{"month 0, overdue", 2027, 0, "15.05.2025", 12, PlanOutcome::Overdue, 1, "15.05.2025", "15.05.2026"},
        RuleCase{"month 0, no last date", 2027, 0, "", 12, PlanOutcome::NoDate, 0, "", ""},
        RuleCase{"no interval", 2027, 4, "15.04.2026", 0, PlanOutcome::NoInterval, 4, "15.04.2026", ""},
        RuleCase{"a row of a later year", 2028, 4, "15.04.2026", 12, PlanOutcome::Later, 4, "15.04.2026", ""}),
    [](const ::testing::TestParamInfo<RuleCase> &info) { return "case" + std::to_string(info.index); });

// A unit's certificate gives the due date after a verification this year; one of an earlier
// verification says nothing of the next (this year's in the row's month is taken).
TEST(PlanRuleWithCertificate, TakesTheValidUntilDateAfterThisYearsVerification)
{
    // Cases with a certificate's valid-until date. Every row is of 2027 with a 12-month interval.
    const struct
    {
        const char *what;
        int month;
        const char *last, *validUntil;
        PlanOutcome outcome;
        int toMonth;
        const char *due;
    } cases[] = {
        {"verified this year, certificate into next", 3, "15.02.2027", "14.02.2028", PlanOutcome::Due, 2, "14.02.2028"},
        {"verified this year, a short certificate", 3, "15.02.2027", "14.08.2027", PlanOutcome::Due, 8, "14.08.2028"},
        {"verified last year: this year's is in its month", 3, "15.02.2026", "14.05.2026", PlanOutcome::Due, 3, "15.03.2028"},
        {"month 0: the certificate says when", 0, "15.05.2026", "14.05.2028", PlanOutcome::Due, 5, "14.05.2028"},
        {"month 0: run out before next year", 0, "15.05.2026", "14.11.2027", PlanOutcome::Overdue, 1, "14.11.2027"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The extra argument is the certificate's valid-until date. In the short-certificate case,
        // a verification on 15.02.2027 valid to 14.08.2027 moves the row to month 8, due
        // 14.08.2028. A certificate from a 2026 verification leaves the row on 15.03.2027 plus 12
        // months.
        const RowPlan p = planRow(2027, 2027, c.month, date(c.last), 12, date(c.validUntil));
        EXPECT_EQ(p.outcome, c.outcome);
        EXPECT_EQ(p.month, c.toMonth);
        EXPECT_EQ(p.due, date(c.due));
    }
}

// Instruments 21 and 23 are checked every 12 months, 22 every 24.
struct NextYear : RulesFixture
{
    // Receives the folders written by writeNextYear, kept apart from the loaded one.
    QTemporaryDir out;

    void SetUp() override
    {
        auto row = [](int branch, int instrument, const char *month, const char *count, const char *defective,
                      const char *last, const char *notes) {
            // A schedule row of year 2027. The lambda's arguments fill the branch, instrument,
            // month, counts, last date and notes; the other fields are fixed.
            return QStringList{g(31), g(41), g(branch), g(instrument), month, "2027", count, defective, g(51), g(71),
                               g(1), last, QString::fromUtf8(notes), "", "МП", "1,5", "0", "1,6"};
        };
        // Traced through the rule: the first row, 15.03.2026 every 12 months, plans into March
        // 2028. The second, month 0 and verified 20.03.2027, also lands in March on the same
        // branch and instrument, so the two merge. Instrument 22, 10.05.2025 every 24 months, is
        // next due 10.05.2029 (NotDue). Instrument 23 ran out on 01.02.2026 (Overdue, January).
        scheduleRows = {
            row(61, 21, "3", "3", "", "15.03.2026", "Совместить с ППР"),
            row(61, 21, "0", "2", "1", "20.03.2027", "После ремонта"), // verified in March: meets the first
            row(62, 22, "5", "1", "", "10.05.2025", ""),                // due again in 2029
            row(62, 23, "0", "1", "", "01.02.2025", ""),                // overdue, in no month
        };
        auto serial = [](int branch, int instrument, const char *month, const char *number) {
            return QStringList{g(branch), g(31), g(41), g(instrument), month, g(71), g(51), number, ""};
        };
        // A1 and A2 follow the March row, and A2 and B1 the month-0 row, so the merged row meets
        // A2 twice. C1 follows instrument 22. Z9 sits on branch 61, instrument 23, month 7, where
        // there is no schedule row.
        serialRows = {serial(61, 21, "3", "A1"), serial(61, 21, "3", "A2"), serial(61, 21, "0", "A2"),
                      serial(61, 21, "0", "B1"), serial(62, 22, "5", "C1"), serial(61, 23, "7", "Z9")};
        load();
        ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    }

    // Month and number of every planned serial number, in the plan's order.
    static QStringList plannedSerials(const NextYearPlan &plan, Table &v)
    {
        // Each planned serial becomes "month:number". The number is read from the given table's
        // vendor_number field at the serial's source row.
        QStringList out;
        for (const PlannedSerial &p : plan.serials)
            out << QStringLiteral("%1:%2").arg(p.month).arg(v.valueOf(p.source, v.fieldByName(u"vendor_number")).toString());
        return out;
    }
};

TEST_F(NextYear, MergesRowsMeetingOnOneKeyAndSerialNumbersFollowTheirRows)
{
    const NextYearPlan plan = planNextYear(doc.tables());
    ASSERT_TRUE(plan.problem.isEmpty());
    EXPECT_EQ(plan.toYear, 2028);
    // Four source rows become three planned rows because the first two merge.
    ASSERT_EQ(plan.rows.size(), 3u);
    EXPECT_EQ(plan.sourceRows, 4);

    const PlannedRow &merged = plan.rows[0];
    EXPECT_EQ(merged.sources.size(), 2u);
    // The merged row takes March and adds the counts (3 + 2 = 5). It keeps the one defective unit,
    // takes the earlier last date (15.03.2027 against 20.03.2027) and joins both notes with "; ".
    EXPECT_EQ(merged.month, 3);
    EXPECT_EQ(merged.countPerfect, 5);
    EXPECT_EQ(merged.countDefective.toInt(), 1);
    EXPECT_EQ(merged.lastDate, QDate(2027, 3, 15)) << "the earlier of the two";
    EXPECT_EQ(merged.notes, QStringLiteral("Совместить с ППР; После ремонта"));
    EXPECT_EQ(plan.rows[1].outcome, PlanOutcome::NotDue);
    EXPECT_EQ(plan.rows[2].outcome, PlanOutcome::Overdue);
    EXPECT_EQ(plan.rows[2].month, 1);
    ASSERT_EQ(plan.merges.size(), 1u);

    // Serials take the month of the row they now follow: C1 moves from month 5 to 0 with its
    // NotDue row, and the unmatched Z9 is carried with its own month 7.
    EXPECT_EQ(plannedSerials(plan, v), (QStringList{"3:A1", "3:A2", "3:B1", "0:C1", "7:Z9"}));
    ASSERT_EQ(plan.droppedSerials.size(), 1u) << "the second A2 of the merged rows";
    EXPECT_EQ(plan.sourceSerials, 6);

    // The report is checked only for lines it must contain, so other lines and their order may
    // change. Its numbers are those asserted above.
    const QString report = planReportText(plan, doc.tables());
    for (const char *line : {"Строк графика: 4, в новом графике: 3 (объединено: 1)",
                             "Заводских номеров: 6, в новом графике: 5 (не перенесено: 1)",
                             "Не в 2028 году (месяц 0): 1",
                             "Просрочены и не стояли в графике, поставлены на январь: 1",
                             "  Манометр МП — Цех 1, март: строка месяца 0 объединена со строкой месяца 3, количество 5, "
                             "дата последней поверки 15.03.2027 (более ранняя)",
                             "  A2 (месяц 0): номер уже есть у строки Манометр МП — Цех 1",
                             "  Z9 (месяц 7)",
                             "  Манометр без модели МП — Цех 2: срок 01.02.2026, поставлено на январь"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << "\n" << report.toStdString();
}

// A row of a later year keeps its month; a row planned into the same month meets it on the
// key, which has no year, and the two become one.
struct NextYearLaterRow : RulesFixture
{
    void SetUp() override
    {
        // These rows differ only in month, year and last date; everything else is shared, so they
        // share the merge key.
        auto row = [](const char *month, const char *year, const char *last) {
            return QStringList{g(31), g(41), g(61), g(21), month, year, "1", "", g(51), g(71), g(1), last, "", "", "",
                               "", "", ""};
        };
        // The 2027 row, verified 10.04.2027, plans into April 2028. The 2029 row is Later and
        // keeps April. Both then stand in month 4 and merge into one row with count 2.
        scheduleRows = {row("3", "2027", "10.04.2027"), row("4", "2029", "")};
        serialRows = {};
        load();
    }
};

TEST_F(NextYearLaterRow, MergesWithARowPlannedIntoItsMonth)
{
    const NextYearPlan plan = planNextYear(doc.tables());
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].month, 4);
    EXPECT_EQ(plan.rows[0].countPerfect, 2);
    QTemporaryDir out;
    // A plan holding such a merge must still write.
    EXPECT_TRUE(writeNextYear(doc.tables(), plan, out.filePath(QStringLiteral("next")), desktop));
}

TEST_F(NextYear, WritesAFolderThatLoadsWholeAndPlansOnTheYearAfter)
{
    const auto before = folder.snapshot();
    const NextYearPlan plan = planNextYear(doc.tables());
    const QString target = out.filePath(QStringLiteral("2028"));
    ASSERT_TRUE(writeNextYear(doc.tables(), plan, target, desktop));
    EXPECT_EQ(folder.snapshot(), before) << "the loaded folder is not touched";

    ScriptedDesktop otherDesktop;
    ScheduleDocument next(otherDesktop);
    next.setFolder(target);
    next.load(view);
    EXPECT_TRUE(next.loadReport().isEmpty()) << next.loadReport().text().toStdString();
    TableSet &t = next.tables();
    EXPECT_EQ(t.tSetup.fieldByName(u"year").asInteger(), 2028);
    EXPECT_EQ(t.tSetup.fieldByName(u"client_name").asString(), QStringLiteral("ООО «Тест»"));
    // The written folder holds exactly the planned rows and serials, and the catalogues unchanged.
    EXPECT_EQ(t.tSchedule.totalRowCount(), int(plan.rows.size()));
    EXPECT_EQ(t.tVendorNumbers.totalRowCount(), int(plan.serials.size()));
    EXPECT_EQ(t.tInstruments.totalRowCount(), 3) << "the catalogues as they are";
    // Instrument 22's NotDue row is written with month 0 and reads back with the state for rows
    // not in this year.
    ASSERT_TRUE(t.tSchedule.locate({QStringLiteral("instrument_id")}, {g(22)}));
    EXPECT_EQ(t.tSchedule.fieldByName(u"schedule_month").asInteger(), 0);
    EXPECT_EQ(t.tSchedule.fieldByName(u"DueState").asString(), QStringLiteral("Не в этом году"));

    // The year after: the row not due in 2028 comes back in its month.
    const NextYearPlan after = planNextYear(t);
    bool back = false;
    for (const PlannedRow &r : after.rows)
        if (t.tSchedule.valueOf(r.sources.front(), t.tSchedule.fieldByName(u"instrument_id")).toString() == g(22)) {
            // Planning the written 2028 folder brings instrument 22 back: last verified 10.05.2027
            // every 24 months, it falls due 10.05.2029, so it is Due in May 2029.
            EXPECT_EQ(r.outcome, PlanOutcome::Due);
            EXPECT_EQ(r.month, 5);
            EXPECT_EQ(r.year, 2029);
            back = true;
        }
    EXPECT_TRUE(back);
}

TEST_F(NextYear, RefusesTheLoadedFolderAndAnyFolderNotEmpty)
{
    // "empty" is accepted. "hidden" holds only a dot-file, which still makes it not empty, and the
    // message names that file.
    QDir(out.path()).mkpath(QStringLiteral("empty"));
    QDir(out.path()).mkpath(QStringLiteral("hidden"));
    QFile lock(out.filePath(QStringLiteral("hidden/.tabulon.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    QFile plain(out.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The cases are: the loaded folder, also when spelled with "/."; a folder holding only a
    // hidden file; `out` itself; a plain file; no path; and two accepted targets, one of which
    // does not exist yet and is two levels deep.
    const struct
    {
        QString target;
        const char *problem; // empty: accepted
    } cases[] = {
        {folder.path(), "папка этого графика"},
        {folder.path() + QStringLiteral("/."), "папка этого графика"},
        {out.filePath(QStringLiteral("hidden")), "не пуста (.tabulon.lock)"},
        {out.path(), "не пуста"},
        {out.filePath(QStringLiteral("file.txt")), "не папка"},
        {QString(), "Не указана папка"},
        {out.filePath(QStringLiteral("empty")), ""},
        {out.filePath(QStringLiteral("new/deeper")), ""},
    };
    for (const auto &c : cases) {
        // Checked against the loaded folder's path, which is what the first two cases name.
        const QString problem = nextYearTargetProblem(c.target, folder.path());
        if (*c.problem)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.target.toStdString() << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << c.target.toStdString() << ": " << problem.toStdString();
    }
}

TEST_F(NextYear, AFailedWriteLeavesNoFileAndNoFolderItMade)
{
    const NextYearPlan plan = planNextYear(doc.tables());
    // Set before the failing writes, whose system-error messages the test checks at its end.
    desktop.allowSystemErrors(true);
    // Runs once for a target the writer must create and once for one that already exists and is
    // empty.
    for (const bool exists : {false, true}) {
        const QString target = out.filePath(exists ? QStringLiteral("there") : QStringLiteral("made"));
        if (exists)
            QDir().mkpath(target);
        FaultyFileSystem fs;
        // The fifth rename fails with ENOSPC, and fired() then shows the write got that far.
        fs.failAt(FaultyFileSystem::Op::Rename, 5, ENOSPC);
        EXPECT_FALSE(writeNextYear(doc.tables(), plan, target, desktop, &fs));
        EXPECT_TRUE(fs.fired());
        // A folder the writer made is removed again; an existing one stays and is left empty,
        // hidden entries included.
        EXPECT_EQ(QFileInfo::exists(target), exists);
        if (exists) {
            EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        }
    }
    EXPECT_FALSE(desktop.messages().empty()) << "the system's reason was shown";
}

// Units verified this year with certificates: the unit falling due first plans its row, and the
// records go with their units (a record both merged rows had, once).
TEST_F(NextYear, PlansFromAUnitsCertificateAndCarriesTheRecords)
{
    // Verification records that differ only in month, serial number, day, certificate and
    // valid-until date.
    auto record = [](const char *month, const char *number, const char *day, const char *certificate, const char *until) {
        return QStringList{g(61), g(31), g(41), g(21), month, g(71), g(51), number, day, QString::fromUtf8(certificate),
                           until, QStringLiteral("годен"), ""};
    };
    // A1 of the March row and A2, B1 of the month-0 row were verified in March with certificates
    // to the day before: both rows land in March and merge; A2's record stands under both.
    recordRows = {record("3", "A1", "15.03.2027", "С-1", "14.03.2028"), record("3", "A1", "15.03.2026", "С-0", "14.03.2027"),
                  record("0", "A2", "20.03.2027", "С-2", "19.03.2028"), record("0", "B1", "20.03.2027", "С-3", "19.03.2028"),
                  record("3", "A2", "20.03.2027", "С-2", "19.03.2028")};
    load();
    ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    NextYearPlan plan = planNextYear(doc.tables());
    // A1's 2027 record and the records of A2 and B1 all land in March, so the two rows of
    // instrument 21 still merge.
    ASSERT_EQ(plan.rows.size(), 3u);
    EXPECT_EQ(plan.rows[0].month, 3);
    EXPECT_EQ(plan.rows[0].sources.size(), 2u);
    // The due date comes from the earlier unit certificate, 14.03.2028, not from the row's
    // 15.03.2027 plus 12 months.
    EXPECT_EQ(plan.rows[0].due, QDate(2028, 3, 14)) << "A1's certificate, a day before the row's own date says";
    EXPECT_EQ(plan.sourceRecords, 5);
    // Five records go in and four are carried: A2's record, present under both merged rows, is
    // kept once.
    EXPECT_EQ(plan.records.size(), 4u);
    EXPECT_EQ(plan.droppedRecords, 1);
    QString report = planReportText(plan, doc.tables());
    for (const char *line : {"Записей о поверке экземпляров: 5, в новом графике: 4 (не перенесено: 1)",
                             "Спланировано по датам поверки экземпляров (свидетельствам): 1, из них в другой месяц, "
                             "чем по дате строки: 0"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << "\n" << report.toStdString();

    const QString target = out.filePath(QStringLiteral("2028"));
    ASSERT_TRUE(writeNextYear(doc.tables(), plan, target, desktop));
    {
        ScriptedDesktop otherDesktop;
        ScheduleDocument next(otherDesktop);
        next.setFolder(target);
        next.load(view);
        EXPECT_TRUE(next.loadReport().isEmpty()) << next.loadReport().text().toStdString();
        // Records are read back in file order as "number:month". Both A1 records and the month-0
        // records now stand under month 3.
        Table &r = next.tables().tVerifications;
        QStringList carried;
        for (memtable::RowId id : r.store().naturalOrder())
            carried << r.valueOf(id, r.fieldByName(u"vendor_number")).toString() + u':'
                           + QString::number(r.valueOf(id, r.fieldByName(u"schedule_month")).toInt());
        EXPECT_EQ(carried, (QStringList{"A1:3", "A1:3", "A2:3", "B1:3"}));
        // In the new folder the row's last date is A1's: its certificate still decides.
        Table &t = next.tables().tSchedule;
        ASSERT_TRUE(t.locate({QStringLiteral("instrument_id"), QStringLiteral("schedule_month")}, {g(21), 3}));
        // The written row keeps A1's verification day as its last date, and its due date still
        // comes from A1's certificate.
        EXPECT_EQ(t.fieldByName(u"verification_last_date").asDate(), QDate(2027, 3, 15));
        EXPECT_EQ(t.fieldByName(u"DueState").asString(), QStringLiteral("В порядке"));
        EXPECT_EQ(t.fieldByName(u"DueDate").asDate(), QDate(2028, 3, 14));
    }

    // A1 verified in January: it falls due before the others, whose row's own date says March,
    // and the report says so.
    recordRows = {record("3", "A1", "15.01.2027", "С-1", "14.01.2028")};
    load();
    plan = planNextYear(doc.tables());
    // The month comes from A1's certificate, valid to 14.01.2028. ownMonth keeps the March that
    // the row's own date gives, and the report prints it beside the certificate's month.
    EXPECT_EQ(plan.rows[0].month, 1);
    EXPECT_EQ(plan.rows[0].ownMonth, 3);
    EXPECT_TRUE(plan.rows[0].unit.startsWith(QStringLiteral("заводской № A1, свидетельство № С-1"))) << plan.rows[0].unit.toStdString();
    report = planReportText(plan, doc.tables());
    EXPECT_TRUE(report.contains(QStringLiteral("Месяц по свидетельству экземпляра, срок которого раньше, а не по дате строки:\n"
                                               "  Манометр МП — Цех 1: заводской № A1, свидетельство № С-1 действительно до "
                                               "14.01.2028 → январь (срок 14.01.2028), по дате строки — март")))
        << report.toStdString();
}

} // namespace
} // namespace tabulon::test
