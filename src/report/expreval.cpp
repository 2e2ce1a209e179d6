/*
 * Evaluates a parsed expression tree recursively against an ExprContext and keeps the running
 * totals of aggregate calls. Constants and resolved fields yield their values directly, variables
 * and aggregate calls are asked of the context, and operators and four functions are computed
 * here. A value that cannot be computed is reported through ctx.error and becomes a null Value,
 * which the operators above it treat as empty; nothing is thrown. Accumulator collects one
 * aggregate's values row by row through add, is read with result and starts over with reset.
 */
#include "expreval.h"

#include "dataset.h"
#include "data/monthnames.h"

#include <cmath>

namespace tabulon::report {

namespace {

QString describe(const Value &v) { return v.isNull() ? QStringLiteral("пусто") : QStringLiteral("«%1»").arg(v.toText()); }

Value arithmetic(ExprOp op, const Value &a, const Value &b, ExprContext &ctx)
{
    // Texts are joined by +; a number next to a quoted text joins too.
    if (op == ExprOp::Add && (a.type() == Value::Type::Text || b.type() == Value::Type::Text || a.isNull() || b.isNull())) {
        const auto x = a.toNumber(), y = b.toNumber();
        // Joins unless both sides read as numbers and neither is a quoted text: Number 3 + 2 gives
        // 5, '3' + 2 gives "32", and null + 5 gives "5" because null has no number.
        if (!(x && y && a.type() != Value::Type::Text && b.type() != Value::Type::Text))
            return Value::text(a.toText() + b.toText());
    }
    // Days are rounded, so a date + 1.6 moves two days; date minus date counts the days between,
    // 10.03.2027 − 01.03.2027 giving 9.
    if (op == ExprOp::Add || op == ExprOp::Sub) {
        // A date and a number of days.
        if (a.type() == Value::Type::Date && b.type() == Value::Type::Number)
            return Value::date(a.toDate()->addDays(qint64(std::llround(op == ExprOp::Add ? *b.toNumber() : -*b.toNumber()))));
        if (op == ExprOp::Sub && a.type() == Value::Type::Date && b.type() == Value::Type::Date)
            return Value::number(double(b.toDate()->daysTo(*a.toDate())));
    }
    const auto x = a.toNumber(), y = b.toNumber();
    if (!x || !y) {
        // Names the operand that failed, the left one when both did.
        ctx.error(QStringLiteral("%1 не число").arg(describe(x ? b : a)));
        return {};
    }
    switch (op) {
    case ExprOp::Add: return Value::number(*x + *y);
    case ExprOp::Sub: return Value::number(*x - *y);
    case ExprOp::Mul: return Value::number(*x * *y);
    case ExprOp::Div:
    case ExprOp::IntDiv:
    case ExprOp::Mod:
        if (*y == 0) {
            ctx.error(QStringLiteral("деление на ноль"));
            return {};
        }
        if (op == ExprOp::Div)
            return Value::number(*x / *y);
        // div truncates toward zero (-7 div 2 = -3); mod takes the truncated operands and keeps
        // the dividend's sign (7.9 mod 3 = 1).
        if (op == ExprOp::IntDiv)
            return Value::number(std::trunc(*x / *y));
        return Value::number(std::fmod(std::trunc(*x), std::trunc(*y)));
    default: return {};
    }
}

Value callFunction(const ExprNode &n, ExprContext &ctx)
{
    // Each argument is evaluated only where it is used, so IIF evaluates just the branch it
    // returns.
    auto arg = [&](size_t i) { return evaluate(*n.args[i], ctx); };
    switch (n.function) {
    case ExprFunction::Iif: return arg(0).toBool() ? arg(1) : arg(2);
    case ExprFunction::FormatDateTime: {
        const Value v = arg(1);
        // An empty value prints nothing instead of raising an error, so a blank cell stays blank.
        if (v.isNull() || v.toText().isEmpty())
            return Value::text({});
        const auto d = v.toDate();
        if (!d) {
            ctx.error(QStringLiteral("FORMATDATETIME: %1 не дата").arg(describe(v)));
            return {};
        }
        return Value::text(formatDate(arg(0).toText(), *d));
    }
    case ExprFunction::FormatFloat: {
        const Value v = arg(1);
        if (v.isNull() || v.toText().isEmpty())
            return Value::text({});
        const auto x = v.toNumber();
        if (!x) {
            ctx.error(QStringLiteral("FORMATFLOAT: %1 не число").arg(describe(v)));
            return {};
        }
        return Value::text(formatNumber(arg(0).toText(), *x));
    }
    case ExprFunction::MonthName: {
        const auto x = arg(0).toNumber();
        return Value::text(x ? monthName(int(*x)) : QString());
    }
    // Every other function, JOIN included, is the context's running value for n.slot.
    default: return ctx.aggregate(n);
    }
}

} // namespace

Value evaluate(const ExprNode &n, ExprContext &ctx)
{
    switch (n.kind) {
    case ExprNode::Kind::Constant: return n.value;
    case ExprNode::Kind::Field:
        // An unresolved field reads as null; a resolved one is reclassified through fromData on
        // every evaluation.
        if (!n.set || n.fieldIndex < 0)
            return {};
        return Value::fromData(n.set->text(n.fieldIndex));
    case ExprNode::Kind::Variable: return ctx.variable(n.variable);
    case ExprNode::Kind::Call: return callFunction(n, ctx);
    case ExprNode::Kind::Operator: break;
    }
    switch (n.op) {
    case ExprOp::Neg: {
        const Value v = evaluate(*n.args[0], ctx);
        const auto x = v.toNumber();
        if (!x) {
            ctx.error(QStringLiteral("%1 не число").arg(describe(v)));
            return {};
        }
        return Value::number(-*x);
    }
    case ExprOp::Not: return Value::boolean(!evaluate(*n.args[0], ctx).toBool());
    // && and || skip the right operand once the left one decides, so errors in it are not raised
    // then.
    case ExprOp::And: return Value::boolean(evaluate(*n.args[0], ctx).toBool() && evaluate(*n.args[1], ctx).toBool());
    case ExprOp::Or: return Value::boolean(evaluate(*n.args[0], ctx).toBool() || evaluate(*n.args[1], ctx).toBool());
    case ExprOp::Eq: case ExprOp::Ne: case ExprOp::Lt: case ExprOp::Gt: case ExprOp::Le: case ExprOp::Ge: {
        // A null is below any non-null value and equals only another null.
        const int c = Value::compare(evaluate(*n.args[0], ctx), evaluate(*n.args[1], ctx));
        switch (n.op) {
        case ExprOp::Eq: return Value::boolean(c == 0);
        case ExprOp::Ne: return Value::boolean(c != 0);
        case ExprOp::Lt: return Value::boolean(c < 0);
        case ExprOp::Gt: return Value::boolean(c > 0);
        case ExprOp::Le: return Value::boolean(c <= 0);
        default: return Value::boolean(c >= 0);
        }
    }
    default: return arithmetic(n.op, evaluate(*n.args[0], ctx), evaluate(*n.args[1], ctx), ctx);
    }
}

void Accumulator::add(const Value &v)
{
    // COUNT takes every non-null value except an empty text; a text of spaces still counts here,
    // unlike in the branches below.
    if (function_ == ExprFunction::Count) {
        if (!v.isNull() && !(v.type() == Value::Type::Text && v.toText().isEmpty()))
            ++count_;
        return;
    }
    if (v.isNull() || v.toText().trimmed().isEmpty())
        return; // an empty cell is no value: it neither adds nor counts for the average
    // MIN and MAX use Value::compare, so dates and texts are ordered as well as numbers.
    if (function_ == ExprFunction::Min || function_ == ExprFunction::Max) {
        if (min_.isNull() || Value::compare(v, min_) < 0)
            min_ = v;
        if (max_.isNull() || Value::compare(v, max_) > 0)
            max_ = v;
        return;
    }
    // SUM and AVG skip texts that do not read as numbers, without counting them toward the
    // average.
    if (const auto x = v.toNumber()) {
        sum_ += *x;
        ++count_;
    }
}

void Accumulator::reset()
{
    sum_ = 0;
    count_ = 0;
    min_ = max_ = Value();
}

Value Accumulator::result() const
{
    switch (function_) {
    case ExprFunction::Count: return Value::number(double(count_));
    case ExprFunction::Min: return min_;
    case ExprFunction::Max: return max_;
    // AVG over no numeric rows is null and prints empty instead of dividing by zero; SUM over none
    // is 0.
    case ExprFunction::Avg: return count_ ? Value::number(sum_ / double(count_)) : Value();
    default: return Value::number(sum_);
    }
}

} // namespace tabulon::report
