/*
 * Replays recorded steps onto the tables through a private cursor attached to each table, so the
 * user's own cursors and filters are not moved. ReplayCursors opens those cursors on demand, takes
 * each table's key from its first unique index and captures row images. RowChangesStep checks its
 * whole plan first through ReplayPlan, which simulates earlier changes by key, so a refused step
 * changes nothing. It then applies the changes with the grids disabled and puts them back if a
 * table throws. SettingsStep sets one field over rows found by packed keys and hands the folder
 * settings to a callback, and DeleteAllStep moves whole row stores out of and back into the
 * tables.
 */
#include "changestep.h"

#include "memtable/cp1251.h"
#include "memtable/rowstore.h"

#include <map>

namespace tabulon {

using memtable::Table;

namespace {

// Two nulls match each other and nothing else; otherwise QVariant equality decides.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = a.isNull();
    const bool nb = b.isNull();
    return na || nb ? na == nb : a == b;
}

// An estimate: the vector, its slots and the characters of string values. Other types' heap data
// is not counted.
size_t imageBytes(const RowImage &row)
{
    size_t n = sizeof(RowImage) + row.capacity() * sizeof(QVariant);
    for (const QVariant &v : row)
        if (v.typeId() == QMetaType::QString)
            n += size_t(v.toString().capacity()) * sizeof(QChar);
    return n;
}

} // namespace

