/*
 * Turns a workbook's number format code into a small description (kind, zero padding, decimals,
 * grouping, a literal prefix and suffix, or a QLocale date pattern) and prints values through it
 * as a Russian spreadsheet would, with a decimal comma and no-break-space thousands. fromCode cuts
 * the code down with plainSection, then picks Text, Date, Fixed or Percent, and otherwise keeps
 * General. builtin maps numbered formats to codes and sends them through fromCode. show and
 * showDate only read the fields fromCode set. The free functions convert between serial day
 * numbers, ISO text and QDate/QTime, including the one-day shift of the 1900 system.
 */
#include "numberformat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tabulon::sheet {

namespace {

// Day 0 of the 1900 system before the shift below 61: serial 0 lands on 1899-12-31 and serial 1 on
// 1900-01-01.
const QDate kEpoch1900(1899, 12, 30);
const QDate kEpoch1904(1904, 1, 1);
constexpr QChar kGroupSeparator(0x00A0); // a Russian spreadsheet groups thousands by a no-break space

// The first section of a code (before ';' outside quotes), without colours and locale marks in
// brackets; quoted text and escaped characters are kept as text in quoted: each literal
// character marked by a '\x01' in front of it.
QString plainSection(const QString &code, bool &elapsed)
{
    QString out;
    elapsed = false;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else
                out.append(QChar(1)).append(c);
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' && i + 1 < code.size()) {
            // A backslash with nothing after it fails this test and is kept below as a plain
            // character.
            out.append(QChar(1)).append(code[++i]);
        } else if (c == u'_' && i + 1 < code.size()) {
            ++i;                     // the width of a character: a space
            out.append(QChar(1)).append(u' ');
        } else if (c == u'*' && i + 1 < code.size()) {
            ++i;                     // fill to the width of the column: nothing in a text
        } else if (c == u'[') {
            // A '[' with no ']' after it ends the section, and everything from it on is dropped.
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0)
                break;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // Only the elapsed-time brackets keep their bare letters, so "[h]:mm:ss" becomes
            // "h:mm:ss" with elapsed set; colour and locale marks such as "[Red]" vanish.
            if (inside == u"h" || inside == u"hh" || inside == u"m" || inside == u"mm" || inside == u"s" || inside == u"ss") {
                elapsed = true;      // [h]:mm — hours beyond a day; shown as a time here
                out += inside;
            }
            i = close;
        } else if (c == u';') {
            // Only the first section is read, so "#,##0;(#,##0)" yields "#,##0".
            break;
        } else {
            out += c;
        }
    }
    return out;
}

// True for any d, m, y, h or s in either case; a character behind the '\x01' marker is a literal
// and is skipped, so "0\d" has none.
bool hasDateLetters(const QString &plain)
{
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == QChar(1)) {
            ++i;
            continue;
        }
        const char16_t c = plain[i].toLower().unicode();
        if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's')
            return true;
    }
    return false;
}

