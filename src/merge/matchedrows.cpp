/*
 * Matches the schedule rows and serial numbers of base, mine and theirs into shared identities,
 * all inside the constructor. Base rows become identities 0..baseRows_-1, then mine and then
 * theirs each run a fixed pipeline: match by key, map serial numbers, find moved rows, give the
 * remaining added rows new identities, and resolve the serial numbers that waited for them.
 * identityOf_ maps each side's row ids to indices in rows_, and every step reads what the earlier
 * ones filled in, so the order of calls cannot change. After both sides, rows meeting on one key
 * are joined in a union-find, and the serial numbers are bucketed by row and merged by their
 * number text.
 */
#include "matchedrows.h"

#include "data/tableset.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace tabulon::merge {

// One serial number of one side as mapSerials reads it. Until the row under its key gets an
// identity, row stays -1 and added holds that row; the constructor fills row in after addNewRows.
struct MatchedRows::SerialRef
{
    RowId serial = kNoRow;
    int row = -1;            // the identity, once known
    RowId added = kNoRow;    // or the side's row under a new key it waits for
};

namespace {

// A group of rows with the same values is ambiguous beyond this many pairs: no move is taken
// from it (a side that deleted hundreds of like rows and added as many did not move them).
constexpr size_t kMaxPairsPerGroup = 4096;

// A proposed pairing of one added row of a side with one gone base row; mutualBest keeps only
// unambiguous ones.
struct Candidate
{
    size_t added; // index into the side's added rows
    int gone;     // base identity
    // Higher is better; it is negative in the value pass, where only the key distance counts.
    int score;
};

// The pairs each of which is the other's single best candidate.
std::vector<std::pair<size_t, int>> mutualBest(const std::vector<Candidate> &candidates)
{
    // The best score seen for one added row or one gone row, which candidate had it, and whether
    // another candidate equalled it.
    struct Best
    {
        int score = 0;
        const Candidate *c = nullptr;
        bool tied = false;
    };
    std::unordered_map<size_t, Best> byAdded;
    std::unordered_map<int, Best> byGone;
    // The first candidate, or a strictly higher score, replaces the best and clears the tie; an
    // equal score only sets tied. For example, if added row 0 scores 5 with both gone 1 and gone
    // 2, it is tied and gets neither.
    auto offer = [](Best &b, const Candidate &c) {
        if (!b.c || c.score > b.score)
            b = Best{c.score, &c, false};
        else if (c.score == b.score)
            b.tied = true;
    };
    for (const Candidate &c : candidates) {
        offer(byAdded[c.added], c);
        offer(byGone[c.gone], c);
    }
    std::vector<std::pair<size_t, int>> pairs;
    // A pair needs to be the untied best on both of its ends, so each added row and each gone row
    // is in at most one pair.
    for (const Candidate &c : candidates) {
        const Best &a = byAdded[c.added], &g = byGone[c.gone];
        if (a.c == &c && g.c == &c && !a.tied && !g.tied)
            pairs.emplace_back(c.added, c.gone);
    }
    return pairs;
}

} // namespace

