#pragma once
// One step of the change history: what a user's action did to the schedule, its serial numbers
// and their verification records, and how to take it back or do it again. Steps replay through cursors of their own
// over the tables' rows, so no rule of the schedule runs twice and no user filter hides a row.
#include "configini.h"
#include "memtable/table.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace memtable {
class RowStore;
}

namespace tabulon {

// The stored values of one row, field by field in the order of the table's data fields.
using RowImage = std::vector<QVariant>;
// Equal field by field, an empty value equal to any other empty value.
bool sameRow(const RowImage &a, const RowImage &b);

// The cursors a step replays through: one over the schedule's rows, one over the serial numbers',
// one over the verification records'.
class ReplayCursors
{
public:
    enum Which { Schedule = 0, Serials = 1, Verifications = 2 };
    static constexpr int kCount = 3;

    ReplayCursors(memtable::Table &schedule, memtable::Table &serials, memtable::Table &verifications);
    memtable::Table &owner(Which which) const { return *owners_[which]; }
    memtable::Table &cursor(Which which);
    // The fields a unique key of the table consists of, as positions in a row image.
    const std::vector<int> &keyColumns(Which which) const { return keyColumns_[which]; }
    // The row of the owner's current record (its stored values when old is set).
    RowImage image(Which which, bool old) const;

private:
    memtable::Table *owners_[kCount];
    std::unique_ptr<memtable::Table> cursors_[kCount];
    std::vector<int> keyColumns_[kCount];
};

struct RowChange
{
    ReplayCursors::Which table;
    std::optional<RowImage> before; // none: the row was inserted
    std::optional<RowImage> after;  // none: the row was deleted
    // Where a deleted row stood: it comes back there, so the files keep their row order.
    memtable::RowId place = memtable::kNoRow;
};

class ChangeStep
{
public:
    ChangeStep(QString title, QString detail) : title_(std::move(title)), detail_(std::move(detail)) {}
    virtual ~ChangeStep() = default;

    // "Изменение строки"; the menu caption names the step by it.
    const QString &title() const { return title_; }
    // What it changed: "Штангенциркуль ШЦ-I-150, март".
    const QString &detail() const { return detail_; }
    QString text() const { return detail_.isEmpty() ? title_ : title_ + QStringLiteral(": ") + detail_; }

    // Each returns an empty text when done, or why nothing was changed.
    virtual QString undo(ReplayCursors &cursors) = 0;
    virtual QString redo(ReplayCursors &cursors) = 0;
    virtual size_t memoryBytes() const = 0;

private:
    QString title_;
    QString detail_;
};

// Rows posted or deleted one by one: a schedule row with the serial numbers (and records) that
// followed its key, a serial number, a record, a deleted row.
class RowChangesStep : public ChangeStep
{
public:
    using ChangeStep::ChangeStep;
    void add(RowChange change) { changes_.push_back(std::move(change)); }
    bool isEmpty() const { return changes_.empty(); }
    const std::vector<RowChange> &changes() const { return changes_; }

    QString undo(ReplayCursors &cursors) override;
    QString redo(ReplayCursors &cursors) override;
    size_t memoryBytes() const override;

private:
    // Applies the changes in order (forward) or their inverses in reverse order; every change
    // is checked against the rows first, so a step that cannot be replayed changes nothing.
    QString replay(ReplayCursors &cursors, bool forward);
    std::vector<RowChange> changes_;
};

// One field of many stored rows set to one value (the year «Свойства графика» lifts rows to):
// each row by its key, with the value the field held. A few hundred bytes a row, where two row
// images would take some two kilobytes.
struct FieldEdits
{
    ReplayCursors::Which table = ReplayCursors::Schedule;
    int column = -1; // the field's place among the replay cursor's fields
    QVariant value;  // what each row takes
    struct Row
    {
        QByteArray key; // the key columns' values, in Windows-1251, separated by 0x1F
        QVariant held;
    };
    std::vector<Row> rows;
};

// The key of the replay cursor's current row as FieldEdits keeps it.
QByteArray packedKey(ReplayCursors &cursors, ReplayCursors::Which which);

// The folder's settings (config.ini's year and client) changed, together with the schedule rows
// the new year lifted: the rows are checked, then changed through the replay cursor, then the
// settings are set through apply. Undo gives back both, the rows byte for byte.
class SettingsStep : public ChangeStep
{
public:
    using Apply = std::function<void(const FolderSettings &)>;
    SettingsStep(QString title, QString detail, FolderSettings before, FolderSettings after, FieldEdits rows, Apply apply);

    const FolderSettings &before() const { return before_; }
    const FolderSettings &after() const { return after_; }
    const FieldEdits &rows() const { return rows_; }

    QString undo(ReplayCursors &cursors) override;
    QString redo(ReplayCursors &cursors) override;
    size_t memoryBytes() const override;

private:
    QString replay(ReplayCursors &cursors, bool forward);
    FolderSettings before_, after_;
    FieldEdits rows_;
    Apply apply_;
};

// Every schedule row, serial number and record deleted at once. The rows themselves move into the
// step and back, so neither the step nor its undo copies them.
class DeleteAllStep : public ChangeStep
{
public:
    DeleteAllStep(QString title, std::unique_ptr<memtable::RowStore> schedule,
                  std::unique_ptr<memtable::RowStore> serials, std::unique_ptr<memtable::RowStore> verifications);
    ~DeleteAllStep() override;

    QString undo(ReplayCursors &cursors) override;
    QString redo(ReplayCursors &cursors) override;
    size_t memoryBytes() const override;

private:
    std::unique_ptr<memtable::RowStore> rows_[ReplayCursors::kCount];
};

} // namespace tabulon