// A date code in QLocale's words: d, M, y, H/h, m, s and quoted literals.
QString qtDateFormat(const QString &plain)
{
    // The code is split into tokens before any output is written, so an 'm' can be judged by the
    // letters around it.
    struct Token
    {
        QChar letter; // d m y h s, or 0 for a literal; 'a' for AM/PM
        int length;
        QString literal;
    };
    std::vector<Token> tokens;
    bool twelveHours = false;
    for (qsizetype i = 0; i < plain.size();) {
        const QChar c = plain[i];
        if (c == QChar(1)) {
            tokens.push_back({QChar(), 0, QString(plain[i + 1])});
            i += 2;
            continue;
        }
        // AM/PM makes every hour token the 12-hour 'h' and is written as Qt's "AP".
        if (plain.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            tokens.push_back({u'a', 5, {}});
            twelveHours = true;
            i += 5;
            continue;
        }
        const QChar lower = c.toLower();
        if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' || lower == u's') {
            qsizetype j = i;
            while (j < plain.size() && plain[j].toLower() == lower)
                ++j;
            tokens.push_back({lower, int(j - i), {}});
            i = j;
            continue;
        }
        // Zeros right after a literal '.' are fractions of a second; the zeros and the point are
        // both dropped, so "mm:ss.0" ends as "mm:ss".
        if (lower == u'0' && !tokens.empty() && tokens.back().literal == u".") {
            while (i < plain.size() && plain[i] == u'0')
                ++i; // tenths of a second: left out
            tokens.pop_back();
            continue;
        }
        // An unescaped '/' is the date separator of the reader's locale: a point in Russian.
        tokens.push_back({QChar(), 0, c == u'/' ? QStringLiteral(".") : QString(c)});
        ++i;
    }
    QString out;
    QString literal;
    // Each letter or apostrophe of a literal run is wrapped in single quotes so QLocale prints it
    // instead of reading it as a field; digits and punctuation pass as they are.
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        for (QChar ch : literal)
            out += ch.isLetter() || ch == u'\'' ? QStringLiteral("'") + ch + QStringLiteral("'") : QString(ch);
        literal.clear();
    };
    // The nearest letter token before (step -1) or after (step 1) the token at from, skipping
    // literals; a null QChar when there is none.
    auto neighbour = [&](size_t from, int step) -> QChar {
        for (qsizetype k = qsizetype(from) + step; k >= 0 && k < qsizetype(tokens.size()); k += step)
            if (!tokens[size_t(k)].letter.isNull())
                return tokens[size_t(k)].letter;
        return QChar();
    };
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        if (t.letter.isNull()) {
            literal += t.literal;
            continue;
        }
        flushLiteral();
        const int n = t.length;
        switch (t.letter.unicode()) {
        case u'd':
            out += QString(std::min(n, 4), u'd');
            break;
        case u'm':
            // One or two m after an hour or before a second mean minutes, otherwise months: "h:mm"
            // gives "H:mm", "dd.mm.yyyy" gives "dd.MM.yyyy", and five or more m are cut to "MMM".
            if (n <= 2 && (neighbour(k, -1) == u'h' || neighbour(k, 1) == u's'))
                out += QString(n, u'm');
            else
                out += QString(n >= 5 ? 3 : n, u'M');
            break;
        case u'y':
            // One or two y give a two-digit year; three or more give four digits.
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case u'h':
            out += QString(std::min(n, 2), twelveHours ? u'h' : u'H');
            break;
        case u's':
            out += QString(std::min(n, 2), u's');
            break;
        case u'a':
            out += QStringLiteral("AP");
            break;
        }
    }
    flushLiteral();
    return out;
}

// Puts a no-break space before each group of three digits counted from the right: "1234567"
// becomes "1 234 567".
QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += kGroupSeparator;
        out += digits[i];
    }
    return out;
}

} // namespace

NumberFormat NumberFormat::fromCode(const QString &code)
{
    NumberFormat f;
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return f;
    bool elapsed = false;
    const QString plain = plainSection(code, elapsed);
    // An '@' with no digit placeholder means Text: "@" qualifies, "0@" does not.
    if (plain.contains(u'@') && !plain.contains(u'0') && !plain.contains(u'#')) {
        f.kind_ = Kind::Text;
        return f;
    }
    const bool hasDigits = plain.contains(u'0') || plain.contains(u'#') || plain.contains(u'?');
    // Date letters make a date only when there are no placeholders, an elapsed bracket, or a ':'.
    // "mm:ss.0" is a date because of its ':', even though it holds a '0'.
    if (hasDateLetters(plain) && (!hasDigits || elapsed || plain.contains(u':'))) {
        f.kind_ = Kind::Date;
        f.dateFormat_ = qtDateFormat(plain);
        return f;
    }
    if (!hasDigits || plain.contains(u'E', Qt::CaseInsensitive) || plain.contains(u'/'))
        return f; // scientific, fractions and the like: the default text
    // Placeholders from the first to the last digit sign; around them the literal text.
    qsizetype first = -1, last = -1;
    // Escaped characters are skipped so that a literal "\0" is not taken for a placeholder.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == QChar(1)) {
            ++i;
            continue;
        }
        if (plain[i] == u'0' || plain[i] == u'#' || plain[i] == u'?') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    auto literalText = [](QStringView s) {
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == QChar(1))
                continue;
            out += s[i];
        }
        return out;
    };
    f.prefix_ = literalText(QStringView(plain).left(first));
    f.suffix_ = literalText(QStringView(plain).mid(last + 1));
    // For "0.00%": first 0, last 3, an empty prefix, suffix "%", body "0.00"; that gives one
    // integer digit, two decimals and Percent.
    const QStringView body = QStringView(plain).mid(first, last - first + 1);
    const qsizetype point = body.indexOf(u'.');
    const QStringView integer = point < 0 ? body : body.left(point);
    f.integerDigits_ = int(integer.count(u'0'));
    // Grouping is on when the integer part holds a ',', a space or a no-break space: "#,##0"
    // groups, and "0000000" pads to seven digits without grouping.
    f.grouped_ = integer.contains(u',') || integer.contains(u' ') || integer.contains(kGroupSeparator);
    // Both '0' and '#' after the point count as fixed decimals, so "0.0#" always shows two.
    f.decimals_ = point < 0 ? 0 : int(body.mid(point + 1).count(u'0') + body.mid(point + 1).count(u'#'));
    f.kind_ = f.suffix_.contains(u'%') || f.prefix_.contains(u'%') ? Kind::Percent : Kind::Fixed;
    return f;
}

