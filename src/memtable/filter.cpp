/*
 * Turns a filter text into a tree of expression nodes, which is then asked row by row whether a
 * row matches. Parser keeps one token of lookahead: advance() fills tok_, and the
 * recursive-descent methods parseOr, parseAnd, parseNot and parseComparison consume it, so OR
 * binds loosest and NOT or a bracket binds tightest. The leaves are Compare nodes that hold a
 * field and literals already converted to that field's type, so matching does no parsing; Logic
 * nodes join them. Any error throws DbError with the 1-based position of the current token, and
 * Nesting counts brackets and NOTs against kMaxNesting.
 */
#include "filter.h"

#include "collation.h"
#include "errors.h"
#include "field.h"
#include "rowstore.h"
#include "table.h"
#include "cp1251.h"

#include <QDate>
#include <vector>

namespace memtable {
namespace {

// IN and IS [NOT] NULL have no operator of their own: both are built as Eq over a list of
// literals, negated for NOT.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// A literal converted to the type of the field it is compared with.
struct Literal
{
    // Set for the NULL keyword, for IS [NOT] NULL and for an empty value; test() then checks only
    // whether the cell is null.
    bool null = false;
    // Filled for text fields only.
    QString text;
    // Filled for every other field: an integer, or a date as its Julian day number.
    qint64 number = 0;
};

class Compare : public FilterExpression
{
public:
    // When Parser builds the node, values is never empty: IS NULL and the comparison operators
    // pass one literal, and IN passes at least one.
    Compare(const Field &f, Op op, std::vector<Literal> values, bool negate)
        : field_(f), op_(op), values_(std::move(values)), negate_(negate)
    {
    }
    // The row passes when at least one literal passes test(), and negate then flips the outcome.
    // For example, "x NOT IN (1, 2)" on x = 2 hits on 2, so any is true and the row is dropped.
    bool matches(const Table &table, const Cell *row) const override
    {
        bool any = false;
        for (const Literal &lit : values_)
            if (test(table, row, lit)) {
                any = true;
                break;
            }
        return any != negate_;
    }

private:
    // A NULL literal answers only Eq (the cell is null) and Ne (the cell is not null). Every
    // ordering operator against NULL is false.
    bool test(const Table &table, const Cell *row, const Literal &lit) const
    {
        const ValueRef v = table.fieldRef(field_, row);
        if (lit.null) {
            const bool isNull = v.isNull();
            return op_ == Op::Ne ? !isNull : (op_ == Op::Eq && isNull);
        }
        // A null cell against a real value matches only <>, so "x < 5" skips rows where x is
        // empty.
        if (v.isNull())
            return op_ == Op::Ne;
        int c;
        if (isText(v.type)) {
            // The cell's text is read from its store's string pool and decoded from cp1251 before
            // it is compared with the literal.
            const QString s = cp1251::decode(v.store->pool().bytes(v.cell));
            // Equality uses a plain case-insensitive string match reduced to 0 or 1. Only the
            // ordering operators go through Collation::compareIgnoreCase.
            if (op_ == Op::Eq || op_ == Op::Ne)
                c = s.compare(lit.text, Qt::CaseInsensitive) == 0 ? 0 : 1;
            else
                c = Collation::compareIgnoreCase(s, lit.text);
        } else {
            // Numbers and dates compare as integers, the cell against the 64-bit literal.
            c = v.cell < lit.number ? -1 : (v.cell > lit.number ? 1 : 0);
        }
        switch (op_) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        }
        // Reached only if op_ holds a value outside the enum.
        return false;
    }
    // Held by reference into the table, so the expression must not outlive that table's field.
    const Field &field_;
    Op op_;
    std::vector<Literal> values_;
    bool negate_;
};

// AND and OR hold all the terms of a run (a OR b OR c ...) side by side, so a long list of
// alternatives does not make the tree deep; NOT holds one.
class Logic : public FilterExpression
{
public:
    // Not uses only its first term; And and Or use all of them.
    enum Kind { And, Or, Not };
    Logic(Kind kind, std::unique_ptr<FilterExpression> first) : kind_(kind) { terms_.push_back(std::move(first)); }
    void add(std::unique_ptr<FilterExpression> term) { terms_.push_back(std::move(term)); }
    // And stops at the first false term and Or at the first true one, so later terms are not
    // evaluated.
    bool matches(const Table &table, const Cell *row) const override
    {
        switch (kind_) {
        case And:
            for (const auto &t : terms_)
                if (!t->matches(table, row))
                    return false;
            return true;
        case Or:
            for (const auto &t : terms_)
                if (t->matches(table, row))
                    return true;
            return false;
        case Not: return !terms_.front()->matches(table, row);
        }
        return false;
    }

private:
    Kind kind_;
    std::vector<std::unique_ptr<FilterExpression>> terms_;
};

// How deep brackets and NOT may nest: far more than anyone writes, and few enough that reading,
// matching and freeing the condition stay well within the stack.
constexpr int kMaxNesting = 200;

// One token of the filter text. pos is its offset, reported 1-based in errors.
struct Token
{
    // End means the text is used up; it also stops every parse loop.
    enum Kind { End, Name, String, Number, Symbol } kind = End;
    QString text;
    qsizetype pos = 0;
};

class Parser
{
public:
    // Reads the first token at once, so tok_ always holds the next unconsumed token.
    Parser(const QString &text, const Table &table) : text_(text), table_(table) { advance(); }