MatchedRows::MatchedRows(const TableSet &base, const TableSet &mine, const TableSet &theirs)
{
    const TableSet *sets[kSides] = {&base, &mine, &theirs};
    for (int s = 0; s < kSides; ++s) {
        // Each side's schedule and serial-number tables are wrapped once and kept for the object's
        // lifetime; schedule() and serialNumbers() index these arrays by Side.
        schedule_[size_t(s)] = std::make_unique<StoredRows>(sets[s]->tSchedule);
        serials_[size_t(s)] = std::make_unique<StoredRows>(sets[s]->tVendorNumbers);
    }
    const QStringList &keys = TableSet::scheduleKeyFields();
    // Column sets are read from the base tables only and then used on every side's rows.
    scheduleKey_ = schedule(Base).columns(keys);
    // An empty exclusion list gives every column.
    scheduleValues_ = schedule(Base).columnsExcept({});
    scheduleOther_ = schedule(Base).columnsExcept(keys);
    serialKey_ = serialNumbers(Base).columns(keys);
    serialNumber_ = serialNumbers(Base).columns({QStringLiteral("vendor_number")});
    serialValues_ = serialNumbers(Base).columnsExcept(keys);

    const StoredRows &b = schedule(Base);
    // Sized by idLimit, so any row id can index it; ids that are not live rows keep -1.
    identityOf_[Base].assign(b.idLimit(), -1);
    rows_.reserve(b.rows().size());
    for (RowId id : b.rows()) {
        // Base row number i in read order becomes identity i, so identities below baseRows_ are
        // exactly the base rows.
        identityOf_[Base][id] = int(rows_.size());
        RowIdentity r;
        r.rows[Base] = id;
        rows_.push_back(r);
    }
    baseRows_ = rows_.size();
    const RowIndex baseKeys(b, scheduleKey_);
    // For base, the own keys are also the base keys, and every base row already has an identity,
    // so each base serial number lands on a base row or on an orphan.
    mapSerials(Base, baseKeys, baseKeys);
    // Mine is finished before theirs starts, so addNewRows for theirs finds mine's new rows by key
    // and joins them.
    for (Side side : {Mine, Theirs}) {
        matchByKey(side, baseKeys);
        const RowIndex ownKeys(schedule(side), scheduleKey_);
        mapSerials(side, ownKeys, baseKeys);
        findMoves(side);
        addNewRows(side);
        // By now every row of the side has an identity (matched, moved or new), so each waiting
        // serial number can take its row's identity.
        for (SerialRef &ref : serialRefs_[side])
            if (ref.row < 0)
                ref.row = identityOf_[side][ref.added];
    }
    // Both steps need every identity to exist; collectSerials also consumes serialRefs_.
    groupSharedKeys();
    collectSerials();
}

MatchedRows::~MatchedRows() = default;

// A side row whose key the base has becomes that base row's version on this side; every other row
// is queued in added_, in read order.
void MatchedRows::matchByKey(Side side, const RowIndex &baseKeys)
{
    const StoredRows &own = schedule(side);
    identityOf_[side].assign(own.idLimit(), -1);
    for (RowId id : own.rows()) {
        const RowId b = baseKeys.find(own, id, scheduleKey_);
        if (b == kNoRow) {
            added_[side].push_back(id);
            continue;
        }
        const int i = identityOf_[Base][b];
        rows_[size_t(i)].rows[side] = id;
        identityOf_[side][id] = i;
    }
}

// Serial numbers are read in file order, and consecutive ones with equal key columns share one
// lookup through last.
void MatchedRows::mapSerials(Side side, const RowIndex &ownKeys, const RowIndex &baseKeys)
{
    const StoredRows &sn = serialNumbers(side);
    std::vector<SerialRef> &refs = serialRefs_[side];
    refs.reserve(sn.rows().size());
    // One flag per base identity, read by findMoves.
    leftBehind_[side].assign(baseRows_, 0);
    const Cell *previous = nullptr;
    SerialRef last;
    for (RowId v : sn.rows()) {
        const Cell *cells = sn.store().row(v);
        // A file holds a row's serial numbers one after another: the key is looked up once.
        bool sameKey = previous != nullptr;
        // Compares the key columns with those of the previous serial number; the first serial
        // number always does a lookup because previous is null.
        for (size_t k = 0; sameKey && k < serialKey_.size(); ++k)
            sameKey = previous[serialKey_[k]] == cells[serialKey_[k]];
        if (!sameKey) {
            last = SerialRef{};
            const RowId r = ownKeys.find(sn, v, serialKey_);
            RowId b = kNoRow;
            if (r != kNoRow) {
                last.row = identityOf_[side][r];
                // The key's row has no identity yet because its key is new on this side; it is
                // resolved after findMoves and addNewRows.
                if (last.row < 0)
                    last.added = r;
            } else if (side != Base && (b = baseKeys.find(sn, v, serialKey_)) != kNoRow) {
                // Left under the key of a base row this side deleted: still that row's numbers.
                last.row = identityOf_[Base][b];
                // Marks the base row so findMoves never counts it as moved away.
                leftBehind_[side][size_t(last.row)] = 1;
            } else {
                // Orphans are keyed by their key bytes, so the same key from any side, or from a
                // later run of the file, reuses one orphan identity; keySide and keySerial record
                // the first serial number seen.
                const QByteArray key = sn.bytes(v, serialKey_);
                auto it = orphans_.find(key);
                if (it == orphans_.end()) {
                    RowIdentity o;
                    o.orphan = true;
                    o.keySide = side;
                    o.keySerial = v;
                    it = orphans_.insert(key, int(rows_.size()));
                    rows_.push_back(o);
                }
                last.row = *it;
            }
        }
        // The row information carries over from the run; only the serial id changes.
        last.serial = v;
        refs.push_back(last);
        previous = cells;
    }
}

