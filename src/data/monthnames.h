#pragma once
// The months' names as the schedule shows them: "январь" for 1; empty outside 1 to 12.
#include <QString>

namespace tabulon {

QString monthName(int month);
// The name after a day number, as Russian dates read: "марта" in «5 марта 2027».
QString monthNameGenitive(int month);

} // namespace tabulon
