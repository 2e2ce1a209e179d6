#pragma once
// The history of the changes posted to the schedule, its serial numbers and their verification
// records since the folder was
// loaded: undo, redo, a move to any step, and the step at which the files were last saved (the
// document is modified exactly when the history stands elsewhere).
//
// The schedule's rules report every stored change here (postStarting/posted, deleting/deleted);
// changes reported between beginStep and endStep make one step, as a schedule row does with
// the serial numbers (and their records) that followed its new key.
#include "changestep.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tabulon {

class Desktop;
class TableSet;

class ChangeHistory : public QObject
{
    Q_OBJECT
public:
    ChangeHistory(TableSet &tables, Desktop &desktop);
    ~ChangeHistory() override;

    // ---- Recording
    // A row of the schedule, of the serial numbers or of the records is about to be stored (after
    // its checks).
    void postStarting(memtable::Table &table);
    void posted(memtable::Table &table);
    // A row is about to be deleted (the user confirmed), and was.
    void deleting(memtable::Table &table);
    void deleted(memtable::Table &table);
    // Changes recorded until the matching endStep make one step. A title given to the outermost
    // beginStep names the step (a command of many rows); else its first change does.
    void beginStep(const QString &title = {}, const QString &detail = {});
    void endStep();
    // Puts back the changes recorded since the outermost beginStep and forgets them, for a
    // command that changes all or nothing. Empty when done, else why they could not be put back.
    QString rollBackStep();
    // beginStep for as long as it lives, also when what it spans throws.
    class StepScope
    {
    public:
        explicit StepScope(ChangeHistory &history, const QString &title = {}, const QString &detail = {})
            : history_(history)
        {
            history_.beginStep(title, detail);
        }
        ~StepScope() { history_.endStep(); }
        StepScope(const StepScope &) = delete;
        StepScope &operator=(const StepScope &) = delete;

    private:
        ChangeHistory &history_;
    };
    // Deletes every schedule row, serial number and record as one step.
    void deleteAll();
    // What a command that sets one field of many stored rows to one value changes, planned over
    // every row of the table (also those the user's filter or link hides): the rows for which
    // takes(the field's value) holds. Nothing is changed yet.
    FieldEdits planFieldEdits(ReplayCursors::Which which, QStringView field, const QVariant &value,
                              const std::function<bool(const QVariant &)> &takes);
    // Does a step a command made whole (through its redo) and keeps it as the next step. Empty
    // when done, else why nothing was changed.
    QString apply(std::unique_ptr<ChangeStep> step);

    // ---- The steps
    int count() const { return int(steps_.size()); }
    // How many steps are done: 0 stands before the first.
    int index() const { return index_; }
    const ChangeStep &step(int i) const { return *steps_[size_t(i)]; }
    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < count(); }
    // "Отменить: удаление строки"; "Отменить" when there is nothing to undo.
    QString undoCaption() const;
    QString redoCaption() const;

    // Each says why in a message and changes nothing when a step cannot be replayed.
    bool undo();
    bool redo();
    // Undoes or redoes steps until index steps are done; stops at a step that cannot be replayed.
    bool moveTo(int index);

    // ---- The saved state
    bool isClean() const { return index_ == cleanIndex_; }
    // The step the files hold, or -1 when it was undone and replaced by other changes.
    int cleanIndex() const { return cleanIndex_; }
    // The files now hold what the history stands at.
    void setClean();
    // A folder was loaded: no steps, and the state is the files' (or, with matchesFiles false,
    // unsaved changes put in at once, as a recovery copy is).
    void clear(bool matchesFiles = true);

    // What the steps hold, for the benchmarks.
    size_t memoryBytes() const;

Q_SIGNALS:
    // Steps were added or removed, or the history moved.
    void changed();
    void cleanChanged(bool clean);

private:
    ReplayCursors::Which which(const memtable::Table &table) const;
    void record(RowChange change, const QString &title, const QString &detail);
    void push(std::unique_ptr<ChangeStep> step);
    bool replay(bool forward);
    void showRefusal(const ChangeStep &step, bool forward, const QString &why);
    void settle(bool wasClean);
    void moveToRowOf(const ChangeStep &step, bool forward);
    void cancelPendingRows();
    QString rowDetail(memtable::Table &table) const;

    TableSet &tables_;
    Desktop &desktop_;
    ReplayCursors cursors_;
    std::vector<std::unique_ptr<ChangeStep>> steps_;
    int index_ = 0;
    int cleanIndex_ = 0; // -1: the saved state is no longer in the history
    // The step being gathered between beginStep and endStep.
    std::unique_ptr<RowChangesStep> open_;
    int depth_ = 0;
    QString openTitle_;
    QString openDetail_;
    // Rows captured before they are stored or deleted, per table.
    std::map<int, std::optional<RowImage>> before_;
    std::map<int, QString> deletingDetail_;
    std::map<int, memtable::RowId> deletingPlace_;
};

} // namespace tabulon
