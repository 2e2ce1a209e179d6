// Qt's standard dialogs speak Russian: the buttons of a message box and the labels of the folder
// dialog (Qt's own, not the desktop's), with Qt's Russian catalogue installed as the program does.
#include "appfixture.h"

#include "app/qtdesktop.h"
#include "app/translations.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>

namespace tabulon::test {
namespace {

// Fixture for the Russian tests: the widget application is built first, because a translator can
// only be installed into an existing application object, and then Qt's Russian catalogue is looked
// up from the folder the test program runs from.
struct Russian : ::testing::Test
{
    Russian()
    {
        ensureWidgetApplication();
        // A null translator means no catalogue was found; each test asserts on it first, so a
        // missing catalogue fails with a clear cause instead of with mismatched English texts.
        translator = installQtTranslations(QCoreApplication::applicationDirPath());
    }
    // Removed again when the test ends: the other tests see Qt's texts as they are.
    std::unique_ptr<QTranslator> translator;
};

TEST_F(Russian, MessageBoxButtons)
{
    // On failure the message lists the folders that were searched for the catalogue.
    ASSERT_TRUE(translator) << "qtbase_ru.qm in " << qtTranslationFolders({}).join(", ").toStdString();
    QtDesktop desktop;
    QStringList texts;
    // The check is set up before the message call, so that it can inspect the box while the box is
    // open and modal.
    whenModal([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        // Mnemonic ampersands are stripped, so the texts compare as the user reads them.
        for (QAbstractButton *b : box->buttons())
            texts << b->text().remove(u'&');
        // Rejecting the box closes it and lets the message call return to the test.
        box->reject();
    });
    desktop.message(Message{QStringLiteral("Данные были изменены. Сохранить?"), QStringLiteral("Внимание"),
                            MessageButton::Yes | MessageButton::No | MessageButton::Cancel, MessageButton::Yes,
                            MessageIcon::Warning, false});
    // Sorted because the order of the buttons in a message box follows the platform's layout, and
    // the test compares only which texts appear.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Да", "Нет", "Отмена"}));
}

TEST_F(Russian, FolderDialogLabels)
{
    ASSERT_TRUE(translator);
    QtDesktop desktop;
    QString lookIn, name, choose, cancel, folderType;
    whenModal([&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // A native dialog would not show up as a QFileDialog here, so this also proves that Qt's
        // own dialog was used.
        ASSERT_TRUE(dialog) << "Qt's own dialog";
        lookIn = dialog->findChild<QLabel *>("lookInLabel")->text();
        // Without a file system model, folderType stays empty and the check on the folder type
        // fails.
        if (auto *model = dialog->findChild<QFileSystemModel *>())
            folderType = model->type(model->index(QDir::tempPath()));
        name = dialog->findChild<QLabel *>("fileNameLabel")->text();
        const auto buttons = dialog->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons) {
            const QString t = b->text().remove(u'&');
            // English texts are kept as well, so a failing check reports which language the dialog
            // showed instead of an empty string.
            if (t == "Выбрать" || t == "Choose")
                choose = t;
            if (t == "Отмена" || t == "Cancel")
                cancel = t;
        }
        dialog->reject();
    });
    desktop.chooseFolder(QStringLiteral("Укажите расположение файлов"), QDir::tempPath());
    EXPECT_EQ(lookIn, "Перейти к:");
    // The file name label may carry a mnemonic ampersand.
    EXPECT_EQ(name.remove(u'&'), "Каталог:");
    EXPECT_EQ(choose, "Выбрать");
    EXPECT_EQ(cancel, "Отмена");
    EXPECT_EQ(folderType, "Папка") << "the type column of a folder";
}

TEST_F(Russian, FileDialogDatesAreWrittenAsTheProgramWritesThemAndFitTheirColumn)
{
    installRussianFileDialogs();
    TestFolder folder;
    folder.write("schedule.txt", "x");
    QFile file(folder.filePath("schedule.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A fixed modification time makes the date column's text predictable: the check below expects
    // day, month, year, hours and minutes, with the seconds dropped.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(21, 10, 25)), QFileDevice::FileModificationTime));
    file.close();
    QtDesktop desktop;
    QString date;
    int column = 0, needed = 0;
    whenModal([&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto *tree = dialog->findChild<QTreeView *>("treeView");
        ASSERT_TRUE(tree);
        QAbstractItemModel *model = tree->model();
        // The folder is read in the background.
        for (int i = 0; i < 100 && date.isEmpty(); ++i) {
            QTest::qWait(20);
            const QModelIndex root = tree->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row)
                if (model->index(row, 0, root).data().toString() == "schedule.txt")
                    date = model->index(row, 3, root).data().toString();
        }
        column = tree->header()->sectionSize(3);
        // The width the date needs in the tree's own font, compared below with the width of its
        // column.
        needed = tree->fontMetrics().horizontalAdvance(date);
        dialog->reject();
    });
    desktop.chooseOpenFile(QStringLiteral("Открыть"), folder.path(), {QStringLiteral("Таблицы (*.txt)")}, nullptr);
    EXPECT_EQ(date, "15.12.2026 21:10");
    EXPECT_GE(column, needed);
}

} // namespace
} // namespace tabulon::test
