#include "counttext.h"

namespace tabulon {

QString countWord(qint64 n, const QString &one, const QString &few, const QString &many)
{
    const qint64 tens = (n < 0 ? -n : n) % 100;
    const qint64 units = tens % 10;
    if (units == 1 && tens != 11)
        return one;
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
        return few;
    return many;
}

QString rowCountText(qint64 rows)
{
    return QString::number(rows) + u' '
        + countWord(rows, QStringLiteral("строка"), QStringLiteral("строки"), QStringLiteral("строк"));
}

QString rowCountGenitive(qint64 rows)
{
    // The genitive has one form for 2–4 and for 5 and more: «двух строк», «пяти строк».
    return QString::number(rows) + u' '
        + countWord(rows, QStringLiteral("строки"), QStringLiteral("строк"), QStringLiteral("строк"));
}

} // namespace tabulon