bool sameRow(const RowImage &a, const RowImage &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

// ------------------------------------------------------------------ cursors

ReplayCursors::ReplayCursors(Table &schedule, Table &serials, Table &verifications)
    : owners_{&schedule, &serials, &verifications}
{
    // Each cursor is named after its owner with "History" and attached to it. Key columns come
    // from the first unique index only, as data indexes of the cursor's fields; a table without
    // one gets none.
    for (int w = 0; w < kCount; ++w) {
        Table &owner = *owners_[w];
        cursors_[w] = std::make_unique<Table>(owner.name() + QStringLiteral("History"));
        cursors_[w]->attachTo(owner);
        for (const memtable::IndexDef &def : owner.indexDefs())
            if (def.unique && keyColumns_[w].empty())
                for (const QString &name : def.fields)
                    keyColumns_[w].push_back(cursors_[w]->fieldByName(name).dataIndex());
    }
}

// Opens lazily, and only once the owner is open; image relies on the cursor's field list, so
// callers go through here first.
Table &ReplayCursors::cursor(Which which)
{
    Table &c = *cursors_[which];
    if (!c.isActive() && owners_[which]->isActive())
        c.open();
    return c;
}

// Fields are taken in the cursor's order but read from the owner, whose current row is the one
// being posted or deleted; old asks for the values before the edit.
RowImage ReplayCursors::image(Which which, bool old) const
{
    const Table &c = *cursors_[which];
    const Table &owner = *owners_[which];
    RowImage row;
    row.reserve(size_t(c.fieldCount()));
    for (int i = 0; i < c.fieldCount(); ++i) {
        const memtable::Field &f = owner.fieldByName(c.field(i).name());
        row.push_back(old ? f.oldValue() : f.value());
    }
    return row;
}

// ------------------------------------------------------------------ row changes

namespace {

// Where a replay stands: the rows it has already changed, over the rows of the tables.
class ReplayPlan
{
public:
    explicit ReplayPlan(ReplayCursors &cursors) : cursors_(cursors) {}

    // Each key value's text is followed by a 0x1f separator, so the values "12" and "A" give "12",
    // 0x1f, "A", 0x1f.
    QString keyOf(ReplayCursors::Which which, const RowImage &row) const
    {
        QString key;
        for (int col : cursors_.keyColumns(which))
            key += row[size_t(col)].toString() + QChar(0x1f);
        return key;
    }

    // Moves the replay cursor to the row whose key columns match those of the image.
    bool locate(ReplayCursors::Which which, const RowImage &row)
    {
        Table &c = cursors_.cursor(which);
        QStringList fields;
        QVariantList values;
        for (int col : cursors_.keyColumns(which)) {
            fields << c.field(col).name();
            values << row[size_t(col)];
        }
        return c.locate(fields, values);
    }

    // The row holding the key of probe, as it stands now or after the changes planned so far.
    std::optional<RowImage> rowWithKeyOf(ReplayCursors::Which which, const RowImage &probe)
    {
        // A planned change wins over the table, and a planned deletion comes back as nullopt even
        // though the row is still stored. Otherwise the current row is read in cursor field order,
        // the same order as image.
        const auto it = planned_.find({which, keyOf(which, probe)});
        if (it != planned_.end())
            return it->second;
        if (!locate(which, probe))
            return std::nullopt;
        Table &c = cursors_.cursor(which);
        RowImage row;
        for (int i = 0; i < c.fieldCount(); ++i)
            row.push_back(c.field(i).value());
        return row;
    }

    // Why the change cannot be made, or an empty text; a change that can is planned.
    QString check(const RowChange &change)
    {
        // The row a change starts from must still be there with every value unchanged.
        if (change.before) {
            const std::optional<RowImage> now = rowWithKeyOf(change.table, *change.before);
            if (!now || !sameRow(*now, *change.before))
                switch (change.table) {
                case ReplayCursors::Serials:
                    return QStringLiteral("заводского номера, который он изменил, уже нет или он изменён");
                case ReplayCursors::Verifications:
                    return QStringLiteral("записи о поверке, которую он изменил, уже нет или она изменена");
                default:
                    return QStringLiteral("строки, которую он изменил, в графике уже нет или она изменена");
                }
        }
        // A new key (an insertion, or an edit that changes the key) must not be held already. An
        // insertion that reuses a key planned as deleted passes, because the plan hides that row.
        if (change.after
            && (!change.before || keyOf(change.table, *change.after) != keyOf(change.table, *change.before))
            && rowWithKeyOf(change.table, *change.after))
            switch (change.table) {
            case ReplayCursors::Serials:
                return QStringLiteral("такой заводской номер под этой строкой графика уже есть");
            case ReplayCursors::Verifications:
                return QStringLiteral("у этого экземпляра уже есть поверка с той же датой и свидетельством");
            default:
                return QStringLiteral("в графике уже есть строка с тем же ключом");
            }
        // Deletion is planned before the new image, so an edit that keeps its key ends planned as
        // its new image.
        if (change.before)
            planned_[{change.table, keyOf(change.table, *change.before)}] = std::nullopt;
        if (change.after)
            planned_[{change.table, keyOf(change.table, *change.after)}] = change.after;
        return {};
    }

    // Runs only after check accepted the whole plan. Values are set in cursor field order,
    // matching the images.
    void apply(const RowChange &change)
    {
        Table &c = cursors_.cursor(change.table);
        if (change.before) {
            locate(change.table, *change.before);
            if (!change.after) {
                c.remove();
                return;
            }
            c.edit();
        } else if (change.place != memtable::kNoRow) {
            // An insertion that carries a place, such as an undone deletion, goes back to that
            // position.
            c.insertDeleted(change.place);
        } else {
            c.insert();
        }
        for (int i = 0; i < c.fieldCount(); ++i)
            c.field(i).setValue((*change.after)[size_t(i)]);
        c.post();
    }

private:
    ReplayCursors &cursors_;
    std::map<std::pair<int, QString>, std::optional<RowImage>> planned_;
};

// Swaps the images and keeps the place, so undoing a deletion at place P becomes an insertion at
// P.
RowChange inverse(const RowChange &change) { return RowChange{change.table, change.after, change.before, change.place}; }

} // namespace

QString RowChangesStep::undo(ReplayCursors &cursors) { return replay(cursors, false); }

QString RowChangesStep::redo(ReplayCursors &cursors) { return replay(cursors, true); }

QString RowChangesStep::replay(ReplayCursors &cursors, bool forward)
{
    std::vector<RowChange> plan;
    // Undo inverts the changes and runs them last first, so the newest change is put back before
    // the ones it followed.
    if (forward)
        plan = changes_;
    else
        for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
            plan.push_back(inverse(*it));

    ReplayPlan replay(cursors);
    // Every change is checked before any is applied; the first refusal is returned with the tables
    // untouched.
    for (const RowChange &change : plan) {
        const QString why = replay.check(change);
        if (!why.isEmpty())
            return why;
    }

    // The grids hear of the step once, when it is complete.
    for (int w = 0; w < ReplayCursors::kCount; ++w)
        cursors.owner(ReplayCursors::Which(w)).disableControls();
    size_t done = 0;
    QString failure;
    try {
        for (; done < plan.size(); ++done)
            replay.apply(plan[done]);
    } catch (const std::exception &e) {
        // Checked beforehand, so this is not expected; whatever was changed is put back.
        const auto *db = dynamic_cast<const memtable::DbError *>(&e);
        failure = db ? db->text() : QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("ошибка таблицы");
        // The changes applied so far are inverted newest first; errors while putting them back are
        // swallowed so the rest still run.
        while (done > 0) {
            try {
                replay.apply(inverse(plan[--done]));
            } catch (const std::exception &) {
            }
        }
    }
    // Controls are enabled again and the grids refreshed on success and on failure alike.
    for (int w = 0; w < ReplayCursors::kCount; ++w) {
        cursors.owner(ReplayCursors::Which(w)).enableControls();
        cursors.owner(ReplayCursors::Which(w)).refresh();
    }
    return failure;
}

size_t RowChangesStep::memoryBytes() const
{
    // Counts the vector's slots and both images of each change.
    size_t n = sizeof(*this) + changes_.capacity() * sizeof(RowChange);
    for (const RowChange &c : changes_) {
        if (c.before)
            n += imageBytes(*c.before);
        if (c.after)
            n += imageBytes(*c.after);
    }
    return n;
}

// ------------------------------------------------------------------ settings

QByteArray packedKey(ReplayCursors &cursors, ReplayCursors::Which which)
{
    // Packs the key of the cursor's current row: the values' text joined by 0x1f with no trailing
    // separator, encoded as cp1251. A null value packs as an empty part.
    Table &c = cursors.cursor(which);
    QStringList values;
    for (int col : cursors.keyColumns(which))
        values << c.field(col).value().toString();
    const QString key = values.join(QChar(0x1f));
    QByteArray bytes;
    memtable::cp1251::encode(key, bytes);
    return bytes;
}

namespace {

// Makes the row of a packed key current on the replay cursor.
bool locatePacked(ReplayCursors &cursors, ReplayCursors::Which which, const QByteArray &key)
{
    Table &c = cursors.cursor(which);
    const std::vector<int> &cols = cursors.keyColumns(which);
    const QList<QByteArray> parts = key.split('\x1f');
    // A key whose part count differs from the table's key columns finds no row.
    if (parts.size() != qsizetype(cols.size()))
        return false;
    QStringList fields;
    QVariantList values;
    for (size_t i = 0; i < cols.size(); ++i) {
        const memtable::Field &f = c.field(cols[i]);
        fields << f.name();
        const QByteArray &part = parts[qsizetype(i)];
        // An empty part is looked up as null; strings and GUIDs are decoded, and other types are
        // read as integers.
        if (part.isEmpty())
            values << QVariant();
        else if (f.type() == memtable::FieldType::String || f.type() == memtable::FieldType::Guid)
            values << memtable::cp1251::decode(part);
        else
            values << part.toInt();
    }
    return c.locate(fields, values);
}

} // namespace

SettingsStep::SettingsStep(QString title, QString detail, FolderSettings before, FolderSettings after, FieldEdits rows,
                           Apply apply)
    : ChangeStep(std::move(title), std::move(detail)), before_(std::move(before)), after_(std::move(after)),
      rows_(std::move(rows)), apply_(std::move(apply))
{
}

QString SettingsStep::undo(ReplayCursors &cursors) { return replay(cursors, false); }

QString SettingsStep::redo(ReplayCursors &cursors) { return replay(cursors, true); }

QString SettingsStep::replay(ReplayCursors &cursors, bool forward)
{
    // The step's rows are in the table given by its FieldEdits.
    Table &c = cursors.cursor(rows_.table);
    // Every row first: there, and holding what the step left (or found), so that a step that
    // cannot be replayed changes nothing.
    std::vector<memtable::RowId> places;
    places.reserve(rows_.rows.size());
    // Forward, each row must still hold what it held before the step; backward, it must hold the
    // step's value. Bookmarks are kept so the writes skip a second lookup.
    for (const FieldEdits::Row &row : rows_.rows) {
        if (!locatePacked(cursors, rows_.table, row.key)
            || !sameRow({c.field(rows_.column).value()}, {forward ? row.held : rows_.value}))
            return QStringLiteral("строки, которую он изменил, в графике уже нет или она изменена");
        places.push_back(c.bookmark());
    }
    Table &owner = cursors.owner(rows_.table);
    // Only the one table's controls are disabled, since only it is written.
    owner.disableControls();
    size_t done = 0;
    QString failure;
    // Moves to row i and sets the field to the step's value or to the row's own former value.
    auto set = [&](size_t i, bool toNew) {
        c.gotoBookmark(places[i]);
        c.edit();
        c.field(rows_.column).setValue(toNew ? rows_.value : rows_.rows[i].held);
        c.post();
    };
    try {
        for (; done < places.size(); ++done)
            set(done, forward);
        // The settings are handed over only after every row was set.
        apply_(forward ? after_ : before_);
    } catch (const std::exception &e) {
        // Checked beforehand, so this is not expected; whatever was changed is put back.
        const auto *db = dynamic_cast<const memtable::DbError *>(&e);
        failure = db ? db->text() : QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("ошибка таблицы");
        // A post that threw can leave the row in edit, and it is cancelled before the rows set so
        // far are set back.
        if (c.isEditing())
            c.cancel();
        while (done > 0) {
            try {
                set(--done, !forward);
            } catch (const std::exception &) {
            }
        }
    }
    owner.enableControls();
    owner.refresh();
    return failure;
}

size_t SettingsStep::memoryBytes() const
{
    // Counts the row list, both client strings and each packed key.
    size_t n = sizeof(*this) + rows_.rows.capacity() * sizeof(FieldEdits::Row)
             + size_t(before_.client.capacity() + after_.client.capacity()) * sizeof(QChar);
    for (const FieldEdits::Row &row : rows_.rows)
        n += size_t(row.key.capacity());
    return n;
}

// ------------------------------------------------------------------ delete all

DeleteAllStep::DeleteAllStep(QString title, std::unique_ptr<memtable::RowStore> schedule,
                             std::unique_ptr<memtable::RowStore> serials,
                             std::unique_ptr<memtable::RowStore> verifications)
    : ChangeStep(std::move(title), QString()),
      rows_{std::move(schedule), std::move(serials), std::move(verifications)}
{
}

DeleteAllStep::~DeleteAllStep() = default;

QString DeleteAllStep::undo(ReplayCursors &cursors)
{
    // The records' table is open only where a folder was read: a document of bare tables has
    // none to give back.
    auto taking = [&](int w) { return cursors.owner(ReplayCursors::Which(w)).isActive(); };
    // Both stores are needed, so undo refuses when either is missing.
    if (!rows_[ReplayCursors::Schedule] || !rows_[ReplayCursors::Serials])
        return QStringLiteral("удалённых строк нет");
    // Undo refuses while any open table holds rows, so restoring adds no duplicates.
    for (int w = 0; w < ReplayCursors::kCount; ++w)
        if (taking(w) && cursors.owner(ReplayCursors::Which(w)).totalRowCount() > 0)
            return QStringLiteral("в графике с тех пор появились строки");
    // The schedule first, so the serial numbers come back under their rows, and the records
    // under their serial numbers.
    for (int w = 0; w < ReplayCursors::kCount; ++w)
        if (taking(w) && rows_[w])
            cursors.owner(ReplayCursors::Which(w)).restoreRows(std::move(rows_[w]));
    return {};
}

QString DeleteAllStep::redo(ReplayCursors &cursors)
{
    // Empties the tables children first, verifications down to the schedule. Tables that are not
    // open keep their slot as it was, and the redo itself never refuses.
    for (int w = ReplayCursors::kCount - 1; w >= 0; --w)
        if (Table &t = cursors.owner(ReplayCursors::Which(w)); t.isActive())
            rows_[w] = t.takeRows();
    return {};
}

size_t DeleteAllStep::memoryBytes() const
{
    // The step plus whatever stores it still holds.
    size_t n = sizeof(*this);
    for (const auto &rows : rows_)
        if (rows)
            n += rows->memoryBytes();
    return n;
}

} // namespace tabulon
