#pragma once
// Keeps two users of one data folder from silently overwriting each other: the questions and
// decisions around the folder's lock when a folder is opened or saved into, and the question
// about files someone else changed since they were loaded. The document commands ask it before
// they load or write.
#include <QString>
#include <QStringList>

namespace tabulon {

class Document;

class FolderGuard
{
public:
    explicit FolderGuard(Document &document) : doc_(document) {}

    enum class Access { Cancelled, ReadWrite, ReadOnly };
    // Before folder is loaded: looks at its lock, asks the user when someone else has it, and
    // takes it when the folder is opened for writing. The lock of the folder open before is
    // given up unless the same folder is opened again.
    Access open(const QString &folder);

    // Before Save As writes into folder: false when the user declined to write into a folder
    // that another user has open.
    bool mayWriteInto(const QString &folder);
    // Before Save As writes into folder: false when folder holds another schedule (a table file
    // or config.ini) and the user did not agree to replace it; the question names its rows, year
    // and client.
    bool mayReplaceSchedule(const QString &folder);
    // After Save As wrote into folder: the lock moves there (when nobody else holds it) and the
    // document is no longer read-only.
    void savedInto(const QString &folder);

    enum class Changes { None, Overwrite, SaveAs, Cancel };
    // Before Save: whether files of the folder changed since they were loaded, and if so what
    // the user wants done.
    Changes askAboutChanges();

    // "Графики <folder>", with "[только чтение]" when the document is read-only.
    static QString caption(const Document &doc);

private:
    Document &doc_;
};

} // namespace tabulon
