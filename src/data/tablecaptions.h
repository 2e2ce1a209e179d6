#pragma once
// What the user calls each of the program's tables (tSchedule is «График»): the report
// designer shows these in place of the component names a template refers to.
#include <QString>

namespace tabulon {

// Empty for a name that is not one of the program's tables.
QString tableCaption(QStringView tableName);

} // namespace tabulon
