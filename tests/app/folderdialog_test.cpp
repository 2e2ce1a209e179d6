// The folder dialog of the Qt desktop: the folder whose path the user typed is the folder chosen,
// whatever the dialog's list has selected meanwhile.
#include "appfixture.h"

#include "app/qtdesktop.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTreeView>

namespace tabulon::test {
namespace {

TEST(FolderDialog, TheTypedPathIsTheFolderChosen)
{
    ensureWidgetApplication();
    QTemporaryDir root;
    const QString parent = root.filePath("клиенты/2027");
    const QString data = parent + "/завод";
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(parent + "/завод-старый"));
    copyDemo(data);
    struct Case
    {
        const char *name;
        QString typed;
        bool parentSelected; // the list still has the parent selected, as a fast typist leaves it
    };
    const Case cases[] = {
        {"full path", data, false},
        {"full path, the parent selected in the list", data, true},
        {"full path with a closing slash", data + "/", true},
        {"a name in the folder shown", "завод", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QtDesktop desktop;
        whenModal([&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_TRUE(name);
            name->setFocus();
            // Key by key, Cyrillic included, the dialog following each one.
            for (const QChar ch : c.typed) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(name, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(name, &release);
                QCoreApplication::processEvents();
            }
            if (c.parentSelected) {
                auto *model = dialog->findChild<QFileSystemModel *>();
                for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(dialog->findChild<QListView *>("listView")),
                                                static_cast<QAbstractItemView *>(dialog->findChild<QTreeView *>("treeView"))})
                    if (view && model)
                        view->selectionModel()->select(model->index(parent),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            QTest::keyClick(name, Qt::Key_Return);
            // With a closing slash the first Enter goes into the folder, a second one takes it.
            if (dialog->isVisible() && c.typed.endsWith(u'/'))
                QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_EQ(desktop.chooseFolder(QStringLiteral("Укажите расположение файлов"), parent), data);
    }
}

TEST(FolderDialog, ANewFolderMayBeTypedWhereTheCallerMakesIt)
{
    // Save As and «Новый график...»: a name typed in an existing folder is the new folder chosen.
    ensureWidgetApplication();
    QTemporaryDir root;
    QtDesktop desktop;
    whenModal([&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(QStringLiteral("Новый заказчик"));
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(desktop.chooseFolder(QStringLiteral("Укажите папку для сохранения"), root.path(), true),
              QDir(root.path()).filePath(QStringLiteral("Новый заказчик")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Новый заказчик")))) << "the dialog makes nothing";
}

} // namespace
} // namespace tabulon::test
