// What a text's brackets are read as, and what expressions compute.
#include "report/expreval.h"
#include "report/expression.h"
#include "report/exprvalue.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace tabulon::report;

namespace {

// Draws a parsed tree back as text with every operator bracketed, so a case's expected string
// shows how the parser grouped it. Call arguments print with ';' whatever separator the source
// used. The name tables are indexed by the enums' int values, so their order must match the
// enumerators.
QString picture(const ExprNode &n)
{
    // The first two entries are unary minus and not; the binary operators follow.
    static const char *const ops[] = {"-", "not ", "+", "-", "*", "/", " div ", " mod ", "=", "<>", "<", ">", "<=", ">=", " and ", " or "};
    static const char *const vars[] = {"page", "pages", "date", "line"};
    static const char *const funcs[] = {"IIF", "SUM", "COUNT", "MIN", "MAX", "AVG", "FORMATDATETIME", "FORMATFLOAT", "MONTHNAME", "JOIN"};
    switch (n.kind) {
    case ExprNode::Kind::Constant:
        // Text constants go in single quotes without doubling inner ones, so 'it''s' reads back as
        // 'it's'.
        return n.value.type() == Value::Type::Text ? QStringLiteral("'%1'").arg(n.value.toText()) : n.value.toText();
    case ExprNode::Kind::Field: return QStringLiteral("{%1|%2}").arg(n.dataSet, n.field);
    case ExprNode::Kind::Variable: return QStringLiteral("{%1}").arg(QLatin1String(vars[int(n.variable)]));
    case ExprNode::Kind::Operator:
        // A single argument means a prefix operator, printed as (-3) or (not x).
        if (n.args.size() == 1)
            return QStringLiteral("(%1%2)").arg(QLatin1String(ops[int(n.op)]), picture(*n.args[0]));
        return QStringLiteral("(%1%2%3)").arg(picture(*n.args[0]), QLatin1String(ops[int(n.op)]), picture(*n.args[1]));
    case ExprNode::Kind::Call: {
        QStringList args;
        for (const auto &a : n.args)
            args << picture(*a);
        return QStringLiteral("%1(%2)").arg(QLatin1String(funcs[int(n.function)]), args.join(u';'));
    }
    }
    return {};
}

// A compact picture of the segments: literals as they are, expressions in braces, errors as {!}.
QString picture(const QString &text)
{
    QString out;
    // Literal segments are copied unchanged, which is how brackets that did not parse, such as
    // [NoDot], reappear as written. An expression segment without a tree is drawn as {!}.
    for (const Segment &s : parseExpressionText(text)) {
        if (s.kind == Segment::Literal)
            out += s.text;
        else
            out += s.expr ? picture(*s.expr) : QStringLiteral("{!}");
    }
    return out;
}

// Values for the variables and aggregates of a test; errors collected.
class TestContext : public ExprContext
{
public:
    // PAGE is 3, every other variable is '?', and any aggregate is 42, so SUM(1) + 1 evaluates to
    // 43.
    Value variable(ExprVariable v) override { return v == ExprVariable::Page ? Value::number(3) : Value::text(QStringLiteral("?")); }
    Value aggregate(const ExprNode &) override { return Value::number(42); }
    // Messages are collected rather than thrown, so a test can check that exactly the expected
    // ones came out.
    void error(const QString &text) override { errors << text; }
    QStringList errors;
};

} // namespace

