#pragma once
// The commands that move the document between its folder and memory: open, a recent folder,
// save, save as, the question about unsaved changes, and the two settings that remember the
// recent folders ("MRUList") and the last folder ("Path") of the main window.
#include "folderguard.h"
#include "recentlist.h"

#include <QString>

namespace tabulon {

class Document;
class DocumentView;
class Registry;

class DocumentCommands
{
public:
    // programFolder: where the folder dialog starts when nothing else is known.
    DocumentCommands(Document &document, DocumentView &view, Registry &registry, QString programFolder);

    RecentList &recent() { return recent_; }
    // Reads "MRUList" into the recent list (when the main window is created).
    void readRecent();

    // The folder dialog: starts at folder, or at the program's folder when folder is empty
    // (folder then keeps that even when the user cancels). True when the user chose one.
    bool selectFolder(const QString &title, QString &folder);

    // Open: asks for a folder and loads it. Returns true when a folder was loaded.
    bool open();
    // A recent folder chosen: loads it (after the unsaved-changes question).
    bool openRecent(const QString &folder);
    // Save: throws when a pending row cannot be posted (nothing is written then). Not for a
    // folder open read-only; asks first when files of the folder changed since loading.
    bool save();
    // Save as: asks for a folder and writes all tables there; it becomes the data folder.
    bool saveAs();
    // Something to save: a posted change, or a row being typed (Save posts it first).
    bool canSave() const;
    bool canSaveAs() const;

    // Makes the first edit of a folder open read-only ask first (a schedule row or a serial
    // number edited, inserted or deleted): «Сохранить как...» moves the work to another folder
    // and the edit goes on there, «Изменять без сохранения» lets it go on in memory (asked once
    // per opening), Cancel stops it. Called once the rules are bound to the tables.
    void watchReadOnlyEdits();
    // The same question for a change made otherwise (the folder's settings): throws a silent
    // abort when the user stops it.
    void beforeEdit();

    // The unsaved-changes question when the main window closes: false keeps the window open.
    bool closeQuery();
    // Writes "MRUList" and "Path" (a close that was not cancelled).
    void writeSettings();

private:
    // Asks "Данные были изменены. Сохранить?" when there is something to lose; Yes saves
    // (a pending schedule row posted first). False when the caller must stop.
    bool askToSave();
    bool loadFolder(const QString &folder);

    Document &doc_;
    DocumentView &view_;
    Registry &registry_;
    QString programFolder_;
    RecentList recent_{4};
    FolderGuard guard_{doc_};
    bool readOnlyEditAllowed_ = false;
};

} // namespace tabulon
