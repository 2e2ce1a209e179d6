#pragma once
// Evaluating a read expression against the engine's state: the data sets' current rows, the
// page and line counters, and the running totals of the aggregates.
#include "expression.h"

namespace tabulon::report {

class ExprContext
{
public:
    virtual ~ExprContext() = default;
    virtual Value variable(ExprVariable v) = 0;
    // The running value of an aggregate call (node.slot says which).
    virtual Value aggregate(const ExprNode &call) = 0;
    // A value that cannot be computed (division by zero, a text where a number is needed); the
    // result is then empty.
    virtual void error(const QString &text) = 0;
};

Value evaluate(const ExprNode &node, ExprContext &context);

// Walks an expression's nodes, outer before inner (aggregates: their arguments too).
template <typename F> void forEachNode(ExprNode &node, F &&f)
{
    f(node);
    for (auto &a : node.args)
        forEachNode(*a, f);
}

// The running total of one aggregate call over the rows it has seen.
class Accumulator
{
public:
    explicit Accumulator(ExprFunction f = ExprFunction::Sum) : function_(f) {}
    // A row's value of the argument (for COUNT() without one: any non-null value).
    void add(const Value &v);
    void reset();
    Value result() const;

private:
    ExprFunction function_;
    double sum_ = 0;
    qint64 count_ = 0;
    Value min_, max_;
};

} // namespace tabulon::report