TEST(Expression, OlderTextsReadAsBefore)
{
    // Brackets holding a data set and field become expressions, quoted or not and with blanks
    // around the dot. One of the four variables does too. Anything else in brackets stays literal
    // text. A doubled opening bracket prints one bracket, and a quoted field name may hold a
    // closing bracket.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"[Data.\"InstrumentName\"]", "{Data|InstrumentName}"},
        {"[Data.InstrumentName]", "{Data|InstrumentName}"},
        {"[ tSetup . \"year\" ] г.", "{tSetup|year} г."},
        {"Лист [PAGE#] из [TOTALPAGES]", "Лист {page} из {pages}"},
        {"[page#][totalpages][date][line#]", "{page}{pages}{date}{line}"},
        {"[Data.\"a]b\"]", "{Data|a]b}"},
        {"[[Data.x]", "[Data.x]"},
        {"[unclosed", "[unclosed"},
        {"[]", "[]"},
        {"[NoDot]", "[NoDot]"},
        {"[.field]", "[.field]"},
        {"[Data.]", "[Data.]"},
        {"a [b] [Measure.\"measure_type_name\"]", "a [b] {Measure|measure_type_name}"},
        {"[Data.\"x\"] – [Data.\"y\"]", "{Data|x} – {Data|y}"},
        {"[примечание: см. выше]", "[примечание: см. выше]"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(picture(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(Expression, OperatorsFunctionsAndErrorsAreRead)
{
    // Multiplication binds tighter than addition, and "and" tighter than "or"; not takes the whole
    // comparison after it. Function names are read in any case, and commas separate arguments as
    // semicolons do. A field may sit in its own brackets. An unknown function, a wrong argument
    // count or a missing operand makes the segment an error, but an unclosed quote leaves the text
    // literal.
    const std::pair<const char *, const char *> cases[] = {
        {"[Data.\"count\" + 1 * 2]", "({Data|count}+(1*2))"},
        {"[(1 + 2) * -3]", "((1+2)*(-3))"},
        {"[a.b = 1 and not a.c <> 'x' or 1 < 2]", "((({a|b}=1) and (not ({a|c}<>'x'))) or (1<2))"},
        {"[7 div 2 + 7 mod 2]", "((7 div 2)+(7 mod 2))"},
        {"[IIF(Data.\"schedule_month\" = 3; Data.\"count_perfect\"; '')]", "IIF(({Data|schedule_month}=3);{Data|count_perfect};'')"},
        {"[iif([Data.\"m\"] >= 1, 'да', 'нет')]", "IIF(({Data|m}>=1);'да';'нет')"},
        {"[SUM(Data.\"count_perfect\")] / [COUNT()]", "SUM({Data|count_perfect}) / COUNT()"},
        {"[FORMATDATETIME('dd.mm.yyyy'; Data.d)]", "FORMATDATETIME('dd.mm.yyyy';{Data|d})"},
        {"[MONTHNAME(Data.\"schedule_month\")]", "MONTHNAME({Data|schedule_month})"},
        {"['it''s' + \"Set\".\"f\"]", "('it's'+{Set|f})"},
        {"Итого: [SUM(Data.x]", "Итого: {!}"},
        {"[NOSUCH(1)]", "{!}"},
        {"[IIF(1; 2)]", "{!}"},
        {"[Data.\"x\" + ]", "{!}"},
        {"['unclosed]", "['unclosed]"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(picture(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    QString error;
    // Called directly, parseExpression returns no tree and gives the reason through the error
    // text.
    EXPECT_FALSE(parseExpression(QStringLiteral("IIF(1; 2)"), &error));
    EXPECT_EQ(error, QStringLiteral("IIF ждёт аргументов: 3 (пишется: IIF(<условие>; <если да>; <если нет>))"));
    // The whole source may be one bracketed field, as a group condition is written.
    EXPECT_TRUE(parseExpression(QStringLiteral("[Data.\"mt_id\"]"), &error)); // a group condition with brackets
}

TEST(Expression, AnErrorInAFunctionsCallSaysHowTheFunctionIsWritten)
{
    // Each message inside a call ends with how that function is written; a bare unknown name
    // outside any call gets no such hint.
    const std::pair<const char *, const char *> cases[] = {
        {"COUNT(Data)", "неизвестное имя «Data» (пишется: COUNT())"},
        {"SUM()", "SUM ждёт аргументов: 1 (пишется: SUM(<выражение>))"},
        // Once, for the call the error is in.
        {"SUM(COUNT(x))", "неизвестное имя «x» (пишется: COUNT())"},
        {"SUM(Data.\"x\"", "в вызове SUM не закрыта скобка (пишется: SUM(<выражение>))"},
        {"Data", "неизвестное имя «Data»"},
    };
    for (const auto &[text, expected] : cases) {
        QString error;
        EXPECT_FALSE(parseExpression(QString::fromUtf8(text), &error)) << text;
        EXPECT_EQ(error, QString::fromUtf8(expected)) << text;
    }
}

TEST(Expression, ValuesComputeAndFormat)
{
    // Numbers print with a decimal comma, and comparisons print as да or нет. div gives the whole
    // part, and mod keeps the dividend's sign, so -7 mod 3 is -1. An empty text or '0' is false in
    // IIF. FORMATFLOAT rounds 2.5 to 3, leaves # empty for zero, drops a leading zero under # and
    // groups thousands with a no-break space. Dates are read as d.m.yyyy.
    const std::pair<const char *, const char *> cases[] = {
        {"1 + 2 * 3", "7"},
        {"7 / 2", "3,5"},
        {"7 div 2", "3"},
        {"-7 mod 3", "-1"},
        {"'Лист ' + PAGE#", "Лист 3"},
        {"'a' + 'b' = 'ab'", "да"},
        {"'10' > '9'", "нет"}, // quoted texts compare as texts
        {"10 > 9", "да"},
        {"'abc' < 'abd'", "да"},
        {"IIF(2 > 1; 'да'; 'нет')", "да"},
        {"IIF('' ; 1; 2)", "2"},
        {"IIF('0' ; 1; 2)", "2"},
        {"FORMATFLOAT('0.00'; 3.14159)", "3,14"},
        {"FORMATFLOAT('#,##0.00'; 1234567.5)", "1\u00a0234\u00a0567,50"},
        {"FORMATFLOAT('0'; 2.5)", "3"},
        {"FORMATFLOAT('#.##'; 2.5)", "2,5"},
        {"FORMATFLOAT('000'; 7)", "007"},
        {"FORMATFLOAT('#'; 0)", ""},
        {"FORMATFLOAT('0'; 0)", "0"},
        {"FORMATFLOAT('#.##'; 0.5)", ",5"},
        {"FORMATFLOAT('0.00'; '')", ""},
        {"FORMATDATETIME('dd.mm.yyyy'; '5.3.2026')", "05.03.2026"},
        {"FORMATDATETIME('d mmmm yyyy г.'; '05.03.2026')", "5 марта 2026 г."},
        {"FORMATDATETIME('mm/yy'; '05.03.2026')", "03/26"},
        {"FORMATDATETIME('mmm'; '05.12.2026')", "дек"},
        {"'05.03.2026' + 30", "05.03.202630"}, // a quoted text joins
        {"MONTHNAME(3)", "март"},
        {"MONTHNAME(13)", ""},
        {"SUM(1) + 1", "43"},
    };
    for (const auto &[source, expected] : cases) {
        QString error;
        const auto e = parseExpression(QString::fromUtf8(source), &error);
        // ASSERT ends the whole test at the first source that fails to parse.
        ASSERT_TRUE(e) << source << ": " << error.toStdString();
        // A new context per case, so errors from one case are not counted against the next.
        TestContext ctx;
        EXPECT_EQ(evaluate(*e, ctx).toText(), QString::fromUtf8(expected)) << source;
        EXPECT_TRUE(ctx.errors.isEmpty()) << source << ": " << ctx.errors.join(u';').toStdString();
    }
}

// A month's name after a day is in the genitive («5 марта»); alone, or after a year, it is not.
TEST(Expression, MonthNamesAfterADayAreInTheGenitive)
{
    // Each format is applied to five dates spread over the year. The cases show the month name in
    // the genitive when the nearest date part before it is a day, even across a quoted word or «».
    // It stays nominative after a year, after mm, or with nothing before it. mmm follows the same
    // rule, so May is мая after a day and май otherwise.
    const QDate dates[] = {QDate(2027, 1, 31), QDate(2027, 3, 5), QDate(2027, 5, 9), QDate(2027, 8, 1), QDate(2027, 12, 25)};
    const std::pair<const char *, std::array<const char *, 5>> cases[] = {
        {"d mmmm yyyy", {"31 января 2027", "5 марта 2027", "9 мая 2027", "1 августа 2027", "25 декабря 2027"}},
        {"dd mmmm", {"31 января", "05 марта", "09 мая", "01 августа", "25 декабря"}},
        {"«dd» mmmm yyyy г.", {"«31» января 2027 г.", "«05» марта 2027 г.", "«09» мая 2027 г.", "«01» августа 2027 г.", "«25» декабря 2027 г."}},
        {"d 'числа' mmmm", {"31 числа января", "5 числа марта", "9 числа мая", "1 числа августа", "25 числа декабря"}},
        {"mmmm yyyy", {"январь 2027", "март 2027", "май 2027", "август 2027", "декабрь 2027"}},
        {"yyyy, mmmm", {"2027, январь", "2027, март", "2027, май", "2027, август", "2027, декабрь"}},
        {"mmmm d", {"январь 31", "март 5", "май 9", "август 1", "декабрь 25"}},
        {"d.mm mmmm", {"31.01 январь", "5.03 март", "9.05 май", "1.08 август", "25.12 декабрь"}},
        {"d mmm yyyy", {"31 янв 2027", "5 мар 2027", "9 мая 2027", "1 авг 2027", "25 дек 2027"}},
        {"mmm yy", {"янв 27", "мар 27", "май 27", "авг 27", "дек 27"}},
        {"dd.mm.yyyy", {"31.01.2027", "05.03.2027", "09.05.2027", "01.08.2027", "25.12.2027"}},
    };
    for (const auto &[format, expected] : cases)
        for (size_t i = 0; i < std::size(dates); ++i)
            EXPECT_EQ(formatDate(QString::fromUtf8(format), dates[i]), QString::fromUtf8(expected[i])) << format << " " << i;
}

TEST(Expression, WhatCannotBeComputedIsEmptyAndSaid)
{
    // Each failure yields an empty value and exactly one message, since the list is compared whole
    // and a repeated message would fail.
    const std::pair<const char *, const char *> cases[] = {
        {"1 / 0", "деление на ноль"},
        {"5 mod 0", "деление на ноль"},
        {"'abc' * 2", "«abc» не число"},
        {"-'x'", "«x» не число"},
        {"FORMATDATETIME('dd.mm.yyyy'; 'вчера')", "FORMATDATETIME: «вчера» не дата"},
        {"FORMATFLOAT('0.0'; 'много')", "FORMATFLOAT: «много» не число"},
    };
    for (const auto &[source, error] : cases) {
        QString parseError;
        const auto e = parseExpression(QString::fromUtf8(source), &parseError);
        ASSERT_TRUE(e) << source;
        TestContext ctx;
        EXPECT_TRUE(evaluate(*e, ctx).toText().isEmpty()) << source;
        EXPECT_EQ(ctx.errors, QStringList{QString::fromUtf8(error)}) << source;
    }
}

TEST(Expression, AccumulatorsSkipEmptyCells)
{
    // Empty cells are skipped throughout. Sum adds only the numbers, 3 + 1,5 + 10 = 14,5, and Avg
    // divides that by those three. Count takes every non-empty value, the text x included, giving
    // 4. Max gives x, so here a text ranks above the numbers.
    const char *const values[] = {"3", "", "1,5", "x", "10"};
    std::map<ExprFunction, QString> expected{{ExprFunction::Sum, "14,5"}, {ExprFunction::Count, "4"},
                                             {ExprFunction::Min, "1,5"}, {ExprFunction::Max, "x"},
                                             {ExprFunction::Avg, "4,8333333333"}};
    for (const auto &[f, result] : expected) {
        Accumulator a(f);
        for (const char *v : values)
            a.add(Value::fromData(QString::fromUtf8(v)));
        EXPECT_EQ(a.result().toText(), result) << int(f);
        a.reset();
        // After reset, Sum and Count start again from 0, while Min, Max and Avg have no value.
        EXPECT_EQ(a.result().toText(), f == ExprFunction::Sum || f == ExprFunction::Count ? QStringLiteral("0") : QString()) << int(f);
    }
}

namespace {
QString repeated(const char *piece, int n) { return QString::fromUtf8(piece).repeated(n); }
} // namespace

// A template is the user's file: nesting far past what anyone writes is refused with a message,
// where it used to exhaust the stack and end the program.
TEST(Expression, DeepNestingIsRefusedNotACrash)
{
    // Far past the limit of 200 levels named in the message.
    const int n = 100000;
    // Depth can come from brackets, nested calls, chained prefix operators or a long run of one
    // binary operator; each must hit the same limit.
    const QString cases[] = {
        repeated("(", n) + u'1' + repeated(")", n),
        repeated("[", n) + u'1' + repeated("]", n),
        repeated("IIF(1; ", n) + u'1' + repeated("; 2)", n),
        repeated("-", n) + u'1',
        repeated("+", n) + u'1',
        repeated("not ", n) + u'1',
        repeated("1 + ", n) + u'1', // a long run makes the tree as deep
        repeated("2 * ", n) + u'1',
        repeated("1 or ", n) + u'1',
        repeated("1 and ", n) + u'1',
        repeated("(1 + ", n) + u'1' + repeated(")", n),
    };
    for (const QString &source : cases) {
        QString error;
        EXPECT_FALSE(parseExpression(source, &error)) << source.left(20).toStdString();
        EXPECT_EQ(error, QStringLiteral("выражение вложено слишком глубоко (больше 200 уровней)")) << source.left(20).toStdString();
        // In a text's brackets it is an error to show, also where an unreadable bracket would
        // otherwise print as it is (no call, no quote).
        const auto segments = parseExpressionText(QStringLiteral("[ ") + source + u']');
        ASSERT_EQ(segments.size(), 1u) << source.left(20).toStdString();
        EXPECT_EQ(segments[0].error, error) << source.left(20).toStdString();
    }
}

TEST(Expression, NestingAsPeopleWriteItIsRead)
{
    // Depths below the limit all parse: 150 brackets, a run of 150 additions, 60 nested IIF calls
    // and 100 minus signs. An even count of minus signs leaves 5 as it is, and adding 1 to 1 a
    // hundred and fifty times gives 151.
    const std::pair<QString, QString> cases[] = {
        {repeated("(", 150) + u'1' + repeated(")", 150), QStringLiteral("1")},
        {repeated("IIF(1 > 0; ", 60) + u'7' + repeated("; 0)", 60), QStringLiteral("7")},
        {repeated("1 + ", 150) + u'1', QStringLiteral("151")},
        {repeated("- ", 100) + u'5', QStringLiteral("5")},
        {repeated("(0 + 1 * ", 40) + u'1' + repeated(")", 40), QStringLiteral("1")},
    };
    for (const auto &[source, value] : cases) {
        QString error;
        const auto e = parseExpression(source, &error);
        ASSERT_TRUE(e) << source.left(20).toStdString() << ": " << error.toStdString();
        TestContext ctx;
        EXPECT_EQ(evaluate(*e, ctx).toText(), value) << source.left(20).toStdString();
    }
}
