/*
 * Holds one import's state and plans it lazily. The setters of header, mapping, defaults and
 * instrument choices call changed(), and the next plan() runs planImport once and caches the
 * result with its count of blank lines. open picks a sheet and header. takeHeader brings back a
 * mapping remembered for the header's shape, or proposes one. apply writes the plan into the
 * document and remembers the mapping only when it was applied. The instrument questions join the
 * plan's fates with the catalogue's matches and a word-overlap guess for where the picker opens.
 */
#include "importsession.h"

#include "data/tableset.h"
#include "importsettings.h"
#include "importtext.h"
#include "memtable/rowstore.h"
#include "schedule/scheduledocument.h"

#include <QFileInfo>

#include <algorithm>

#include <map>
#include <set>

namespace tabulon::import {

namespace {

// What the schedule's rows mostly take in that field (a client's rows mostly share it), else the
// catalogue's first entry: a new client's rows take what the folder offers first.
QString usual(memtable::Table &schedule, QStringView field, memtable::Table &catalogue, QStringView idField)
{
    // Counts how often each non-empty id appears in the schedule's field.
    std::map<QString, int> counts;
    const memtable::Field &f = schedule.fieldByName(field);
    for (const memtable::RowId row : schedule.store().naturalOrder())
        if (const QString id = schedule.valueOf(row, f).toString(); !id.isEmpty())
            ++counts[id];
    const memtable::Field &known = catalogue.fieldByName(idField);
    std::set<QString> ids;
    QString first;
    // Collects every catalogue id, and the first in natural order, so that a schedule id the
    // catalogue no longer holds is never chosen.
    for (const memtable::RowId row : catalogue.store().naturalOrder()) {
        const QString id = catalogue.valueOf(row, known).toString();
        if (first.isEmpty())
            first = id;
        ids.insert(id);
    }
    QString best;
    int most = 0;
    // Only a strictly higher count replaces best, so a tie keeps the id that comes first in the
    // map's order. Example: counts {A:3, B:3, C:5} with C not in the catalogue give A. With no
    // usable counts the result is first, which is empty for an empty catalogue.
    for (const auto &[id, n] : counts)
        if (n > most && ids.count(id)) {
            best = id;
            most = n;
        }
    return best.isEmpty() ? first : best;
}

} // namespace

ImportSession::ImportSession(TableSet &tables, ImportSettings *settings)
    : tables_(tables), catalogue_(tables), settings_(settings)
{
    // Kind of work is a plan default. Maintenance type, place and SI category go to the apply
    // options instead, so changing them does not plan again.
    defaults_.kindOfWorkId = catalogue_.kindOfWork(QStringLiteral("Поверка")).id();
    options_.maintenanceTypeId = usual(tables.tSchedule, u"maintenance_type_id", tables.tMaintenanceTypes, u"maintenance_type_id");
    options_.servicePlaceId = usual(tables.tSchedule, u"service_place_id", tables.tServicePlaces, u"service_place_id");
    options_.siCategoryId = usual(tables.tSchedule, u"si_category_id", tables.tSICategories, u"si_category_id");
}

bool ImportSession::open(const QString &path)
{
    sheet::SheetFile file = sheet::readWorkbook(path);
    if (!file.ok()) {
        error_ = file.error();
        return false;
    }
    // The list is on the first sheet that has a header; a workbook of none shows its first sheet.
    std::optional<sheet::Sheet> chosen;
    int index = 0;
    // Sheets are read in order until one has a header, and the first sheet read stays chosen as a
    // fallback. A sheet that cannot be read ends the search once something is chosen, but fails
    // the open when it is the first.
    for (int i = 0; i < file.sheetNames().size(); ++i) {
        std::optional<sheet::Sheet> read = file.readSheet(i);
        if (!read && chosen)
            break; // the sheet found first is shown; the other says its problem when chosen
        if (!read) {
            error_ = file.error();
            return false;
        }
        const bool found = findHeader(*read).found();
        // A later sheet with a header replaces the fallback.
        if (found || !chosen) {
            chosen = std::move(read);
            index = i;
        }
        if (found)
            break;
    }
    // Reached only when the workbook lists no sheets, because a failed first read has already
    // returned.
    if (!chosen) {
        error_ = QStringLiteral("Файл «%1»: в книге нет листов").arg(QFileInfo(path).fileName());
        return false;
    }
    // The session's fields change only from here on; every failure above touches nothing but
    // error_.
    file_ = std::move(file);
    error_.clear();
    options_.fileName = QFileInfo(path).fileName();
    sheetIndex_ = index;
    sheet_ = std::move(*chosen);
    // takeHeader calls changed(), so the new sheet is planned afresh.
    takeHeader(findHeader(sheet_));
    return true;
}

QString ImportSession::fileName() const { return options_.fileName; }

bool ImportSession::selectSheet(int index)
{
    // Choosing the sheet already shown keeps its header and any mapping the user edited, without
    // reading it again.
    if (index == sheetIndex_)
        return true;
    std::optional<sheet::Sheet> read = file_.readSheet(index);
    if (!read) {
        error_ = file_.error();
        return false;
    }
    error_.clear();
    sheetIndex_ = index;
    sheet_ = std::move(*read);
    takeHeader(findHeader(sheet_));
    return true;
}

void ImportSession::setHeaderRow(int row)
{
    // The same row keeps the edited mapping; another row takes a remembered or proposed mapping
    // anew.
    if (row == header_.row)
        return;
    takeHeader(headerAt(sheet_, row));
}

void ImportSession::takeHeader(ListHeader header)
{
    header_ = std::move(header);
    // A remembered mapping is looked up only when there are settings and a header was found;
    // otherwise proposeMapping builds one from the titles.
    const std::optional<ImportMapping> kept =
        settings_ && header_.found() ? settings_->mapping(shapeKey(header_)) : std::nullopt;
    mappingRemembered_ = kept.has_value();
    mapping_ = kept ? *kept : proposeMapping(header_);
    changed();
}

int ImportSession::columnCount() const { return std::max<int>(sheet_.columnCount(), int(header_.titles.size())); }

void ImportSession::setField(int column, ImportField field)
{
    if (mapping_.field(column) == field)
        return;
    // Clears the field from the column that held it, keeping one column per field, while None may
    // sit on many columns. Example: with Month on column 2, setField(4, Month) sets column 2 to
    // None, then column 4 to Month.
    if (field != ImportField::None)
        mapping_.set(mapping_.column(field), ImportField::None);
    mapping_.set(column, field);
    changed();
}

void ImportSession::setDefaultMonth(int month)
{
    defaults_.month = month;
    changed();
}

void ImportSession::setDefaultDepartment(const QString &id)
{
    defaults_.departmentId = id;
    changed();
}

void ImportSession::setDefaultKindOfWork(const QString &id)
{
    defaults_.kindOfWorkId = id;
    changed();
}

void ImportSession::chooseInstrument(const QString &key, const QString &id)
{
    defaults_.instrumentChoices[key] = id;
    changed();
}

void ImportSession::forgetChoice(const QString &key)
{
    // Plans again only when a choice was actually erased.
    if (defaults_.instrumentChoices.erase(key))
        changed();
}

std::vector<InstrumentQuestion> ImportSession::instrumentQuestions()
{
    std::vector<InstrumentQuestion> out;
    std::map<QString, size_t> seen;
    // Fates are walked in list order, so each text's question comes where the list first names it.
    // Lines without an instrument name are skipped.
    for (const LineFate &fate : plan().fates) {
        if (fate.instrumentName.isEmpty())
            continue;
        const QString key = instrumentChoiceKey(fate.instrumentName, fate.instrumentModel);
        const auto chosen = defaults_.instrumentChoices.find(key);
        // A text is asked about when the catalogue left it unresolved, or when the user has
        // already chosen for it, so the choice stays visible and can be changed.
        if (!fate.instrumentUnresolved && chosen == defaults_.instrumentChoices.end())
            continue;
        // emplace gives each key its question's index once; later lines with the same text only
        // add their line number.
        const auto [it, isNew] = seen.emplace(key, out.size());
        if (isNew) {
            InstrumentQuestion q;
            q.instrument = {key, fate.instrumentName, fate.instrumentModel, {}};
            // Candidates are listed only when the catalogue found several. When it found none, the
            // picker opens on the nearest instrument instead.
            if (const CatalogueMatch match = catalogue_.instrument(fate.instrumentName, fate.instrumentModel);
                match.result == CatalogueMatch::Result::Several) {
                q.candidateIds = match.ids;
                for (const QString &id : match.ids)
                    q.candidateNames << instrumentShown(id);
            }
            if (chosen != defaults_.instrumentChoices.end())
                q.choice = chosen->second;
            q.startId = q.choice && !q.choice->isEmpty() ? *q.choice
                        : !q.candidateIds.isEmpty()      ? q.candidateIds.first()
                                                         : nearestInstrument(fate.instrumentName, fate.instrumentModel);
            out.push_back(std::move(q));
        }
        out[it->second].instrument.lines.push_back(fate.line);
    }
    return out;
}

namespace {

// The words of a text as matchKey normalises it, sorted and without duplicates, so that shared can
// walk two lists in one pass.
std::vector<QString> wordsOf(const QString &text)
{
    const QStringList list = matchKey(text).split(u' ', Qt::SkipEmptyParts);
    std::vector<QString> words(list.begin(), list.end());
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

int shared(const std::vector<QString> &a, const std::vector<QString> &b)
{
    int n = 0;
    // Counts the common words of two sorted, unique lists by merging them: each step advances the
    // smaller side, or both on a match. Example: {a,b,d} and {b,c,d} share 2.
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else {
            ++n;
            ++i;
            ++j;
        }
    }
    return n;
}

} // namespace

QString ImportSession::nearestInstrument(const QString &name, const QString &model) const
{
    // The catalogue's word lists are built on first use and kept. An empty catalogue leaves the
    // cache empty, so it is built again on each call.
    if (catalogueWords_.empty()) {
        memtable::Table &t = tables_.tInstruments;
        const memtable::Field &idField = t.fieldByName(u"instrument_id");
        const memtable::Field &nameField = t.fieldByName(u"instrument_name");
        const memtable::Field &modelField = t.fieldByName(u"instrument_model");
        for (const memtable::RowId row : t.store().naturalOrder())
            catalogueWords_.push_back({t.valueOf(row, idField).toString(),
                                       wordsOf(t.valueOf(row, nameField).toString() + u' ' + t.valueOf(row, modelField).toString())});
    }
    const std::vector<QString> nameWords = wordsOf(name);
    const std::vector<QString> modelWords = wordsOf(model);
    QString best;
    int bestScore = 0;
    for (const Words &entry : catalogueWords_) {
        // A shared type alone («МП-100» of another instrument) is no neighbour.
        const int named = shared(entry.words, nameWords);
        if (named == 0)
            continue;
        // The score is the words shared with the name plus those shared with the model. Only a
        // higher score replaces best, so the earliest catalogue entry wins a tie.
        if (const int score = named + shared(entry.words, modelWords); score > bestScore) {
            best = entry.id;
            bestScore = score;
        }
    }
    return best;
}

QString ImportSession::instrumentShown(const QString &id) const
{
    memtable::Table &t = tables_.tInstruments;
    const memtable::Field &idField = t.fieldByName(u"instrument_id");
    // Scans the instruments for the id. The first match gives its name and type joined, with
    // precision class, range and unit in brackets when details() gives any.
    for (const memtable::RowId row : t.store().naturalOrder()) {
        if (t.valueOf(row, idField).toString() != id)
            continue;
        const auto text = [&](QStringView field) { return t.valueOf(row, t.fieldByName(field)).toString().trimmed(); };
        const QString name = QStringList{text(u"instrument_name"), text(u"instrument_model")}.join(u' ').trimmed();
        const QString details =
            InstrumentValues{{}, text(u"precision_class"), text(u"low_range"), text(u"high_range"), text(u"unit")}.details();
        return details.isEmpty() ? name : name + QStringLiteral(" (") + details + u')';
    }
    return {};
}

const ImportPlan &ImportSession::plan()
{
    // The cached plan serves until changed() clears planned_.
    if (planned_)
        return plan_;
    plan_ = planImport(sheet_, header_, mapping_, catalogue_, defaults_);
    // Blank lines are counted together with the plan, so lineCount need not walk the fates again.
    blankLines_ = 0;
    for (const LineFate &fate : plan_.fates)
        blankLines_ += fate.blank ? 1 : 0;
    planned_ = true;
    return plan_;
}

bool ImportSession::isBlankLine(int line) const
{
    // Reads the sheet itself, not the plan, so it needs no planning.
    for (int c = 0; c < sheet_.rowLength(line); ++c)
        if (!sheet_.cell(line, c).shown.trimmed().isEmpty())
            return false;
    return true;
}

// The fates cover every line under the header; the blank ones are taken away. Example: 12 fates
// with 1 blank give 11.
int ImportSession::lineCount() { return int(plan().fates.size()) - blankLines_; }

int ImportSession::leftOutCount() { return plan().lostCount(); }

int ImportSession::serialCount() { return plan().serialCount(); }

QString ImportSession::summary()
{
    // A plan that has a problem reports only that problem; plan() has already filled plan_ for the
    // lines below.
    if (!plan().problem.isEmpty())
        return plan_.problem;
    // The two texts go into a single arg call, so a «%1» inside the first text is not replaced by
    // the second.
    return QStringLiteral("Строк в списке: %1, в график: %2 (%3), пропущено: %4")
        .arg(lineCount())
        .arg(rowCountText(int(plan_.rows.size())),
             countText(serialCount(), u"заводской номер", u"заводских номера", u"заводских номеров"))
        .arg(leftOutCount());
}

ApplyResult ImportSession::apply(ScheduleDocument &document)
{
    // The mapping is remembered only after a successful apply, under the current header's shape,
    // so the next list of that shape opens with it.
    ApplyResult result = applyPlan(document, plan(), options_);
    if (result.applied && settings_)
        settings_->rememberMapping(shapeKey(header_), mapping_);
    return result;
}

} // namespace tabulon::import
