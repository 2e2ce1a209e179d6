/*
 * Turns sheet cells into months, dates, counts and serial lists for the import. Each read function
 * returns a ReadValue that stays empty for an empty cell, holds the value when it is understood,
 * and otherwise holds a problem text quoting the cell as shown. Text cells are first reduced with
 * matchKey, so case, ё, odd quotes and extra spaces do not matter, while number cells must hold a
 * whole value.
 */
#include "importvalues.h"

#include "data/monthnames.h"
#include "importtext.h"

#include <QRegularExpression>

#include <cmath>

namespace tabulon::import {

namespace {

using sheet::SheetCell;
using Kind = SheetCell::Kind;

QString quoted(const QString &text) { return u'«' + text + u'»'; }

std::optional<int> wholeNumber(double n)
{
    // Rejects NaN, infinities and fractions, and bounds the magnitude by 1e9 so the int conversion
    // cannot overflow: 3.0 gives 3, 3.5 gives nothing.
    if (!std::isfinite(n) || n != std::floor(n) || std::abs(n) > 1e9)
        return std::nullopt;
    return int(n);
}

std::optional<int> romanMonth(const QString &upper)
{
    static const QStringList kRoman = {QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"),
                                       QStringLiteral("IV"), QStringLiteral("V"), QStringLiteral("VI"),
                                       QStringLiteral("VII"), QStringLiteral("VIII"), QStringLiteral("IX"),
                                       QStringLiteral("X"), QStringLiteral("XI"), QStringLiteral("XII")};
    // The position in the list is the month less one: «IV» is found at 3, giving 4.
    const qsizetype i = kRoman.indexOf(upper);
    return i < 0 ? std::nullopt : std::optional<int>(int(i) + 1);
}

// «март», «марта», and a cut of three letters or more: «мар», «сент.».
std::optional<int> namedMonth(const QString &key)
{
    // Keys under three characters never match. Otherwise each month's nominative and then genitive
    // name, in matchKey form, is tested from January on, and the first name starting with the key
    // wins.
    if (key.size() < 3)
        return std::nullopt;
    for (int m = 1; m <= 12; ++m)
        for (const QString &name : {monthName(m), monthNameGenitive(m)})
            if (matchKey(name).startsWith(key))
                return m;
    return std::nullopt;
}

} // namespace

ReadValue<int> readMonth(const SheetCell &cell)
{
    ReadValue<int> out;
    if (cell.kind == Kind::Empty)
        return out;
    std::optional<int> month;
    if (cell.kind == Kind::Number) {
        month = wholeNumber(cell.number);
    } else if (cell.kind == Kind::Date && cell.date.isValid()) {
        month = cell.date.month();
    } else {
        // The trailing dot of a cut is dropped after matchKey, so «Сент.» becomes «сент». A
        // decimal number, a Roman numeral (compared in capitals, so «iii» counts) and a name
        // prefix are then tried in that order.
        QString text = matchKey(cell.shown);
        if (text.endsWith(u'.'))
            text.chop(1);
        if (text.isEmpty())
            return out;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok)
            month = n;
        else if (!(month = romanMonth(text.toUpper())))
            month = namedMonth(text);
    }
    // 0 is the schedule's own month of a row not due this year, as its grid and export write it.
    if (month && *month >= 0 && *month <= 12)
        out.value = month;
    else
        out.problem = QStringLiteral("месяц %1 не понят").arg(quoted(cell.shown.trimmed()));
    return out;
}

ReadValue<QDate> readDate(const SheetCell &cell)
{
    ReadValue<QDate> out;
    if (cell.kind == Kind::Empty)
        return out;
    // A date cell with an invalid date goes on to its shown text, but only text cells are parsed,
    // so it ends as a problem unless that text is empty.
    if (cell.kind == Kind::Date && cell.date.isValid()) {
        out.value = cell.date;
        return out;
    }
    const QString text = cell.shown.trimmed();
    if (text.isEmpty())
        return out;
    static const QRegularExpression kDate(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    if (cell.kind == Kind::Text) {
        if (const QRegularExpressionMatch m = kDate.match(text); m.hasMatch()) {
            // «15.03.24» gives 2024 and «01.01.85» gives 1985; four-digit years are kept as
            // written.
            int year = m.captured(3).toInt();
            // Two digits: the years this century has seen so far and a little ahead, else the last.
            if (m.captured(3).size() == 2)
                year += year <= 69 ? 2000 : 1900;
            const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
            // QDate refuses impossible days such as «31.02.2024», which then end as a problem.
            if (date.isValid()) {
                out.value = date;
                return out;
            }
        }
    }
    out.problem = QStringLiteral("дата %1 не понята").arg(quoted(text));
    return out;
}

ReadValue<int> readCount(const SheetCell &cell)
{
    ReadValue<int> out;
    if (cell.kind == Kind::Empty)
        return out;
    std::optional<int> count;
    if (cell.kind == Kind::Number) {
        count = wholeNumber(cell.number);
    } else if (cell.kind == Kind::Text) {
        static const QRegularExpression kCount(QStringLiteral("^(\\d+)\\s*(шт\\.?)?$"));
        const QString text = matchKey(cell.shown);
        if (text.isEmpty())
            return out;
        // matchKey has already lowercased the text, so «3 ШТ.» matches. At most nine digits keep
        // toInt within int; a longer run leaves the count unset.
        if (const QRegularExpressionMatch m = kCount.match(text); m.hasMatch() && m.capturedLength(1) <= 9)
            count = m.captured(1).toInt();
    }
    // Date cells, negative numbers, fractions and unmatched text all end here as problems.
    if (count && *count >= 0)
        out.value = count;
    else
        out.problem = QStringLiteral("количество %1 не понято").arg(quoted(cell.shown.trimmed()));
    return out;
}

QStringList readSerials(const SheetCell &cell)
{
    if (cell.kind == Kind::Empty)
        return {};
    // Cells that are not text give their shown form whole, so a number cell keeps the digits the
    // sheet displays.
    if (cell.kind != Kind::Text) {
        const QString one = cell.shown.trimmed();
        return one.isEmpty() ? QStringList{} : QStringList{one};
    }
    static const QRegularExpression kSeparators(QStringLiteral("[;\\n\\r]"));
    QStringList out;
    // Splitting on «;» and line breaks and then simplifying each part drops blank pieces: «A1; ;»
    // followed by a line break and «B2 » gives «A1» and «B2».
    for (const QString &part : cell.shown.split(kSeparators)) {
        const QString serial = part.simplified();
        if (!serial.isEmpty())
            out << serial;
    }
    return out;
}

} // namespace tabulon::import
