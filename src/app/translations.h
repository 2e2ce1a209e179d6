#pragma once
// Qt's own texts in Russian: the buttons of message boxes, the file and folder dialogs, the print,
// preview and page dialogs. The program speaks Russian only, so they are loaded whatever the
// system's locale.
#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;

namespace tabulon {

// Where Qt's Russian catalogue is looked for, in order: the folder installed with the program
// (programFolder/translations on Windows, programFolder/../share/tabulon/translations elsewhere),
// then Qt's own translations folder.
QStringList qtTranslationFolders(const QString &programFolder);

// Loads "qtbase_ru" from the first folder that has it and installs it in the application; the
// application keeps it until the translator returned is destroyed. Nothing when no folder has it.
std::unique_ptr<QTranslator> installQtTranslations(const QString &programFolder);

// Qt's own file and folder dialogs show dates as the system's locale writes them ("15 Dec 2026
// 21:10:25" on an English system, cut by the column): from now on every such dialog of the
// application shows them as dd.MM.yyyy HH:mm, in a column wide enough for them.
void installRussianFileDialogs();

} // namespace tabulon
