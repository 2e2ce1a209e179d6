#include "importplan.h"

#include "cataloguematch.h"
#include "importtext.h"
#include "importvalues.h"

#include <algorithm>
#include <optional>

namespace tabulon::import {

namespace {

using sheet::Sheet;
using sheet::SheetCell;

QString quoted(const QString &text) { return u'«' + text + u'»'; }

bool rowIsEmpty(const Sheet &sheet, int row)
{
    for (int c = 0; c < sheet.rowLength(row); ++c)
        if (!sheet.cell(row, c).shown.trimmed().isEmpty())
            return false;
    return true;
}

// A catalogue's answer for a line, or why the line cannot use it.
std::optional<QString> lookedUp(const CatalogueMatch &match, const QString &what, const QString &name,
                                QString &why)
{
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
        if (names.size() > 1)
            why += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    case CatalogueMatch::Result::None:
        break;
    }
    why = QStringLiteral("%1 %2 не найдено в справочнике").arg(what, quoted(name));
    return std::nullopt;
}

class Planner
{
public:
    Planner(const Sheet &sheet, const ImportMapping &mapping, const CatalogueMatcher &catalogue,
            const PlanDefaults &defaults, ImportPlan &plan)
        : sheet_(sheet), mapping_(mapping), catalogue_(catalogue), defaults_(defaults), plan_(plan)
    {
    }

    void line(int row)
    {
        LineFate fate;
        fate.line = row;
        QString why;
        if (std::optional<PlannedRow> planned = read(row, fate, why))
            place(std::move(*planned), fate, why);
        if (!why.isEmpty()) {
            fate.kind = LineFate::Kind::LeftOut;
            fate.row = -1;
            fate.why = why;
            fate.note.clear();
        }
        plan_.fates.push_back(fate);
    }

private:
    const SheetCell &cell(int row, ImportField field) const
    {
        static const SheetCell kEmpty;
        const int column = mapping_.column(field);
        return column < 0 ? kEmpty : sheet_.cell(row, column);
    }
    QString text(int row, ImportField field) const { return cell(row, field).shown.simplified(); }

