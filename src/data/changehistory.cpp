/*
 * Records every stored or deleted row of the schedule, serial-number and verification tables as a
 * RowChange and keeps the changes as a linear list of undoable steps with a done index and a saved
 * (clean) index. postStarting/posted and deleting/deleted come in pairs per table: the first
 * captures the row before the change into per-table maps, and the second turns it into a change
 * and passes it to record. Between beginStep and endStep, record gathers changes into one open
 * step; otherwise each change becomes its own step. push drops any undone steps, and replay runs a
 * step through the replay cursors, moves the index and shows the changed row. settle reports both
 * kinds of move through the signals.
 */
#include "changehistory.h"

#include "counttext.h"
#include "desktop.h"
#include "monthnames.h"
#include "tableset.h"
#include "memtable/rowstore.h"

namespace tabulon {

using memtable::Table;
using memtable::TableState;

namespace {

// The month of a schedule row as a step's text names it.
QString rowMonth(qint64 month)
{
    // monthName gives an empty name for a month it doesn't name; a fixed text takes its place so
    // the detail never ends in a bare ", ".
    const QString name = monthName(int(month));
    return name.isEmpty() ? QStringLiteral("без месяца") : name;
}

// Lowers only the first character, so a step title reads as the tail of the undo or redo caption;
// an empty text comes back unchanged.
QString lowerFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

// The tables go to ReplayCursors in the order its constructor indexes them: schedule, serial
// numbers, verifications.
ChangeHistory::ChangeHistory(TableSet &tables, Desktop &desktop)
    : tables_(tables), desktop_(desktop), cursors_(tables.tSchedule, tables.tVendorNumbers, tables.tVerifications)
{
}

ChangeHistory::~ChangeHistory() = default;

// Tables are told apart by address; any table that is neither the verifications nor the
// serial-numbers table counts as the schedule.
ReplayCursors::Which ChangeHistory::which(const Table &table) const
{
    if (&table == &tables_.tVerifications)
        return ReplayCursors::Verifications;
    return &table == &tables_.tVendorNumbers ? ReplayCursors::Serials : ReplayCursors::Schedule;
}

// Only schedule rows get a detail. The custom model wins over the standard one, and the name is
// left out when empty. For example, name "A", no custom model, InstrumentModel "B" and month 3
// give "A B, " followed by monthName(3).
QString ChangeHistory::rowDetail(Table &table) const
{
    if (which(table) != ReplayCursors::Schedule)
        return {};
    QString what = table.fieldByName(u"InstrumentName").asString();
    QString model = table.fieldByName(u"CustomInstrumentModel").asString();
    if (model.isEmpty())
        model = table.fieldByName(u"InstrumentModel").asString();
    if (!model.isEmpty())
        what += (what.isEmpty() ? QString() : QStringLiteral(" ")) + model;
    return what + QStringLiteral(", ") + rowMonth(table.fieldByName(u"schedule_month").asInteger());
}

// ------------------------------------------------------------------ recording

void ChangeHistory::postStarting(Table &table)
{
    // cursor() is called for its side effect: it opens the replay cursor if the table is open, and
    // image reads the cursor's field list. Only an edited row has an old image; nullopt marks the
    // post as an addition.
    const ReplayCursors::Which w = which(table);
    cursors_.cursor(w);
    before_[w] = table.state() == TableState::Edit ? std::optional(cursors_.image(w, true)) : std::nullopt;
}

void ChangeHistory::posted(Table &table)
{
    const ReplayCursors::Which w = which(table);
    // operator[] yields nullopt when no postStarting came first, so the post is then recorded as
    // an addition. Erasing keeps the image from reaching the table's next post.
    std::optional<RowImage> before = std::move(before_[w]);
    before_.erase(w);
    RowImage after = cursors_.image(w, false);
    // An edit that left every field as it was makes no step.
    if (before && sameRow(*before, after))
        return;
    QString title;
    // Serial numbers and their records are named by vendor_number in the title; schedule rows get
    // a generic title and a detail from rowDetail.
    if (w == ReplayCursors::Serials) {
        const QString number = table.fieldByName(u"vendor_number").asString();
        title = before ? QStringLiteral("Заводской номер %1 изменён").arg(number)
                       : QStringLiteral("Заводской номер %1 добавлен").arg(number);
    } else if (w == ReplayCursors::Verifications) {
        const QString number = table.fieldByName(u"vendor_number").asString();
        title = before ? QStringLiteral("Поверка заводского номера %1 изменена").arg(number)
                       : QStringLiteral("Поверка заводского номера %1 добавлена").arg(number);
    } else {
        title = before ? QStringLiteral("Изменение строки") : QStringLiteral("Добавление строки");
    }
    record(RowChange{w, std::move(before), std::move(after)}, title, rowDetail(table));
}

void ChangeHistory::deleting(Table &table)
{
    // A row in Edit is captured with its old values, so unposted typing does not enter the
    // history. The bookmark lets an undo put the row back where it stood, through insertDeleted.
    const ReplayCursors::Which w = which(table);
    cursors_.cursor(w);
    before_[w] = cursors_.image(w, table.state() == TableState::Edit);
    deletingPlace_[w] = table.bookmark();
    // For serial numbers and records the detail is a whole sentence, which deleted uses as the
    // title.
    const QString number = w == ReplayCursors::Schedule ? QString() : table.fieldByName(u"vendor_number").asString();
    deletingDetail_[w] = w == ReplayCursors::Serials         ? QStringLiteral("Заводской номер %1 удалён").arg(number)
                         : w == ReplayCursors::Verifications ? QStringLiteral("Поверка заводского номера %1 удалена").arg(number)
                                                             : rowDetail(table);
}

void ChangeHistory::deleted(Table &table)
{
    // All three captures are dropped whatever happens. Without a matching deleting, before is
    // nullopt and nothing is recorded.
    const ReplayCursors::Which w = which(table);
    std::optional<RowImage> before = std::move(before_[w]);
    before_.erase(w);
    const QString detail = deletingDetail_[w];
    deletingDetail_.erase(w);
    const memtable::RowId place = deletingPlace_[w];
    deletingPlace_.erase(w);
    if (!before)
        return;
    RowChange change{w, std::move(before), std::nullopt, place};
    // Serial numbers and records use the prepared sentence as the title with no detail; a schedule
    // row uses a generic title with the row's description as the detail.
    if (w != ReplayCursors::Schedule)
        record(std::move(change), detail, QString());
    else
        record(std::move(change), QStringLiteral("Удаление строки"), detail);
}

void ChangeHistory::beginStep(const QString &title, const QString &detail)
{
    // Only the outermost call keeps its title and detail; nested calls only deepen the count.
    if (depth_++ == 0) {
        openTitle_ = title;
        openDetail_ = detail;
    }
}

void ChangeHistory::endStep()
{
    // An endStep without a beginStep is ignored, and only the outermost one closes the step.
    if (depth_ == 0 || --depth_ > 0)
        return;
    // A step with no changes, or one that was rolled back, is not kept.
    if (open_ && !open_->isEmpty())
        push(std::move(open_));
    open_.reset();
    // Cleared so the next step is named afresh.
    openTitle_.clear();
    openDetail_.clear();
}

QString ChangeHistory::rollBackStep()
{
    if (!open_)
        return {};
    // Undoes the gathered changes in reverse order. open_ is dropped even when the undo is
    // refused. depth_ is left alone, so the scope still ends at its endStep, and a later change in
    // it starts a new open step under the same title.
    const QString why = open_->undo(cursors_);
    open_.reset();
    return why;
}

void ChangeHistory::record(RowChange change, const QString &title, const QString &detail)
{
    // Changes inside a step build up open_; those outside become one step each.
    if (depth_ > 0) {
        // The first change names the step: the schedule row the serial numbers followed.
        if (!open_)
            open_ = openTitle_.isEmpty() ? std::make_unique<RowChangesStep>(title, detail)
                                         : std::make_unique<RowChangesStep>(openTitle_, openDetail_);
        open_->add(std::move(change));
        return;
    }
    auto step = std::make_unique<RowChangesStep>(title, detail);
    step->add(std::move(change));
    push(std::move(step));
}

// Pending rows are cancelled first. The schedule's row count is read before takeRows empties it.
// The tables are emptied children first: records (only when that table is open, else null), then
// serial numbers, then the schedule. The rows are already gone when the step is pushed, so it is
// kept as done without a replay.
void ChangeHistory::deleteAll()
{
    cancelPendingRows();
    const qint64 rows = tables_.tSchedule.totalRowCount();
    std::unique_ptr<memtable::RowStore> records;
    if (tables_.tVerifications.isActive())
        records = tables_.tVerifications.takeRows();
    std::unique_ptr<memtable::RowStore> serials = tables_.tVendorNumbers.takeRows();
    std::unique_ptr<memtable::RowStore> schedule = tables_.tSchedule.takeRows();
    push(std::make_unique<DeleteAllStep>(QStringLiteral("Удаление ") + rowCountGenitive(rows), std::move(schedule), std::move(serials), std::move(records)));
}

// Walks the replay cursor rather than the user's table, so every stored row is seen. The field is
// matched case-insensitively. An inactive cursor or an unknown field gives edits without rows. A
// row is planned only when takes accepts it and its value differs from value under the null-aware
// comparison, and it is identified by its packed key.
FieldEdits ChangeHistory::planFieldEdits(ReplayCursors::Which which, QStringView field, const QVariant &value,
                                         const std::function<bool(const QVariant &)> &takes)
{
    FieldEdits edits;
    edits.table = which;
    edits.value = value;
    Table &c = cursors_.cursor(which);
    if (!c.isActive())
        return edits;
    for (int i = 0; i < c.fieldCount() && edits.column < 0; ++i)
        if (c.field(i).name().compare(field, Qt::CaseInsensitive) == 0)
            edits.column = i;
    if (edits.column < 0)
        return edits;
    const memtable::Field &f = c.field(edits.column);
    for (c.first(); !c.eof(); c.next()) {
        const QVariant held = f.value();
        if (takes(held) && !sameRow({held}, {value}))
            edits.rows.push_back(FieldEdits::Row{packedKey(cursors_, which), held});
    }
    return edits;
}

QString ChangeHistory::apply(std::unique_ptr<ChangeStep> step)
{
    // A step that is refused is destroyed without being kept, so the history is unchanged.
    if (!tables_.tSchedule.isActive() || !tables_.tVendorNumbers.isActive())
        return QStringLiteral("график не открыт");
    cancelPendingRows();
    if (QString why = step->redo(cursors_); !why.isEmpty())
        return why;
    push(std::move(step));
    return {};
}

void ChangeHistory::push(std::unique_ptr<ChangeStep> step)
{
    const bool wasClean = isClean();
    // A new change ends the steps that were undone; the saved state may go with them.
    steps_.resize(size_t(index_));
    // For example, with 5 steps, index 3 and the saved state at 4, steps 4 and 5 are dropped.
    // Without the reset, the new step would land at index 4 and the document would wrongly read as
    // saved.
    if (cleanIndex_ > index_)
        cleanIndex_ = -1;
    steps_.push_back(std::move(step));
    ++index_;
    settle(wasClean);
}

// ------------------------------------------------------------------ moving

QString ChangeHistory::undoCaption() const
{
    // The step to undo is the last done one (index_ - 1); redo names the step at index_.
    return canUndo() ? QStringLiteral("Отменить: ") + lowerFirst(step(index_ - 1).title()) : QStringLiteral("Отменить");
}

QString ChangeHistory::redoCaption() const
{
    return canRedo() ? QStringLiteral("Повторить: ") + lowerFirst(step(index_).title()) : QStringLiteral("Повторить");
}

bool ChangeHistory::undo() { return canUndo() && replay(false); }

bool ChangeHistory::redo() { return canRedo() && replay(true); }

bool ChangeHistory::moveTo(int index)
{
    // Out-of-range targets are clamped, so -2 undoes everything. A refusal leaves the history at
    // the last step that replayed, after its message was shown.
    index = std::clamp(index, 0, count());
    while (index_ > index)
        if (!replay(false))
            return false;
    while (index_ < index)
        if (!replay(true))
            return false;
    return true;
}

void ChangeHistory::cancelPendingRows()
{
    // A row still being typed is not part of the history; replaying under it would lose it
    // silently at its next post, so it goes first.
    for (Table *t : {&tables_.tVerifications, &tables_.tVendorNumbers, &tables_.tSchedule})
        if (t->isActive())
            t->cancel();
}

// Both tables must be open. Forward takes the first undone step, and backward takes the last done
// one.
bool ChangeHistory::replay(bool forward)
{
    if (!tables_.tSchedule.isActive() || !tables_.tVendorNumbers.isActive())
        return false;
    cancelPendingRows();
    ChangeStep &step = *steps_[size_t(forward ? index_ : index_ - 1)];
    const QString why = forward ? step.redo(cursors_) : step.undo(cursors_);
    // A refused step leaves index_ where it was.
    if (!why.isEmpty()) {
        showRefusal(step, forward, why);
        return false;
    }
    // Read before the index moves, so settle can tell whether the saved state was entered or left.
    const bool wasClean = isClean();
    index_ += forward ? 1 : -1;
    moveToRowOf(step, forward);
    settle(wasClean);
    return true;
}

void ChangeHistory::showRefusal(const ChangeStep &step, bool forward, const QString &why)
{
    // The message names the step by its text, says whether it could not be redone or undone, and
    // gives the step's reason.
    desktop_.message(Message{QStringLiteral("Шаг «%1» нельзя %2: %3.\nНичего не изменено.")
                                 .arg(step.text(), forward ? QStringLiteral("повторить") : QStringLiteral("отменить"), why),
                             QStringLiteral("Внимание"), MessageButton::Ok, MessageButton::Ok, MessageIcon::Warning, true});
}

void ChangeHistory::moveToRowOf(const ChangeStep &step, bool forward)
{
    // The grid shows the row the step changed: where it is now, or where it was.
    const auto *rows = dynamic_cast<const RowChangesStep *>(&step);
    // Only row steps point to a row, and only their first change is used.
    if (!rows || rows->isEmpty())
        return;
    const RowChange &first = rows->changes().front();
    const std::optional<RowImage> &now = forward ? first.after : first.before;
    // now is the row as this replay left it. A row the replay deleted has no image now, so its
    // other image still gives the schedule row it stood under.
    const RowImage &row = now ? *now : *(forward ? first.before : first.after);
    Table &cursor = cursors_.cursor(first.table);
    QVariantList key;
    for (const QString &name : TableSet::scheduleKeyFields())
        key << row[size_t(cursor.fieldByName(name).dataIndex())];
    tables_.tSchedule.locate(TableSet::scheduleKeyFields(), key);
    if (first.table != ReplayCursors::Schedule && now) {
        // Key values are appended in order (schedule key, then vendor_number, then the
        // verification date and certificate), so they must line up with unitKeyFields and the
        // lists built from it.
        key << row[size_t(cursor.fieldByName(u"vendor_number").dataIndex())];
        tables_.tVendorNumbers.locate(TableSet::unitKeyFields(), key);
    }
    if (first.table == ReplayCursors::Verifications && now) {
        QStringList fields = TableSet::unitKeyFields();
        fields << QStringLiteral("verification_date") << QStringLiteral("certificate_number");
        key << row[size_t(cursor.fieldByName(u"verification_date").dataIndex())]
            << row[size_t(cursor.fieldByName(u"certificate_number").dataIndex())];
        tables_.tVerifications.locate(fields, key);
    }
}

// ------------------------------------------------------------------ the saved state

void ChangeHistory::settle(bool wasClean)
{
    // changed is emitted on every call; cleanChanged only when the clean state flipped.
    Q_EMIT changed();
    if (wasClean != isClean())
        Q_EMIT cleanChanged(isClean());
}

void ChangeHistory::setClean()
{
    const bool wasClean = isClean();
    cleanIndex_ = index_;
    settle(wasClean);
}

void ChangeHistory::clear(bool matchesFiles)
{
    const bool wasClean = isClean();
    steps_.clear();
    index_ = 0;
    // With matchesFiles false, cleanIndex_ of -1 makes the document read as modified even with no
    // steps.
    cleanIndex_ = matchesFiles ? 0 : -1;
    open_.reset();
    depth_ = 0;
    // Captures and an open step from before are dropped so they cannot reach the new history.
    before_.clear();
    deletingDetail_.clear();
    deletingPlace_.clear();
    settle(wasClean);
}

// Sums what each kept step reports, undone steps included.
size_t ChangeHistory::memoryBytes() const
{
    size_t n = 0;
    for (const auto &s : steps_)
        n += s->memoryBytes();
    return n;
}

} // namespace tabulon
