#pragma once
// The months' names as the schedule shows them: "январь" for 1; empty outside 1 to 12.
#include <QString>

namespace tabulon {

QString monthName(int month);

} // namespace tabulon
