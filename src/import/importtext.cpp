/*
 * Reduces text to keys for comparing names. matchKey folds case, ё, every listed quote and dash,
 * and runs of whitespace, while titleKey keeps only letters, digits and №, folded the same way;
 * countText passes straight to the data layer's function.
 */
#include "importtext.h"

#include "data/counttext.h"

namespace tabulon::import {

namespace {

bool isQuote(char16_t c)
{
    switch (c) {
    case u'"': case u'\'': case u'«': case u'»': case u'„': case u'“': case u'”': case u'‘': case u'’':
    case u'‚': case u'‹': case u'›':
        return true;
    default:
        return false;
    }
}

bool isDash(char16_t c)
{
    switch (c) {
    case u'-': case u'‐': case u'‑': case u'‒': case u'–': case u'—': case u'―': case u'−':
        return true;
    default:
        return false;
    }
}

QChar folded(QChar c)
{
    const QChar lower = c.toLower();
    return lower == u'ё' ? QChar(u'е') : lower;
}

} // namespace

QString matchKey(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // A space is only remembered once something has been written, and only emitted before
            // the next character, so leading and trailing spaces vanish and runs become one: "  a
            // b " gives "a b".
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += u' ';
        space = false;
        if (isQuote(c.unicode()))
            out += u'"';
        else if (isDash(c.unicode()))
            out += u'-';
        else
            out += folded(c);
    }
    return out;
}

QString titleKey(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.isLetterOrNumber() || c == u'№')
            out += folded(c);
    return out;
}

QString countText(int n, const char16_t *one, const char16_t *few, const char16_t *many)
{
    return tabulon::countText(n, one, few, many);
}

} // namespace tabulon::import
