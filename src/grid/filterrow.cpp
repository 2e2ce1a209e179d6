/*
 * Turns the text a user types into a grid's filter cell into one condition in the engine's filter
 * language. CellParser moves a single cursor over the cell's text: parse() reads terms joined by
 * AND/OR (or && / ||), term() reads NULL, NOT NULL, IN, NOT IN, or an optional operator and a
 * value, and condition() writes each term out with the bracketed field name and literals checked
 * against the field's type. Joins are kept in the order typed, with no precedence between AND and
 * OR. Any error throws DbError with FilterSyntax naming the column, and buildFilterText joins the
 * non-empty cell conditions with AND.
 */
#include "filterrow.h"

#include "memtable/errors.h"

#include <QDate>

namespace grid {
namespace {

using memtable::DbError;
using memtable::ErrorCode;
using memtable::FieldType;

// One parsed piece of a cell. A bare value keeps the defaults, Compare with "=", so "5" means
// equality; values holds one entry for Compare and the list items for In and NotIn.
struct Term
{
    enum Kind { Compare, Null, NotNull, In, NotIn } kind = Compare;
    QString op = QStringLiteral("=");
    QStringList values;
};

class CellParser
{
public:
    explicit CellParser(const FilterCell &cell) : cell_(cell), s_(cell.text) {}

    QString parse()
    {
        QStringList parts;
        QStringList joins;
        for (;;) {
            // Each term is turned into text as soon as it is read, so a bad number in the first
            // term throws before the rest of the text is read.
            parts << condition(term());
            skipSpace();
            if (atEnd())
                break;
            // A join is only recognised where the previous value stopped; value() stops a bare
            // value just before a spaced AND/OR/&&/||, so anything else left over here is extra
            // text.
            if (takeWord("AND") || take(u"&&"))
                joins << QStringLiteral("AND");
            else if (takeWord("OR") || take(u"||"))
                joins << QStringLiteral("OR");
            else
                fail(QStringLiteral("лишний текст «%1»").arg(s_.mid(pos_)));
        }
        // A lone term comes back without parentheses; "1 OR 2" on a whole-number field [N] gives
        // "([N] = 1 OR [N] = 2)".
        if (parts.size() == 1)
            return parts.first();
        QString out = u'(' + parts.first();
        // joins always has one entry fewer than parts, because a join is pushed only when another
        // term follows it.
        for (qsizetype i = 1; i < parts.size(); ++i)
            out += u' ' + joins[i - 1] + u' ' + parts[i];
        return out + u')';
    }

private:
    // Marked noreturn, so callers can go on as if the check had passed.
    [[noreturn]] void fail(const QString &what) const
    {
        throw DbError(ErrorCode::FilterSyntax,
                      QStringLiteral("Ошибка в условии отбора столбца «%1»: %2").arg(cell_.title, what),
                      cell_.fieldName);
    }

    bool atEnd() { return pos_ >= s_.size(); }
    void skipSpace()
    {
        while (pos_ < s_.size() && s_.at(pos_).isSpace())
            ++pos_;
    }
    bool take(QStringView sym)
    {
        skipSpace();
        // The symbol is matched exactly and with case, after the leading spaces are skipped.
        if (QStringView(s_).mid(pos_).startsWith(sym)) {
            pos_ += sym.size();
            return true;
        }
        return false;
    }
    // A keyword standing alone: followed by the end, a space or an opening parenthesis.
    bool wordAt(qsizetype at, const char *word) const
    {
        const QLatin1String w(word);
        // Near the end of the text mid() gives a shorter view, so the compare fails instead of
        // reading past the end.
        if (QStringView(s_).mid(at, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = at + w.size();
        return end >= s_.size() || s_.at(end).isSpace() || s_.at(end) == u'(';
    }
    bool takeWord(const char *word)
    {
        skipSpace();
        if (!wordAt(pos_, word))
            return false;
        // The keyword is ASCII, so its byte length equals the number of characters matched by
        // wordAt.
        pos_ += qsizetype(qstrlen(word));
        return true;
    }

    // A quoted value, or bare text up to a joining AND/OR, a comma or a parenthesis when in a list.
    QString value(bool inList)
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("ожидалось значение"));
        const QChar q = s_.at(pos_);
        // Either quote may open a value and only the same quote closes it, so "it's" needs no
        // doubling.
        if (q == u'\'' || q == u'"') {
            QString v;
            ++pos_;
            for (;;) {
                if (atEnd())
                    fail(QStringLiteral("незакрытая кавычка"));
                const QChar c = s_.at(pos_++);
                if (c == q) {
                    // A doubled closing quote stands for one quote: 'O''Brien' reads as O'Brien. A
                    // quoted value may be empty, which a bare value may not.
                    if (!atEnd() && s_.at(pos_) == q) {
                        v += q;
                        ++pos_;
                        continue;
                    }
                    return v;
                }
                v += c;
            }
        }
        // Outside a list, commas and parentheses stay part of a bare value.
        const qsizetype start = pos_;
        while (!atEnd()) {
            const QChar c = s_.at(pos_);
            if (inList && (c == u',' || c == u')'))
                break;
            if (c.isSpace()) {
                qsizetype next = pos_;
                while (next < s_.size() && s_.at(next).isSpace())
                    ++next;
                // Spaces inside a bare value are kept unless they lead to a join: in "Ivan Petrov
                // OR Smith" the first value is "Ivan Petrov".
                if (wordAt(next, "AND") || wordAt(next, "OR") || QStringView(s_).mid(next).startsWith(u"&&")
                    || QStringView(s_).mid(next).startsWith(u"||"))
                    break;
            }
            ++pos_;
        }
        // Trimming drops the spaces left before a join or a list's ")".
        const QString v = s_.mid(start, pos_ - start).trimmed();
        if (v.isEmpty())
            fail(QStringLiteral("ожидалось значение"));
        return v;
    }

