// Qt's standard dialogs speak Russian: the buttons of a message box and the labels of the folder
// dialog (Qt's own, not the desktop's), with Qt's Russian catalogue installed as the program does.
#include "appfixture.h"

#include "app/qtdesktop.h"
#include "app/translations.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>

namespace tabulon::test {
namespace {

struct Russian : ::testing::Test
{
    Russian()
    {
        ensureWidgetApplication();
        translator = installQtTranslations(QCoreApplication::applicationDirPath());
    }
    // Removed again when the test ends: the other tests see Qt's texts as they are.
    std::unique_ptr<QTranslator> translator;
};

TEST_F(Russian, MessageBoxButtons)
{
    ASSERT_TRUE(translator) << "qtbase_ru.qm in " << qtTranslationFolders({}).join(", ").toStdString();
    QtDesktop desktop;
    QStringList texts;
    whenModal([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        for (QAbstractButton *b : box->buttons())
            texts << b->text().remove(u'&');
        box->reject();
    });
    desktop.message(Message{QStringLiteral("Данные были изменены. Сохранить?"), QStringLiteral("Внимание"),
                            MessageButton::Yes | MessageButton::No | MessageButton::Cancel, MessageButton::Yes,
                            MessageIcon::Warning, false});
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
        ASSERT_TRUE(dialog) << "Qt's own dialog";
        lookIn = dialog->findChild<QLabel *>("lookInLabel")->text();
        if (auto *model = dialog->findChild<QFileSystemModel *>())
            folderType = model->type(model->index(QDir::tempPath()));
        name = dialog->findChild<QLabel *>("fileNameLabel")->text();
        const auto buttons = dialog->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons) {
            const QString t = b->text().remove(u'&');
            if (t == "Выбрать" || t == "Choose")
                choose = t;
            if (t == "Отмена" || t == "Cancel")
                cancel = t;
        }
        dialog->reject();
    });
    desktop.chooseFolder(QStringLiteral("Укажите расположение файлов"), QDir::tempPath());
    EXPECT_EQ(lookIn, "Перейти к:");
    EXPECT_EQ(name.remove(u'&'), "Каталог:");
    EXPECT_EQ(choose, "Выбрать");
    EXPECT_EQ(cancel, "Отмена");
    EXPECT_EQ(folderType, "Папка") << "the type column of a folder";
}

} // namespace
} // namespace tabulon::test
