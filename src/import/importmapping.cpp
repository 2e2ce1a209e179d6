/*
 * Finds a client list's header row and proposes which column fills which schedule field, by
 * reducing each column title to a key (titleKey) and matching its start against a fixed table of
 * prefixes. findHeader scans the top rows for one that names at least two distinct fields.
 * headerAt then decides whether the row below belongs to the header and builds each column's
 * joined title, which proposeMapping reads back, trying the last part first. ImportMapping keeps
 * one field per column with trailing unmapped columns dropped, and mappingToString and
 * mappingFromString write and read it as "column=name" pairs.
 */
#include "importmapping.h"

#include "importtext.h"

#include <array>

namespace tabulon::import {

namespace {

// How far down a title block may push the header.
constexpr int kHeaderSearchRows = 30;

// One entry of the field table: the field, the name a saved mapping writes, the caption the user
// reads, and up to six title-key prefixes; unused prefix slots stay null and are skipped when
// matching.
struct FieldInfo
{
    ImportField field;
    const char16_t *name;
    const char16_t *caption;
    // Title keys (see titleKey) a column title starts with.
    std::array<const char16_t *, 6> titles;
};

// In the order titles are tried: «Кол-во неисправных» is the defective count before it is a count.
const std::array<FieldInfo, 16> kFields = {{
    {ImportField::InstrumentName, u"name", u"Наименование", {u"наименование", u"средствоизмерен", u"наименованиеси"}},
    {ImportField::InstrumentModel, u"model", u"Тип", {u"тип", u"модель", u"марка"}},
    {ImportField::SerialNumber, u"serial", u"Заводской номер",
     {u"заводскойномер", u"заводскиеномер", u"заводской№", u"зав№", u"завномер", u"серийныйномер"}},
    {ImportField::CountDefective, u"defective", u"Неисправных", {u"неиспр", u"колвонеиспр", u"количествонеиспр"}},
    {ImportField::Count, u"count", u"Количество", {u"колво", u"количество", u"кво"}},
    {ImportField::Department, u"department", u"Подразделение", {u"подразделение", u"цех", u"участок"}},
    {ImportField::Month, u"month", u"Месяц", {u"месяц", u"мц"}},
    {ImportField::LastDate, u"lastdate", u"Дата последней поверки", {u"датапоследнейповерки", u"датаповерки", u"датапоследней"}},
    {ImportField::KindOfWork, u"work", u"Вид работ", {u"видработ", u"видработы", u"видобслуживания"}},
    {ImportField::PrecisionClass, u"class", u"Класс точности", {u"классточн"}},
    {ImportField::LowRange, u"low", u"Нижний предел измерений", {u"нижн"}},
    {ImportField::HighRange, u"high", u"Верхний предел измерений", {u"верх"}},
    {ImportField::SiCategory, u"category", u"Категория СИ", {u"категория"}},
    {ImportField::ServicePlace, u"place", u"Оборудование", {u"оборудование", u"местопровед", u"местоповерки"}},
    {ImportField::MaintenanceType, u"maintenance", u"Сфера ГМК", {u"сфера"}},
    {ImportField::Notes, u"notes", u"Примечание", {u"примечан"}},
}};

// Linear search of the table; null for ImportField::None, so its name and caption come back as
// empty strings.
const FieldInfo *infoOf(ImportField field)
{
    for (const FieldInfo &info : kFields)
        if (info.field == field)
            return &info;
    return nullptr;
}

// Matching is by prefix, and the table's first hit wins: a key starting "колвонеиспр" also starts
// with Count's "колво", so CountDefective has to stay ahead of Count in kFields.
ImportField fieldOfTitle(QStringView title)
{
    const QString key = titleKey(title);
    // A blank title, or one whose key reduces to nothing, goes to no field without scanning the
    // table.
    if (key.isEmpty())
        return ImportField::None;
    for (const FieldInfo &info : kFields)
        for (const char16_t *t : info.titles)
            if (t && key.startsWith(QStringView(t)))
                return info.field;
    return ImportField::None;
}

// The text a cell shows, or that of the merged range it lies in.
QString shownAt(const sheet::Sheet &sheet, int row, int column)
{
    // Every cell inside a merged range reports the range's top-left text, so a group title merged
    // across several columns counts for each of them.
    if (const sheet::CellRange *merge = sheet.mergeAt(row, column))
        return sheet.cell(merge->firstRow, merge->firstColumn).shown.trimmed();
    return sheet.cell(row, column).shown.trimmed();
}

// A column's field in a header of one row or of two: the lower part, being the more precise,
// speaks first ("Средство измерений / Тип").
ImportField fieldOfColumn(const sheet::Sheet &sheet, int row, int rows, int column)
{
    // With rows == 2 the lower row is tried first and the group row above only when the lower one
    // names no field; with rows == 1 only row itself is read.
    for (int r = row + rows - 1; r >= row; --r)
        if (const ImportField f = fieldOfTitle(shownAt(sheet, r, column)); f != ImportField::None)
            return f;
    return ImportField::None;
}

// Counts distinct fields, so two columns that both read as "Тип" count once; seen is indexed by
// the enum value, with slot 0 belonging to None.
int knownTitles(const sheet::Sheet &sheet, int row, int rows)
{
    std::vector<bool> seen(kFields.size() + 1, false);
    int count = 0;
    for (int c = 0; c < sheet.columnCount(); ++c) {
        const ImportField f = fieldOfColumn(sheet, row, rows, c);
        if (f != ImportField::None && !seen[size_t(f)]) {
            seen[size_t(f)] = true;
            ++count;
        }
    }
    return count;
}

} // namespace

// Display order, which differs from kFields, whose order only decides title matching.
const std::vector<ImportField> &importFields()
{
    static const std::vector<ImportField> fields = {
        ImportField::InstrumentName, ImportField::InstrumentModel, ImportField::PrecisionClass,
        ImportField::LowRange,       ImportField::HighRange,       ImportField::SerialNumber,
        ImportField::Count,          ImportField::CountDefective,  ImportField::Department,
        ImportField::Month,          ImportField::LastDate,        ImportField::KindOfWork,
        ImportField::SiCategory,     ImportField::ServicePlace,    ImportField::MaintenanceType,
        ImportField::Notes,
    };
    return fields;
}

QString importFieldName(ImportField field)
{
    const FieldInfo *info = infoOf(field);
    return info ? QString::fromUtf16(info->name) : QString();
}

std::optional<ImportField> importFieldFromName(QStringView name)
{
    for (const FieldInfo &info : kFields)
        if (name == QStringView(info.name))
            return info.field;
    return std::nullopt;
}

QString importFieldCaption(ImportField field)
{
    const FieldInfo *info = infoOf(field);
    return info ? QString::fromUtf16(info->caption) : QString();
}

ListHeader headerAt(const sheet::Sheet &sheet, int row)
{
    ListHeader header;
    if (row < 0 || row >= sheet.rowCount())
        return header;
    // Fields the first row names on its own, compared below with the count for both rows read
    // together.
    const int single = knownTitles(sheet, row, 1);
    header.row = row;
    // A second header row adds titles (the parts under a group) without being data itself.
    header.rowCount = row + 1 < sheet.rowCount() && knownTitles(sheet, row, 2) > single ? 2 : 1;
    for (int c = 0; c < sheet.columnCount(); ++c) {
        QStringList parts;
        for (int k = 0; k < header.rowCount; ++k) {
            const QString part = shownAt(sheet, row + k, c);
            // Empty parts are dropped and a part repeated in both rows (a vertical merge) is kept
            // once; a column with no title still gets an empty string, so titles stay aligned with
            // columns.
            if (!part.isEmpty() && !parts.contains(part))
                parts << part;
        }
        header.titles << parts.join(QStringLiteral(" / "));
    }
    return header;
}

ListHeader findHeader(const sheet::Sheet &sheet)
{
    // Only the first 30 rows are searched, and a title line naming a single known field is passed
    // over.
    const int last = std::min(sheet.rowCount(), kHeaderSearchRows);
    for (int r = 0; r < last; ++r)
        if (knownTitles(sheet, r, 1) >= 2)
            return headerAt(sheet, r);
    // A default header: row -1, so found() is false.
    return {};
}

ImportField ImportMapping::field(int column) const
{
    // Columns past the last mapped one, or negative, go nowhere.
    return column >= 0 && column < columnCount() ? fields_[size_t(column)] : ImportField::None;
}

void ImportMapping::set(int column, ImportField field)
{
    if (column < 0)
        return;
    if (column >= columnCount())
        fields_.resize(size_t(column) + 1, ImportField::None);
    fields_[size_t(column)] = field;
    // Trailing None entries are dropped so that mappings sending the same columns to the same
    // fields compare equal under the defaulted ==, however they were built.
    while (!fields_.empty() && fields_.back() == ImportField::None)
        fields_.pop_back();
}

int ImportMapping::column(ImportField field) const
{
    // None is never reported as placed, even though unmapped columns hold it.
    if (field == ImportField::None)
        return -1;
    for (int c = 0; c < columnCount(); ++c)
        if (fields_[size_t(c)] == field)
            return c;
    return -1;
}

ImportMapping proposeMapping(const ListHeader &header)
{
    ImportMapping mapping;
    for (int c = 0; c < header.titles.size(); ++c) {
        // The joined title's last part is the precise one; its group only when it says nothing.
        const QStringList parts = header.titles[c].split(QStringLiteral(" / "));
        ImportField f = ImportField::None;
        for (auto it = parts.crbegin(); it != parts.crend() && f == ImportField::None; ++it)
            f = fieldOfTitle(*it);
        // A field already given to an earlier column is not given again; a second column whose
        // title also reads as "Тип" stays unmapped.
        if (f != ImportField::None && mapping.column(f) < 0)
            mapping.set(c, f);
    }
    return mapping;
}

QString shapeKey(const ListHeader &header)
{
    QStringList keys;
    for (const QString &title : header.titles)
        keys << titleKey(title);
    // Trailing untitled columns do not change the key; empty titles between others keep their
    // place as empty parts.
    while (!keys.isEmpty() && keys.back().isEmpty())
        keys.removeLast();
    return keys.join(u'|');
}

// Only mapped columns are written, in column order; an empty mapping gives an empty string.
QString mappingToString(const ImportMapping &mapping)
{
    QStringList parts;
    for (int c = 0; c < mapping.columnCount(); ++c)
        if (mapping.field(c) != ImportField::None)
            parts << QString::number(c) + u'=' + importFieldName(mapping.field(c));
    return parts.join(u';');
}

std::optional<ImportMapping> mappingFromString(QStringView text)
{
    ImportMapping mapping;
    // Blank text is a valid empty mapping, not a failure.
    if (text.trimmed().isEmpty())
        return mapping;
    for (QStringView part : text.split(u';')) {
        const qsizetype eq = part.indexOf(u'=');
        // A part with no '=' or with nothing before it rejects the whole string.
        if (eq <= 0)
            return std::nullopt;
        bool ok = false;
        // Capping the column at 10000 bounds how far set() grows the vector.
        const int column = part.left(eq).toInt(&ok);
        const std::optional<ImportField> field = importFieldFromName(part.mid(eq + 1));
        // A column given twice, or a field twice, is not a mapping this program wrote.
        if (!ok || column < 0 || column > 10000 || !field || mapping.field(column) != ImportField::None
            || mapping.column(*field) >= 0)
            return std::nullopt;
        mapping.set(column, *field);
    }
    return mapping;
}

} // namespace tabulon::import
