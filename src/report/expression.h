#pragma once
// What a text box may compute, in square brackets; everything else is printed as it is:
//
//   [Data."InstrumentName"]   a field of the current row of a data set (quotes optional)
//   [PAGE#] [TOTALPAGES]      the page number, the number of pages
//   [DATE] [LINE#]            today's date (dd.MM.yyyy), the row's number within its list
//   [Data."count" * 2]        arithmetic + - * / div mod, comparisons = <> < > <= >=,
//                             and / or / not, 'texts' joined with +, parentheses
//   [IIF(cond; a; b)]         functions (functionHints()): IIF, SUM, COUNT, MIN, MAX, AVG,
//                             FORMATDATETIME, FORMATFLOAT, MONTHNAME, JOIN; arguments split by ; or ,
//   [[                        a literal "["
//
// Nothing outside the report is reached: an expression reads the data sets' current rows and
// the engine's counters, nothing else. A bracket that holds a single unknown word or no
// expression at all prints as it is (older templates used brackets in plain texts); one that
// is an expression but cannot be read prints empty and is named among the warnings. Nesting
// deeper than 200 levels (brackets, calls, a run of operators) is not read: a template is the
// user's file, and no file may exhaust the program's stack.
#include "exprvalue.h"

#include <QString>
#include <memory>
#include <vector>

namespace tabulon::report {

class ReportDataSet;

enum class ExprOp { Neg, Not, Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Gt, Le, Ge, And, Or };
enum class ExprFunction { Iif, Sum, Count, Min, Max, Avg, FormatDateTime, FormatFloat, MonthName, Join };
enum class ExprVariable { Page, TotalPages, Date, Line, Row };

bool isAggregate(ExprFunction f);

struct ExprNode
{
    enum class Kind { Constant, Field, Variable, Operator, Call };
    Kind kind = Kind::Constant;
    Value value;             // Constant
    QString dataSet, field;  // Field, as written
    ExprVariable variable = ExprVariable::Page;
    ExprOp op = ExprOp::Add;
    ExprFunction function = ExprFunction::Iif;
    std::vector<std::unique_ptr<ExprNode>> args; // operands and arguments

    // Filled in by the engine before evaluating: the field's data set and column, an
    // aggregate's counter.
    ReportDataSet *set = nullptr;
    int fieldIndex = -1;
    int slot = -1;
};

struct Segment
{
    enum Kind { Literal, Expression };
    Kind kind = Literal;
    QString text;                   // the literal, or the expression as written (without brackets)
    std::shared_ptr<ExprNode> expr; // Expression; null when it could not be read
    QString error;                  // why it could not be read
};

std::vector<Segment> parseExpressionText(const QString &text);
// One expression, with or without the brackets around it (group conditions, visible-if).
// Null with error set when it cannot be read.
std::unique_ptr<ExprNode> parseExpression(const QString &source, QString *error);
// The field references of a text as "DataSet.field" (for checks and the field chooser).
QString fieldReference(const QString &dataSet, const QString &field);

// What the field chooser lists under «Функции»: the name, what is inserted, and a hint.
struct FunctionHint
{
    QString name;     // IIF
    QString pattern;  // IIF(<условие>; <если да>; <если нет>)
    QString hint;     // the tooltip, in Russian
};
const std::vector<FunctionHint> &functionHints();
// The variables a text may name: [PAGE#], [TOTALPAGES], [DATE], [LINE#] with their hints.
const std::vector<FunctionHint> &variableHints();

} // namespace tabulon::report
