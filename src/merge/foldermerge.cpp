/*
 * Builds a three-way merge of three loaded folders and writes the result into new tables. The
 * constructor runs in a fixed order: MatchedRows pairs the rows, mergeFiles decides the catalogues
 * and config.ini, decide picks a side for each schedule row and serial number, decideGroups and
 * listRowConflicts turn collisions into conflicts, and the counts are taken last. Every conflict
 * goes into conflicts_, and rowConflict_ and serialConflict_ (or a FileDecision) hold its index,
 * so resolve() reaches every row that conflict covers. fill() then copies each row from the side
 * that sideOf picks and throws while any conflict has no pick.
 */
#include "foldermerge.h"

#include "data/tableset.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace tabulon::merge {

using memtable::Table;

namespace {

// A catalogue's rows as byte strings, sorted: two files hold the same catalogue when these are
// equal, whatever order their rows stand in.
std::vector<QByteArray> sortedRows(const Table &table)
{
    // Every column goes into the bytes, since columnsExcept({}) leaves none out; duplicates stay,
    // so the sorted vector compares as a multiset.
    const StoredRows rows(table);
    const Columns all = rows.columnsExcept({});
    std::vector<QByteArray> out;
    out.reserve(rows.rows().size());
    for (RowId id : rows.rows())
        out.push_back(rows.bytes(id, all));
    std::sort(out.begin(), out.end());
    return out;
}

// Both inputs must be sorted; set_difference counts multiset differences, e.g. base {a,b,b} and
// side {b,c} give added 1 (c) and removed 2 (a and one b).
FileChange changeBetween(const std::vector<QByteArray> &base, const std::vector<QByteArray> &side)
{
    std::vector<QByteArray> only;
    std::set_difference(side.begin(), side.end(), base.begin(), base.end(), std::back_inserter(only));
    FileChange c;
    c.added = int(only.size());
    only.clear();
    std::set_difference(base.begin(), base.end(), side.begin(), side.end(), std::back_inserter(only));
    c.removed = int(only.size());
    return c;
}

// Inserts a row with the stored values of from's row id (the tables have one definition). Text
// goes over as its bytes, as a file gives them, not through QString: a merge copies every row.
void copyRow(const Table &from, RowId id, Table &to)
{
    // insertFromFile, so the new row takes no values from a master row of the destination.
    to.insertFromFile();
    try {
        const memtable::RowStore &store = from.store();
        const Cell *cells = store.row(id);
        for (int i = 0; i < from.fieldCount(); ++i) {
            const memtable::Field &f = from.field(i);
            // Lookup and calculated fields are computed on reading, so only stored fields are
            // copied.
            if (!f.isStored())
                continue;
            // Field i of to is written with field i of from, which relies on the two tables
            // sharing one definition.
            if (memtable::isText(f.type()))
                to.field(i).setFromFileText(store.pool().bytes(cells[f.dataIndex()]));
            else
                to.field(i).setValue(from.valueOf(id, f));
        }
    } catch (...) {
        // The insert is cancelled before rethrowing, so the destination goes back to browse and
        // the next copy can insert again.
        to.cancel();
        throw;
    }
}

void post(Table &to)
{
    try {
        to.post();
    } catch (...) {
        // post may throw after the table already left the edit state, so cancel is called only
        // while it still edits.
        if (to.isEditing())
            to.cancel();
        throw;
    }
}

} // namespace

