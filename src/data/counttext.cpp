#include "counttext.h"

namespace tabulon {

QString countText(qint64 n, const char16_t *one, const char16_t *few, const char16_t *many)
{
    const qint64 tens = (n < 0 ? -n : n) % 100;
    const qint64 units = tens % 10;
    const char16_t *word = many;
    if (units == 1 && tens != 11)
        word = one;
    else if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
        word = few;
    return QString::number(n) + u' ' + QString::fromUtf16(word);
}

QString rowCountText(qint64 rows) { return countText(rows, u"строка", u"строки", u"строк"); }

// The genitive has one form for 2–4 and for 5 and more: «двух строк», «пяти строк».
QString rowCountGenitive(qint64 rows) { return countText(rows, u"строки", u"строк", u"строк"); }

} // namespace tabulon
