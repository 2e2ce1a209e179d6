// tabulon-cli due --within over a generated folder: the rows a model worked out from the files
// computes as falling due within the days or passed, as of the day the command runs (pinned with
// faketime where it is installed), as text and as CSV; and the exit codes.
#include "clirun.h"
#include "support/duemodel.h"
#include "support/testfolder.h"

#include <QDate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace tabulon::test {
namespace {

// The command run as of a day: pinned with faketime when it is there, else today, the day
// read again after the run so that a run across midnight is not judged by the wrong one.
struct DayRun
{
    // Exit code and output decoded from UTF-8.
    CliRun run;
    QByteArray bytes; // what it printed, as printed
    // The day the run was judged by: wanted when faketime pinned it, else the date read just
    // before the run.
    QDate day;
};

DayRun runOn(const QDate &wanted, const QStringList &args)
{
    // Empty when faketime is not on the search path, which switches to the real date.
    const QString faketime = QStandardPaths::findExecutable(QStringLiteral("faketime"));
    // Loops only without faketime, and only when the date changed during the run.
    for (;;) {
        const QDate before = faketime.isEmpty() ? QDate::currentDate() : wanted;
        QProcess p;
        if (faketime.isEmpty())
            p.start(QStringLiteral(TABULON_CLI), args);
        else
            p.start(faketime, QStringList{wanted.toString(Qt::ISODate), QStringLiteral(TABULON_CLI)} + args);
        // A timeout only records a failure; whatever output was produced by then is still used.
        EXPECT_TRUE(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        // Midnight passed during the run, so its output may belong to either day; it is thrown
        // away and the command rerun.
        if (faketime.isEmpty() && QDate::currentDate() != before)
            continue;
        // Standard output kept both decoded and raw, so the CSV case can check its leading bytes.
        return {CliRun{p.exitCode(), QString::fromUtf8(out), QString::fromUtf8(p.readAllStandardError())}, out, before};
    }
}

// Splits a CSV line of ours: ';' between cells, '"' around a cell holding one, '""' inside.
QStringList csvCells(const QString &line)
{
    QStringList out;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A doubled quote inside a quoted cell yields one quote and skips the second, e.g.
        // "a;""b""" gives a;"b".
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
            cell += u'"', ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u';' && !quoted)
            out << cell, cell.clear();
        else
            cell += c;
    }
    // The last cell is added after the loop, so a line with no ';' gives one cell and an empty
    // line one empty cell.
    out << cell;
    return out;
}

// State, instrument, department, month, due date and days: what both sides say of a row.
QString lineOf(const QStringList &cells)
{
    // Index 2, the type column, is left out; value() gives empty text for a missing index, so a
    // short line compares with blanks instead of crashing.
    return QStringList{cells.value(0), cells.value(1), cells.value(3), cells.value(4), cells.value(5), cells.value(6)}.join(u'|');
}