FolderMerge::FolderMerge(FolderVersion base, FolderVersion mine, FolderVersion theirs)
    : versions_{std::move(base), std::move(mine), std::move(theirs)}
{
    // matched_ is built before mergeFiles runs, and file conflicts come before row conflicts, so
    // conflicts_ lists files first.
    matched_ = std::make_unique<MatchedRows>(tables(Base), tables(Mine), tables(Theirs));
    const MatchedRows &m = *matched_;
    mergeFiles();

    const size_t rows = m.rows().size();
    rowHow_.resize(rows);
    // -1 until listRowConflicts gives a conflict index; sideOf reads it only for How::Conflict.
    rowConflict_.assign(rows, -1);
    for (size_t i = 0; i < rows; ++i)
        rowHow_[i] = m.rows()[i].orphan ? How::Unchanged
                                        : decide(&MatchedRows::schedule, m, m.rows()[i].rows, m.scheduleValues());
    serialHow_.resize(m.serials().size());
    serialConflict_.assign(m.serials().size(), -1);
    for (size_t j = 0; j < m.serials().size(); ++j)
        serialHow_[j] = decide(&MatchedRows::serialNumbers, m, m.serials()[j].serials, m.serialValues());
    // decideGroups reads rowHow_ and serialHow_, so it must follow both loops; listRowConflicts
    // needs the groups it builds.
    decideGroups();
    listRowConflicts();

    auto count = [](MergeCounts &c, How how) {
        switch (how) {
        case How::Unchanged: ++c.unchanged; break;
        case How::Mine: ++c.mine; break;
        case How::Theirs: ++c.theirs; break;
        case How::Both: ++c.both; break;
        case How::Conflict: ++c.conflicts; break;
        }
    };
    // Counting comes after listRowConflicts, so each member of a RowGroup counts as a conflict
    // even when its own decision was a side.
    for (size_t i = 0; i < rows; ++i)
        if (!m.rows()[i].orphan)
            count(rowCounts_, rowHow_[i]);
    for (How how : serialHow_)
        count(serialCounts_, how);
}

FolderMerge::~FolderMerge() = default;

FolderMerge::How FolderMerge::decide(const StoredRows &(MatchedRows::*table)(Side) const, const MatchedRows &m,
                                     const Versions &v, const Columns &cols)
{
    // sameOrBothMissing makes a row deleted on one side differ from one that is present. A row
    // that mine deletes and theirs leaves alone yields How::Mine, so fill finds kNoRow for it and
    // leaves it out.
    auto same = [&](Side a, Side b) { return StoredRows::sameOrBothMissing((m.*table)(a), v[a], (m.*table)(b), v[b], cols); };
    const bool mineAsBase = same(Mine, Base), theirsAsBase = same(Theirs, Base);
    if (mineAsBase && theirsAsBase)
        return How::Unchanged;
    if (theirsAsBase)
        return How::Mine;
    if (mineAsBase)
        return How::Theirs;
    return same(Mine, Theirs) ? How::Both : How::Conflict;
}

void FolderMerge::mergeFiles()
{
    // Catalogues are matched across the three folders by their place k in storedTables(), which
    // assumes the three TableSets list their tables in one order.
    const auto &stored = tables(Base).storedTables();
    for (size_t k = 0; k < stored.size(); ++k) {
        const Table *base = stored[k].table;
        // The schedule and the serial numbers are merged row by row, not as files.
        if (base == &tables(Base).tSchedule || base == &tables(Base).tVendorNumbers)
            continue;
        std::array<const Table *, kSides> t{};
        for (Side s : {Base, Mine, Theirs})
            t[size_t(s)] = tables(s).storedTables()[k].table;
        // The same rows in the same order, as a catalogue nobody changed: no sorting needed.
        auto inOrder = [&](Side a, Side b) {
            const StoredRows ra(*t[size_t(a)]), rb(*t[size_t(b)]);
            if (ra.rows().size() != rb.rows().size())
                return false;
            const Columns all = ra.columnsExcept({});
            for (size_t i = 0; i < ra.rows().size(); ++i)
                if (!StoredRows::same(ra, ra.rows()[i], all, rb, rb.rows()[i], all))
                    return false;
            return true;
        };
        std::array<std::vector<QByteArray>, kSides> rows;
        auto sorted = [&](Side s) -> const std::vector<QByteArray> & {
            // Sorted rows are built only when inOrder fails and are then kept for the other
            // comparisons and for changeBetween.
            if (rows[size_t(s)].empty())
                rows[size_t(s)] = sortedRows(*t[size_t(s)]);
            return rows[size_t(s)];
        };
        auto same = [&](Side a, Side b) { return inOrder(a, b) || sorted(a) == sorted(b); };
        FileDecision d;
        const bool mineAsBase = same(Mine, Base), theirsAsBase = same(Theirs, Base);
        // The same truth table as decide: only the side that differs from base wins, both
        // differing alike is Both, and both differing differently is a conflict.
        d.how = mineAsBase && theirsAsBase ? How::Unchanged
                : theirsAsBase             ? How::Mine
                : mineAsBase               ? How::Theirs
                : same(Mine, Theirs)       ? How::Both
                                           : How::Conflict;
        if (d.how == How::Conflict) {
            MergeConflict c;
            c.kind = ConflictKind::Catalogue;
            c.file = stored[k].fileName;
            c.changes[Mine] = changeBetween(sorted(Base), sorted(Mine));
            c.changes[Theirs] = changeBetween(sorted(Base), sorted(Theirs));
            d.conflict = int(conflicts_.size());
            conflicts_.push_back(std::move(c));
        }
        catalogues_.push_back(d);
    }

    const auto &b = settings(Base), &mi = settings(Mine), &th = settings(Theirs);
    // The settings are compared as optional bytes, so a config.ini added or removed on one side
    // counts as a change.
    settings_.how = mi == b && th == b ? How::Unchanged
                    : th == b          ? How::Mine
                    : mi == b          ? How::Theirs
                    : mi == th         ? How::Both
                                       : How::Conflict;
    if (settings_.how == How::Conflict) {
        MergeConflict c;
        c.kind = ConflictKind::Settings;
        c.file = QStringLiteral("config.ini");
        settings_.conflict = int(conflicts_.size());
        conflicts_.push_back(std::move(c));
    }
}