    // After a full expression, any token left over is an error; for example, "a = 1 )" stops at
    // the ")".
    std::unique_ptr<FilterExpression> parseAll()
    {
        auto e = parseOr();
        if (tok_.kind != Token::End)
            fail(QStringLiteral("лишний текст «%1»").arg(tok_.text));
        return e;
    }

private:
    // tok_.pos points at the token being read, including one that advance() failed on, because
    // advance sets pos before scanning.
    [[noreturn]] void fail(const QString &what) const
    {
        throw DbError(ErrorCode::FilterSyntax,
                      QStringLiteral("Ошибка в условии отбора «%1» (позиция %2): %3")
                          .arg(text_)
                          .arg(tok_.pos + 1)
                          .arg(what));
    }

    // Matching ignores case, so "or", "OR" and "Or" are the same keyword. Callers also check
    // bracketed_ so that a field written [or] stays a name.
    bool isKeyword(const char *word) const
    {
        return tok_.kind == Token::Name && tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *s) const { return tok_.kind == Token::Symbol && tok_.text == QLatin1String(s); }

    // Skips blanks, records where the token starts, then reads one token chosen by its first
    // character. At the end of the text the token stays End.
    void advance()
    {
        while (pos_ < text_.size() && text_.at(pos_).isSpace())
            ++pos_;
        tok_ = Token{};
        tok_.pos = pos_;
        if (pos_ >= text_.size())
            return;
        const QChar c = text_.at(pos_);
        // Either quote character opens a string that only the same character closes. Doubling it
        // inside gives one, so 'it''s' reads as it's.
        if (c == u'\'' || c == u'"') {
            QString s;
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size())
                    fail(QStringLiteral("незакрытая кавычка"));
                if (text_.at(pos_) == c) {
                    if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == c) {
                        s += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                s += text_.at(pos_++);
            }
            tok_.kind = Token::String;
            tok_.text = s;
        } else if (c == u'[') {
            // The name runs to the first "]" with no escape, so it may hold spaces or keywords but
            // not a "]".
            const qsizetype end = text_.indexOf(u']', pos_);
            if (end < 0)
                fail(QStringLiteral("незакрытая скобка «[»"));
            tok_.kind = Token::Name;
            tok_.text = text_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            bracketed_ = true; // a bracketed name is never a keyword
            // Returns here so that bracketed_ is not cleared at the end of advance().
            return;
        } else if (c.isDigit() || (c == u'-' && pos_ + 1 < text_.size() && text_.at(pos_ + 1).isDigit())) {
            const qsizetype start = pos_++;
            while (pos_ < text_.size() && (text_.at(pos_).isDigit() || text_.at(pos_) == u'.'))
                ++pos_;
            tok_.kind = Token::Number;
            tok_.text = text_.mid(start, pos_ - start);
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = pos_++;
            while (pos_ < text_.size() && (text_.at(pos_).isLetterOrNumber() || text_.at(pos_) == u'_'))
                ++pos_;
            tok_.kind = Token::Name;
            tok_.text = text_.mid(start, pos_ - start);
        } else {
            // Two-character symbols are tried first so that "<=" is not read as "<" followed by
            // "=".
            static const char *const symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")", ","};
            for (const char *s : symbols) {
                const QLatin1String sym(s);
                if (QStringView(text_).mid(pos_).startsWith(sym)) {
                    tok_.kind = Token::Symbol;
                    tok_.text = sym;
                    pos_ += sym.size();
                    bracketed_ = false;
                    return;
                }
            }
            fail(QStringLiteral("непонятный знак «%1»").arg(c));
        }
        // Every token except a bracketed name clears the flag.
        bracketed_ = false;
    }

    // A level deeper for the scope: a bracket or a NOT.
    class Nesting
    {
    public:
        // Counts one level on entry and fails past kMaxNesting. The destructor gives the level
        // back when the scope is left, including when a later fail unwinds it.
        explicit Nesting(Parser &p) : p_(p)
        {
            if (++p_.depth_ > kMaxNesting)
                p_.fail(QStringLiteral("условие вложено слишком глубоко (больше %1 уровней)").arg(kMaxNesting));
        }
        ~Nesting() { --p_.depth_; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &p_;
    };

    // A single term comes back unwrapped; two or more become one flat Or node. For example, "a=1
    // or b=2 or c=3" gives one Or with three terms.
    std::unique_ptr<FilterExpression> parseOr()
    {
        auto first = parseAnd();
        if (!(isKeyword("or") && !bracketed_))
            return first;
        auto any = std::make_unique<Logic>(Logic::Or, std::move(first));
        while (isKeyword("or") && !bracketed_) {
            advance();
            any->add(parseAnd());
        }
        return any;
    }

    // Called for each OR term, so AND binds tighter: "a=1 or b=2 and c=3" reads as a=1 or (b=2 and
    // c=3).
    std::unique_ptr<FilterExpression> parseAnd()
    {
        auto first = parseNot();
        if (!(isKeyword("and") && !bracketed_))
            return first;
        auto all = std::make_unique<Logic>(Logic::And, std::move(first));
        while (isKeyword("and") && !bracketed_) {
            advance();
            all->add(parseNot());
        }
        return all;
    }

    // Each NOT recurses into parseNot and each bracket into parseOr, so both count as a level.
    // "not not a=1" gives two nested Not nodes.
    std::unique_ptr<FilterExpression> parseNot()
    {
        if (isKeyword("not") && !bracketed_) {
            Nesting level(*this);
            advance();
            return std::make_unique<Logic>(Logic::Not, parseNot());
        }
        if (isSymbol("(")) {
            Nesting level(*this);
            advance();
            auto inner = parseOr();
            if (!isSymbol(")"))
                fail(QStringLiteral("ожидалась «)»"));
            advance();
            return inner;
        }
        return parseComparison();
    }

    // Any name token is looked up in the table, bracketed or not, and an unknown name fails. The
    // returned reference is the one Compare keeps.
    const Field &parseField()
    {
        if (tok_.kind != Token::Name)
            fail(QStringLiteral("ожидалось имя поля"));
        const Field *f = table_.findField(tok_.text);
        if (!f)
            fail(QStringLiteral("нет поля «%1»").arg(tok_.text));
        advance();
        return *f;
    }

    // Converts the current token for field f, so a bad value is caught while parsing rather than
    // while matching.
    Literal parseLiteral(const Field &f)
    {
        Literal lit;
        if (isKeyword("null") && !bracketed_) {
            lit.null = true;
        } else if (tok_.kind == Token::String || tok_.kind == Token::Number) {
            const QString t = tok_.text;
            // An empty quoted value counts as NULL, so "x = ''" matches empty cells.
            if (t.isEmpty()) {
                lit.null = true;
            } else if (isText(f.type())) {
                // Text fields keep the token as written, so a Number token such as 42 is compared
                // as the text "42".
                lit.text = t;
            } else if (f.type() == FieldType::Date) {
                // Tries d.M.yyyy first, as in 1.2.2024 or 01.02.2024, then ISO, as in 2024-02-01.
                QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
                if (!d.isValid())
                    d = QDate::fromString(t, Qt::ISODate);
                if (!d.isValid())
                    fail(QStringLiteral("«%1» не является датой").arg(t));
                lit.number = d.toJulianDay();
            } else {
                bool ok = false;
                // Other fields take a whole integer, so "1.5" fails here even though advance()
                // read it as a number.
                lit.number = t.toLongLong(&ok);
                if (!ok)
                    fail(QStringLiteral("«%1» не является целым числом").arg(t));
            }
        } else {
            fail(QStringLiteral("ожидалось значение"));
        }
        advance();
        return lit;
    }

    // Reads a field, then one of three forms: IS [NOT] NULL, [NOT] IN (...), or an operator with
    // one literal.
    std::unique_ptr<FilterExpression> parseComparison()
    {
        const Field &f = parseField();
        if (isKeyword("is") && !bracketed_) {
            advance();
            bool negate = false;
            if (isKeyword("not")) {
                negate = true;
                advance();
            }
            if (!isKeyword("null"))
                fail(QStringLiteral("ожидалось NULL"));
            advance();
            Literal lit;
            lit.null = true;
            // IS NULL is Eq against a NULL literal; IS NOT NULL is the same with negate set.
            return std::make_unique<Compare>(f, Op::Eq, std::vector<Literal>{lit}, negate);
        }
        bool negate = false;
        // After a field, NOT may only start NOT IN.
        if (isKeyword("not") && !bracketed_) {
            negate = true;
            advance();
            if (!isKeyword("in"))
                fail(QStringLiteral("ожидалось IN"));
        }
        if (isKeyword("in") && !bracketed_) {
            advance();
            if (!isSymbol("("))
                fail(QStringLiteral("ожидалась «(»"));
            advance();
            std::vector<Literal> values;
            // At least one value is read, separated by commas, and the list must end with ")". A
            // NULL in the list matches empty cells, so "x NOT IN (1, NULL)" also drops rows where
            // x is empty.
            for (;;) {
                values.push_back(parseLiteral(f));
                if (isSymbol(",")) {
                    advance();
                    continue;
                }
                if (!isSymbol(")"))
                    fail(QStringLiteral("ожидалась «)»"));
                advance();
                break;
            }
            return std::make_unique<Compare>(f, Op::Eq, std::move(values), negate);
        }
        if (tok_.kind != Token::Symbol)
            fail(QStringLiteral("ожидался знак сравнения"));
        Op op;
        const QString s = tok_.text;
        // Both <> and != mean Ne.
        if (s == u"=")
            op = Op::Eq;
        else if (s == u"<>" || s == u"!=")
            op = Op::Ne;
        else if (s == u"<")
            op = Op::Lt;
        else if (s == u">")
            op = Op::Gt;
        else if (s == u"<=")
            op = Op::Le;
        else if (s == u">=")
            op = Op::Ge;
        else
            fail(QStringLiteral("ожидался знак сравнения"));
        advance();
        return std::make_unique<Compare>(f, op, std::vector<Literal>{parseLiteral(f)}, false);
    }

    // Refers to the caller's text, which outlives the Parser inside parse().
    const QString &text_;
    const Table &table_;
    // Offset of the next character not yet read into a token.
    qsizetype pos_ = 0;
    Token tok_;
    // Whether tok_ came from [brackets]; this keeps it from being taken as OR, AND, NOT, IS, IN or
    // NULL wherever the flag is checked.
    bool bracketed_ = false;
    int depth_ = 0;
};

} // namespace

// The Parser lives only for this call, and the tree it returns keeps references to fields of
// table.
std::unique_ptr<FilterExpression> FilterExpression::parse(const QString &text, const Table &table)
{
    return Parser(text, table).parseAll();
}

} // namespace memtable
