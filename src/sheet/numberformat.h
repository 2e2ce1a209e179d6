#pragma once
// The number formats of a workbook, as far as the text a cell shows depends on them: dates,
// numbers padded with zeros ("0000000": a serial number), fixed decimals, percents, text ("@").
// Anything else shows the number as a Russian spreadsheet does by default.
#include <QDate>
#include <QString>
#include <QTime>

namespace tabulon::sheet {

class NumberFormat
{
public:
    enum class Kind { General, Fixed, Percent, Date, Text };

    NumberFormat() = default;
    // A format code of the file, e.g. "0000000", "# ##0,00", "DD.MM.YYYY", "@".
    static NumberFormat fromCode(const QString &code);
    // One of the formats a workbook may use by number without writing it down (0–49).
    static NumberFormat builtin(int id);

    Kind kind() const { return kind_; }
    bool isDate() const { return kind_ == Kind::Date; }

    // The text of a number in this format (Date: the number is not a date here; General).
    QString show(double value) const;
    // The text of a date in this format; date may be null for a time alone.
    QString showDate(const QDate &date, const QTime &time) const;

private:
    Kind kind_ = Kind::General;
    int integerDigits_ = 1; // zeros before the decimal point: padded to this many digits
    int decimals_ = 0;
    bool grouped_ = false;
    QString prefix_;
    QString suffix_;
    QString dateFormat_; // in QLocale's words
};

// 12 → "12", 1.5 → "1,5", 1e20 → "1E+20": at most 15 significant digits, a decimal comma.
QString generalNumber(double value);

// A serial day of a workbook to a date and time. Days count from 1899-12-30, except that the
// first 60 count from one day later (the 1900 system believes in a 29 February 1900); with
// date1904 they count from 1904-01-01. False for a serial no date has.
bool serialToDate(double serial, bool date1904, QDate &date, QTime &time);
// "2024-03-15" or "2024-03-15T10:30:00" as a date and a time (null when midnight or absent),
// without a time zone: false for anything else.
bool parseIsoDateTime(const QString &text, QDate &date, QTime &time);
// The 1900-system serial of a date and time.
double dateToSerial(const QDate &date, const QTime &time);

} // namespace tabulon::sheet