NumberFormat NumberFormat::builtin(int id)
{
    // Unlisted ids, 0 among them, give the default General format; each listed id goes through
    // fromCode as if the file had written that code.
    switch (id) {
    case 1: return fromCode(QStringLiteral("0"));
    case 2: return fromCode(QStringLiteral("0.00"));
    case 3: return fromCode(QStringLiteral("#,##0"));
    case 4: return fromCode(QStringLiteral("#,##0.00"));
    case 9: return fromCode(QStringLiteral("0%"));
    case 10: return fromCode(QStringLiteral("0.00%"));
    // 14 is the short date of the reader's locale; 22 that with the time.
    case 14: return fromCode(QStringLiteral("dd.mm.yyyy"));
    case 15: return fromCode(QStringLiteral("d-mmm-yy"));
    case 16: return fromCode(QStringLiteral("d-mmm"));
    case 17: return fromCode(QStringLiteral("mmm-yy"));
    case 18: return fromCode(QStringLiteral("h:mm AM/PM"));
    case 19: return fromCode(QStringLiteral("h:mm:ss AM/PM"));
    case 20: return fromCode(QStringLiteral("h:mm"));
    case 21: return fromCode(QStringLiteral("h:mm:ss"));
    case 22: return fromCode(QStringLiteral("dd.mm.yyyy h:mm"));
    case 37: return fromCode(QStringLiteral("#,##0 ;(#,##0)"));
    case 38: return fromCode(QStringLiteral("#,##0 ;[Red](#,##0)"));
    case 39: return fromCode(QStringLiteral("#,##0.00;(#,##0.00)"));
    case 40: return fromCode(QStringLiteral("#,##0.00;[Red](#,##0.00)"));
    case 45: return fromCode(QStringLiteral("mm:ss"));
    case 46: return fromCode(QStringLiteral("[h]:mm:ss"));
    case 47: return fromCode(QStringLiteral("mm:ss.0"));
    case 49: return fromCode(QStringLiteral("@"));
    default: return {};
    }
}

QString generalNumber(double value)
{
    // Zero prints "0"; infinities and NaN print the spreadsheet's error text instead of going
    // through QString::number.
    if (value == 0 || !std::isfinite(value))
        return std::isfinite(value) ? QStringLiteral("0") : QStringLiteral("#ЧИСЛО!");
    // Shortest form with 15 significant digits, so 0.1 + 0.2 gives "0.3" and then "0,3" once the
    // point becomes a comma.
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', u',');
    s.replace(u'e', u'E');
    return s;
}

