#pragma once
// Counts as Russian says them after a number: the noun takes one of three forms, chosen by the
// last two digits («1 строка», «3 строки», «12 строк», «21 строка»).
#include <QString>

namespace tabulon {

// The count with its noun: countText(3, u"строка", u"строки", u"строк") is «3 строки»; 1, 21,
// 101 take the first form, 2–4, 22–24 the second, the rest (5–20, 11–14, 25…) the third.
QString countText(qint64 n, const char16_t *one, const char16_t *few, const char16_t *many);

// «1 строка», «3 строки», «12 строк»: the rows as a subject or a list's heading says them.
QString rowCountText(qint64 rows);
// «1 строки», «3 строк», «21 строки»: after «Изменение», «Удаление», «из», «для».
QString rowCountGenitive(qint64 rows);

} // namespace tabulon
