#pragma once
// config.ini of a data folder, read the way Windows reads initialisation files: section and key
// names ignore letter case, blanks around names and values are dropped, a value in matching
// quotes loses them, values are Windows-1251 and at most 259 characters are used.
#include <QString>

namespace tabulon {

class LoadReport;

struct FolderSettings
{
    int year = 0;
    QString client;
    // Whether year came from the file; when not, it is the current year and changes no row.
    bool yearFromFile = false;
};

// A value of path's section and key, or def when the file, the section or the key is missing.
QString readProfileString(const QString &path, QStringView section, QStringView key, const QString &def);

// Reads "year" and "client" of section "info". Without a file the year is the current one; a
// file that cannot be read (a folder, a FIFO, no permission), or holds no year or one that is not
// a whole number from 0 to 65535, gives the current year and an entry in the report. A file in
// another encoding than Windows-1251 is read as what it is, with a note in the report.
FolderSettings readFolderSettings(const QString &iniPath, LoadReport *report);

// The text of config.ini for settings written over the bytes of an existing one: in its first
// section "info" (the one read) the first "year" and "client" lines take the new values, a key or
// the section it lacks is added, and every other line stays byte for byte. A year that is not
// yearFromFile (the clock's) is taken out rather than written, as the folder would take it for
// its own. The file keeps its encoding (Windows-1251, UTF-8 with or without its mark, UTF-16)
// and its line ends; empty bytes give a new file of the program's own: "[info]", "year=...",
// "client=..." in Windows-1251 with CR LF. False (with the reason in error) when the client's
// name has a character the code page lacks or a line break.
bool folderSettingsOver(QByteArrayView existing, const FolderSettings &settings, QByteArray &bytes, QString *error);

// The bytes of an initialisation file as Windows-1251 text: one written in UTF-8 or UTF-16 by
// another editor is converted (encoding, when given, receives its description; empty for
// Windows-1251).
QByteArray profileText(QByteArrayView raw, QString *encoding = nullptr);

} // namespace tabulon
