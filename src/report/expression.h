#pragma once
// The references a text box may hold, in square brackets; everything else is printed as it is:
//
//   [Data."InstrumentName"]   a field of the current row of a data set (quotes optional)
//   [PAGE#]                   the page number
//   [TOTALPAGES]              the number of pages
//   [DATE]                    today's date, dd.MM.yyyy
//   [LINE#]                   the number of the current row within its list (1, 2, ...)
//   [[                        a literal "["
//
// Nothing is computed or executed. A reference to a data set or field that does not exist
// prints as an empty text; the engine lists it among its warnings.
#include <QString>
#include <vector>

namespace tabulon::report {

struct Segment
{
    enum Kind { Literal, Field, Page, TotalPages, Date, Line };
    Kind kind = Literal;
    QString text;    // literal text
    QString dataSet; // Field
    QString field;   // Field
};

std::vector<Segment> parseExpressionText(const QString &text);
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
