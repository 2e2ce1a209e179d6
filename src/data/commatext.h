#pragma once
// Comma text, the form in which a list of strings is kept in one registry value: entries joined
// by commas; an entry holding a character code 32 or below, a double quote or a comma is quoted,
// with inner quotes doubled; one empty entry is written as "". Reading splits at commas and at
// unquoted white space.
#include <QStringList>

namespace tabulon {

QString toCommaText(const QStringList &entries);
QStringList fromCommaText(const QString &text);

} // namespace tabulon
