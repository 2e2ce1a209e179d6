#include "qtdesktop.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace tabulon {

namespace {
QMessageBox::StandardButton toQt(MessageButton b)
{
    switch (b) {
    case MessageButton::Ok: return QMessageBox::Ok;
    case MessageButton::Cancel: return QMessageBox::Cancel;
    case MessageButton::Yes: return QMessageBox::Yes;
    case MessageButton::No: return QMessageBox::No;
    case MessageButton::None: break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon toQt(MessageIcon i)
{
    switch (i) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
// A box or a file dialog belongs to the window the user is working in: it is shown over that
// window, and when it closes the focus goes back to the widget that had it, not to whatever
// window the window manager picks (the main window, where the next key would act on the schedule).
class FocusReturn
{
public:
    FocusReturn() : focus_(QApplication::focusWidget())
    {
        window_ = QApplication::activeModalWidget();
        if (!window_)
            window_ = QApplication::activeWindow();
        if (!window_ && focus_)
            window_ = focus_->window();
    }
    ~FocusReturn()
    {
        if (window_ && window_->isVisible())
            window_->activateWindow();
        if (focus_ && focus_->isVisible())
            focus_->setFocus(Qt::OtherFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;
    // The window the user is in, or fallback when none of the program's is active.
    QWidget *window(QWidget *fallback) const { return window_ ? window_.data() : fallback; }

private:
    QPointer<QWidget> focus_;
    QPointer<QWidget> window_;
};

} // namespace

MessageButton QtDesktop::message(const Message &m)
{
    const FocusReturn focus;
    QMessageBox box(m.owned ? focus.window(owner_) : nullptr);
    box.setIcon(toQt(m.icon));
    // Without a caption of its own a box carries the application title.
    box.setWindowTitle(m.caption.isEmpty() ? QStringLiteral("Графики") : m.caption);
    box.setText(m.text);
    QMessageBox::StandardButtons buttons;
    for (MessageButton b : {MessageButton::Yes, MessageButton::No, MessageButton::Ok, MessageButton::Cancel})
        if (m.buttons.testFlag(b))
            buttons |= toQt(b);
    box.setStandardButtons(buttons);
    for (const auto &[button, text] : m.buttonTexts)
        if (QAbstractButton *b = box.button(toQt(button)))
            b->setText(text);
    box.setDefaultButton(toQt(m.defaultButton));
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageButton::Ok;
    case QMessageBox::Yes: return MessageButton::Yes;
    case QMessageBox::No: return MessageButton::No;
    default: return m.buttons.testFlag(MessageButton::Cancel) ? MessageButton::Cancel : MessageButton::No;
    }
}

namespace {

// Qt's folder dialog refuses a folder that does not exist. Where a new folder is welcome, a name
// typed in an existing folder is taken as the new folder's (the caller creates it).
class FolderDialog : public QFileDialog
{
public:
    FolderDialog(QWidget *parent, const QString &title, const QString &start, bool mayBeNew)
        : QFileDialog(parent, title, start), mayBeNew_(mayBeNew)
    {}
    QString newFolder() const { return newFolder_; }

    void accept() override
    {
        if (mayBeNew_) {
            if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                const QString typed = QDir::fromNativeSeparators(name->text().trimmed());
                const QFileInfo info(QDir::isAbsolutePath(typed) ? typed : directory().filePath(typed));
                if (!typed.isEmpty() && !info.exists() && QFileInfo(info.absolutePath()).isDir()) {
                    newFolder_ = QDir::cleanPath(info.absoluteFilePath());
                    QDialog::accept();
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    bool mayBeNew_;
    QString newFolder_;
};

} // namespace

QString QtDesktop::chooseFolder(const QString &title, const QString &startFolder, bool mayBeNew)
{
    const FocusReturn focus;
    FolderDialog dialog(focus.window(owner_), title, startFolder, mayBeNew);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (name && list && list->selectionModel()) {
        // A path being typed selects the folders it passes in the list; Qt's dialog then writes
        // their names over the typed path whenever the name field has not got the focus yet.
        // The name follows the list only while the user works in the list.
        QObject::disconnect(list->selectionModel(), &QItemSelectionModel::selectionChanged, &dialog, nullptr);
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, name, [name, &dialog] {
            const QWidget *focus = QApplication::focusWidget();
            if (!focus || focus == name || !dialog.isAncestorOf(focus) || !qobject_cast<const QAbstractItemView *>(focus))
                return;
            const QModelIndexList rows = static_cast<const QAbstractItemView *>(focus)->selectionModel()->selectedRows();
            if (rows.size() == 1)
                name->setText(rows.first().data().toString());
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (!dialog.newFolder().isEmpty())
        return dialog.newFolder();
    // The folder named in the name field is the one chosen: the list may still have another
    // (a parent met while the path was typed) selected.
    if (name) {
        const QString typed = QDir::fromNativeSeparators(name->text().trimmed());
        const QFileInfo info(QDir::isAbsolutePath(typed) ? typed : dialog.directory().filePath(typed));
        if (!typed.isEmpty() && info.isDir())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return dialog.selectedFiles().value(0);
}

QString QtDesktop::chooseOpenFile(const QString &title, const QString &startFolder, const QStringList &filters,
                                  int *selectedFilter)
{
    const FocusReturn focus;
    QString selected = selectedFilter && *selectedFilter >= 0 && *selectedFilter < filters.size()
        ? filters.at(*selectedFilter) : QString();
    const QString path = QFileDialog::getOpenFileName(focus.window(owner_), title, startFolder,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (selectedFilter)
        *selectedFilter = int(filters.indexOf(selected));
    return path;
}

QString QtDesktop::chooseSaveFile(const QString &title, const QString &startPath, const QStringList &filters,
                                  int *selectedFilter)
{
    const FocusReturn focus;
    QString selected = selectedFilter && *selectedFilter >= 0 && *selectedFilter < filters.size()
        ? filters.at(*selectedFilter) : QString();
    const QString path = QFileDialog::getSaveFileName(focus.window(owner_), title, startPath,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (selectedFilter)
        *selectedFilter = int(filters.indexOf(selected));
    return path;
}

bool QtDesktop::deleteFile(const QString &path, bool permanently)
{
    return permanently ? QFile::remove(path) : QFile::moveToTrash(path);
}

bool QtDesktop::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

bool QtDesktop::isCtrlHeld() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); }

void QtDesktop::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace tabulon
