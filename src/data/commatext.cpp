/*
 * Writes a list of strings as one comma text and reads it back. toCommaText quotes only the
 * entries that need it, doubling their quotes. fromCommaText walks the text once with a shared
 * index: a quoted entry runs to its closing quote, a bare one to a comma or blank.
 */
#include "commatext.h"

namespace tabulon {

namespace {
bool needsQuotes(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() <= 32 || c == u'"' || c == u',')
            return true;
    return false;
}
bool isBlank(QChar c) { return c.unicode() <= 32; }
} // namespace

QString toCommaText(const QStringList &entries)
{
    // Without this, one empty entry would join to an empty string, which reads back as no entries
    // at all.
    if (entries.size() == 1 && entries.front().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString &e : entries)
        parts << (needsQuotes(e) ? u'"' + QString(e).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"' : e);
    return parts.join(u',');
}

QStringList fromCommaText(const QString &text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString entry;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // Inside quotes a doubled quote stands for one, so "a""b" gives a"b.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
        } else {
            // A bare entry stops at a blank, so a b reads as two entries, a and b.
            while (i < n && text.at(i) != u',' && !isBlank(text.at(i)))
                entry += text.at(i++);
        }
        out << entry;
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
            // For example, a, gives the entries a and an empty one.
            if (i == n)
                out << QString(); // a trailing comma ends with an empty entry
        }
    }
    return out;
}

} // namespace tabulon
