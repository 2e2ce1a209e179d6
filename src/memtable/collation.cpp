/*
 * Provides Russian-locale comparison and sort keys through three collators built once, on first
 * use. One is case-sensitive and counts punctuation, one ignores case for filters, and one ignores
 * case and orders digit runs by value for lists shown to readers.
 */
#include "collation.h"

#include <QCollator>
#include <QLocale>

namespace memtable::Collation {
namespace {

QCollator &caseSensitive()
{
    static QCollator c = [] {
        QCollator k(QLocale(QLocale::Russian, QLocale::Russia));
        k.setCaseSensitivity(Qt::CaseSensitive);
        k.setNumericMode(false);
        k.setIgnorePunctuation(false);
        return k;
    }();
    return c;
}

QCollator &caseInsensitive()
{
    static QCollator c = [] {
        QCollator k(QLocale(QLocale::Russian, QLocale::Russia));
        k.setCaseSensitivity(Qt::CaseInsensitive);
        return k;
    }();
    return c;
}

QCollator &readersOrder()
{
    static QCollator c = [] {
        QCollator k(QLocale(QLocale::Russian, QLocale::Russia));
        k.setCaseSensitivity(Qt::CaseInsensitive);
        k.setNumericMode(true);
        return k;
    }();
    return c;
}

} // namespace

int compare(QStringView a, QStringView b)
{
    const int c = caseSensitive().compare(a, b);
    // The collator's sign is reduced to exactly -1, 0 or 1, so callers can compare results
    // directly.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareIgnoreCase(QStringView a, QStringView b)
{
    const int c = caseInsensitive().compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The keys come from the same case-sensitive collator, so sorting by key agrees with compare().
QCollatorSortKey sortKey(const QString &text) { return caseSensitive().sortKey(text); }

QCollatorSortKey readersSortKey(const QString &text) { return readersOrder().sortKey(text); }

} // namespace memtable::Collation