    Term term()
    {
        Term t;
        skipSpace();
        // NOT is tried before NULL and IN, and wordAt needs a whole word, so "Nullable" is read as
        // a value rather than as NULL.
        if (takeWord("NOT")) {
            if (takeWord("NULL")) {
                t.kind = Term::NotNull;
                return t;
            }
            if (!takeWord("IN"))
                fail(QStringLiteral("после NOT ожидалось NULL или IN"));
            t.kind = Term::NotIn;
            t.values = list();
            return t;
        }
        if (takeWord("NULL")) {
            t.kind = Term::Null;
            return t;
        }
        if (takeWord("IN")) {
            t.kind = Term::In;
            t.values = list();
            return t;
        }
        // The two-character operators come first so that "<=5" is not read as "<" followed by the
        // value "=5"; "!=" is stored as "<>".
        for (const char16_t *op : {u"<>", u"!=", u"<=", u">=", u"=", u"<", u">"}) {
            if (take(op)) {
                t.op = QString::fromUtf16(op);
                if (t.op == u"!=")
                    t.op = QStringLiteral("<>");
                break;
            }
        }
        t.values << value(false);
        return t;
    }

    QStringList list()
    {
        if (!take(u"("))
            fail(QStringLiteral("ожидалась «(»"));
        QStringList values;
        for (;;) {
            // Each item is read by value(true), so an empty list "()" or a trailing comma fails
            // with an expected-value error.
            values << value(true);
            if (take(u","))
                continue;
            if (take(u")"))
                return values;
            fail(QStringLiteral("ожидалась «)»"));
        }
    }

    QString literal(const QString &v) const
    {
        switch (cell_.type) {
        case FieldType::Word:
        case FieldType::Smallint: {
            bool ok = false;
            // A whole number is written back from the parsed value, so "007" becomes 7.
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("«%1» не является целым числом").arg(v));
            return QString::number(n);
        }
        case FieldType::Date: {
            // Day and month may have one digit; they are written back with two digits each and
            // quoted.
            const QDate d = QDate::fromString(v, QStringLiteral("d.M.yyyy"));
            if (!d.isValid())
                fail(QStringLiteral("«%1» не является датой (дд.мм.гггг)").arg(v));
            return quoted(d.toString(QStringLiteral("dd.MM.yyyy")));
        }
        case FieldType::Guid:
        case FieldType::String:
            break;
        }
        return quoted(v);
    }

    QString field() const { return u'[' + cell_.fieldName + u']'; }

    QString condition(const Term &t) const
    {
        switch (t.kind) {
        case Term::Null:
            return field() + QStringLiteral(" IS NULL");
        case Term::NotNull:
            return field() + QStringLiteral(" IS NOT NULL");
        case Term::In:
        case Term::NotIn:
            return field() + (t.kind == Term::NotIn ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + literals(t.values)
                + u')';
        case Term::Compare:
            break;
        }
        // For a lookup cell, a comparison becomes a list of the keys of the rows with that name,
        // so "<> Ivanov" with two such rows gives "[F] NOT IN ('k1', 'k2')".
        if (!cell_.resolveKeys)
            return field() + u' ' + t.op + u' ' + literal(t.values.first());
        if (t.op != u"=" && t.op != u"<>")
            fail(QStringLiteral("для этого столбца годятся только = и <>"));
        return field() + (t.op == u"<>" ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + literals(t.values) + u')';
    }

    // The values of a list; a lookup cell's names become the keys of the rows so named. A name
    // that names no row stays as it is and so matches no key.
    QString literals(const QStringList &values) const
    {
        QStringList out;
        for (const QString &v : values) {
            if (!cell_.resolveKeys) {
                out << literal(v);
                continue;
            }
            const QStringList keys = cell_.resolveKeys(v);
            if (keys.isEmpty())
                out << quoted(v);
            for (const QString &k : keys)
                out << quoted(k);
        }
        // Two names that give the same key leave that key in the list once.
        out.removeDuplicates();
        return out.join(QStringLiteral(", "));
    }

    // Both members are references: the parser must not outlive the cell whose text it reads.
    const FilterCell &cell_;
    const QString &s_;
    qsizetype pos_ = 0;
};

} // namespace

QString quoted(const QString &text)
{
    QString out = text;
    // Each single quote is doubled before wrapping, so O'Brien becomes 'O''Brien'.
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

QString cellCondition(const FilterCell &cell)
{
    // A blank or space-only cell gives an empty condition without parsing, so it never throws.
    if (cell.text.trimmed().isEmpty())
        return {};
    return CellParser(cell).parse();
}

QString buildFilterText(const std::vector<FilterCell> &cells)
{
    QStringList parts;
    for (const FilterCell &c : cells) {
        const QString cond = cellCondition(c);
        if (!cond.isEmpty())
            parts << cond;
    }
    // A cell with several terms is already in parentheses, so joining with AND keeps each cell's
    // OR together; the first cell that throws stops the whole build.
    return parts.join(QStringLiteral(" AND "));
}

} // namespace grid
