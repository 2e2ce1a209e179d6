#pragma once
// Windows-1251, the single-byte code page of the table files, config.ini and every stored value.
// A conversion is a table lookup; the same on every platform, with or without ICU.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace memtable::cp1251 {

// The character a byte stands for.
char16_t toUnicode(unsigned char byte);
// The byte of a character, or -1 when the code page has none.
int fromUnicode(char16_t ch);

QString decode(QByteArrayView bytes);
// Appends the bytes of text to out. Returns the index of the first character without a byte,
// or -1 when every character was converted (out then holds the whole text).
qsizetype encode(QStringView text, QByteArray &out);

} // namespace memtable::cp1251
