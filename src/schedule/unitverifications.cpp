/*
 * Reads and writes the verification records of units kept in tVerifications, keyed by the fields
 * TableSet::unitKeyFields() names. A lookup translates a row's key from another table into the
 * records' own cells, then takes an equal range of the records' first index; the first record of
 * each serial number's run in that range is that unit's newest, and record() reads one row whole.
 * A Memo, shared by every copy of a reader, caches translated key texts and whether each record's
 * serial number exists, and is dropped when either store changes. The window's commands go through
 * the table's insert, edit, post and remove, and bindFields hangs latestOf on four computed fields
 * of tVendorNumbers.
 */
#include "unitverifications.h"

#include "data/tableset.h"
#include "duedate.h"
#include "memtable/index.h"
#include "memtable/rowstore.h"
#include "memtable/table.h"

#include <array>
#include <unordered_map>

namespace tabulon {

using memtable::Cell;
using memtable::Field;
using memtable::RowId;
using memtable::Table;

// The word fill() writes into the result column; parseResult reads each one back, because it drops
// blanks and so matches «не годен» against «негоден».
QString resultWord(VerificationResult result)
{
    switch (result) {
    case VerificationResult::Fit: return QStringLiteral("годен");
    case VerificationResult::Unfit: return QStringLiteral("не годен");
    case VerificationResult::Withdrawn: return QStringLiteral("изъят");
    }
    // Reached only for a value outside the three enumerators, which gives an empty word.
    return {};
}

std::optional<VerificationResult> parseResult(QStringView text)
{
    // Blanks do not count: «не годен», «не  годен» and «негоден» are one word here.
    QString word;
    for (QChar c : text)
        if (!c.isSpace())
            word += c.toLower();
    // Runs after lowering, so only the small ё needs folding, and spellings with ё and е match.
    word.replace(u'ё', u'е');
    if (word == u"годен" || word == u"пригоден")
        return VerificationResult::Fit;
    if (word == u"негоден" || word == u"непригоден")
        return VerificationResult::Unfit;
    if (word == u"изъят" || word == u"изъято" || word == u"изъятизэксплуатации")
        return VerificationResult::Withdrawn;
    // Anything else, empty text included, names no result; record() then reads the row as Fit.
    return std::nullopt;
}

struct UnitVerifications::Memo
{
    const memtable::RowStore *records = nullptr, *serials = nullptr;
    // ~0ull stands for no store seen, so a store reporting any other version clears the memo on
    // first use.
    quint64 recordsVersion = ~0ull, serialsVersion = ~0ull;
    // By the generation of the pool a text came from (unique over the process): its id there ->
    // the records' cell, or kMissing.
    std::unordered_map<quint64, std::unordered_map<Cell, Cell>> translated;
    // Cached for a text the records' pool lacks, so a repeated miss is answered without a second
    // search.
    static constexpr Cell kMissing = -2;
    // By record row: 0 not known yet, 1 its serial number is there, 2 it is not.
    std::vector<quint8> hasUnit;
    // The unit key columns of tVendorNumbers in unitKeyFields() order, matching the order in which
    // hasUnit() builds its key values.
    std::vector<int> serialKeyColumns;
};

UnitVerifications::UnitVerifications(TableSet &tables)
    : tables_(tables), records_(tables.tVerifications), memo_(std::make_shared<Memo>())
{
    for (const QString &name : TableSet::unitKeyFields())
        memo_->serialKeyColumns.push_back(tables.tVendorNumbers.fieldByName(name).dataIndex());
}

UnitVerifications::Memo &UnitVerifications::memo() const
{
    Memo &m = *memo_;
    const memtable::RowStore *records = records_.isActive() ? &records_.store() : nullptr;
    const memtable::RowStore *serials = tables_.tVendorNumbers.isActive() ? &tables_.tVendorNumbers.store() : nullptr;
    // A change in the records' store clears both caches, since translated ids and hasUnit entries
    // both belong to its rows and pool; a change in the serials below clears only hasUnit.
    if (records != m.records || (records && records->version() != m.recordsVersion)) {
        m.records = records;
        m.recordsVersion = records ? records->version() : ~0ull;
        m.translated.clear();
        m.hasUnit.clear();
    }
    if (serials != m.serials || (serials && serials->version() != m.serialsVersion)) {
        m.serials = serials;
        m.serialsVersion = serials ? serials->version() : ~0ull;
        m.hasUnit.clear();
    }
    return m;
}

bool UnitVerifications::translateKey(const memtable::ValueRef &v, const Field &to, Cell &out) const
{
    const memtable::RowStore &store = records_.store();
    // Null values, non-text types and cells already in the records' own store are translated
    // directly and not cached, because only text ids from a foreign pool need a pool lookup.
    if (v.isNull() || !memtable::isText(to.type()) || !memtable::isText(v.type) || v.store == &store)
        return store.translate(v, to.type(), out);
    // A cell id means something only within its own pool, so the cache is split by pool generation
    // first and by id second.
    auto &ids = memo().translated[v.store->pool().generation()];
    if (const auto it = ids.find(v.cell); it != ids.end()) {
        out = it->second;
        return out != Memo::kMissing;
    }
    const bool found = store.translate(v, to.type(), out);
    ids.emplace(v.cell, found ? out : Memo::kMissing);
    return found;
}

const memtable::Index *UnitVerifications::index() const
{
    if (!records_.isActive())
        return nullptr;
    // Requires the records' table to define at least one index; recordsOf reads its order from the
    // first one.
    const QString &name = records_.indexDefs().front().name;
    for (const auto &idx : records_.store().indexes())
        if (idx->name() == name)
            return idx.get();
    return nullptr;
}

std::vector<RowId> UnitVerifications::recordsOf(const Table &t, const Cell *cells, int keyFields) const
{
    const memtable::Index *idx = index();
    const memtable::RowStore &store = records_.store();
    if (!idx || !cells || store.rowCount() == 0)
        return {};
    // The key in the records' own cells: a text their file never held means no record has it.
    const QStringList &names = TableSet::unitKeyFields();
    std::array<Cell, 8> key{};
    // At most eight key cells fit the array; 7 takes the schedule row's fields and 8 adds the
    // serial number, and anything outside 1 to 8 is clamped.
    keyFields = std::clamp(keyFields, 1, int(key.size()));
    for (int i = 0; i < keyFields; ++i) {
        const Field &from = t.fieldByName(names[i]);
        const Field &to = records_.fieldByName(names[i]);
        // A false result means the records' pool never held that text, so no record can carry the
        // key and the result is empty.
        if (!translateKey(t.fieldRef(from, cells), to, key[size_t(i)]))
            return {};
    }
    // lo and hi are positions in the index's ordered row list, and that slice is copied out as the
    // result.
    const auto [lo, hi] = idx->equalRange(key.data(), keyFields);
    const std::vector<RowId> &rows = idx->rows();
    return std::vector<RowId>(rows.begin() + qsizetype(lo), rows.begin() + qsizetype(hi));
}

VerificationRecord UnitVerifications::record(RowId row) const
{
    VerificationRecord r;
    // A dead or missing row gives a default record whose row stays kNoRow.
    if (!records_.isActive() || !records_.store().isLive(row))
        return r;
    auto value = [&](const char16_t *name) { return records_.valueOf(row, records_.fieldByName(name)); };
    r.row = row;
    r.vendorNumber = value(u"vendor_number").toString();
    r.date = value(u"verification_date").toDate();
    r.certificate = value(u"certificate_number").toString();
    r.validUntil = value(u"valid_until").toDate();
    // The rules let only a known word in.
    r.result = parseResult(value(u"result").toString()).value_or(VerificationResult::Fit);
    r.notes = value(u"notes").toString();
    return r;
}

std::optional<VerificationRecord> UnitVerifications::latestOf(const Table &t, const Cell *cells) const
{
    // All eight key fields select a single unit, whose records come newest first, so the front one
    // is its latest.
    const std::vector<RowId> rows = recordsOf(t, cells, 8);
    if (rows.empty())
        return std::nullopt;
    return record(rows.front());
}

std::vector<RowId> UnitVerifications::latestRowsOfRow(const Table &schedule, const Cell *cells) const
{
    std::vector<RowId> out;
    const int number = records_.fieldByName(u"vendor_number").dataIndex();
    Cell last = 0;
    // The records come by serial number and then newest first, so the first of each run of equal
    // vendor_number cells is that unit's newest; with runs A, A, B the first A and the first B are
    // kept.
    for (RowId id : recordsOf(schedule, cells, 7)) {
        // By serial number, each unit's newest first: the first record of each run.
        const Cell n = records_.store().row(id)[number];
        // Cells are compared as pool ids, not texts; the empty check keeps the first record
        // whatever its cell, so the initial 0 in last never matters.
        if (!out.empty() && n == last)
            continue;
        last = n;
        out.push_back(id);
    }
    return out;
}

std::vector<VerificationRecord> UnitVerifications::latestOfRow(const Table &schedule, const Cell *cells) const
{
    std::vector<VerificationRecord> out;
    for (RowId id : latestRowsOfRow(schedule, cells))
        out.push_back(record(id));
    return out;
}

bool UnitVerifications::hasUnit(RowId row) const
{
    const Table &serials = tables_.tVendorNumbers;
    if (!serials.isActive() || !records_.isActive() || !records_.store().isLive(row))
        return false;
    Memo &m = memo();
    // The cache grows on demand, and new entries start at 0 (not known).
    if (m.hasUnit.size() <= row)
        m.hasUnit.resize(size_t(row) + 1, 0);
    if (m.hasUnit[row] == 0) {
        // One value for each of the eight key fields, taken from the record's own row and looked
        // up in the serial numbers' store.
        std::array<memtable::ValueRef, 8> keys;
        const Cell *cells = records_.store().row(row);
        const QStringList &names = TableSet::unitKeyFields();
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = records_.fieldRef(records_.fieldByName(names[int(i)]), cells);
        m.hasUnit[row] = serials.store().findByKey(m.serialKeyColumns, keys.data()) != memtable::kNoRow ? 1 : 2;
    }
    return m.hasUnit[row] == 1;
}

// ------------------------------------------------------------------ the window's commands

RowId UnitVerifications::currentUnit() const
{
    Table &serials = tables_.tVendorNumbers;
    // A row being inserted is not stored yet, so it counts as no current unit.
    if (!serials.isActive() || serials.recordCount() == 0 || serials.state() == memtable::TableState::Insert)
        return memtable::kNoRow;
    const RowId id = serials.bookmark();
    // A bookmark that no longer names a live row also gives kNoRow.
    return serials.store().isLive(id) ? id : memtable::kNoRow;
}

std::vector<VerificationRecord> UnitVerifications::currentUnitRecords() const
{
    std::vector<VerificationRecord> out;
    const RowId unit = currentUnit();
    if (unit == memtable::kNoRow)
        return out;
    // The default eight key fields, read from the serial row's stored cells, give that unit's
    // records newest first.
    for (RowId id : recordsOf(tables_.tVendorNumbers, tables_.tVendorNumbers.store().row(unit)))
        out.push_back(record(id));
    return out;
}

// Needs the records' table already in insert or edit state, as add() and update() set it;
// certificate and notes are stored trimmed and the result as its word.
void UnitVerifications::fill(const VerificationEntry &e)
{
    records_.fieldByName(u"verification_date").setAsDate(e.date);
    records_.fieldByName(u"certificate_number").setAsString(e.certificate.trimmed());
    records_.fieldByName(u"valid_until").setAsDate(e.validUntil);
    records_.fieldByName(u"result").setAsString(resultWord(e.result));
    records_.fieldByName(u"notes").setAsString(e.notes.trimmed());
}

namespace {
// Posts the row being edited, or cancels it when the post fails: a refused record never stays
// half entered under the unit.
RowId postOrCancel(Table &t)
{
    try {
        t.post();
    } catch (...) {
        if (t.isEditing())
            t.cancel();
        throw;
    }
    // The row the cursor rests on after the post, or kNoRow when the table is empty.
    return t.recordCount() > 0 ? t.bookmark() : memtable::kNoRow;
}
} // namespace

RowId UnitVerifications::add(RowId serial, const VerificationEntry &entry)
{
    Table &serials = tables_.tVendorNumbers;
    if (!serials.isActive() || !records_.isActive() || !serials.store().isLive(serial))
        throw memtable::DbError(memtable::ErrorCode::General, QStringLiteral("Не выбран заводской номер"));
    records_.insert();
    try {
        // The unit's key, from its serial number as stored.
        for (const QString &name : TableSet::unitKeyFields())
            records_.fieldByName(name).setValue(serials.valueOf(serial, serials.fieldByName(name)));
        fill(entry);
    } catch (...) {
        // A failure while filling cancels the insert before rethrowing, so no half-filled row is
        // left for a later post.
        records_.cancel();
        throw;
    }
    return postOrCancel(records_);
}

void UnitVerifications::atRecord(RowId row, const std::function<void()> &work)
{
    if (!records_.isActive() || !records_.store().isLive(row))
        throw memtable::DbError(memtable::ErrorCode::General, QStringLiteral("Запись о поверке не найдена"));
    // When the row can be reached under the current link, the cursor moves there directly and the
    // index stays as it is.
    if (records_.bookmarkValid(row)) {
        records_.gotoBookmark(row);
        work();
        return;
    }
    // A record of another serial number than the current one: the link stands aside meanwhile.
    const QString index = records_.indexName();
    // Back's destructor puts the index name back on every exit, including an exception thrown by
    // work.
    struct Back
    {
        Table &t;
        QString index;
        ~Back() { t.setIndexName(index); }
    } back{records_, index};
    records_.setIndexName(QString());
    records_.gotoBookmark(row);
    work();
}

RowId UnitVerifications::update(RowId row, const VerificationEntry &entry)
{
    // Keeps the row passed in unless the post reports another.
    RowId stored = row;
    atRecord(row, [&] {
        records_.edit();
        try {
            fill(entry);
        } catch (...) {
            records_.cancel();
            throw;
        }
        stored = postOrCancel(records_);
    });
    return stored;
}

void UnitVerifications::remove(RowId row)
{
    atRecord(row, [&] { records_.remove(); });
}

QDate UnitVerifications::validUntilFor(const QDate &date, int intervalMonths)
{
    const QDate due = dueDate(date, intervalMonths);
    // With an interval, the day before the due date, for example 14.03.2025 and 12 months giving
    // 13.03.2026; without one, an empty date.
    return due.isValid() ? due.addDays(-1) : QDate();
}

VerificationEntry UnitVerifications::suggestedEntry(const QDate &today) const
{
    VerificationEntry e;
    e.date = today;
    Table &schedule = tables_.tSchedule;
    // The interval comes from the schedule's current row; with no rows it is 0, which leaves
    // validUntil empty.
    const int interval = schedule.isActive() && schedule.recordCount() > 0
                             ? int(schedule.fieldByName(u"CheckPeriod").asInteger())
                             : 0;
    e.validUntil = validUntilFor(today, interval);
    return e;
}

// ------------------------------------------------------------------ the serial numbers' columns

void UnitVerifications::bindFields(TableSet &tables)
{
    Table &serials = tables.tVendorNumbers;
    // One reader shared by the four fields; each asks for the unit's newest record.
    auto units = std::make_shared<UnitVerifications>(tables);
    auto bind = [&](const char16_t *name, auto take) {
        // Each compute holds its own copy of the shared pointer, so the reader and its memo live
        // as long as any of the four fields does.
        serials.fieldByName(name).setCompute([units, take](const Table &t, const Cell *cells) -> QVariant {
            const std::optional<VerificationRecord> r = units->latestOf(t, cells);
            return r ? take(*r) : QVariant();
        });
    };
    // Empty dates and texts become a null QVariant, so the field shows blank rather than an empty
    // value.
    auto date = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    auto text = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    bind(u"verification_date", [date](const VerificationRecord &r) { return date(r.date); });
    bind(u"certificate_number", [text](const VerificationRecord &r) { return text(r.certificate); });
    bind(u"valid_until", [date](const VerificationRecord &r) { return date(r.validUntil); });
    bind(u"result", [](const VerificationRecord &r) { return QVariant(resultWord(r.result)); });
}

} // namespace tabulon