void FolderMerge::decideGroups()
{
    const MatchedRows &m = *matched_;
    const size_t rows = m.rows().size();
    // -1 for each row that is not in a group forced into one conflict.
    groupOf_.assign(rows, -1);
    std::map<int, std::vector<int>> shared; // by first row, so that groups keep the rows' order
    for (size_t i = 0; i < rows; ++i) {
        // m.group gives the first row of the row's group; a row that is its own first row stands
        // alone and is skipped.
        const int g = m.group(int(i));
        if (g == int(i))
            continue;
        std::vector<int> &members = shared[g];
        // The first row is not visited through this branch itself, so it is put in when its group
        // opens.
        if (members.empty())
            members.push_back(g);
        members.push_back(int(i));
    }
    for (auto &[first, members] : shared) {
        std::sort(members.begin(), members.end());
        // What each row and number would take on its own must be free of conflicts and put no
        // two rows, and no two serial numbers, under one key; else the group is one choice.
        bool conflict = false;
        QSet<QByteArray> rowKeys, serialKeys;
        for (int i : members) {
            if (rowHow_[size_t(i)] == How::Conflict)
                conflict = true;
            // [from, to) is the row's range of serial numbers in m.serials().
            const auto [from, to] = m.serialsOf(i);
            for (size_t j = from; j < to; ++j)
                conflict = conflict || serialHow_[j] == How::Conflict;
            if (conflict)
                break;
            // rowSide and serialSide are reached only after the checks above rule out
            // How::Conflict, because no conflict index exists yet and sideOf would read conflicts_
            // at -1.
            const Side side = rowSide(i);
            const RowIdentity &r = m.rows()[size_t(i)];
            if (r.rows.has(side)) {
                const QByteArray key = m.schedule(side).bytes(r.rows[side], m.scheduleKey());
                if (rowKeys.contains(key)) {
                    conflict = true;
                    break;
                }
                rowKeys.insert(key);
            }
            const QByteArray home = homeKey(i, side);
            for (size_t j = from; j < to && !conflict; ++j) {
                const Side s = serialSide(j);
                const RowId v = m.serials()[j].serials[s];
                if (v == kNoRow)
                    continue;
                const StoredRows &sn = m.serialNumbers(s);
                // A serial number's key is the key of its home row followed by the text of the
                // first serial-number column; two equal keys would put one number twice under one
                // row.
                const QByteArray key = home + sn.text(sn.store().row(v)[m.serialNumber().front()]).toByteArray();
                conflict = serialKeys.contains(key);
                serialKeys.insert(key);
            }
            if (conflict)
                break;
        }
        // A group with no clash keeps each member's own decision and its groupOf_ of -1.
        if (!conflict)
            continue;
        for (int i : members)
            groupOf_[size_t(i)] = int(groups_.size());
        groups_.push_back(members);
    }
}

