/*
 * Turns each data line of a client list into a planned schedule row, or into the reason it is left
 * out, without touching the schedule itself. planImport checks the header and the name column,
 * then feeds every row below the header to one Planner. For each line the Planner reads the mapped
 * cells and resolves the instrument and five further catalogues through CatalogueMatcher, with
 * PlanDefaults filling what the line leaves empty and the user's instrument choices taking
 * precedence. It then checks month, date, counts, serial numbers and text lengths, and either adds
 * a new PlannedRow or merges the line into a planned row with the same key. Every line gets one
 * LineFate in plan.fates, in row order, and ImportPlan's counters and unresolvedInstruments are
 * read from those fates.
 */
#include "importplan.h"

#include "cataloguematch.h"
#include "importtext.h"
#include "importvalues.h"

#include "data/monthnames.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <optional>

namespace tabulon::import {

namespace {

using sheet::Sheet;
using sheet::SheetCell;

// Guillemets around names quoted in reasons and notes.
QString quoted(const QString &text) { return u'«' + text + u'»'; }

// Only cells up to the row's length are checked, and whitespace counts as empty; text in an
// unmapped column still makes the row non-empty.
bool rowIsEmpty(const Sheet &sheet, int row)
{
    for (int c = 0; c < sheet.rowLength(row); ++c)
        if (!sheet.cell(row, c).shown.trimmed().isEmpty())
            return false;
    return true;
}

// What a catalogue holds, as a line's reason names it: «прибор … не найден».
struct Catalogue
{
    const char16_t *what;
    const char16_t *notFound;
};
constexpr Catalogue kInstrument{u"прибор", u"не найден"};
constexpr Catalogue kDepartment{u"подразделение", u"не найдено"};
constexpr Catalogue kKindOfWork{u"вид работ", u"не найден"};
constexpr Catalogue kSiCategory{u"категория СИ", u"не найдена"};
constexpr Catalogue kServicePlace{u"оборудование", u"не найдено"};
constexpr Catalogue kMaintenance{u"сфера ГМК", u"не найдена"};

// A catalogue's answer for a line, or why the line cannot use it.
std::optional<QString> lookedUp(const CatalogueMatch &match, const Catalogue &catalogue, const QString &name,
                                QString &why)
{
    // Only a single match yields an id; several matches or none set why and give nothing.
    const QString what = QString::fromUtf16(catalogue.what);
    switch (match.result) {
    case CatalogueMatch::Result::One:
        return match.id();
    case CatalogueMatch::Result::Several:
    {
        // Namesakes that differ in class or range read alike: their number says more than a
        // repeated name.
        QStringList names = match.names;
        names.removeDuplicates();
        why = QStringLiteral("в справочнике %1: %2 %3").arg(countText(int(match.ids.size()), u"вариант", u"варианта", u"вариантов"), what, quoted(name));
        // Names are listed only when at least two distinct ones remain; identical names would add
        // nothing to the count.
        if (names.size() > 1)
            why += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    case CatalogueMatch::Result::None:
        break;
    }
    // Reached for no match: for the department catalogue the reason reads «подразделение «Цех 5»
    // не найдено в справочнике».
    why = QStringLiteral("%1 %2 %3 в справочнике").arg(what, quoted(name), QString::fromUtf16(catalogue.notFound));
    return std::nullopt;
}

// The list's own value where it differs from the catalogue's; empty where the catalogue's stands.
QString ownValue(const QString &listed, const QString &catalogue, bool number)
{
    if (listed.isEmpty())
        return {};
    // Class and range limits compare by CatalogueMatcher::valueKey and the model by matchKey, so
    // differences those keys ignore keep the catalogue's value.
    const bool same = number ? CatalogueMatcher::valueKey(listed) == CatalogueMatcher::valueKey(catalogue)
                             : matchKey(listed) == matchKey(catalogue);
    return same ? QString() : listed;
}

// The fields that make one schedule row: used as-is to ask whether the schedule already has the
// row, and as text to merge lines in place.
ScheduleRowKey keyOf(const PlannedRow &r)
{
    return {r.departmentId, r.instrumentId, r.month, r.maintenanceTypeId, r.siCategoryId, r.kindOfWorkId, r.servicePlaceId};
}

class Planner
{
public:
    Planner(const Sheet &sheet, const ImportMapping &mapping, const CatalogueMatcher &catalogue,
            const PlanDefaults &defaults, ImportPlan &plan)
        : sheet_(sheet), mapping_(mapping), catalogue_(catalogue), defaults_(defaults), plan_(plan)
    {
    }

    // Any reason, set by read, by the schedule check or by place, makes the line LeftOut with row
    // -1 and clears its note, so a left-out line carries only its reason.
    void line(int row)
    {
        LineFate fate;
        fate.line = row;
        QString why;
        if (std::optional<PlannedRow> planned = read(row, fate, why)) {
            // A line whose key the schedule already holds is left out and flagged inSchedule; only
            // rows planned in this import are merged.
            if (catalogue_.scheduleHas(keyOf(*planned))) {
                why = QStringLiteral("такая строка уже есть в графике: %1, %2").arg(shownInstrument(fate), monthText(planned->month));
                fate.inSchedule = true;
            } else {
                place(std::move(*planned), fate, why);
            }
        }
        if (!why.isEmpty()) {
            fate.kind = LineFate::Kind::LeftOut;
            fate.row = -1;
            fate.why = why;
            fate.note.clear();
        }
        plan_.fates.push_back(fate);
    }

private:
    static QString shownInstrument(const LineFate &fate)
    {
        return fate.instrumentModel.isEmpty() ? fate.instrumentName : fate.instrumentName + u' ' + fate.instrumentModel;
    }
    // An unmapped field reads as a shared empty cell instead of indexing column -1.
    const SheetCell &cell(int row, ImportField field) const
    {
        static const SheetCell kEmpty;
        const int column = mapping_.column(field);
        return column < 0 ? kEmpty : sheet_.cell(row, column);
    }
    // simplified() trims and collapses inner whitespace: "  Манометр   МП-100 " reads as "Манометр
    // МП-100".
    QString text(int row, ImportField field) const { return cell(row, field).shown.simplified(); }

    // The line as a row of its own, or nothing with why set.
    std::optional<PlannedRow> read(int row, LineFate &fate, QString &why) const
    {
        // Checked first so blank lines are flagged and lostCount can leave them out; hidden lines
        // are refused next.
        if (rowIsEmpty(sheet_, row)) {
            why = QStringLiteral("пустая строка");
            fate.blank = true;
            return std::nullopt;
        }
        if (sheet_.isRowHidden(row)) {
            why = QStringLiteral("строка скрыта в списке");
            return std::nullopt;
        }
        const QString name = text(row, ImportField::InstrumentName);
        if (name.isEmpty()) {
            why = QStringLiteral("не указано наименование");
            return std::nullopt;
        }
        PlannedRow out;
        out.lines = {row};
        const QString model = text(row, ImportField::InstrumentModel);
        fate.instrumentName = name;
        fate.instrumentModel = model;
        const QString shownName = shownInstrument(fate);
        const InstrumentValues listed{model, text(row, ImportField::PrecisionClass), text(row, ImportField::LowRange),
                                      text(row, ImportField::HighRange)};
        // A choice the user made for this name and model overrides the catalogue; an empty choice
        // means none was taken, and the line is refused without a search.
        const auto chosen = defaults_.instrumentChoices.find(instrumentChoiceKey(name, model));
        if (chosen != defaults_.instrumentChoices.end()) {
            if (chosen->second.isEmpty()) {
                why = QStringLiteral("прибор %1 оставлен без выбора").arg(quoted(shownName));
                return std::nullopt;
            }
            out.instrumentId = chosen->second;
        } else {
            const std::optional<QString> instrument =
                lookedUp(catalogue_.instrument(name, model, listed), kInstrument, shownName, why);
            if (!instrument) {
                // Set only when the catalogue lookup fails, not for a declined choice;
                // unresolvedInstruments gathers these lines.
                fate.instrumentUnresolved = true;
                return std::nullopt;
            }
            out.instrumentId = *instrument;
        }
        const InstrumentValues known = catalogue_.instrumentValues(out.instrumentId);
        // Only values that differ from the catalogue's entry are kept as the row's own.
        out.own = {ownValue(listed.model, known.model, false), ownValue(listed.precisionClass, known.precisionClass, true),
                   ownValue(listed.lowRange, known.lowRange, true), ownValue(listed.highRange, known.highRange, true)};

        // Each of the row's catalogues: the line's name found, else the default.
        const auto fromCatalogue = [&](ImportField field, CatalogueMatch (CatalogueMatcher::*find)(const QString &) const,
                                const Catalogue &catalogue, const QString &fallback, QString &id) {
            id = fallback;
            const QString listedName = text(row, field);
            if (listedName.isEmpty())
                return true;
            const std::optional<QString> found = lookedUp((catalogue_.*find)(listedName), catalogue, listedName, why);
            if (found)
                id = *found;
            return found.has_value();
        };
        if (!fromCatalogue(ImportField::Department, &CatalogueMatcher::department, kDepartment, defaults_.departmentId,
                    out.departmentId)
            || !fromCatalogue(ImportField::KindOfWork, &CatalogueMatcher::kindOfWork, kKindOfWork, defaults_.kindOfWorkId,
                       out.kindOfWorkId)
            || !fromCatalogue(ImportField::SiCategory, &CatalogueMatcher::siCategory, kSiCategory, defaults_.siCategoryId,
                       out.siCategoryId)
            || !fromCatalogue(ImportField::ServicePlace, &CatalogueMatcher::servicePlace, kServicePlace,
                       defaults_.servicePlaceId, out.servicePlaceId)
            || !fromCatalogue(ImportField::MaintenanceType, &CatalogueMatcher::maintenanceType, kMaintenance,
                       defaults_.maintenanceTypeId, out.maintenanceTypeId))
            return std::nullopt;

        const ReadValue<int> month = readMonth(cell(row, ImportField::Month));
        const ReadValue<QDate> lastDate = readDate(cell(row, ImportField::LastDate));
        const ReadValue<int> count = readCount(cell(row, ImportField::Count));
        const ReadValue<int> defective = readCount(cell(row, ImportField::CountDefective));
        // The first problem in the order month, date, count, defective becomes the reason.
        for (const QString &problem : {month.problem, lastDate.problem, count.problem, defective.problem})
            if (!problem.isEmpty()) {
                why = problem;
                return std::nullopt;
            }
        // A defaults month of 0 means no default; a month read from the line always wins over the
        // default.
        if (!month.value && defaults_.month == 0) {
            why = QStringLiteral("не указан месяц");
            return std::nullopt;
        }
        out.month = month.value.value_or(defaults_.month);
        out.defective = defective.value;
        out.lastDate = lastDate.value.value_or(QDate());

        out.serials = readSerials(cell(row, ImportField::SerialNumber));
        // removeDuplicates() returns how many it removed, so any serial repeated within the cell
        // refuses the line.
        if (out.serials.removeDuplicates() > 0) {
            why = QStringLiteral("заводской номер повторяется в строке");
            return std::nullopt;
        }
        // A row of defective instruments only may count no working ones.
        if (count.value && *count.value == 0 && defective.value.value_or(0) == 0) {
            why = QStringLiteral("количество 0");
            return std::nullopt;
        }
        // Serial numbers may not outnumber the count: a count of 2 with three serials is refused.
        if (count.value && *count.value < out.serials.size()) {
            why = QStringLiteral("заводских номеров %1, а количество %2").arg(out.serials.size()).arg(*count.value);
            return std::nullopt;
        }
        // Without a count the serials give it: three serials give 3, none give 1, but none with a
        // defective count of 2 give 0.
        out.count = count.value.value_or(defective.value.value_or(0) > 0 ? int(out.serials.size())
                                                                          : std::max<int>(1, int(out.serials.size())));
        out.notes = text(row, ImportField::Notes);
        if (!fits(out, why))
            return std::nullopt;
        return out;
    }

    // Whether the schedule keeps every text of the row whole: a serial number or a class cut
    // short would be another one.
    bool fits(const PlannedRow &r, QString &why) const
    {
        // A limit of 0 or less is taken as no limit; a value over it is quoted to 40 characters
        // plus an ellipsis in the reason.
        const auto tooLong = [&](ImportField field, const QString &value, const char16_t *what) {
            const int limit = catalogue_.textLimit(field);
            if (limit <= 0 || value.size() <= limit)
                return false;
            const QString shown = value.size() > 40 ? value.left(40) + u'…' : value;
            why = QStringLiteral("%1 %2 длиннее %3 знаков").arg(QString::fromUtf16(what), quoted(shown)).arg(limit);
            return true;
        };
        // Each serial is checked alone; of the instrument values only the row's own are checked,
        // since the catalogue's are not written.
        for (const QString &serial : r.serials)
            if (tooLong(ImportField::SerialNumber, serial, u"заводской номер"))
                return false;
        return !tooLong(ImportField::InstrumentModel, r.own.model, u"тип")
            && !tooLong(ImportField::PrecisionClass, r.own.precisionClass, u"класс точности")
            && !tooLong(ImportField::LowRange, r.own.lowRange, u"нижний предел")
            && !tooLong(ImportField::HighRange, r.own.highRange, u"верхний предел")
            && !tooLong(ImportField::Notes, r.notes, u"примечание");
    }

    // Adds the line's row, or joins the planned row it shares its instrument, department, month
    // and kind of work with: the schedule keeps one row for them. Lines of one row that give
    // different last dates leave the row the latest, and the line says so.
    void place(PlannedRow line, LineFate &fate, QString &why)
    {
        // The new row's index is the current rows size, taken before push_back so it matches the
        // row's place once added.
        const auto [at, isNew] = rowByKey_.try_emplace(keyOf(line).text(), int(plan_.rows.size()));
        const int rowIndex = at->second;
        // The row index is part of the key, so one serial number under two different planned rows
        // is no conflict.
        const auto serialKey = [rowIndex](const QString &serial) -> QString { return QString::number(rowIndex) + u'\x1f' + serial; };
        // Serials are checked before any of them is recorded, so a refused line leaves nothing in
        // serialLine_; a new row needs no check because read already refused repeats within the
        // line.
        if (!isNew)
            for (const QString &serial : line.serials)
                if (const auto seen = serialLine_.find(serialKey(serial)); seen != serialLine_.end()) {
                    // Adding 1 shows the zero-based sheet row as the line number the user reads.
                    why = QStringLiteral("заводской номер %1 уже есть в строке %2 списка").arg(quoted(serial)).arg(seen->second + 1);
                    return;
                }
        for (const QString &serial : line.serials)
            serialLine_.emplace(serialKey(serial), line.lines.front());
        if (isNew) {
            fate.kind = LineFate::Kind::Added;
            fate.row = rowIndex;
            plan_.rows.push_back(std::move(line));
            return;
        }
        PlannedRow &row = plan_.rows[size_t(rowIndex)];
        // Only a valid date that differs counts: the later one wins, a missing date never replaces
        // one, and the note tells the line's user which way it went.
        if (line.lastDate != row.lastDate && line.lastDate.isValid()) {
            const QString other = row.lastDate.isValid() ? row.lastDate.toString(QStringLiteral("dd.MM.yyyy"))
                                                         : QStringLiteral("без даты");
            const QString mine = line.lastDate.toString(QStringLiteral("dd.MM.yyyy"));
            if (line.lastDate > row.lastDate || !row.lastDate.isValid()) {
                fate.note = QStringLiteral("дата последней поверки строки %1 списка (%2) заменена на %3: в графике одна дата на строку")
                                .arg(row.lines.front() + 1)
                                .arg(other, mine);
                row.lastDate = line.lastDate;
            } else {
                fate.note = QStringLiteral("дата последней поверки %1 не взята: у строки %2 списка более поздняя %3")
                                .arg(mine)
                                .arg(row.lines.front() + 1)
                                .arg(other);
            }
        }
        // A merged line's own type, class or range that differs from the planned row's is dropped
        // with a note; the row keeps its values, and an empty one is reported as the catalogue's.
        for (const auto &[mine, theirs, what] : {std::tuple{&line.own.model, &row.own.model, u"тип"},
                                                 std::tuple{&line.own.precisionClass, &row.own.precisionClass, u"класс точности"},
                                                 std::tuple{&line.own.lowRange, &row.own.lowRange, u"нижний предел"},
                                                 std::tuple{&line.own.highRange, &row.own.highRange, u"верхний предел"}})
            if (!mine->isEmpty() && *mine != *theirs) {
                const QString kept = theirs->isEmpty() ? QStringLiteral("из справочника") : quoted(*theirs);
                const QString note = QStringLiteral("%1 %2 не взят: в строке графика %3, как у строки %4 списка")
                                         .arg(QString::fromUtf16(what), quoted(*mine), kept)
                                         .arg(row.lines.front() + 1);
                fate.note = fate.note.isEmpty() ? note : fate.note + QStringLiteral("; ") + note;
            }
        // Counts add up; defective stays empty until some line gives a number, then sums from 0.
        row.count += line.count;
        if (line.defective)
            row.defective = row.defective.value_or(0) + *line.defective;
        row.serials += line.serials;
        row.lines.push_back(line.lines.front());
        // Notes are joined with "; "; one already present is not repeated, and one that would push
        // the joined text past the limit is dropped with a note.
        if (!line.notes.isEmpty() && !row.notes.split(QStringLiteral("; ")).contains(line.notes)) {
            const QString joined = row.notes.isEmpty() ? line.notes : row.notes + QStringLiteral("; ") + line.notes;
            const int limit = catalogue_.textLimit(ImportField::Notes);
            if (limit > 0 && joined.size() > limit) {
                const QString note = QStringLiteral("примечание %1 не взято: в примечании строки графика нет места (%2 знаков)")
                                         .arg(quoted(line.notes))
                                         .arg(limit);
                fate.note = fate.note.isEmpty() ? note : fate.note + QStringLiteral("; ") + note;
            } else {
                row.notes = joined;
            }
        }
        fate.kind = LineFate::Kind::Merged;
        fate.row = rowIndex;
    }

    const Sheet &sheet_;
    const ImportMapping &mapping_;
    const CatalogueMatcher &catalogue_;
    const PlanDefaults &defaults_;
    ImportPlan &plan_;
    // The planned rows by their key: a list of thousands of lines finds its row at once.
    std::unordered_map<QString, int> rowByKey_;
    // The line each planned row's serial number came from, by row and number.
    std::unordered_map<QString, int> serialLine_;
};

} // namespace

QString monthText(int month)
{
    // Month 0 is spelled out instead of being passed to monthName.
    return month == 0 ? QStringLiteral("месяц 0") : monthName(month);
}

QString instrumentChoiceKey(const QString &name, const QString &model)
{
    // The separator keeps the name/model boundary inside the key; read looks up the user's
    // instrument choices by this same key.
    return matchKey(name) + u'\x1f' + matchKey(model);
}

std::vector<UnresolvedInstrument> ImportPlan::unresolvedInstruments() const
{
    std::vector<UnresolvedInstrument> out;
    // Maps each key to its entry's index in out, so entries keep the order of their first line.
    std::map<QString, size_t> seen;
    for (const LineFate &fate : fates) {
        if (!fate.instrumentUnresolved)
            continue;
        const QString key = instrumentChoiceKey(fate.instrumentName, fate.instrumentModel);
        const auto [it, isNew] = seen.emplace(key, out.size());
        if (isNew)
            out.push_back({key, fate.instrumentName, fate.instrumentModel, {}});
        out[it->second].lines.push_back(fate.line);
    }
    return out;
}

int ImportPlan::leftOutCount() const
{
    // Counts blank lines too; lostCount below does not.
    return int(std::count_if(fates.begin(), fates.end(),
                             [](const LineFate &f) { return f.kind == LineFate::Kind::LeftOut; }));
}

int ImportPlan::lostCount() const
{
    return int(std::count_if(fates.begin(), fates.end(),
                             [](const LineFate &f) { return f.kind == LineFate::Kind::LeftOut && !f.blank; }));
}

int ImportPlan::serialCount() const
{
    // Counted after merging, so a serial appears once per planned row it was added to.
    int n = 0;
    for (const PlannedRow &r : rows)
        n += int(r.serials.size());
    return n;
}

ImportPlan planImport(const Sheet &sheet, const ListHeader &header, const ImportMapping &mapping,
                      const CatalogueMatcher &catalogue, const PlanDefaults &defaults)
{
    ImportPlan plan;
    if (!header.found())
        plan.problem = QStringLiteral("В списке не найдена строка заголовков (Наименование, Тип, Заводской номер...)");
    else if (mapping.column(ImportField::InstrumentName) < 0)
        plan.problem = QStringLiteral("Не указан столбец наименований приборов");
    // When the header or the name column is missing, the plan holds only this problem and no
    // fates.
    if (!plan.problem.isEmpty())
        return plan;
    Planner planner(sheet, mapping, catalogue, defaults, plan);
    // Every row to the sheet's end gets a fate, trailing blank rows included.
    for (int row = header.firstDataRow(); row < sheet.rowCount(); ++row)
        planner.line(row);
    return plan;
}

} // namespace tabulon::import
