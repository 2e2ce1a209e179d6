#pragma once
// What must hold whatever bytes a table file or config.ini holds. The fuzz targets abort when a
// check fails; the corpus replay test runs the same checks over the committed inputs.
#include <QByteArrayView>
#include <QString>
#include <cstddef>

namespace tabulon::fuzz {

// Number of stored tables an input of fuzz_tablefile can select.
constexpr size_t kTableCount = 11;

// The stored table (index into TableSet::storedTables()) a table-file input selects with its first
// byte: the digits '0'..'9' and ':' (the character after '9') select the table of that number,
// any other byte the table of its value modulo 11.
size_t tableIndexFor(unsigned char selector);

// The first byte of input selects the table, the rest is the file. Reads the file into that table
// of a fresh document, checks the table, the load report and a write and read back of the table.
// Files go into workDir. Returns what failed, or an empty string when every check held.
QString checkTableFile(QByteArrayView input, const QString &workDir);

// The input is a config.ini in workDir. Reads the folder settings and a few values and checks
// them. Returns what failed, or an empty string when every check held.
QString checkConfigIni(QByteArrayView input, const QString &workDir);

} // namespace tabulon::fuzz