void MatchedRows::findMoves(Side side)
{
    const StoredRows &base = schedule(Base), &own = schedule(side);
    std::vector<RowId> &added = added_[side];
    // With no rows under new keys, there is nothing to pair.
    if (added.empty())
        return;
    // Base rows this side has not under their key, with no serial number left there: a row
    // moved to another key takes every serial number along.
    std::vector<int> gone;
    std::vector<char> isGone(rows_.size(), 0);
    for (size_t i = 0; i < baseRows_; ++i) {
        // A base row is gone only if this side has no row under its key and left no serial number
        // there.
        if (rows_[i].rows.has(side) || leftBehind_[side][i])
            continue;
        gone.push_back(int(i));
        isGone[i] = 1;
    }
    if (gone.empty())
        return;

    // The number of key columns on which the gone base row and the added row differ, from 0 up to
    // the key's column count.
    auto keyDistance = [&](int g, size_t a) {
        int d = 0;
        for (int col : scheduleKey_)
            d += !StoredRows::same(base, rows_[size_t(g)].rows[Base], {col}, own, added[a], {col});
        return d;
    };
    // Gives each paired added row the base identity and marks it as moved. Clearing the entries to
    // kNoRow makes the value pass and addNewRows skip them.
    auto take = [&](const std::vector<std::pair<size_t, int>> &pairs) {
        for (const auto &[a, g] : pairs) {
            RowIdentity &r = rows_[size_t(g)];
            r.rows[side] = added[a];
            r.moved[size_t(side)] = true;
            identityOf_[side][added[a]] = g;
            isGone[size_t(g)] = 0;
        }
        for (const auto &[a, g] : pairs)
            added[a] = kNoRow;
    };

    // By the serial numbers that went along: the most numbers a new row shares with a gone one.
    std::vector<int> addedIndex(own.idLimit(), -1);
    // Maps a side row id back to its position in added.
    for (size_t a = 0; a < added.size(); ++a)
        addedIndex[added[a]] = int(a);
    std::unordered_map<size_t, std::vector<RowId>> addedSerials;
    // Only serial numbers under an added row still have row -1, so these are exactly the numbers
    // of the added rows.
    for (const SerialRef &ref : serialRefs_[side])
        if (ref.row < 0)
            addedSerials[size_t(addedIndex[ref.added])].push_back(ref.serial);
    if (!addedSerials.empty()) {
        const StoredRows &bs = serialNumbers(Base), &os = serialNumbers(side);
        const int number = serialNumber_[0];
        QHash<QByteArrayView, std::vector<int>> owners;
        // The bound leaves out orphans, whose identities are at or above baseRows_; only base rows
        // still gone can own a number.
        for (const SerialRef &ref : serialRefs_[Base])
            if (size_t(ref.row) < baseRows_ && isGone[size_t(ref.row)])
                owners[bs.text(bs.store().row(ref.serial)[number])].push_back(ref.row);
        std::vector<Candidate> candidates;
        for (const auto &[a, serials] : addedSerials) {
            // For each gone row, how many of this added row's numbers it also holds; a number that
            // appears twice counts twice.
            std::unordered_map<int, int> shared;
            for (RowId v : serials) {
                const auto it = owners.constFind(os.text(os.store().row(v)[number]));
                if (it != owners.cend())
                    for (int g : *it)
                        ++shared[g];
            }
            for (const auto &[g, n] : shared)
                candidates.push_back(Candidate{a, g, n * 16 - keyDistance(g, a)});
        }
        take(mutualBest(candidates));
    }

    // By the values: the same instrument and every value but the key the same.
    Columns values = scheduleOther_;
    // The values compared are the non-key columns plus the instrument_id column.
    values.push_back(base.table().fieldByName(u"instrument_id").dataIndex());
    // Groups the base rows still gone by the hash of those values.
    std::unordered_map<quint64, std::vector<int>> byValues;
    for (int g : gone)
        if (isGone[size_t(g)])
            byValues[base.hash(rows_[size_t(g)].rows[Base], values)].push_back(g);
    std::unordered_map<quint64, size_t> pairsPerGroup;
    std::vector<Candidate> candidates;
    for (size_t a = 0; a < added.size(); ++a) {
        if (added[a] == kNoRow)
            continue;
        const quint64 h = own.hash(added[a], values);
        const auto it = byValues.find(h);
        // Each added row that hits a group adds that group's size to the group's count. For
        // example, 41 added rows against 100 like gone rows reach 4100, and the 41st row is
        // skipped.
        if (it == byValues.end() || (pairsPerGroup[h] += it->second.size()) > kMaxPairsPerGroup)
            continue;
        for (int g : it->second)
            if (StoredRows::same(base, rows_[size_t(g)].rows[Base], values, own, added[a], values))
                candidates.push_back(Candidate{a, g, -keyDistance(g, a)});
    }
    // Once a group has gone over the limit, the candidates already collected from it are dropped
    // too, so none of its rows is moved.
    for (const auto &[h, n] : pairsPerGroup)
        if (n > kMaxPairsPerGroup)
            std::erase_if(candidates, [&, h = h](const Candidate &c) {
                return own.hash(added[c.added], values) == h;
            });
    take(mutualBest(candidates));
}

