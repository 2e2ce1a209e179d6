#pragma once
// The recovery copy: when the program is ended from outside (a logout, a shutdown, kill) while a
// folder has unsaved changes, the tables a save would write go into a folder of the user's own
// data (never into the data folder), with a small record of the data folder they belong to and
// of its files as the changes were made on them. The next start offers them back: the data
// folder is opened and the copy's tables replace its own as unsaved changes.
#include "configini.h"
#include "filestamp.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace tabulon {

class Document;
class DocumentCommands;
class DocumentView;

struct RecoveryRecord
{
    QString path;      // the copy's own folder
    QString folder;    // the data folder the changes belong to
    QDateTime written; // UTC
    // The data folder's files the changes were made on, by file name.
    std::map<QString, FileStamp> base;
    // The year and the client when they were changed and not saved.
    std::optional<FolderSettings> settings;
};

class RecoveryCopies
{
public:
    // root: where the copies are kept, one folder each.
    explicit RecoveryCopies(QString root);
    // "recovery" in the user's data location of the program.
    static QString defaultRoot();
    const QString &root() const { return root_; }

    // Writes the unsaved changes of doc into a new copy, all or nothing. A row being typed and
    // not posted is dropped first (posting it may ask a question, and nobody is there to answer).
    // False with the reason in error when nothing could be kept.
    bool write(Document &doc, const QDateTime &now, QString *error);
    // The copies kept, newest first; a folder without a readable record is not one.
    std::vector<RecoveryRecord> list() const;
    // Deletes a copy.
    void remove(const RecoveryRecord &record) const;
    // Puts a copy's tables into doc, which holds record.folder loaded: the document is modified
    // (undo stops there), and the next save compares the folder's files with those the changes
    // were made on, so someone else's later save is not overwritten without a question.
    bool apply(Document &doc, const RecoveryRecord &record) const;

    // What the program does on a signal to end: the unsaved changes kept in a copy, the lock of
    // the folder given up, the settings written. Asks nothing.
    void keepAndRelease(Document &doc, DocumentCommands &commands, const QDateTime &now);
    // At the start: offers the newest copy back. «Восстановить» opens its folder and applies it
    // (the copy is deleted once applied); «Не восстанавливать» deletes it. True when a folder
    // was loaded.
    bool offer(DocumentCommands &commands, Document &doc);

    static QString recordFileName() { return QStringLiteral("recovery.json"); }

private:
    QString root_;
};

} // namespace tabulon
