/*
 * Turns the user's folder commands (open, open recent, save, save as, close) into calls on
 * Document, with FolderGuard deciding about the folder's lock and other people's changes, and the
 * registry keeping the recent folders and the last path. loadFolder is the common path for
 * opening: it asks to save first, then opens the folder through the guard, loads it, and marks it
 * read-only when the guard allows reading only. Edits in a read-only folder are caught by handlers
 * that watchReadOnlyEdits wraps around the tables' own. Those handlers either offer Save As or
 * allow editing without saving until the next load, which resets readOnlyEditAllowed_.
 */
#include "documentcommands.h"

#include "commatext.h"
#include "desktop.h"
#include "document.h"
#include "documentview.h"
#include "errorhandling.h"
#include "folderguard.h"
#include "registry.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

namespace {
const QString kMainKey = QStringLiteral("Forms/TfmMain");
}

DocumentCommands::DocumentCommands(Document &document, DocumentView &view, Registry &registry, QString programFolder)
    : doc_(document), view_(view), registry_(registry), programFolder_(std::move(programFolder))
{
}

void DocumentCommands::readRecent()
{
    // The recent list is replaced whole by the comma text stored under MRUList.
    recent_.setEntries(fromCommaText(registry_.readString(kMainKey, QStringLiteral("MRUList"))));
}

bool DocumentCommands::selectFolder(const QString &title, QString &folder)
{
    // folder is read and written: with no start folder the dialog opens in the program's folder,
    // and folder changes only when a folder is chosen.
    if (folder.isEmpty())
        folder = QDir::toNativeSeparators(programFolder_ + u'/');
    const QString chosen = doc_.desktop().chooseFolder(title, folder);
    if (chosen.isEmpty())
        return false;
    folder = QDir::toNativeSeparators(chosen);
    return true;
}

bool DocumentCommands::loadFolder(const QString &folder)
{
    // Replacing the data in memory must not lose unsaved changes without a word.
    if (!askToSave())
        return false;
    // The guard is asked before any document state changes, so Cancelled leaves the folder, its
    // flags and its data as they were.
    const FolderGuard::Access access = guard_.open(folder);
    if (access == FolderGuard::Access::Cancelled)
        return false;
    doc_.setFolder(folder);
    // Both flags belong to the previous folder. Read-only is set again only after load, whose
    // caption the guard's caption then replaces.
    doc_.setReadOnly(false);
    readOnlyEditAllowed_ = false;
    doc_.load(view_);
    if (access == FolderGuard::Access::ReadOnly) {
        doc_.setReadOnly(true);
        view_.setCaption(FolderGuard::caption(doc_));
    }
    return true;
}

bool DocumentCommands::open()
{
    QString folder = doc_.folder();
    if (folder.isEmpty())
        folder = registry_.readString(kMainKey, QStringLiteral("Path"));
    const bool chosen = selectFolder(QStringLiteral("Укажите расположение файлов"), folder);
    if (!doc_.isLoaded())
        doc_.setFolder(folder); // the next dialog starts where this one did
    if (!chosen || !loadFolder(folder))
        return false;
    // loadFolder has set the document's folder to the chosen one.
    recent_.add(doc_.folder());
    return true;
}

bool DocumentCommands::openRecent(const QString &folder)
{
    if (!loadFolder(folder))
        return false;
    recent_.add(folder);
    return true;
}

bool DocumentCommands::save()
{
    // A read-only folder is never saved in place; the command quietly does nothing.
    if (!doc_.isLoaded() || doc_.isReadOnly())
        return false;
    // Someone else's changes are never overwritten without a word.
    switch (guard_.askAboutChanges()) {
    // None and Overwrite both write in place; SaveAs sends the user to the folder dialog; Cancel
    // writes nothing.
    case FolderGuard::Changes::None:
    case FolderGuard::Changes::Overwrite:
        return doc_.save();
    case FolderGuard::Changes::SaveAs:
        return saveAs();
    case FolderGuard::Changes::Cancel:
        break;
    }
    return false;
}

