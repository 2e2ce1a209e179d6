/*
 * Turns report expression text into ExprNode trees. parseExpression reads one whole expression,
 * while parseExpressionText splits a text box's text into literal runs and bracketed expressions.
 * Both run Parser, a recursive descent whose levels from loosest to tightest are or, and, not,
 * comparison, sum, product, unary and primary; it throws ParseError, which only the two entry
 * points catch. Function and variable names come from the tables below and match in any case, and
 * after an error inside a call the function's pattern from functionHints is appended to the
 * message.
 */
#include "expression.h"

namespace tabulon::report {

namespace {

// minArgs and maxArgs bound how many arguments a call may have, checked once the call's closing
// bracket is read.
struct FunctionName
{
    const char *name;
    ExprFunction function;
    int minArgs, maxArgs;
};
// Names match in any case, so "sum" and "Sum" both work; syntaxHint finds a call's pattern by
// looking up this same name in functionHints.
const FunctionName kFunctions[] = {
    {"IIF", ExprFunction::Iif, 3, 3},
    {"SUM", ExprFunction::Sum, 1, 1},
    {"COUNT", ExprFunction::Count, 0, 1},
    {"MIN", ExprFunction::Min, 1, 1},
    {"MAX", ExprFunction::Max, 1, 1},
    {"AVG", ExprFunction::Avg, 1, 1},
    {"FORMATDATETIME", ExprFunction::FormatDateTime, 2, 2},
    {"FORMATFLOAT", ExprFunction::FormatFloat, 2, 2},
    {"MONTHNAME", ExprFunction::MonthName, 1, 1},
    {"JOIN", ExprFunction::Join, 1, 2},
};

struct VariableName
{
    const char *name;
    ExprVariable variable;
};
// These names contain '#', which isNameChar accepts, so "PAGE#" reads as a single word.
const VariableName kVariables[] = {
    {"PAGE#", ExprVariable::Page}, {"TOTALPAGES", ExprVariable::TotalPages},
    {"DATE", ExprVariable::Date},  {"LINE#", ExprVariable::Line},
    {"ROW#", ExprVariable::Row},
};

struct ParseError
{
    QString text;
    bool hinted = false; // the syntax of the call it is in is said already
};

// How deep an expression may nest (brackets, calls, operators in a row): far more than a person
// writes, and few enough that reading, evaluating and freeing it stay well within the stack.
constexpr int kMaxNesting = 200;

// How a function is written, to tell after an error in its call.
QString syntaxHint(const FunctionName &f)
{
    for (const FunctionHint &h : functionHints())
        if (h.name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return QStringLiteral(" (пишется: %1)").arg(h.pattern);
    return {};
}

// '#' counts as part of a name so that PAGE# and LINE# read as single words; the same rule keeps
// eatWord from cutting a word operator out of a longer name.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

// A recursive descent over one expression; throws ParseError.
class Parser
{
public:
    explicit Parser(QStringView s) : s_(s) {}

    std::unique_ptr<ExprNode> parseAll()
    {
        // Everything left after the top-level expression is an error quoting up to 20 of its
        // characters, e.g. "1 2" fails at "2".
        auto e = parseOr();
        skipSpace();
        if (pos_ < s_.size())
            fail(QStringLiteral("лишнее «%1»").arg(s_.mid(pos_, 20).toString()));
        return e;
    }

    // Both flags stay readable after a failed parse; parseExpressionText uses them to decide
    // whether the failure is shown.
    bool bareUnknownName = false; // the whole text was one word that names nothing
    bool tooDeep = false;         // nested beyond kMaxNesting

private:
    [[noreturn]] void fail(const QString &why) { throw ParseError{why}; }

    // One more level of the tree on the way down: a bracket, a call, an operator. A level taken
    // within a parse function is given back when it returns.
    class Nesting
    {
    public:
        // taken: whether this step is a level of its own already (a bracket, a call) or only
        // becomes one with its first operator.
        Nesting(Parser &p, bool taken) : p_(p)
        {
            // A level taken here counts at once; otherwise the step counts only once it meets its
            // first operator and calls deeper.
            if (taken)
                deeper();
        }
        // Gives back every level this step took, including those added by each operator of a
        // chain.
        ~Nesting() { p_.depth_ -= taken_; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
        void deeper()
        {
            ++taken_;
            // The limit is checked as the level is taken, so the parse stops before the recursion
            // goes past kMaxNesting.
            if (++p_.depth_ > kMaxNesting) {
                p_.tooDeep = true;
                // No call's syntax after it: the call is not what is wrong.
                throw ParseError{QStringLiteral("выражение вложено слишком глубоко (больше %1 уровней)").arg(kMaxNesting),
                                 true};
            }
        }

    private:
        Parser &p_;
        int taken_ = 0;
    };

    void skipSpace()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }

    bool eat(QStringView token)
    {
        skipSpace();
        // Matches exactly, case included, after skipping spaces; "<" would also match the start of
        // "<=", which is why the comparison table lists the longer operators first.
        if (s_.mid(pos_).startsWith(token)) {
            pos_ += token.size();
            return true;
        }
        return false;
    }

    // A word operator (and, or, not, div, mod) that is not the start of a longer name.
    bool eatWord(QStringView word)
    {
        skipSpace();
        // Case-insensitive, so "AND" works, and "order" is not taken as "or" because the 'd' that
        // follows is a name character.
        if (!s_.mid(pos_).startsWith(word, Qt::CaseInsensitive))
            return false;
        const qsizetype end = pos_ + word.size();
        if (end < s_.size() && isNameChar(s_[end]))
            return false;
        pos_ = end;
        return true;
    }

    static std::unique_ptr<ExprNode> op(ExprOp o, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b = nullptr)
    {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Kind::Operator;
        n->op = o;
        n->args.push_back(std::move(a));
        // With no second operand the node is unary, as for Not and Neg.
        if (b)
            n->args.push_back(std::move(b));
        return n;
    }

    std::unique_ptr<ExprNode> parseOr()
    {
        // A level is taken on entry because brackets and call arguments parse through here; each
        // "or" adds one more, since the chain leans left: "a or b or c" becomes Or(Or(a, b), c).
        Nesting level(*this, true);
        auto e = parseAnd();
        while (eatWord(u"or")) {
            level.deeper();
            e = op(ExprOp::Or, std::move(e), parseAnd());
        }
        return e;
    }

    std::unique_ptr<ExprNode> parseAnd()
    {
        Nesting level(*this, false);
        auto e = parseNot();
        while (eatWord(u"and")) {
            level.deeper();
            e = op(ExprOp::And, std::move(e), parseNot());
        }
        return e;
    }

    std::unique_ptr<ExprNode> parseNot()
    {
        // Each "not" takes a level and recurses, so "not not x" becomes Not(Not(x)).
        if (eatWord(u"not")) {
            Nesting level(*this, true);
            return op(ExprOp::Not, parseNot());
        }
        return parseComparison();
    }

    std::unique_ptr<ExprNode> parseComparison()
    {
        auto e = parseSum();
        // Two-character operators come first so "<=" is not read as "<" followed by a stray "=".
        static const std::pair<const char16_t *, ExprOp> ops[] = {
            {u"<>", ExprOp::Ne}, {u"<=", ExprOp::Le}, {u">=", ExprOp::Ge},
            {u"=", ExprOp::Eq},  {u"<", ExprOp::Lt},  {u">", ExprOp::Gt}};
        // At most one comparison is read: in "1 < 2 < 3" the leftover "< 3" is reported by
        // parseAll as extra text.
        for (const auto &[text, o] : ops)
            if (eat(QStringView(text)))
                return op(o, std::move(e), parseSum());
        return e;
    }

    std::unique_ptr<ExprNode> parseSum()
    {
        Nesting level(*this, false);
        auto e = parseProduct();
        // Left-associative: "5-2-1" becomes Sub(Sub(5, 2), 1), which gives 2.
        for (;;) {
            ExprOp o;
            if (eat(u"+"))
                o = ExprOp::Add;
            else if (eat(u"-"))
                o = ExprOp::Sub;
            else
                return e;
            level.deeper();
            e = op(o, std::move(e), parseProduct());
        }
    }

    std::unique_ptr<ExprNode> parseProduct()
    {
        Nesting level(*this, false);
        auto e = parseUnary();
        // "div" and "mod" are words, so "x div 2" works while "xdiv 2" reads as the name "xdiv".
        for (;;) {
            ExprOp o;
            if (eat(u"*"))
                o = ExprOp::Mul;
            else if (eat(u"/"))
                o = ExprOp::Div;
            else if (eatWord(u"div"))
                o = ExprOp::IntDiv;
            else if (eatWord(u"mod"))
                o = ExprOp::Mod;
            else
                return e;
            level.deeper();
            e = op(o, std::move(e), parseUnary());
        }
    }

    std::unique_ptr<ExprNode> parseUnary()
    {
        Nesting level(*this, false);
        // A unary minus recurses, so "--x" becomes Neg(Neg(x)); a unary plus is dropped and only
        // adds to the depth.
        if (eat(u"-")) {
            level.deeper();
            return op(ExprOp::Neg, parseUnary());
        }
        if (eat(u"+")) {
            level.deeper();
            return parseUnary();
        }
        return parsePrimary();
    }

    QString quoted(QChar q)
    {
        // After the opening quote; a doubled quote stands for itself.
        QString out;
        for (;;) {
            // Running off the end of the text before the closing quote is an error, e.g. 'abc
            // without its closing mark.
            if (pos_ >= s_.size())
                fail(QStringLiteral("не закрыта кавычка"));
            const QChar c = s_[pos_++];
            if (c == q) {
                // A doubled quote is kept as one: 'it''s' reads as it's.
                if (pos_ < s_.size() && s_[pos_] == q) {
                    out += q;
                    ++pos_;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    QString name()
    {
        skipSpace();
        // A name in double quotes may hold spaces, dots or anything else, e.g. "Unit price".
        if (pos_ < s_.size() && s_[pos_] == u'"') {
            ++pos_;
            return quoted(u'"');
        }
        const qsizetype start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_]))
            ++pos_;
        return s_.mid(start, pos_ - start).toString().trimmed();
    }

    std::unique_ptr<ExprNode> parsePrimary()
    {
        skipSpace();
        if (pos_ >= s_.size())
            fail(QStringLiteral("выражение обрывается"));
        const QChar c = s_[pos_];
        auto n = std::make_unique<ExprNode>();
        // Both kinds of bracket group, but the closer must match the opener: "(1]" fails.
        if (c == u'(' || c == u'[') {
            ++pos_;
            auto e = parseOr();
            if (!eat(c == u'(' ? u")" : u"]"))
                fail(c == u'(' ? QStringLiteral("не закрыта скобка «(»") : QStringLiteral("не закрыта скобка «[»"));
            return e;
        }
        // Single quotes make a text value; double quotes make a name, not text.
        if (c == u'\'') {
            ++pos_;
            n->value = Value::text(quoted(u'\''));
            return n;
        }
        if (c.isDigit()) {
            const qsizetype start = pos_;
            // Digits and dots are gathered whole and left to parseNumber; a number has to start
            // with a digit, so ".5" fails as an unexpected character.
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.'))
                ++pos_;
            const auto v = parseNumber(s_.mid(start, pos_ - start));
            if (!v)
                fail(QStringLiteral("неверное число «%1»").arg(s_.mid(start, pos_ - start).toString()));
            n->value = Value::number(*v);
            return n;
        }
        if (c != u'"' && !isNameChar(c))
            fail(QStringLiteral("неожиданный знак «%1»").arg(c));
        const qsizetype start = pos_;
        const bool quotedName = c == u'"';
        const QString word = name();
        if (word.isEmpty())
            fail(QStringLiteral("пустое имя"));
        // dataset.field, e.g. Orders."Unit price": only here may a quoted word be used, as the
        // data set's name.
        if (eat(u".")) {
            n->kind = ExprNode::Kind::Field;
            n->dataSet = word;
            n->field = name();
            if (n->field.isEmpty())
                fail(QStringLiteral("после «%1.» нет имени поля").arg(word));
            return n;
        }
        // A word in double quotes is never a call, a variable or true/false; without a following
        // dot it ends as an unknown name.
        if (!quotedName && eat(u"(")) {
            const FunctionName *f = nullptr;
            for (const FunctionName &x : kFunctions)
                if (word.compare(QLatin1String(x.name), Qt::CaseInsensitive) == 0)
                    f = &x;
            if (!f)
                fail(QStringLiteral("неизвестная функция «%1»").arg(word));
            n->kind = ExprNode::Kind::Call;
            n->function = f->function;
            try {
                // Empty brackets give zero arguments, which only COUNT accepts.
                if (!eat(u")")) {
                    do
                        n->args.push_back(parseOr());
                    while (eat(u";") || eat(u","));
                    if (!eat(u")"))
                        fail(QStringLiteral("в вызове %1 не закрыта скобка").arg(word));
                }
                // For example IIF with two arguments fails, saying it takes 3.
                if (int(n->args.size()) < f->minArgs || int(n->args.size()) > f->maxArgs)
                    fail(f->minArgs == f->maxArgs ? QStringLiteral("%1 ждёт аргументов: %2").arg(word).arg(f->minArgs)
                                                  : QStringLiteral("%1 ждёт аргументов: %2…%3").arg(word).arg(f->minArgs).arg(f->maxArgs));
            } catch (ParseError &e) {
                // Only the innermost call's pattern is appended: once hinted is set, the calls
                // around it rethrow the text unchanged; the too-deep error arrives already hinted
                // and gets none.
                if (!e.hinted)
                    e.text += syntaxHint(*f);
                e.hinted = true;
                throw;
            }
            return n;
        }
        if (!quotedName) {
            for (const VariableName &v : kVariables)
                if (word.compare(QLatin1String(v.name), Qt::CaseInsensitive) == 0) {
                    n->kind = ExprNode::Kind::Variable;
                    n->variable = v.variable;
                    return n;
                }
            if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                n->value = Value::boolean(word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
                return n;
            }
        }
        // Set only when the word began at the first character and nothing but spaces follows it,
        // as with "[note]"; such text is later printed as written.
        if (start == 0) {
            skipSpace();
            bareUnknownName = pos_ >= s_.size();
        }
        fail(QStringLiteral("неизвестное имя «%1»").arg(word));
    }

    QStringView s_;
    qsizetype pos_ = 0;
    int depth_ = 0;
};

// Neighbouring literal pieces merge into one segment, and empty ones are dropped.
void addLiteral(std::vector<Segment> &out, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!out.empty() && out.back().kind == Segment::Literal)
        out.back().text += text;
    else
        out.push_back({Segment::Literal, text, nullptr, {}});
}

// Where the bracket opened at start closes: nested brackets and quoted texts are skipped.
qsizetype closingBracket(const QString &text, qsizetype start)
{
    int depth = 0;
    QChar quote;
    // Starts at the opening '[' itself, so depth is 1 after the first step; brackets inside '...'
    // or "..." are ignored, and -1 means the bracket never closes.
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

// The functions computed over the rows of a list; IIF, FORMATDATETIME, FORMATFLOAT and MONTHNAME
// are not among them.
bool isAggregate(ExprFunction f)
{
    return f == ExprFunction::Sum || f == ExprFunction::Count || f == ExprFunction::Min || f == ExprFunction::Max
           || f == ExprFunction::Avg || f == ExprFunction::Join;
}

// On failure returns nullptr and, when error is given, the message; a null error only skips that.
std::unique_ptr<ExprNode> parseExpression(const QString &source, QString *error)
{
    Parser p(source);
    try {
        return p.parseAll();
    } catch (const ParseError &e) {
        if (error)
            *error = e.text;
        return nullptr;
    }
}

std::vector<Segment> parseExpressionText(const QString &text)
{
    // "Total [Orders.Sum] pcs" gives a literal "Total ", an expression segment and a literal "
    // pcs".
    std::vector<Segment> out;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // "[[" stands for one literal '['.
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        const qsizetype end = closingBracket(text, i);
        // An unclosed '[' yields an empty inner text that is never parsed, so the '[' is kept as a
        // literal.
        const QString inner = end < 0 ? QString() : text.mid(i + 1, end - i - 1);
        Segment seg{Segment::Expression, inner, nullptr, {}};
        if (end >= 0) {
            Parser p(inner);
            try {
                seg.expr = p.parseAll();
            } catch (const ParseError &e) {
                // A word or a note in brackets prints as it is; what reads as an attempt at an
                // expression (a call, a quote, an operator) is an error to show.
                const bool attempt = inner.contains(u'(') || inner.contains(u'"') || inner.contains(u'\'') || p.tooDeep;
                // A failure counts as an error to show only when the inner text looks like an
                // attempt and is not a single bare unknown word.
                if (!p.bareUnknownName && attempt)
                    seg.error = e.text;
            }
        }
        // Neither parsed nor an error: the '[' is kept as a literal and scanning resumes just
        // after it, so the text inside is scanned again and any bracket nested in it may still
        // become an expression.
        if (!seg.expr && seg.error.isEmpty()) {
            literal += c;
            ++i;
            continue;
        }
        addLiteral(out, literal);
        literal.clear();
        out.push_back(std::move(seg));
        // A segment that is shown as an error also skips past its closing bracket.
        i = end + 1;
    }
    addLiteral(out, literal);
    return out;
}

QString fieldReference(const QString &dataSet, const QString &field)
{
    // The field name is put in double quotes so that names with spaces or dots read as one name.
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

const std::vector<FunctionHint> &functionHints()
{
    // The names here are what syntaxHint matches a failed call against, in any case; a function
    // missing here gets no pattern after its errors.
    static const std::vector<FunctionHint> hints = {
        {QStringLiteral("IIF"), QStringLiteral("IIF(<условие>; <если да>; <если нет>)"), QStringLiteral("Одно из двух значений в зависимости от условия")},
        {QStringLiteral("SUM"), QStringLiteral("SUM(<выражение>)"), QStringLiteral("Сумма по строкам списка: в итоге группы — по группе, внизу страницы — по странице, в итоге отчёта — по всему отчёту, в строке списка — по её подчинённым строкам")},
        {QStringLiteral("COUNT"), QStringLiteral("COUNT()"), QStringLiteral("Число строк списка (по группе, странице или отчёту)")},
        {QStringLiteral("MIN"), QStringLiteral("MIN(<выражение>)"), QStringLiteral("Наименьшее значение по строкам списка")},
        {QStringLiteral("MAX"), QStringLiteral("MAX(<выражение>)"), QStringLiteral("Наибольшее значение по строкам списка")},
        {QStringLiteral("AVG"), QStringLiteral("AVG(<выражение>)"), QStringLiteral("Среднее значение по строкам списка")},
        {QStringLiteral("FORMATDATETIME"), QStringLiteral("FORMATDATETIME('dd.mm.yyyy'; <дата>)"), QStringLiteral("Дата в заданном формате")},
        {QStringLiteral("FORMATFLOAT"), QStringLiteral("FORMATFLOAT('0.00'; <число>)"), QStringLiteral("Число в заданном формате")},
        {QStringLiteral("MONTHNAME"), QStringLiteral("MONTHNAME(<номер месяца>)"), QStringLiteral("Название месяца по его номеру (1 — январь)")},
        {QStringLiteral("JOIN"), QStringLiteral("JOIN(<выражение>; ', ')"), QStringLiteral("Значения по строкам списка через разделитель; в строке списка — по её подчинённым строкам (например, заводские номера строки графика)")},
    };
    return hints;
}

const std::vector<FunctionHint> &variableHints()
{
    // The variable names the parser accepts, each with how it is written in a text box.
    static const std::vector<FunctionHint> hints = {
        {QStringLiteral("PAGE#"), QStringLiteral("[PAGE#]"), QStringLiteral("Номер страницы")},
        {QStringLiteral("TOTALPAGES"), QStringLiteral("[TOTALPAGES]"), QStringLiteral("Число страниц")},
        {QStringLiteral("DATE"), QStringLiteral("[DATE]"), QStringLiteral("Сегодняшняя дата")},
        {QStringLiteral("LINE#"), QStringLiteral("[LINE#]"), QStringLiteral("Номер строки в списке")},
        {QStringLiteral("ROW#"), QStringLiteral("[ROW#]"), QStringLiteral("Сквозной номер строки по всему отчёту")},
    };
    return hints;
}

} // namespace tabulon::report