void MatchedRows::addNewRows(Side side)
{
    const StoredRows &own = schedule(side);
    for (RowId id : added_[side]) {
        // The entry was taken by a move.
        if (id == kNoRow)
            continue;
        const QByteArray key = own.bytes(id, scheduleKey_);
        auto it = newRows_.find(key);
        // Both sides added a row under one key: one row, in two versions.
        if (it == newRows_.end() || rows_[size_t(*it)].rows.has(side)) {
            it = newRows_.insert(key, int(rows_.size()));
            rows_.push_back(RowIdentity{});
        }
        rows_[size_t(*it)].rows[side] = id;
        identityOf_[side][id] = *it;
    }
}

// Union-find in which the root is always the lower index, so the lowest row of a set is its root,
// which is what group() reports.
int MatchedRows::unite(int a, int b)
{
    a = group(a);
    b = group(b);
    if (a != b)
        parent_[size_t(std::max(a, b))] = std::min(a, b);
    return std::min(a, b);
}

// Walks parent links up to the root; nothing is compressed, so it can stay const.
int MatchedRows::group(int row) const
{
    while (parent_[size_t(row)] != row)
        row = parent_[size_t(row)];
    return row;
}

void MatchedRows::groupSharedKeys()
{
    // Every row starts as its own group.
    parent_.resize(rows_.size());
    std::iota(parent_.begin(), parent_.end(), 0);
    // Only keys no base row has can be shared: a side's row under a base key is that base row,
    // and so are the serial numbers there.
    QHash<QByteArray, int> users;
    // The first row seen under some key bytes is recorded; each later row under the same bytes is
    // joined to its group.
    auto use = [&](const QByteArray &key, int row) {
        const auto it = users.constFind(key);
        if (it == users.cend())
            users.insert(key, row);
        else
            unite(*it, row);
    };
    for (auto it = newRows_.cbegin(); it != newRows_.cend(); ++it)
        use(it.key(), it.value());
    // A moved base row takes part under its new key on each side that moved it, so it can meet a
    // row the other side added or moved onto that key.
    for (size_t i = 0; i < baseRows_; ++i)
        for (Side side : {Mine, Theirs})
            if (rows_[i].moved[size_t(side)])
                use(schedule(side).bytes(rows_[i].rows[side], scheduleKey_), int(i));
    for (auto it = orphans_.cbegin(); it != orphans_.cend(); ++it)
        use(it.key(), it.value());
}