void FolderMerge::listRowConflicts()
{
    const MatchedRows &m = *matched_;
    for (size_t i = 0; i < m.rows().size(); ++i) {
        const RowIdentity &r = m.rows()[i];
        const auto [from, to] = m.serialsOf(int(i));
        // All members of a group become one RowGroup conflict, made once, when the loop reaches
        // the group's first row.
        if (groupOf_[i] >= 0) {
            const std::vector<int> &members = groups_[size_t(groupOf_[i])];
            if (members.front() != int(i))
                continue;
            MergeConflict c;
            c.kind = ConflictKind::RowGroup;
            const int index = int(conflicts_.size());
            for (int g : members) {
                // An orphan has no row to show, so only its serial numbers go into the conflict.
                if (!m.rows()[size_t(g)].orphan)
                    c.rows.push_back(m.rows()[size_t(g)].rows);
                rowHow_[size_t(g)] = How::Conflict;
                rowConflict_[size_t(g)] = index;
                const auto [gf, gt] = m.serialsOf(g);
                for (size_t j = gf; j < gt; ++j) {
                    // Only numbers some side changed are listed, but every number of the group
                    // takes the group's conflict index, so one pick decides them all.
                    if (serialHow_[j] != How::Unchanged)
                        c.serials.push_back(m.serials()[j].serials);
                    serialHow_[j] = How::Conflict;
                    serialConflict_[j] = index;
                }
            }
            conflicts_.push_back(std::move(c));
            continue;
        }
        if (rowHow_[i] == How::Conflict) {
            MergeConflict c;
            c.kind = ConflictKind::Row;
            c.rows.push_back(r.rows);
            rowConflict_[i] = int(conflicts_.size());
            conflicts_.push_back(std::move(c));
        }
        // Numbers that conflict on their own get one SerialNumber conflict each, even when their
        // row has a Row conflict.
        for (size_t j = from; j < to; ++j) {
            if (serialHow_[j] != How::Conflict)
                continue;
            MergeConflict c;
            c.kind = ConflictKind::SerialNumber;
            if (!r.orphan)
                c.rows.push_back(r.rows);
            c.serials.push_back(m.serials()[j].serials);
            serialConflict_[j] = int(conflicts_.size());
            conflicts_.push_back(std::move(c));
        }
    }
}

// at() throws std::out_of_range for an index beyond the conflicts.
void FolderMerge::resolve(size_t conflict, Pick pick) { conflicts_.at(conflict).resolution = pick; }

void FolderMerge::resolveAll(Pick pick)
{
    // Picks already made are kept.
    for (MergeConflict &c : conflicts_)
        if (!c.resolution)
            c.resolution = pick;
}

int FolderMerge::unresolvedCount() const
{
    return int(std::count_if(conflicts_.begin(), conflicts_.end(), [](const MergeConflict &c) { return !c.resolution; }));
}

Side FolderMerge::sideOf(How how, int conflict) const
{
    if (how == How::Theirs)
        return Theirs;
    // For Unchanged, Mine and Both the mine version equals the one to take, so Mine serves for all
    // three.
    if (how != How::Conflict)
        return Mine;
    const std::optional<Pick> &pick = conflicts_[size_t(conflict)].resolution;
    if (!pick)
        throw std::logic_error("the merge has a conflict not resolved");
    return *pick == Pick::Mine ? Mine : Theirs;
}

std::pair<Side, RowId> FolderMerge::homeRow(int row, Side side) const
{
    const Versions &v = matched_->rows()[size_t(row)].rows;
    // A side that dropped the row falls back to base, then mine, then theirs, so its numbers keep
    // the key the row last had.
    for (Side s : {side, Base, Mine, Theirs})
        if (v.has(s))
            return {s, v[s]};
    // No side holds the row, which happens only for an orphan.
    return {Base, kNoRow};
}