QString NumberFormat::show(double value) const
{
    // Only Fixed and Percent use the parsed fields; the other kinds print as General.
    switch (kind_) {
    case Kind::General:
    case Kind::Text:
    case Kind::Date:
        return generalNumber(value);
    case Kind::Fixed:
    case Kind::Percent:
        break;
    }
    if (!std::isfinite(value))
        return generalNumber(value);
    // Percent multiplies first: 0.125 in "0.0%" becomes 12.5, then "12" and "5", shown as "12,5%".
    double v = kind_ == Kind::Percent ? value * 100 : value;
    QString digits = QString::number(std::fabs(v), 'f', decimals_);
    QString decimals;
    if (const qsizetype point = digits.indexOf(u'.'); point >= 0) {
        decimals = digits.mid(point + 1);
        digits.truncate(point);
    }
    // With no integer zeros, as in "#.00", a lone leading zero is dropped: 0.5 shows ",50".
    if (digits == u"0" && integerDigits_ == 0)
        digits.clear();
    // Pads the integer part to the count of zeros: 7 in "000" becomes "007".
    if (digits.size() < integerDigits_)
        digits.prepend(QString(integerDigits_ - digits.size(), u'0'));
    if (grouped_)
        digits = groupThousands(digits);
    const QString all = digits + decimals;
    // The minus is shown only when a nonzero digit is printed, so -0.001 in "0.00" shows "0,00",
    // not "-0,00".
    const bool negative = v < 0 && std::any_of(all.begin(), all.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    QString out = negative ? QStringLiteral("-") : QString();
    out += prefix_ + digits;
    if (!decimals.isEmpty())
        out += u',' + decimals;
    return out + suffix_;
}

QString NumberFormat::showDate(const QDate &date, const QTime &time) const
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    // A format that is not a date has no pattern and prints day.month.year.
    const QString format = dateFormat_.isEmpty() ? QStringLiteral("dd.MM.yyyy") : dateFormat_;
    // With no valid date only the time is formatted; a missing time counts as midnight.
    if (!date.isValid())
        return russian.toString(time.isValid() ? time : QTime(0, 0), format);
    // In UTC: a workbook's dates belong to no time zone, and local time would consult the
    // system's zone files for every cell.
    return russian.toString(QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC), format);
}

bool parseIsoDateTime(const QString &text, QDate &date, QTime &time)
{
    // The text before a 'T' is the date and the text after it is the clock; a trailing 'Z' is
    // dropped, and a midnight clock is kept as a null time, so "2024-03-15T00:00:00" reads as a
    // date alone.
    const qsizetype t = text.indexOf(u'T');
    date = QDate::fromString(t < 0 ? text : text.left(t), Qt::ISODate);
    time = QTime();
    if (!date.isValid())
        return false;
    if (t >= 0) {
        QString clock = text.mid(t + 1);
        if (clock.endsWith(u'Z'))
            clock.chop(1);
        time = QTime::fromString(clock, Qt::ISODateWithMs);
        if (!time.isValid())
            return false;
        if (time == QTime(0, 0))
            time = QTime();
    }
    return true;
}

bool serialToDate(double serial, bool date1904, QDate &date, QTime &time)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) // after 9999-12-31
        return false;
    double days = std::floor(serial);
    // Rounded to the second, which may carry into the next day.
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    // A fraction such as 0.999999 rounds to 86400 seconds and becomes midnight of the next day.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    if (date1904)
        date = kEpoch1904.addDays(qint64(days));
    else
        date = kEpoch1900.addDays(qint64(days) + (days < 61 ? 1 : 0));
    // Exact midnight is kept as a null QTime, matching parseIsoDateTime.
    time = seconds ? QTime(0, 0).addSecs(int(seconds)) : QTime();
    return date.isValid();
}

double dateToSerial(const QDate &date, const QTime &time)
{
    // The reverse shift: dates before 1900-03-01 lose a day, so 1900-01-01 gives 1 and 1900-03-01
    // gives 61.
    double days = double(kEpoch1900.daysTo(date));
    if (days < 61)
        days -= 1;
    // The time adds its fraction of a day; 12:00 adds 0.5.
    if (time.isValid())
        days += QTime(0, 0).msecsTo(time) / 86400000.0;
    return days;
}

} // namespace tabulon::sheet
