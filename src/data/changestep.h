#pragma once
// One step of the change history: what a user's action did to the schedule, its serial numbers
// and their verification records, and how to take it back or do it again. Steps replay through cursors of their own
// over the tables' rows, so no rule of the schedule runs twice and no user filter hides a row.
#include "memtable/table.h"

#include <QString>
#include <QVariant>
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