QByteArray FolderMerge::homeKey(int row, Side side) const
{
    const MatchedRows &m = *matched_;
    const auto [s, id] = homeRow(row, side);
    if (id != kNoRow)
        return m.schedule(s).bytes(id, m.scheduleKey());
    const RowIdentity &o = m.rows()[size_t(row)];
    // An orphan's numbers keep the key stored with the serial number that matched it.
    return m.serialNumbers(o.keySide).bytes(o.keySerial, m.serialKey());
}

std::optional<QByteArray> FolderMerge::mergedSettings() const
{
    return settings(sideOf(settings_.how, settings_.conflict));
}

void FolderMerge::fill(TableSet &out) const
{
    // Checked before anything is written, so out stays untouched when a conflict is open.
    if (!isComplete())
        throw std::logic_error("the merge has conflicts not resolved");
    const MatchedRows &m = *matched_;
    // c counts only catalogues, skipping the same two tables as mergeFiles, so it lines up with
    // catalogues_.
    size_t c = 0;
    const auto &stored = out.storedTables();
    for (size_t k = 0; k < stored.size(); ++k) {
        Table &to = *stored[k].table;
        if (&to == &out.tSchedule || &to == &out.tVendorNumbers)
            continue;
        const Table &from = *tables(sideOf(catalogues_[c].how, catalogues_[c].conflict)).storedTables()[k].table;
        ++c;
        // The catalogues are read-only to the user, not to a copy.
        const bool wasReadOnly = to.readOnly();
        to.setReadOnly(false);
        try {
            // The chosen side's catalogue is copied whole, in its natural order.
            for (RowId id : from.store().naturalOrder()) {
                copyRow(from, id, to);
                post(to);
            }
        } catch (...) {
            // The read-only flag is restored on failure too, before rethrowing.
            to.setReadOnly(wasReadOnly);
            throw;
        }
        to.setReadOnly(wasReadOnly);
    }

    for (size_t i = 0; i < m.rows().size(); ++i) {
        const Side s = rowSide(int(i));
        const RowId id = m.rows()[i].rows[s];
        // kNoRow means the chosen side deleted the row (or never had it), so it gets no row in the
        // merged schedule.
        if (id == kNoRow)
            continue;
        copyRow(tables(s).tSchedule, id, out.tSchedule);
        post(out.tSchedule);
    }

    // Each key field of the schedule with the serial numbers' field of that name.
    std::vector<std::pair<const memtable::Field *, memtable::Field *>> keyFields;
    for (const QString &key : TableSet::scheduleKeyFields())
        keyFields.emplace_back(&tables(Base).tSchedule.fieldByName(key), &out.tVendorNumbers.fieldByName(key));
    for (size_t j = 0; j < m.serials().size(); ++j) {
        const SerialIdentity &serial = m.serials()[j];
        const Side s = serialSide(j);
        const RowId id = serial.serials[s];
        if (id == kNoRow)
            continue;
        copyRow(tables(s).tVendorNumbers, id, out.tVendorNumbers);
        // Under the key its row has in the merged schedule: a row moved on one side takes the
        // numbers the other side added or changed under its old key along.
        const auto [hs, home] = homeRow(serial.row, rowSide(serial.row));
        // An orphan has no home row, so its number keeps the key copyRow gave it.
        if (home != kNoRow) {
            const Table &rows = tables(hs).tSchedule;
            const Cell *cells = rows.store().row(home);
            for (size_t k = 0; k < keyFields.size(); ++k) {
                const memtable::Field &f = *keyFields[k].first;
                if (memtable::isText(f.type()))
                    keyFields[k].second->setFromFileText(rows.store().pool().bytes(cells[f.dataIndex()]));
                else
                    keyFields[k].second->setValue(rows.valueOf(home, f));
            }
        }
        // Posted only after its key fields are rewritten, so the unique-key checks see the final
        // key.
        post(out.tVendorNumbers);
    }
}

} // namespace tabulon::merge
