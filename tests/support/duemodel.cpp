/*
 * Works out, from a data folder's text files alone, which schedule rows are due within a number of
 * days or already past due. readTable turns each pipe-separated, windows-1251 file into rows keyed
 * by its header names. modelDueRows first builds lookups from the instrument, branch and
 * serial-number files, all keyed in upper case, and then walks schedule.txt. For each row it adds
 * the instrument's interval in months to the last verification date. generateFolder runs the
 * generator executable whose path is compiled in, when the build defines one.
 */
#include "duemodel.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

namespace tabulon::test {

namespace {

// A table file as rows of named texts.
std::vector<QHash<QString, QString>> readTable(const QString &path)
{
    std::vector<QHash<QString, QString>> out;
    QFile f(path);
    // A missing or unreadable file gives no rows rather than an error.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QStringDecoder cp1251("windows-1251");
    const QString text = cp1251(f.readAll());
    QStringList lines = text.split(u'\n');
    if (lines.isEmpty())
        return out;
    // The first line holds the field names; '\r' is stripped so files with CRLF line ends split
    // the same way.
    const QStringList names = lines.takeFirst().remove(u'\r').split(u'|');
    for (QString line : lines) {
        line.remove(u'\r');
        // Blank lines, such as the one after a final newline, are not rows.
        if (line.isEmpty())
            continue;
        const QStringList values = line.split(u'|');
        QHash<QString, QString> row;
        // A short line leaves its missing fields out, so value() gives an empty text for them;
        // extra values are dropped.
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            row.insert(names[i], values[i]);
        out.push_back(row);
    }
    return out;
}

// The Gregorian rule: years divisible by 100 are leap only when divisible by 400.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; plusMonths guarantees this before calling.
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// dd.MM.yyyy plus months, the day cut to the month's last.
QDate plusMonths(const QString &text, int months)
{
    const QStringList parts = text.split(u'.');
    // months of 0 or less gives an invalid date; unknown instruments get interval 0 from value(),
    // so their rows are skipped.
    if (parts.size() != 3 || months <= 0)
        return {};
    const int d = parts[0].toInt(), m0 = parts[1].toInt(), y0 = parts[2].toInt();
    if (d < 1 || m0 < 1 || m0 > 12 || y0 < 1)
        return {};
    // Counting in months from year zero carries over years: month 12 plus 11 gives total y*12+22,
    // that is year y+1, month 11.
    const int total = y0 * 12 + (m0 - 1) + months;
    const int y = total / 12, m = total % 12 + 1;
    // Day 31 of month 1 plus one month gives month 2, day 28, or 29 in a leap year.
    return QDate(y, m, std::min(d, daysIn(y, m)));
}

const QStringList &keyNames()
{
    // The order of these names is the order of the values in every key that modelKey joins.
    static const QStringList names{"client_branch_id", "instrument_id",  "schedule_month", "maintenance_type_id",
                                   "si_category_id",   "service_id",     "service_place_id"};
    return names;
}

} // namespace

// Upper case makes keys from different files match whatever case each file uses.
QString modelKey(const QStringList &keyValues) { return keyValues.join(u'|').toUpper(); }

std::vector<ModelDueRow> modelDueRows(const QString &folder, const QDate &today, int within)
{
    QHash<QString, int> interval;
    QHash<QString, QString> instrumentName, branchName;
    for (const auto &r : readTable(folder + QStringLiteral("/instruments.txt"))) {
        interval.insert(r.value("instrument_id").toUpper(), r.value("check_period").toInt());
        instrumentName.insert(r.value("instrument_id").toUpper(), r.value("instrument_name"));
    }
    for (const auto &r : readTable(folder + QStringLiteral("/clients_branchs.txt")))
        branchName.insert(r.value("client_branch_id").toUpper(), r.value("client_branch_name"));
    QHash<QString, QStringList> serials;
    for (const auto &r : readTable(folder + QStringLiteral("/vendor_numbers.txt"))) {
        QStringList key;
        for (const QString &name : keyNames())
            key << r.value(name);
        // One key can carry several serial numbers; they are kept in file order.
        serials[modelKey(key)] << r.value("vendor_number");
    }
    std::vector<ModelDueRow> out;
    for (const auto &r : readTable(folder + QStringLiteral("/schedule.txt"))) {
        const QString instrument = r.value("instrument_id").toUpper();
        const QDate due = plusMonths(r.value("verification_last_date"), interval.value(instrument));
        if (!due.isValid())
            continue;
        const int days = int(today.daysTo(due));
        // There is no lower bound, so every past-due row is kept and marked expired by days < 0.
        if (days > within)
            continue;
        QStringList key;
        for (const QString &name : keyNames())
            key << r.value(name);
        ModelDueRow row{modelKey(key), instrumentName.value(instrument), branchName.value(r.value("client_branch_id").toUpper()),
                        r.value("schedule_month").toInt(), due, days, days < 0, serials.value(modelKey(key))};
        out.push_back(row);
    }
    return out;
}

bool generateFolder(const QString &folder, int rows, QString *problem)
{
#ifdef TABULON_GEN
    QProcess gen;
    gen.start(QStringLiteral(TABULON_GEN), {folder, QStringLiteral("--schedule"), QString::number(rows),
                                            QStringLiteral("--serials"), QString::number(rows * 2),
                                            QStringLiteral("--seed"), QStringLiteral("7")});
    // A run longer than 60 seconds counts as a failure, and so does a nonzero exit; the
    // generator's stderr becomes the reason.
    if (!gen.waitForFinished(60000) || gen.exitCode() != 0) {
        *problem = QStringLiteral("tabulon-gen: ") + QString::fromUtf8(gen.readAllStandardError());
        return false;
    }
    return true;
#else
    Q_UNUSED(folder);
    Q_UNUSED(rows);
    *problem = QStringLiteral("tabulon-gen is not part of the build");
    return false;
#endif
}

} // namespace tabulon::test