TEST(CliDueWithin, ListsTheModelsRowsAsTextAndCsvAndExitsWithOneOnAPassedDate)
{
    QTemporaryDir dir;
    QString problem;
    // Skipped, not failed, when the folder cannot be generated.
    if (!generateFolder(dir.path(), 3000, &problem))
        GTEST_SKIP() << problem.toStdString();
    const DayRun text = runOn(QDate(2026, 3, 1), {QStringLiteral("due"), dir.path(), QStringLiteral("--within"), QStringLiteral("30")});
    // The model is computed for the day the run actually used, which without faketime is today
    // rather than the wanted date.
    const std::vector<ModelDueRow> model = modelDueRows(dir.path(), text.day, 30);
    std::multiset<QString> expected;
    int expired = 0;
    for (const ModelDueRow &r : model) {
        // The same six fields lineOf picks from a printed line: an empty branch shows as a dash,
        // the due date as dd.MM.yyyy.
        expected.insert(QStringList{r.expired ? QStringLiteral("Срок истёк") : QStringLiteral("Скоро срок"), r.instrument,
                                    r.branch.isEmpty() ? QStringLiteral("—") : r.branch, QString::number(r.month),
                                    r.due.toString(QStringLiteral("dd.MM.yyyy")), QString::number(r.days)}
                            .join(u'|'));
        expired += r.expired;
    }
    // Exit code 1 exactly when some row has passed its date, else 0.
    EXPECT_EQ(text.run.code, expired > 0 ? 1 : 0) << text.run.err.toStdString();
    QStringList lines = text.run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The summary is the last line; the count falling due is the model's rows minus the expired
    // ones.
    EXPECT_EQ(lines.takeLast(), QStringLiteral("Строк графика: 3000, на %1 срок в ближайшие 30 дн.: %2, срок истёк: %3")
                                    .arg(text.day.toString(QStringLiteral("dd.MM.yyyy")))
                                    .arg(int(model.size()) - expired)
                                    .arg(expired));
    std::multiset<QString> printed;
    for (const QString &line : lines) {
        const QStringList cells = line.split(u'\t');
        EXPECT_EQ(cells.size(), 7) << line.toStdString();
        printed.insert(lineOf(cells));
    }
    // Multisets because the order of rows is not checked and two rows may print alike.
    EXPECT_EQ(printed, expected);

    const DayRun csv = runOn(QDate(2026, 3, 1), {QStringLiteral("due"), dir.path(), QStringLiteral("--within"), QStringLiteral("30"),
                                                 QStringLiteral("--format"), QStringLiteral("csv")});
    // The expected rows hold only for the same day, so the CSV run must be judged by the text
    // run's day.
    ASSERT_EQ(csv.day, text.day);
    EXPECT_EQ(csv.run.code, text.run.code);
    ASSERT_TRUE(csv.bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with its byte order mark";
    // Three leading bytes dropped, then the rows split on CRLF.
    QStringList rows = QString::fromUtf8(csv.bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.takeFirst(), QStringLiteral("Состояние;Прибор;Тип;Подразделение;М-ц;Срок поверки;Дней до срока"));
    std::multiset<QString> sheet;
    for (const QString &row : rows) {
        const QStringList cells = csvCells(row);
        EXPECT_EQ(cells.size(), 7) << row.toStdString();
        sheet.insert(lineOf(cells));
    }
    EXPECT_EQ(sheet, expected);
}

TEST(CliDueWithin, ExitsWithZeroWhenNoDateHasPassed)
{
    TestFolder folder;
    folder.copyFrom(demoFolder());
    // The first schedule row only, verified today; no serial numbers.
    QByteArray schedule = folder.readBytes(QStringLiteral("schedule.txt"));
    // Index of the second newline, so that the header line and the first row are kept.
    const qsizetype second = schedule.indexOf('\n', schedule.indexOf('\n') + 1);
    schedule = schedule.left(second + 1);
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    // The row's verification date set to today, so nothing has passed; if the row holds no such
    // date the bytes stay as they are.
    schedule.replace(QByteArray("|08.01.2026|"), QByteArray("|" + today + "|"));
    folder.writeBytes(QStringLiteral("schedule.txt"), schedule);
    const QByteArray serials = folder.readBytes(QStringLiteral("vendor_numbers.txt"));
    // Keeps only up to the first newline of the serial numbers file.
    folder.writeBytes(QStringLiteral("vendor_numbers.txt"), serials.left(serials.indexOf('\n') + 1));
    const CliRun r = cli({QStringLiteral("due"), folder.path(), QStringLiteral("--within"), QStringLiteral("30")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("срок в ближайшие 30 дн.: 0, срок истёк: 0"))) << r.out.toStdString();
}

TEST(CliDueWithin, RefusesWhatIsNoNumberOfDaysOrFormat)
{
    // Each case pairs arguments with a fragment that stderr must contain.
    const struct
    {
        QStringList args;
        const char *says;
    } cases[] = {
        {{"due", demoFolder(), "--within", "тридцать"}, "--within ожидает число дней от 0 до 3650"},
        {{"due", demoFolder(), "--within", "-1"}, "--within ожидает число дней"},
        {{"due", demoFolder(), "--within", "3651"}, "--within ожидает число дней"},
        {{"due", demoFolder(), "--format", "xml"}, "неизвестный формат «xml» (text|csv)"},
        {{"due", demoFolder(), "--soon"}, "непонятный аргумент «--soon»"},
        {{"due", "--within", "30"}, "due ожидает одну папку"},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(c.args);
        // Usage errors exit with 2 and print nothing on stdout.
        EXPECT_EQ(r.code, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(CliReport, TheDueReportLooksAsFarAheadAsToldOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString report = QStringLiteral(TABULON_SOURCE_DIR "/examples/reports/Приборы со сроком поверки в ближайшие N дней.frf");
    const QString out = dir.filePath(QStringLiteral("due.txt"));
    const CliRun r = cli({QStringLiteral("report"), report, demoFolder(), QStringLiteral("--format"), QStringLiteral("txt"),
                          QStringLiteral("-o"), out, QStringLiteral("--within"), QStringLiteral("7")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Приборы со сроком поверки в ближайшие 7 дней")));
    const CliRun bad = cli({QStringLiteral("report"), report, demoFolder(), QStringLiteral("--format"), QStringLiteral("txt"),
                            QStringLiteral("-o"), out, QStringLiteral("--within"), QStringLiteral("x")});
    // The report command also rejects a --within that is no number, with code 2.
    EXPECT_EQ(bad.code, 2);
}

} // namespace
} // namespace tabulon::test
