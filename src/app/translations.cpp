#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace tabulon {
namespace {

// Texts Qt 6.4 asks for under a context its Russian catalogue does not have (it has them under
// the file dialog's): the type column of the file and folder dialogs.
class CatalogueGaps : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char *, const char *> texts[] = {
            {"Folder", "Папка"}, {"Drive", "Диск"}, {"Shortcut", "Ярлык"}, {"Unknown", "Неизвестный"}};
        for (const auto &[en, ru] : texts)
            if (qstrcmp(source, en) == 0)
                return QString::fromUtf8(ru);
        return {};
    }
};

} // namespace

QStringList qtTranslationFolders(const QString &programFolder)
{
    QStringList out;
    if (!programFolder.isEmpty()) {
        const QDir program(programFolder);
        out << QDir::cleanPath(program.absoluteFilePath(QStringLiteral("translations")));
        out << QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../share/tabulon/translations")));
    }
    out << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return out;
}

std::unique_ptr<QTranslator> installQtTranslations(const QString &programFolder)
{
    for (const QString &folder : qtTranslationFolders(programFolder)) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_ru"), folder) && QCoreApplication::installTranslator(translator.get())) {
            // Goes with the catalogue: deleted, and so removed, together with it.
            QCoreApplication::installTranslator(new CatalogueGaps(translator.get()));
            return translator;
        }
    }
    return nullptr;
}

} // namespace tabulon
