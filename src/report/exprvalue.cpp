/*
 * Implements Value, the loosely typed result of report expressions, with its conversions and
 * ordering, plus the number and date reading and formatting it relies on. fromData classifies a
 * cell's text once, trying number before date, and keeps the source text so toText prints it
 * unchanged; values built by number and date carry no text and toText formats them. toNumber,
 * toDate and toBool convert on demand, and compare orders mixed values numerically, by date or as
 * text. parseNumber and parseDate accept only plain decimals and day.month.year dates;
 * formatNumber and formatDate turn authors' format strings into text with a decimal comma and
 * Russian month names.
 */
#include "exprvalue.h"

#include "data/monthnames.h"

#include <QLocale>
#include <cmath>

namespace tabulon::report {

Value Value::number(double v)
{
    Value x;
    x.type_ = Type::Number;
    x.number_ = v;
    return x;
}

Value Value::text(const QString &v)
{
    Value x;
    x.type_ = Type::Text;
    x.text_ = v;
    return x;
}

Value Value::date(QDate v)
{
    // An invalid date becomes null, so a Date value always holds a valid date.
    if (!v.isValid())
        return {};
    Value x;
    x.type_ = Type::Date;
    x.date_ = v;
    return x;
}

Value Value::boolean(bool v)
{
    Value x;
    x.type_ = Type::Bool;
    x.flag_ = v;
    return x;
}

Value Value::fromData(const QString &text)
{
    Value x;
    x.text_ = text;
    // An empty cell is an empty Text, not null: it prints empty, COUNT skips it, and + with it
    // joins texts.
    if (text.isEmpty()) {
        x.type_ = Type::Text;
    } else if (const auto n = parseNumber(text)) {
        x.type_ = Type::Number;
        x.number_ = *n;
    } else if (const auto d = parseDate(text)) {
        x.type_ = Type::Date;
        x.date_ = *d;
    } else {
        x.type_ = Type::Text;
    }
    return x;
}

QString Value::toText() const
{
    switch (type_) {
    case Type::Null: return {};
    case Type::Text: return text_;
    // Computed numbers print with up to ten decimals, trailing zeros dropped: 2.5 gives "2,5", 3.0
    // gives "3".
    case Type::Number: return text_.isEmpty() ? formatNumber(QStringLiteral("0.##########"), number_) : text_;
    case Type::Date: return text_.isEmpty() ? date_.toString(QStringLiteral("dd.MM.yyyy")) : text_;
    case Type::Bool: return flag_ ? QStringLiteral("да") : QStringLiteral("нет");
    }
    return {};
}

std::optional<double> Value::toNumber() const
{
    switch (type_) {
    case Type::Number: return number_;
    case Type::Bool: return flag_ ? 1.0 : 0.0;
    case Type::Text: return parseNumber(text_);
    default: return std::nullopt;
    }
}

std::optional<QDate> Value::toDate() const
{
    if (type_ == Type::Date)
        return date_;
    if (type_ == Type::Text)
        return parseDate(text_);
    return std::nullopt;
}

bool Value::toBool() const
{
    switch (type_) {
    case Type::Null: return false;
    case Type::Bool: return flag_;
    case Type::Number: return number_ != 0;
    case Type::Date: return true;
    case Type::Text: {
        const QString t = text_.trimmed().toLower();
        // Only these exact words are false after trimming and lowercasing; "0,0" is true.
        return !(t.isEmpty() || t == u"0" || t == u"false" || t == u"нет");
    }
    }
    return false;
}

int Value::compare(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    // Two texts compare as text even when both read as numbers ('10' < '9'); otherwise numbers,
    // then dates, are tried before text, so Number 10 against '9' gives 1.
    if (a.type_ != Type::Text || b.type_ != Type::Text) {
        const auto x = a.toNumber(), y = b.toNumber();
        if (x && y && a.type_ != Type::Date && b.type_ != Type::Date)
            return *x < *y ? -1 : *x > *y ? 1 : 0;
        const auto d = a.toDate(), e = b.toDate();
        if (d && e)
            return *d < *e ? -1 : *d > *e ? 1 : 0;
    }
    return a.toText().compare(b.toText());
}

std::optional<double> parseNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t.size() > 40)
        return std::nullopt;
    // Digits with one decimal point or comma and an optional sign: no exponents, no hex, so
    // that a code like "1e5" or a type like "0x10" stays a text.
    int seps = 0, digits = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // QChar::isDigit accepts digits of other scripts too; the < 128 test keeps to 0–9.
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (c == u'.' || c == u',')
            ++seps;
        else if (!(i == 0 && (c == u'-' || c == u'+')))
            return std::nullopt;
    }
    // A lone sign has no digits; "1.234,5" has two separators and stays a text.
    if (digits == 0 || seps > 1)
        return std::nullopt;
    QString s = t.toString();
    s.replace(u',', u'.');
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<QDate> parseDate(QStringView text)
{
    const QStringView t = text.trimmed();
    // 8 to 10 characters spans "1.3.2027" to "01.03.2027"; the padded form is tried first.
    if (t.size() < 8 || t.size() > 10)
        return std::nullopt;
    QDate d = QDate::fromString(t.toString(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t.toString(), QStringLiteral("d.M.yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QString formatNumber(const QString &format, double v)
{
    // The part before the decimal point says the least digits ('0') and grouping (','); the
    // part after it the fixed ('0') and optional ('#') decimals.
    const qsizetype point = format.indexOf(u'.');
    // "#,##0.00" with 1234567.891: fixed 2, decimals 2, minWhole 1, grouping on, giving "1 234
    // 567,89" with no-break spaces.
    const QString whole = point < 0 ? format : format.left(point);
    const QString frac = point < 0 ? QString() : format.mid(point + 1);
    const int fixed = int(frac.count(u'0'));
    const int decimals = fixed + int(frac.count(u'#'));
    const int minWhole = int(whole.count(u'0'));
    const bool group = whole.contains(u',');

    const bool negative = v < 0;
    QString digits = QString::number(std::fabs(v), 'f', decimals);
    QString intPart = digits.section(u'.', 0, 0), fracPart = digits.section(u'.', 1);
    while (fracPart.size() > fixed && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    // With "#.##" a zero leaves "0" and "00", both removed, so the result is empty.
    if (intPart == u"0" && minWhole == 0)
        intPart.clear(); // "#" prints no digit for a zero, "#.##" none before the comma
    while (intPart.size() < minWhole)
        intPart.prepend(u'0');
    if (group)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QChar(0x00A0));
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += u',' + fracPart;
    // -0.001 with "0.00" gives "0,00": no minus on a value that rounds to zero.
    const bool allZero = std::all_of(out.begin(), out.end(), [](QChar c) { return !c.isDigit() || c == u'0'; });
    return negative && !allZero ? u'-' + out : out;
}

QString formatDate(const QString &format, QDate d)
{
    if (!d.isValid())
        return {};
    static const char *const shortNames[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                             "июл", "авг", "сен", "окт", "ноя", "дек"};
    QString out;
    qsizetype i = 0;
    // A month name right after a day (no year or month between) is in the genitive: «5 марта».
    QChar lastField;
    // Length of the run of c from i, case ignored, so "MM" and "mm" are the same field.
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < format.size() && format[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < format.size()) {
        const QChar c = format[i].toLower();
        // Text between a pair of ' or " is copied without the quotes; an unclosed quote takes the
        // rest of the format.
        if (format[i] == u'\'' || format[i] == u'"') {
            const QChar q = format[i];
            const qsizetype end = format.indexOf(q, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Any other character is copied alone and leaves lastField unchanged, so the space in "d
        // mmmm" keeps the genitive.
        const qsizetype n = (c == u'd' || c == u'm' || c == u'y') ? run(c) : 0;
        if (c == u'd') {
            out += n >= 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QChar(u'0')) : QString::number(d.day());
        } else if (c == u'm') {
            const bool afterDay = lastField == u'd';
            if (n >= 4)
                out += afterDay ? monthNameGenitive(d.month()) : monthName(d.month());
            else if (n == 3)
                // Of the short names only May's changes: «5 мая».
                out += afterDay && d.month() == 5 ? QStringLiteral("мая") : QString::fromUtf8(shortNames[d.month() - 1]);
            else
                out += n == 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QChar(u'0')) : QString::number(d.month());
        } else if (c == u'y') {
            // One or two y give two digits ("27"), three or more the full year.
            out += n <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QChar(u'0')) : QString::number(d.year());
        } else {
            out += format[i];
        }
        if (n > 0)
            lastField = c;
        i += std::max<qsizetype>(n, 1);
    }
    return out;
}

} // namespace tabulon::report
