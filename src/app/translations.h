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

} // namespace tabulon
