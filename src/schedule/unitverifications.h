#pragma once
// The verification records of the units: a unit is one serial number under its schedule row, and
// each verification of it is a record of tVerifications (verifications.txt) under the unit's key;
// a new verification adds a record and the old ones stay. This is what the serial-number window,
// the due dates, next year's plan and the reports read of them, and the commands that add, correct
// and delete a record (through the table, so the schedule's rules check and record every change).
#include "memtable/types.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace memtable {
class Field;
class Index;
class Table;
struct ValueRef;
} // namespace memtable

namespace tabulon {

class TableSet;

// What a verification found. The file holds the word, so any program reading the file reads it.
enum class VerificationResult { Fit, Unfit, Withdrawn };

// «годен», «не годен», «изъят».
QString resultWord(VerificationResult result);
// The result a text names, in any letter case and spacing («Годен», «негоден», «непригоден»,
// «изъято»), or none.
std::optional<VerificationResult> parseResult(QStringView text);

// One record as the window and the rules read it.
struct VerificationRecord
{
    memtable::RowId row = memtable::kNoRow;
    QString vendorNumber;
    QDate date;
    QString certificate;
    QDate validUntil;
    VerificationResult result = VerificationResult::Fit;
    QString notes;
};

// What the user gives for a record.
struct VerificationEntry
{
    QDate date;
    QString certificate;
    QDate validUntil;
    VerificationResult result = VerificationResult::Fit;
    QString notes;
};

class UnitVerifications
{
public:
    explicit UnitVerifications(TableSet &tables);

    // The records under the key that row cells of table t hold (a serial number, a schedule row,
    // another record): with keyFields 8 those of one unit, newest first; with 7 those of every unit
    // of a schedule row, by serial number and then newest first. Cells of a row being edited
    // work as well as stored ones. O(log n) in the records.
    std::vector<memtable::RowId> recordsOf(const memtable::Table &t, const memtable::Cell *cells,
                                           int keyFields = 8) const;
    VerificationRecord record(memtable::RowId row) const;
    // The unit's newest record.
    std::optional<VerificationRecord> latestOf(const memtable::Table &t, const memtable::Cell *cells) const;
    // The newest record of each unit of a schedule row, by serial number.
    std::vector<VerificationRecord> latestOfRow(const memtable::Table &schedule, const memtable::Cell *cells) const;
    // The same as rows of tVerifications, read no further (what a due date over every row needs).
    std::vector<memtable::RowId> latestRowsOfRow(const memtable::Table &schedule, const memtable::Cell *cells) const;
    // Whether a serial number stands under the record's key (a record read from a file may have
    // none).
    bool hasUnit(memtable::RowId record) const;

    // ---- The serial-number window's commands, for the current serial number (tVendorNumbers'
    // current row). Each goes through tVerifications, so the rules check it (a DbError or a
    // silent abort, as a post) and the history records it.
    // The current serial number's row, or kNoRow (none, or one being inserted).
    memtable::RowId currentUnit() const;
    // The unit's records, newest first.
    std::vector<VerificationRecord> currentUnitRecords() const;
    // Each returns the record's row.
    memtable::RowId add(const VerificationEntry &entry) { return add(currentUnit(), entry); }
    // A record of the serial number in row serial, whichever is current by now (a window asked for
    // it, the user moved on meanwhile).
    memtable::RowId add(memtable::RowId serial, const VerificationEntry &entry);
    memtable::RowId update(memtable::RowId record, const VerificationEntry &entry);
    // Asks the rules' delete question first.
    void remove(memtable::RowId record);
    // What a new record of the current unit starts with: today, «годен», valid until the day
    // before today plus the instrument's interval.
    VerificationEntry suggestedEntry(const QDate &today) const;
    // The day before date plus interval months (an empty date without an interval).
    static QDate validUntilFor(const QDate &date, int intervalMonths);

    // Gives the calculated fields of tVendorNumbers (verification_date, certificate_number,
    // valid_until, result: the unit's newest record) their values.
    static void bindFields(TableSet &tables);

private:
    // What stays true while the records' and serial numbers' rows stay as they are: the key texts
    // of other tables as the records' cells, and whether a record's serial number is there. A
    // due date over every row asks the same keys again and again.
    struct Memo;
    Memo &memo() const;
    bool translateKey(const memtable::ValueRef &value, const memtable::Field &to, memtable::Cell &out) const;
    const memtable::Index *index() const;
    void fill(const VerificationEntry &entry);
    // Moves the records' cursor to row (its link suspended for the while) and runs work there.
    void atRecord(memtable::RowId row, const std::function<void()> &work);

    TableSet &tables_;
    memtable::Table &records_;
    std::shared_ptr<Memo> memo_;
};

} // namespace tabulon
