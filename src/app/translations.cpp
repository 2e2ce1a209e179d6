#include "translations.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QTreeView>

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

const QString kDateFormat = QStringLiteral("dd.MM.yyyy HH:mm");

// The file system model's date column in the program's format.
class RussianDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == 3 && role == Qt::DisplayRole)
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel()))
                return QLocale(QLocale::Russian).toString(files->lastModified(mapToSource(index)), kDateFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Puts RussianDates between every file dialog of Qt's own (not the system's) and its model, just
// before the dialog is first shown.
class FileDialogDates : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (!dialog || dialog->proxyModel())
            return false;
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!tree)
            return false; // the system's dialog: nothing of Qt's to change
        dialog->setProxyModel(new RussianDates(dialog));
        const int width = tree->fontMetrics().horizontalAdvance(QLocale(QLocale::Russian).toString(QDateTime(QDate(2000, 12, 28), QTime(20, 28)), kDateFormat));
        tree->header()->resizeSection(3, std::max(tree->header()->sectionSize(3), width + 24));
        return false;
    }
};

} // namespace

void installRussianFileDialogs()
{
    static QPointer<FileDialogDates> filter;
    if (filter || !qApp)
        return;
    filter = new FileDialogDates(qApp);
    qApp->installEventFilter(filter);
}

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
