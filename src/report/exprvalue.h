#pragma once
// A value inside a report expression. Data sets hand the engine texts; a text that reads as a
// number or a dd.MM.yyyy date is taken as one where arithmetic or a comparison needs it, and
// prints as it came (a serial number "0245157" keeps its zero). Quoted literals stay texts.
#include <QDate>
#include <QString>
#include <optional>

namespace tabulon::report {

class Value
{
public:
    enum class Type { Null, Number, Text, Date, Bool };

    Value() = default;
    static Value number(double v);
    static Value text(const QString &v);
    static Value date(QDate v);
    static Value boolean(bool v);
    // A field's text: a number or a date when it reads as one, else a text.
    static Value fromData(const QString &text);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    // What prints: the text a value came with, else numbers without needless decimals (decimal
    // comma), dates as dd.MM.yyyy, conditions as «да»/«нет».
    QString toText() const;
    std::optional<double> toNumber() const;
    std::optional<QDate> toDate() const;
    // Texts are true unless empty, "0" or «нет»-like false words; numbers unless zero.
    bool toBool() const;

    // Equal numbers, equal dates, else equal texts. Returns <0, 0, >0.
    static int compare(const Value &a, const Value &b);

private:
    Type type_ = Type::Null;
    double number_ = 0;
    QDate date_;
    bool flag_ = false;
    QString text_; // the source text of a number or date from data; the text of a text
};

// Number and date formats as report authors write them.
// Numbers: "0.00" two decimals, "#,##0" groups of thousands, "0" no decimals, "#.##" up to two;
// "#" prints a zero as nothing (totals that should stay blank).
QString formatNumber(const QString &format, double v);
// Dates: d dd m mm mmm mmmm yy yyyy (mmm/mmmm: Russian month names, in the genitive right after a
// day: «5 марта 2027», «март 2027»), other characters as they are, 'quoted' text literally.
QString formatDate(const QString &format, QDate d);
// Reads "12.5", "12,5", " 12 " as numbers; nullopt for anything else.
std::optional<double> parseNumber(QStringView text);
// Reads dd.MM.yyyy (and d.M.yyyy); nullopt for anything else.
std::optional<QDate> parseDate(QStringView text);

} // namespace tabulon::report