bool DocumentCommands::saveAs()
{
    if (!doc_.isLoaded())
        return false;
    // The dialog opens beside the open folder, where a copy of it usually goes; a new folder's name
    // may be typed and the folder is made for the save.
    QString folder = QDir::toNativeSeparators(QFileInfo(doc_.folder()).absolutePath() + u'/');
    const QString chosen = doc_.desktop().chooseFolder(QStringLiteral("Укажите папку для сохранения"), folder, true);
    if (chosen.isEmpty())
        return false;
    folder = QDir::toNativeSeparators(chosen);
    // keep is set only after doc_.saveAs succeeds, so every earlier return removes a folder this
    // command made.
    struct MadeFolder
    {
        QString path;
        bool keep = false;
        ~MadeFolder()
        {
            if (!path.isEmpty() && !keep)
                QDir().rmdir(path); // only while still empty
        }
    } made;
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            doc_.desktop().showSystemError(QStringLiteral("Не удалось создать папку\n") + folder);
            return false;
        }
        made.path = folder;
    }
    // These checks come after the folder was made, so a refusal also removes a new folder.
    if (!guard_.mayWriteInto(folder) || !guard_.mayReplaceSchedule(folder))
        return false;
    // Saving into the open folder itself is a save in place, so other people's changes are asked
    // about as in save(); a SaveAs answer counts as cancelling.
    if (QDir(folder) == QDir(doc_.folder())) {
        const FolderGuard::Changes answer = guard_.askAboutChanges();
        if (answer == FolderGuard::Changes::Cancel || answer == FolderGuard::Changes::SaveAs)
            return false;
    }
    // The chosen folder becomes the data folder only once everything was written into it.
    if (!doc_.saveAs(folder))
        return false;
    made.keep = true;
    // The guard is told only after the document has taken the new folder, so the caption shows
    // that folder.
    guard_.savedInto(folder);
    view_.setCaption(FolderGuard::caption(doc_));
    recent_.add(folder);
    return true;
}

bool DocumentCommands::canSave() const
{
    // A row still in edit counts as a change, so Save is offered before it is posted.
    return doc_.isLoaded() && (doc_.isModified() || doc_.hasPendingRow()) && !doc_.isReadOnly();
}

bool DocumentCommands::canSaveAs() const { return doc_.isLoaded(); }

bool DocumentCommands::askToSave()
{
    Table &schedule = doc_.tables().tSchedule;
    const bool pending = schedule.isActive() && schedule.isEditing();
    if (!doc_.isModified() && !pending)
        return true;
    // A folder open for reading only is saved elsewhere.
    const bool elsewhere = doc_.isReadOnly();
    const MessageButton answer = doc_.desktop().message(
        Message{elsewhere ? QStringLiteral("Данные были изменены. Папка открыта только для чтения. Сохранить их в "
                                           "другую папку?")
                          : QStringLiteral("Данные были изменены. Сохранить?"),
                QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::No | MessageButton::Cancel,
                MessageButton::Yes, MessageIcon::Warning, true});
    if (answer == MessageButton::Yes) {
        bool saved = false;
        // The row is posted inside the guard, so a post that throws stops before anything is
        // written, and false keeps the caller from replacing the data.
        const bool ran = runGuarded(doc_.desktop(), [&] {
            if (pending)
                schedule.post();
            saved = elsewhere ? saveAs() : save();
        });
        // A row that could not be posted or a file that could not be written has been shown;
        // the data stay in memory.
        return ran && saved;
    }
    if (answer == MessageButton::No) {
        // No drops the unposted schedule row, so it is neither saved nor left in edit.
        if (pending)
            schedule.cancel();
        return true;
    }
    return false;
}

void DocumentCommands::watchReadOnlyEdits()
{
    // Each existing handler is wrapped: beforeEdit runs first and can throw Abort, which stops the
    // edit before the inner handler runs.
    for (Table *t : {&doc_.tables().tSchedule, &doc_.tables().tVendorNumbers})
        for (Table::Handler *handler : {&t->beforeEdit, &t->beforeInsert, &t->beforeDelete})
            *handler = [this, inner = *handler](Table &table) {
                beforeEdit();
                if (inner)
                    inner(table);
            };
}

void DocumentCommands::beforeEdit()
{
    // The question is skipped for a writable folder, while rows are read from files, and after the
    // user chose to edit without saving.
    if (!doc_.isReadOnly() || doc_.isLoading() || readOnlyEditAllowed_)
        return;
    const MessageButton answer = doc_.desktop().message(Message{
        QStringLiteral("Папка %1 открыта только для чтения: изменения в неё не сохранятся. Сохранить график в "
                       "другую папку и изменять его там?")
            .arg(QDir::toNativeSeparators(doc_.folder())),
        QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::No | MessageButton::Cancel, MessageButton::Yes,
        MessageIcon::Warning, true,
        {{MessageButton::Yes, QStringLiteral("Сохранить как...")},
         {MessageButton::No, QStringLiteral("Изменять без сохранения")},
         {MessageButton::Cancel, QStringLiteral("Отмена")}}});
    if (answer == MessageButton::No) {
        readOnlyEditAllowed_ = true;
        return;
    }
    // The edit goes on only in a folder it can be saved into.
    if (answer != MessageButton::Yes || !saveAs())
        throw memtable::Abort();
}

// The window closes only when askToSave returns true.
bool DocumentCommands::closeQuery() { return askToSave(); }

void DocumentCommands::writeSettings()
{
    // Path is what open starts from when no folder is loaded; flush stores both values at once.
    registry_.writeString(kMainKey, QStringLiteral("MRUList"), toCommaText(recent_.entries()));
    registry_.writeString(kMainKey, QStringLiteral("Path"), doc_.folder());
    registry_.flush();
}

} // namespace tabulon