    // The line as a row of its own, or nothing with why set.
    std::optional<PlannedRow> read(int row, LineFate &fate, QString &why) const
    {
        if (rowIsEmpty(sheet_, row)) {
            why = QStringLiteral("пустая строка");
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
        const QString shownName = model.isEmpty() ? name : name + u' ' + model;
        fate.instrumentName = name;
        fate.instrumentModel = model;
        const auto chosen = defaults_.instrumentChoices.find(instrumentChoiceKey(name, model));
        if (chosen != defaults_.instrumentChoices.end()) {
            if (chosen->second.isEmpty()) {
                why = QStringLiteral("прибор %1 оставлен без выбора").arg(quoted(shownName));
                return std::nullopt;
            }
            out.instrumentId = chosen->second;
        } else {
            const std::optional<QString> instrument =
                lookedUp(catalogue_.instrument(name, model), QStringLiteral("прибор"), shownName, why);
            if (!instrument) {
                fate.instrumentUnresolved = true;
                return std::nullopt;
            }
            out.instrumentId = *instrument;
        }

        out.departmentId = defaults_.departmentId;
        if (const QString department = text(row, ImportField::Department); !department.isEmpty()) {
            const auto id = lookedUp(catalogue_.department(department), QStringLiteral("подразделение"), department, why);
            if (!id)
                return std::nullopt;
            out.departmentId = *id;
        }
        out.kindOfWorkId = defaults_.kindOfWorkId;
        if (const QString work = text(row, ImportField::KindOfWork); !work.isEmpty()) {
            const auto id = lookedUp(catalogue_.kindOfWork(work), QStringLiteral("вид работ"), work, why);
            if (!id)
                return std::nullopt;
            out.kindOfWorkId = *id;
        }

        const ReadValue<int> month = readMonth(cell(row, ImportField::Month));
        const ReadValue<QDate> lastDate = readDate(cell(row, ImportField::LastDate));
        const ReadValue<int> count = readCount(cell(row, ImportField::Count));
        for (const QString &problem : {month.problem, lastDate.problem, count.problem})
            if (!problem.isEmpty()) {
                why = problem;
                return std::nullopt;
            }
        out.month = month.value.value_or(defaults_.month);
        if (out.month == 0) {
            why = QStringLiteral("не указан месяц");
            return std::nullopt;
        }
        out.lastDate = lastDate.value.value_or(QDate());

        out.serials = readSerials(cell(row, ImportField::SerialNumber));
        if (out.serials.removeDuplicates() > 0) {
            why = QStringLiteral("заводской номер повторяется в строке");
            return std::nullopt;
        }
        if (count.value && *count.value == 0) {
            why = QStringLiteral("количество 0");
            return std::nullopt;
        }
        if (count.value && *count.value < out.serials.size()) {
            why = QStringLiteral("заводских номеров %1, а количество %2").arg(out.serials.size()).arg(*count.value);
            return std::nullopt;
        }
        out.count = count.value.value_or(std::max<int>(1, int(out.serials.size())));
        out.notes = text(row, ImportField::Notes);
        return out;
    }

    // Adds the line's row, or joins the planned row it shares its instrument, department, month
    // and kind of work with: the schedule keeps one row for them. Lines of one row that give
    // different last dates leave the row the latest, and the line says so.
    void place(PlannedRow line, LineFate &fate, QString &why)
    {
        const auto same = [&](const PlannedRow &r) {
            return r.instrumentId == line.instrumentId && r.departmentId == line.departmentId
                && r.kindOfWorkId == line.kindOfWorkId && r.month == line.month;
        };
        const auto it = std::find_if(plan_.rows.begin(), plan_.rows.end(), same);
        if (it == plan_.rows.end()) {
            fate.kind = LineFate::Kind::Added;
            fate.row = int(plan_.rows.size());
            plan_.rows.push_back(std::move(line));
            return;
        }
        PlannedRow &row = *it;
        for (const QString &serial : line.serials)
            if (row.serials.contains(serial)) {
                why = QStringLiteral("заводской номер %1 уже есть в строке %2 списка")
                          .arg(quoted(serial))
                          .arg(row.lines.front() + 1);
                return;
            }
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
        row.count += line.count;
        row.serials += line.serials;
        row.lines.push_back(line.lines.front());
        if (!line.notes.isEmpty() && !row.notes.split(QStringLiteral("; ")).contains(line.notes))
            row.notes = row.notes.isEmpty() ? line.notes : row.notes + QStringLiteral("; ") + line.notes;
        fate.kind = LineFate::Kind::Merged;
        fate.row = int(it - plan_.rows.begin());
    }

    const Sheet &sheet_;
    const ImportMapping &mapping_;
    const CatalogueMatcher &catalogue_;
    const PlanDefaults &defaults_;
    ImportPlan &plan_;
};

} // namespace

QString instrumentChoiceKey(const QString &name, const QString &model)
{
    return matchKey(name) + u'\x1f' + matchKey(model);
}

std::vector<UnresolvedInstrument> ImportPlan::unresolvedInstruments() const
{
    std::vector<UnresolvedInstrument> out;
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
    return int(std::count_if(fates.begin(), fates.end(),
                             [](const LineFate &f) { return f.kind == LineFate::Kind::LeftOut; }));
}

ImportPlan planImport(const Sheet &sheet, const ListHeader &header, const ImportMapping &mapping,
                      const CatalogueMatcher &catalogue, const PlanDefaults &defaults)
{
    ImportPlan plan;
    if (!header.found())
        plan.problem = QStringLiteral("В списке не найдена строка заголовков (Наименование, Тип, Заводской номер...)");
    else if (mapping.column(ImportField::InstrumentName) < 0)
        plan.problem = QStringLiteral("Не указан столбец наименований приборов");
    if (!plan.problem.isEmpty())
        return plan;
    Planner planner(sheet, mapping, catalogue, defaults, plan);
    for (int row = header.firstDataRow(); row < sheet.rowCount(); ++row)
        planner.line(row);
    return plan;
}

} // namespace tabulon::import
