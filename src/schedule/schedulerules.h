#pragma once
// The rules of schedule rows, their serial numbers and the units' verification records, bound to
// the tables' events: derived values, the year rule, the required values, duplicates, serial
// numbers (and their records) following a changed key, records going with their unit or row,
// a record's result and dates, insert as a copy, the serial-number limit and delete all; the
// due-date fields and the serial numbers' last-record fields get their values (ScheduleDue,
// UnitVerifications). They reach the user only through the Desktop. While a folder is read
// (loading mode) they stand aside, and each row read takes the load steps instead: the chosen
// instrument's values and the year rule (LoadRules).
#include "data/rowsteps.h"
#include "memtable/table.h"
#include "unitverifications.h"

#include <QVariant>
#include <array>
#include <vector>

namespace tabulon {

class Document;
class Desktop;

class ScheduleRules : public LoadRules
{
public:
    // Binds the handlers to the document's tables and gives the document the load steps
    // (ScheduleDocument owns the two together).
    explicit ScheduleRules(Document &document);
    ~ScheduleRules() override;
    ScheduleRules(const ScheduleRules &) = delete;
    ScheduleRules &operator=(const ScheduleRules &) = delete;

    using Key = std::array<QVariant, 7>;

    // Field change handlers.
    void tScheduleclient_branch_idChange(memtable::Field &field);
    void tScheduleinstrument_idChange(memtable::Field &field);
    void tScheduleschedule_yearChange(memtable::Field &field);
    // Table event handlers.
    void tScheduleBeforePost(memtable::Table &table);
    void tScheduleAfterPost(memtable::Table &table);
    void tVendorNumbersPostError(memtable::Table &table, const memtable::DbError &error,
                                 memtable::DataAction &action);
    void tScheduleBeforeInsert(memtable::Table &table);
    void tScheduleAfterInsert(memtable::Table &table);
    void tVendorNumbersBeforeInsert(memtable::Table &table);
    void DataSetBeforeDelete(memtable::Table &table);
    // A record's result is a known word (stored as the word itself) and its valid-until date is
    // not before its verification date; also for every record read from a file.
    void tVerificationsBeforePost(memtable::Table &table);
    void checkVerification();
    // The delete-all command and whether it can run.
    void acDataSetDeleteAllExecute();
    bool canDeleteAll() const;

    // Whether a row holding rowYear takes folderYear, the folder's own year (read from
    // config.ini or set in «Свойства графика»): a row read from a file or posted never stays
    // below it. An empty year counts as 0.
    static bool liftsYear(qint64 rowYear, int folderYear) { return rowYear < folderYear; }

    // The lowest year a schedule row may take: the folder's year, or 0 when config.ini gave none
    // (the year shown is then the clock's, and it holds no row back).
    int settingsYear() const;

    // The reason a post of table was refused, as the rules give it: the error's text, or for a
    // duplicate they turned into a silent abort «Дублирование записей: …».
    static QString refusalText(memtable::Table &table, const std::exception &error);

    // While it lives, the rules leave what they would say to a user to a command of many rows,
    // which lists the rows refused itself: a duplicate is refused without its message, serial
    // numbers left under a row's former key are counted (collisions()), and a delete is not
    // confirmed row by row (the command asked once).
    class ManyRows
    {
    public:
        explicit ManyRows(ScheduleRules &rules) : rules_(rules)
        {
            if (rules_.manyRows_++ == 0)
                rules_.manyRowsCollisions_ = 0;
        }
        ~ManyRows() { --rules_.manyRows_; }
        int collisions() const { return rules_.manyRowsCollisions_; }
        ManyRows(const ManyRows &) = delete;
        ManyRows &operator=(const ManyRows &) = delete;

    private:
        ScheduleRules &rules_;
    };

    bool keyChanged() const { return keyChanged_; }
    const Key &capturedNewKey() const { return newKey_; }
    const Key &capturedOldKey() const { return oldKey_; }

    // ---- LoadRules
    void loadingStarted() override;
    void loadingEnded() override;
    RowSteps rowSteps(const memtable::Table &table) override;

private:
    // Sets the handlers of edits on the tables, or takes them off.
    void bindEditRules(bool on);
    // The chosen instrument's values into the row's copies (measure type first).
    void copyInstrumentValues();
    // A row's year below the folder's (when the year was read from config.ini) becomes it.
    void liftYear();
    void applyYearRule();
    Key currentKey(memtable::Table &table, bool old) const;
    bool locateKey(memtable::Table &table, const Key &key);
    void rekeySerialNumbers();
    // Edits (change) or deletes (no change) the records given, each a step of the history or a
    // part of the open one; no question is asked. Returns how many a duplicate kept in place.
    int changeRecords(const std::vector<memtable::RowId> &rows, const std::function<void(memtable::Table &)> &change);
    // The stored row of table's current record, or null while it is being inserted.
    const memtable::Cell *storedCells(memtable::Table &table) const;
    QString requiredLabel(const memtable::Table &table, const memtable::Field &field) const;

    Document &doc_;
    Desktop &desktop_;
    memtable::Table &schedule_;
    memtable::Table &serials_;
    memtable::Table &records_;
    UnitVerifications units_;
    // What a newly chosen instrument brings into its schedule row: each pair is the stored field
    // and the catalogue value it takes. Found once; the rule runs for every row a file holds.
    std::vector<std::pair<memtable::Field *, const memtable::Field *>> instrumentCopies_;
    // The fields whose change moves a stored row to another key.
    std::vector<memtable::Field *> keyChangeFields_;
    memtable::Field *instrumentId_;
    memtable::Field *scheduleYear_;
    const memtable::Field *settingsYear_;
    bool keyChanged_ = false;
    Key newKey_;
    Key oldKey_;
    std::vector<QVariant> rowCopy_;
    bool writingCopy_ = false;
    // While serial numbers are moved to a new key, duplicates are counted, not shown one by one.
    bool rekeying_ = false;
    int rekeyCollisions_ = 0;
    // The records that go with a unit or row being deleted, or follow a serial number's new key.
    std::vector<memtable::RowId> deletingRecords_;
    std::vector<memtable::RowId> movingRecords_;
    // Records changed by a rule, not by the user: nothing is asked.
    bool cascading_ = false;
    // ManyRows scopes open, and the serial numbers they left behind.
    int manyRows_ = 0;
    int manyRowsCollisions_ = 0;
};

} // namespace tabulon