// Sorts every serial reference into buckets by row, then within each row merges the references
// whose number text is equal into one SerialIdentity.
void MatchedRows::collectSerials()
{
    const size_t n = rows_.size();
    // Counts the references per row one slot to the right. For rows 0, 1 and 2 with 2, 0 and 1
    // references, the counts [0,2,0,1] become [0,2,2,3] after partial_sum, so start[r] is row r's
    // first slot.
    std::vector<size_t> start(n + 1, 0);
    for (const auto &refs : serialRefs_)
        for (const SerialRef &ref : refs)
            ++start[size_t(ref.row) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::pair<Side, RowId>> flat(start[n]);
    // A write cursor for each row.
    std::vector<size_t> at(start.begin(), start.end() - 1);
    // Sides are visited in Base, Mine, Theirs order, so within a row the base references come
    // first.
    for (Side side : {Base, Mine, Theirs})
        for (const SerialRef &ref : serialRefs_[side])
            flat[at[size_t(ref.row)]++] = {side, ref.serial};
    // The references are no longer needed once they are bucketed.
    serialRefs_ = {};

    const int number = serialNumber_[0];
    serials_list_.reserve(flat.size());
    serialStart_.resize(n + 1);
    std::vector<QByteArrayView> numbers;
    QHash<QByteArrayView, size_t> many;
    for (size_t i = 0; i < n; ++i) {
        const size_t first = serials_list_.size();
        serialStart_[i] = first;
        numbers.clear();
        many.clear();
        // Rows with more than 32 references look numbers up by hash; shorter ones scan linearly,
        // which gives the same result.
        const bool hashed = start[i + 1] - start[i] > 32;
        for (size_t k = start[i]; k < start[i + 1]; ++k) {
            const auto [side, v] = flat[k];
            const StoredRows &sn = serialNumbers(side);
            const QByteArrayView num = sn.text(sn.store().row(v)[number]);
            // numbers.size() here means no earlier equal number.
            size_t j = numbers.size();
            if (hashed) {
                j = many.value(num, numbers.size());
            } else {
                for (size_t m = 0; m < numbers.size(); ++m)
                    if (memtable::sameBytes(numbers[m], num)) {
                        j = m;
                        break;
                    }
            }
            if (j == numbers.size()) {
                numbers.push_back(num);
                if (hashed)
                    many.insert(num, j);
                // A new number in this row opens a new SerialIdentity; j is its offset from the
                // row's first identity.
                serials_list_.push_back(SerialIdentity{int(i), {}});
            }
            // A later reference of the same side with an equal number replaces the earlier one.
            serials_list_[first + j].serials[side] = v;
        }
    }
    // The closing bound, so that serialsOf works for the last row.
    serialStart_[n] = serials_list_.size();
}

} // namespace tabulon::merge
