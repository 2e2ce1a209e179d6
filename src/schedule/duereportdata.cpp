/*
 * Backs the two report data sets for rows falling due. DueRowsDataSet builds all its rows at once
 * in load: it asks ScheduleDue for soon-or-expired entries using the window's day and span, and
 * sorts them. Each entry becomes a list of texts in DueField order, with the serial numbers read
 * through the set's own linked cursors. Navigation then only moves pos_ over that snapshot, and
 * beginReading loads it again. DueWindowDataSet has one row whose three fields read the window on
 * every call.
 */
#include "duereportdata.h"

#include "data/tableset.h"
#include "duewindow.h"
#include "memtable/collation.h"
#include "memtable/table.h"
#include "scheduledue.h"

#include <algorithm>
#include <array>

namespace tabulon {

using memtable::Table;

namespace {

// A field's name, as reports refer to it, and its readable label.
struct FieldName
{
    const char16_t *name;
    const char16_t *label;
};

// The columns of "Due", in the order of each row's values.
enum DueField { Measure, Instrument, Model, Serials, Branch, Month, Count, DueDate, DaysToDue, DueWhen, Near, State };
// Must follow the DueField order, since load writes each row by those enum values and text reads
// it back by the same index.
constexpr std::array<FieldName, 12> kDueFields{{
    {u"MeasureTypeName", u"Вид измерений"},
    {u"InstrumentName", u"Наименование СИ"},
    {u"CustomInstrumentModel", u"Тип (модель)"},
    {u"VendorNumbers", u"Заводские номера"},
    {u"ClientBranchName", u"Подразделение"},
    {u"schedule_month", u"Месяц графика"},
    {u"count_perfect", u"Кол-во рабочих"},
    {u"DueDate", u"Срок поверки"},
    {u"DaysToDue", u"Дней до срока (меньше нуля — срок истёк)"},
    {u"DueWhen", u"Когда (через 5 дн., сегодня, истёк 3 дн. назад)"},
    {u"DueNear", u"Состояние на сегодня"},
    {u"DueState", u"Состояние по графику"},
}};

// Positions 0 to 2 match the cases of DueWindowDataSet::text.
constexpr std::array<FieldName, 3> kWindowFields{{
    {u"today", u"На дату"},
    {u"days", u"Дней вперёд"},
    {u"period", u"Дней вперёд словами («30 дней»)"},
}};

template <size_t N> QStringList namesOf(const std::array<FieldName, N> &fields)
{
    QStringList out;
    for (const FieldName &f : fields)
        out << QString::fromUtf16(f.name);
    return out;
}

template <size_t N> QString labelOf(const std::array<FieldName, N> &fields, int i)
{
    return i >= 0 && i < int(N) ? QString::fromUtf16(fields[size_t(i)].label) : QString();
}

// Names match regardless of case; an unknown name gives -1.
template <size_t N> int indexOf(const std::array<FieldName, N> &fields, QStringView name)
{
    for (size_t i = 0; i < N; ++i)
        if (name.compare(QString::fromUtf16(fields[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

DueRowsDataSet::DueRowsDataSet(TableSet &tables, const DueWindow &window) : tables_(tables), window_(window)
{
    links_.addTable(QStringLiteral("Rows"), &tables.tSchedule);
    links_.addTable(QStringLiteral("Serials"), &tables.tVendorNumbers);
}

QString DueRowsDataSet::label() const { return QStringLiteral("Сроки поверки"); }
QStringList DueRowsDataSet::fieldNames() const { return namesOf(kDueFields); }
QString DueRowsDataSet::fieldLabel(int field) const { return labelOf(kDueFields, field); }
int DueRowsDataSet::fieldIndex(QStringView name) const { return indexOf(kDueFields, name); }

QString DueRowsDataSet::text(int field)
{
    // Loads on first use when beginReading was not called, so a report that starts with first or
    // eof still sees rows.
    if (!loaded_)
        load();
    // A position past the end or an unknown field gives empty text.
    if (pos_ < 0 || pos_ >= qint64(rows_.size()) || field < 0 || field >= int(kDueFields.size()))
        return {};
    return rows_[size_t(pos_)][field];
}

void DueRowsDataSet::first()
{
    if (!loaded_)
        load();
    pos_ = 0;
}

void DueRowsDataSet::next() { ++pos_; }

bool DueRowsDataSet::eof()
{
    if (!loaded_)
        load();
    return pos_ >= qint64(rows_.size());
}

void DueRowsDataSet::beginReading() { load(); }

void DueRowsDataSet::load()
{
    // Rows are cleared on every load, so a reload after the window or schedule changed starts from
    // nothing.
    loaded_ = true;
    rows_.clear();
    pos_ = 0;
    std::vector<DueEntry> entries = ScheduleDue(tables_).rows(DueListKind::SoonOrExpired, window_.today(), window_.days());
    // By branch, rows without one last; within a branch the earliest date first.
    std::stable_sort(entries.begin(), entries.end(), [](const DueEntry &a, const DueEntry &b) {
        if (a.branch.isEmpty() != b.branch.isEmpty())
            return b.branch.isEmpty();
        if (int d = memtable::Collation::compare(a.branch, b.branch))
            return d < 0;
        return a.check.due < b.check.due;
    });
    // With the schedule inactive, rows_ stays empty even though entries were computed.
    if (!tables_.tSchedule.isActive())
        return;
    const memtable::Field &count = tables_.tSchedule.fieldByName(u"count_perfect");
    for (const DueEntry &e : entries) {
        QStringList row(int(kDueFields.size()));
        row[Measure] = e.measure;
        row[Instrument] = e.instrument;
        row[Model] = e.model;
        row[Serials] = serialsOf(e.row);
        row[Branch] = e.branch;
        row[Month] = QString::number(e.check.month);
        // count_perfect is read from the schedule by row id, not taken from the entry.
        row[Count] = tables_.tSchedule.valueOf(e.row, count).toString();
        row[DueDate] = dateText(e.check.due);
        row[DaysToDue] = QString::number(e.near.days);
        row[DueWhen] = e.near.daysText();
        row[Near] = dueNearName(e.near.state);
        row[State] = dueStateName(e.check.state);
        rows_.push_back(row);
    }
}

QString DueRowsDataSet::serialsOf(memtable::RowId row)
{
    Table *rows = links_.cursor(u"Rows");
    Table *serials = links_.cursor(u"Serials");
    // Either cursor missing or inactive, or a row no longer in the schedule, gives empty text.
    if (!rows || !serials || !rows->isActive() || !serials->isActive() || !rows->bookmarkValid(row))
        return {};
    // The numbers' key index: the row's numbers are one range of it, in the numbers' order.
    if (serials->indexName() != QLatin1String("tScheduleIndex2"))
        serials->setIndexName(QStringLiteral("tScheduleIndex2"));
    // Must come before the loop: the linked Serials cursor walks only the numbers of the Rows
    // cursor's current row.
    rows->gotoBookmark(row);
    const memtable::Field &number = serials->fieldByName(u"vendor_number");
    QStringList out;
    for (serials->first(); !serials->eof(); serials->next())
        out << number.asString();
    return out.join(QStringLiteral(", "));
}

QString DueWindowDataSet::label() const { return QStringLiteral("Окно сроков"); }
QStringList DueWindowDataSet::fieldNames() const { return namesOf(kWindowFields); }
QString DueWindowDataSet::fieldLabel(int field) const { return labelOf(kWindowFields, field); }
int DueWindowDataSet::fieldIndex(QStringView name) const { return indexOf(kWindowFields, name); }

QString DueWindowDataSet::text(int field)
{
    switch (field) {
    case 0: return dateText(window_.today());
    case 1: return QString::number(window_.days());
    case 2: return daysPhrase(window_.days());
    default: return {};
    }
}

} // namespace tabulon
