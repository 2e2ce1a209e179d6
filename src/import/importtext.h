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

// A count with its noun in the form Russian gives it: countText(3, u"строка", u"строки", u"строк")
// is «3 строки» (data/counttext's, for the import's texts).
QString countText(int n, const char16_t *one, const char16_t *few, const char16_t *many);

} // namespace tabulon::import
