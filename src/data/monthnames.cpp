/*
 * Maps a month number onto its Russian name, either the plain form or the form used after a day
 * number, through one shared range-checked lookup.
 */
#include "monthnames.h"

namespace tabulon {

namespace {

QString pick(const char *const (&names)[12], int month)
{
    // Month 3 reads names[2]; 0 or 13 fails the check and gives an empty string, so callers need
    // not check the month first.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

} // namespace

QString monthName(int month)
{
    static const char *const names[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return pick(names, month);
}

QString monthNameGenitive(int month)
{
    static const char *const names[] = {"января", "февраля", "марта",     "апреля",  "мая",    "июня",
                                        "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    return pick(names, month);
}

} // namespace tabulon
