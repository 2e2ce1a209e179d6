#pragma once
// What the merge tests share: folders edited as users edit them (a schedule document with its
// rules: a changed key takes the serial numbers along, a delete leaves them), the three folders
// loaded and merged, the merged folder written and read back, and a folder's content in a form
// that compares and prints.
#include "data/headlessdesktop.h"
#include "merge/foldermerge.h"
#include "schedule/scheduledocument.h"
#include "support/testfolder.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabulon::test {

// A user who confirms every question (each delete) and leaves every text shown.
class AgreeingDesktop : public HeadlessDesktop
{
public:
    MessageButton message(const Message &m) override
    {
        HeadlessDesktop::message(m);
        return m.buttons.testFlag(MessageButton::Yes) ? MessageButton::Yes : m.defaultButton;
    }
};

// A schedule row's key: the values of TableSet::scheduleKeyFields(), in that order.
using RowKey = QVariantList;

// A folder loaded as the program loads it.
struct LoadedDocument
{
    explicit LoadedDocument(const QString &folder);
    AgreeingDesktop desktop;
    ScheduleDocument doc{desktop};
    TableSet &tables() { return doc.tables(); }
};

// A folder opened, edited through the schedule's rules and saved, as a user at the program.
class FolderEditor
{
public:
    explicit FolderEditor(const QString &folder) : loaded_(folder) {}
    ScheduleDocument &doc() { return loaded_.doc; }
    memtable::Table &schedule() { return loaded_.tables().tSchedule; }
    memtable::Table &serials() { return loaded_.tables().tVendorNumbers; }

    // The keys of every schedule row, in the file's order.
    std::vector<RowKey> keys();
    RowKey keyOf(memtable::RowId row);
    // The row's serial numbers, in their order.
    QStringList serialNumbers(const RowKey &row);
    QVariant value(const RowKey &row, const QString &field);

    // A value of a row; a key field moves the row (its serial numbers go along).
    void edit(const RowKey &row, const QString &field, const QVariant &value);
    void remove(const RowKey &row);
    // A new row under key, counting one instrument unless values say otherwise.
    void add(const RowKey &key, const std::vector<std::pair<QString, QVariant>> &values = {});
    void removeAll();
    void addSerial(const RowKey &row, const QString &number, const QString &notes = {});
    void editSerial(const RowKey &row, const QString &number, const QString &notes);
    void removeSerial(const RowKey &row, const QString &number);
    void save();

private:
    void go(const RowKey &row);
    void goSerial(const RowKey &row, const QString &number);
    LoadedDocument loaded_;
};

// A key with one field changed.
RowKey withField(RowKey key, const QString &field, const QVariant &value);

// A folder's content, each line a row's stored values; rows sorted, so that two folders compare
// whatever order their rows stand in.
struct FolderContent
{
    std::vector<std::string> schedule, serials, catalogues;
    std::string settings; // config.ini, "-" when there is none
    bool operator==(const FolderContent &) const = default;
};
FolderContent contentOf(const QString &folder);
// Success when the folders hold the same; else the lines only one of them has.
::testing::AssertionResult sameContent(const FolderContent &actual, const FolderContent &expected);

// The three folders loaded and merged.
class LoadedMerge
{
public:
    LoadedMerge(const QString &base, const QString &mine, const QString &theirs);
    merge::FolderMerge &merge() { return *merge_; }
    const std::vector<merge::MergeConflict> &conflicts() const { return merge_->conflicts(); }
    // Writes the merge (every conflict resolved) into a new folder and reads it back. The
    // folder lives as long as this object.
    FolderContent written();
    QString writtenFolder() const { return out_.filePath(QStringLiteral("merged")); }

private:
    std::array<std::unique_ptr<LoadedDocument>, 3> docs_;
    std::unique_ptr<merge::FolderMerge> merge_;
    TestFolder out_;
};

// A copy of folder.
std::unique_ptr<TestFolder> copyOf(const QString &folder);
// A copy of folder edited by edits and saved.
std::unique_ptr<TestFolder> editedCopy(const QString &folder, const std::function<void(FolderEditor &)> &edits);

} // namespace tabulon::test

namespace tabulon::merge {
void PrintTo(ConflictKind kind, std::ostream *os);
}
