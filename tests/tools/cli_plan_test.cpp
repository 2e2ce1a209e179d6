// tabulon-cli due and next-year over the demo folder: the rows not in order, and next year's
// schedule written, checked and planned once more.
#include "clirun.h"
#include "support/testfolder.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// The number after text in a report, -1 when text is not there.
int numberAfter(const QString &report, const QString &text)
{
    // The text is escaped so that characters such as '(' match literally, and only the first
    // occurrence counts; text followed by anything other than digits also gives -1. For example, a
    // report containing "месяц 0: 12" with the text "месяц 0: " gives 12.
    const QRegularExpression re(QRegularExpression::escape(text) + QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch m = re.match(report);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(CliDue, ListsTheDemoRowsNotInOrderAndExitsWithOneOnAnOverdueRow)
{
    const CliRun r = cli({QStringLiteral("due"), demoFolder()});
    // The demo has overdue rows, so due exits 1 even though the run itself succeeded.
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The last stdout line is the summary; the other categories add up to the total: 13 + 10 + 6 +
    // 6 = 35.
    EXPECT_EQ(lines.takeLast(), QStringLiteral("Строк графика: 420, не в порядке: 35 (просрочено: 13, другой месяц: 10, "
                                               "не в этом году: 6, нет данных: 6)"));
    // Each row that is not in order gets one line with six tab-separated fields.
    ASSERT_EQ(lines.size(), 35);
    for (const QString &line : lines)
        EXPECT_EQ(line.split(u'\t').size(), 6) << line.toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Просрочено\t"))) << "the overdue rows come first";
    // The last line being a no-data row shows that rows are grouped by category, with no-data rows
    // at the end.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Нет данных\t")));
}

TEST(CliDue, ExitsWithZeroWhenNothingIsOverdue)
{
    TestFolder folder;
    folder.copyFrom(demoFolder());
    // The first schedule row only (due in its month) and no serial numbers.
    const QByteArray schedule = folder.readBytes(QStringLiteral("schedule.txt"));
    // second is the index of the second '\n', so left(second + 1) keeps the header and the first
    // data row together with its line end.
    const qsizetype second = schedule.indexOf('\n', schedule.indexOf('\n') + 1);
    folder.writeBytes(QStringLiteral("schedule.txt"), schedule.left(second + 1));
    const QByteArray serials = folder.readBytes(QStringLiteral("vendor_numbers.txt"));
    // Only the header line of vendor_numbers.txt is kept.
    folder.writeBytes(QStringLiteral("vendor_numbers.txt"), serials.left(serials.indexOf('\n') + 1));
    const CliRun r = cli({QStringLiteral("due"), folder.path()});
    // With no overdue row, due exits 0.
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Строк графика: 1, не в порядке: 0"))) << r.out.toStdString();
}

TEST(CliNextYear, TheDemoTwoYearsOn)
{
    TestFolder out;
    const QString y2028 = out.filePath(QStringLiteral("2028")), y2029 = out.filePath(QStringLiteral("2029"));
    // The demo's schedule year becomes 2028 in the first run; the second run goes from 2028 to
    // 2029, and each result is checked to load.
    const CliRun first = cli({QStringLiteral("next-year"), demoFolder(), QStringLiteral("--to"), y2028});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("График на 2028 год по графику на 2027 год"))) << first.out.toStdString();

    // The folder loads whole, with as many rows and serial numbers as the report says.
    const int rows = numberAfter(first.out, QStringLiteral("Строк графика: 420, в новом графике: "));
    // Each prefix fixes the old total, so a changed demo total also makes numberAfter return -1
    // and fails the assertions below.
    const int serials = numberAfter(first.out, QStringLiteral("Заводских номеров: 1134, в новом графике: "));
    const int records = numberAfter(first.out, QStringLiteral("Записей о поверке экземпляров: 217, в новом графике: "));
    ASSERT_GT(rows, 0);
    ASSERT_GT(serials, 0);
    // Every verification record is carried over, not only some of them.
    EXPECT_EQ(records, 217) << "the certificates go with their units";
    const CliRun check = cli({QStringLiteral("check"), y2028});
    EXPECT_EQ(check.code, 0);
    // check's counts must equal what next-year reported writing, with nothing skipped.
    EXPECT_TRUE(check.out.contains(QStringLiteral("Строк графика: %1, заводских номеров: %2, записей о поверке: %3, пропущено: 0")
                                       .arg(rows).arg(serials).arg(records)))
        << check.out.toStdString();
    QFile ini(y2028 + QStringLiteral("/config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The new folder's config.ini names the new year.
    EXPECT_TRUE(ini.readAll().contains("year=2028"));

    // The year after: rows that waited in month 0 come back in the month they fall due, and the
    // new schedule has every row in its month or waiting, none overdue.
    const int waiting = numberAfter(first.out, QStringLiteral("  месяц 0: "));
    // The 2028 schedule must have rows waiting in month 0, or the second run would prove nothing.
    ASSERT_GT(waiting, 0);
    const CliRun second = cli({QStringLiteral("next-year"), y2028, QStringLiteral("--to"), y2029});
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    // Each row that leaves month 0 prints one ": месяц 0 → " line; it is counted and bounded by
    // how many rows were waiting.
    const int back = int(second.out.count(QStringLiteral(": месяц 0 → ")));
    EXPECT_GT(back, 0);
    EXPECT_LE(back, waiting);
    const int notDue = numberAfter(second.out, QStringLiteral("Не в 2029 году (месяц 0): "));
    const CliRun due = cli({QStringLiteral("due"), y2029});
    EXPECT_EQ(due.code, 0) << due.out.toStdString();
    // In the 2029 schedule the only rows out of order are those not due that year, so their count
    // equals notDue and due exits 0.
    EXPECT_TRUE(due.out.contains(QStringLiteral("не в порядке: %1 (просрочено: 0, другой месяц: 0, не в этом году: %1, "
                                                "нет данных: 0)").arg(notDue)))
        << due.out.toStdString();
    EXPECT_EQ(cli({QStringLiteral("check"), y2029}).code, 0);
}

TEST(CliNextYear, RefusesATargetThatIsNotAnEmptyFolderOfItsOwn)
{
    TestFolder out;
    // Writing one file makes out a non-empty target.
    out.write(QStringLiteral("schedule.txt"), QStringLiteral("x|\n"));
    TestFolder damaged;
    damaged.copyFrom(demoFolder());
    QByteArray measures = damaged.readBytes(QStringLiteral("measure_types.txt"));
    // Every '|1|' field becomes "x", so a measure_types.txt row fails to load and next-year from
    // this folder needs --accept-loss.
    measures.replace("|1|", "|x|");
    damaged.writeBytes(QStringLiteral("measure_types.txt"), measures);
    const auto before = out.snapshot();
    // Missing --to and due with no folder are usage errors that exit 2; a wrong target and a lossy
    // source exit 1.
    const struct
    {
        QStringList args;
        int code;
        const char *says;
    } cases[] = {
        {{"next-year", demoFolder(), "--to", out.path()}, 1, "не пуста"},
        {{"next-year", demoFolder(), "--to", demoFolder()}, 1, "папка этого графика"},
        {{"next-year", damaged.path(), "--to", out.filePath("new")}, 1, "--accept-loss"},
        {{"next-year", demoFolder()}, 2, "--to OUT"},
        {{"due"}, 2, "Использование:"},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    // No run changed out, and the lossy case did not create its "new" target.
    EXPECT_EQ(out.snapshot(), before);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("new"))));
}

} // namespace
} // namespace tabulon::test
