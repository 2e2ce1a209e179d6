#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace tabulon {

QStringList qtTranslationFolders(const QString &programFolder)
{
    QStringList out;
    if (!programFolder.isEmpty())
        out << QDir::cleanPath(QDir(programFolder).absoluteFilePath(QStringLiteral("../share/tabulon/translations")));
    out << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return out;
}

std::unique_ptr<QTranslator> installQtTranslations(const QString &programFolder)
{
    for (const QString &folder : qtTranslationFolders(programFolder)) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_ru"), folder) && QCoreApplication::installTranslator(translator.get()))
            return translator;
    }
    return nullptr;
}

} // namespace tabulon
