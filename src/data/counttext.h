#pragma once
// Counts as Russian says them after a number: the word takes one of three forms, chosen by the
// last two digits («1 строка», «3 строки», «12 строк», «21 строка»).
#include <QString>

namespace tabulon {

// The form of a word after n: one for 1, 21, 101…; few for 2–4, 22–24…; many for the rest
// (5–20, 11–14, 25–30…).
QString countWord(qint64 n, const QString &one, const QString &few, const QString &many);

// «1 строка», «3 строки», «12 строк»: the rows as a subject or a list's heading says them.
QString rowCountText(qint64 rows);
// «1 строки», «3 строк», «21 строки»: after «Изменение», «Удаление», «из», «для».
QString rowCountGenitive(qint64 rows);

} // namespace tabulon
