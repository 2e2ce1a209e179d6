#pragma once
// How the import compares what a client typed with what the folder holds: letter case, ё, the
// many quotes and dashes of office programs and stray spaces never make two names differ.
#include <QString>

namespace tabulon::import {

// "Манометр  «МП–100»" → "манометр \"мп-100\"": lower case, ё as е, one kind of quote and dash,
// spaces collapsed and trimmed.
QString matchKey(QStringView text);

// A column's title reduced to its letters, digits and №: "Зав. №" → "зав№".
QString titleKey(QStringView text);

} // namespace tabulon::import
