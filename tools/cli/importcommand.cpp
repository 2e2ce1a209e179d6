// tabulon-cli import: a client's instrument list (.xlsx, .ods, .csv) into a data folder's schedule,
// with a line of the report for every line of the list, written all or nothing.
#include "clisupport.h"
#include "import/cataloguematch.h"
#include "import/importapply.h"
#include "import/importmapping.h"
#include "import/importplan.h"
#include "import/importreport.h"
#include "import/importvalues.h"
#include "memtable/rowstore.h"
#include "sheet/sheetfile.h"

#include <QDir>

namespace tabulon::cli {

namespace {

using namespace tabulon::import;

// The guillemets used around every name and value in this command's messages.
QString quoted(const QString &text) { return u'«' + text + u'»'; }

// The names a catalogue offers, for a message: «Поверка», «Калибровка», … (the first few).
QString offered(memtable::Table &table, QStringView field)
{
    // Shows at most eight names in the catalogue's natural order and then "…"; a catalogue of 20
    // rows gives eight quoted names and the ellipsis, while an empty one gives its own text.
    QStringList names;
    const memtable::Field &f = table.fieldByName(field);
    for (const memtable::RowId row : table.store().naturalOrder()) {
        if (names.size() == 8) {
            names << QStringLiteral("…");
            break;
        }
        names << quoted(table.valueOf(row, f).toString());
    }
    return names.isEmpty() ? QStringLiteral("справочник пуст") : QStringLiteral("в справочнике: ") + names.join(QStringLiteral(", "));
}

// A catalogue's value for every line that names none: the option's name found, or the only
// entry the catalogue has.
struct DefaultChoice
{
    // The command-line flag whose value names the catalogue entry, for example "--kind".
    const char *option;
    const char16_t *what;     // «категория СИ»
    const char16_t *notFound; // «не найдена»
    const char16_t *missing;  // «не указана»
    // The import field whose caption names the list column in the message about missing values.
    ImportField field;
    memtable::Table *table;
    const char16_t *idField;
    const char16_t *nameField;
    // The matcher member that is called with the option's value to look the name up.
    CatalogueMatch (CatalogueMatcher::*find)(const QString &) const;
    // The member of PlanDefaults that receives the id of the entry found.
    QString PlanDefaults::*chosen;
    // The planned row's value that the rules need, or null when a row may go without it.
    QString PlannedRow::*needed;
};

// Empty when the value was found (or none is needed), else why not.
QString chooseDefault(const DefaultChoice &c, const Arguments &a, const CatalogueMatcher &catalogue, PlanDefaults &defaults)
{
    // A reference into defaults, so setting id fills in the plan's default directly.
    QString &id = defaults.*c.chosen;
    const QString name = a.value(c.option);
    // Without the option, a catalogue with exactly one row supplies its id; with zero or several
    // rows id is left as it was.
    if (name.isEmpty()) {
        // The only entry of a catalogue is what every line means.
        if (c.table->totalRowCount() == 1)
            id = c.table->valueOf(c.table->store().naturalOrder().front(), c.table->fieldByName(c.idField)).toString();
        return {};
    }
    // A match that is neither found nor Several is reported as not found, with a sample of the
    // catalogue's names.
    const CatalogueMatch match = (catalogue.*c.find)(name);
    if (match.found()) {
        id = match.id();
        return {};
    }
    if (match.result == CatalogueMatch::Result::Several)
        return QStringLiteral("%1 %2: в справочнике несколько таких (%3)")
            .arg(QString::fromLatin1(c.option), quoted(name), match.names.join(QStringLiteral(", ")));
    return QStringLiteral("%1 %2: %3 %4 (%5)")
        .arg(QString::fromLatin1(c.option), quoted(name), QString::fromUtf16(c.what), QString::fromUtf16(c.notFound),
             offered(*c.table, c.nameField));
}

// The names --map takes: «name, model, ...».
QString fieldNames()
{
    // The names in the order importFields() gives them, as the --map error message lists them.
    QStringList names;
    for (const ImportField f : importFields())
        names << importFieldName(f);
    return names.join(QStringLiteral(", "));
}

// The list's lines, for a message: «6, 7, 9, …».
QString lineList(const std::vector<int> &lines)
{
    // Lines are stored from 0 and shown from 1, at most ten of them; twelve lines at indexes 5 to
    // 16 read "6, 7, …, 15, …".
    QStringList out;
    for (size_t i = 0; i < lines.size() && i < 10; ++i)
        out << QString::number(lines[i] + 1);
    if (lines.size() > 10)
        out << QStringLiteral("…");
    return out.join(QStringLiteral(", "));
}

// Where the header was found and what each column goes to, with the mapping as --map takes it.
QString columnsText(const ListHeader &header, const ImportMapping &mapping, bool assumed)
{
    // Rows are shown from 1; a rowCount other than 1 is printed as two rows, so a header at index
    // 3 reads "Заголовки в строках 4–5".
    QString text = assumed                 ? QStringLiteral("Строка заголовков не найдена, заголовками взята строка 1")
                   : header.rowCount == 1 ? QStringLiteral("Заголовки в строке %1").arg(header.row + 1)
                                          : QStringLiteral("Заголовки в строках %1–%2").arg(header.row + 1).arg(header.row + 2);
    text += QStringLiteral("; столбцы (--map \"%1\"):\n").arg(mappingToString(mapping));
    // Runs to the wider of the titles and the mapping, so a mapped column past the last title is
    // still listed; a column with neither a title nor a field is skipped.
    for (int c = 0; c < std::max<int>(int(header.titles.size()), mapping.columnCount()); ++c) {
        const ImportField f = mapping.field(c);
        const QString title = header.titles.value(c);
        if (title.isEmpty() && f == ImportField::None)
            continue;
        text += QStringLiteral("  %1 (%2) %3 → %4\n")
                    .arg(c)
                    .arg(sheet::columnName(c), title.isEmpty() ? QStringLiteral("без заголовка") : quoted(title),
                         f == ImportField::None ? QStringLiteral("не берётся")
                                                : importFieldName(f) + QStringLiteral(" (") + importFieldCaption(f) + u')');
    }
    return text;
}

} // namespace

// Parses and checks every argument, then checks the folder and reads the list before taking any
// lock. It loads the folder under its lock, chooses the defaults, plans and reports each line, and
// refuses when values are missing or lines are lost. Only after the rules have accepted the rows
// does it save, and at most once.
int importList(const QStringList &args)
{
    QStringList rest = args;
    const QString acceptLoss = QStringLiteral("--accept-loss");
    // The stand-alone flags are removed before parseArguments, which knows only the valued options
    // and would refuse them; removeAll drops repeats too.
    const bool lossAccepted = rest.removeAll(acceptLoss) > 0;
    const bool dryRun = rest.removeAll(QStringLiteral("--dry-run")) > 0;
    Arguments a;
    const QStringList valued{"--into", "--sheet", "--map", "--month", "--department", "--kind", "--category", "--place",
                             "--maintenance"};
    // Only the list file stands alone, so a second name is reported as an extra argument.
    if (const QString error = parseArguments(rest, valued, 1, a); !error.isEmpty())
        return usage(error);
    const QString file = a.positional.value(0), folder = a.value("--into");
    if (file.isEmpty() || folder.isEmpty())
        return usage(QStringLiteral("import ожидает файл списка и --into FOLDER"));
    int sheetIndex = 0;
    if (a.options.count(QStringLiteral("--sheet"))) {
        bool ok = false;
        // Sheets are counted from 1 on the command line and from 0 inside; "--sheet 0" gives -1
        // and is refused, as is a value that is not a number.
        sheetIndex = a.value("--sheet").toInt(&ok) - 1;
        if (!ok || sheetIndex < 0)
            return usage(QStringLiteral("--sheet ожидает номер листа, от 1"));
    }
    std::optional<ImportMapping> chosenMapping;
    if (a.options.count(QStringLiteral("--map"))) {
        // A mapping that parses but names no column is refused as well.
        chosenMapping = mappingFromString(a.value("--map"));
        if (!chosenMapping || chosenMapping->columnCount() == 0)
            return usage(QStringLiteral("--map %1 не понят: ожидается «столбец=поле;...», столбцы с 0, поля: %2")
                             .arg(quoted(a.value("--map")), fieldNames()));
    }
    int defaultMonth = 0;
    if (a.options.count(QStringLiteral("--month"))) {
        // The value goes through the same month reader as a cell of the list, so it accepts what a
        // month cell accepts; a result of 0 is refused.
        sheet::SheetCell cell;
        cell.kind = sheet::SheetCell::Kind::Text;
        cell.shown = a.value("--month");
        const ReadValue<int> month = readMonth(cell);
        if (!month.value || *month.value == 0)
            return usage(QStringLiteral("--month ожидает месяц от 1 до 12 (число или название), а не %1").arg(quoted(cell.shown)));
        defaultMonth = *month.value;
    }

    const QFileInfo into(folder);
    // Checked here because FolderWrite::begin would create a missing folder, and import only adds
    // to an existing schedule.
    if (!into.isDir())
        return fail(QStringLiteral("папки «%1» нет. Новую папку графика создаёт «Файл» → «Новый график...» или "
                                   "tabulon-cli new; ничего не записано")
                        .arg(QDir::toNativeSeparators(folder)));
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("schedule.txt"))))
        return fail(QStringLiteral("в папке «%1» нет графика (schedule.txt): это не папка данных; ничего не записано")
                        .arg(QDir::toNativeSeparators(folder)));

    // The list first: a file that cannot be read needs no folder and no lock.
    sheet::SheetFile workbook = sheet::readWorkbook(file);
    if (!workbook.ok())
        return fail(workbook.error());
    const QStringList sheetNames = workbook.sheetNames();
    // For example, a file with two sheets and --sheet 3 gives index 2 and fails, naming sheet 3.
    if (sheetIndex >= sheetNames.size())
        return fail(QStringLiteral("в файле «%1» листов: %2, листа %3 нет")
                        .arg(QFileInfo(file).fileName())
                        .arg(sheetNames.size())
                        .arg(sheetIndex + 1));
    std::optional<sheet::Sheet> list = workbook.readSheet(sheetIndex);
    if (!list)
        return fail(workbook.error());

    ListHeader header = findHeader(*list);
    // Only when no header was found and a mapping was given; without --map, a header that was not
    // found goes to proposeMapping as it is.
    const bool headerAssumed = !header.found() && chosenMapping;
    if (headerAssumed) {
        // The columns are given: the first line holds their titles, whatever they say.
        header.row = 0;
        header.rowCount = 1;
        for (int c = 0; c < list->columnCount(); ++c)
            header.titles << list->cell(0, c).shown.trimmed();
    }
    // An explicit --map always wins over the proposed mapping.
    const ImportMapping mapping = chosenMapping ? *chosenMapping : proposeMapping(header);

    // Under the folder's lock from before it is read to the end of the write, as resave holds it.
    FolderWrite write;
    // A dry run writes nothing, so it takes no lock and cannot be refused for one.
    if (!dryRun)
        if (const QString problem = write.begin(folder); !problem.isEmpty())
            return fail(problem);
    // Loaded after the lock is taken, so no other writer can change the files between this load
    // and the save.
    LoadedFolder loaded;
    QString problem;
    if (!loaded.load(folder, problem))
        return fail(problem);
    ScheduleDocument &doc = loaded.doc;
    // A loss at load stops a real import, because saving would drop what was skipped; a dry run
    // only warns and goes on, so that the report is still shown.
    if (doc.loadReport().hasLoss()) {
        err() << doc.loadReport().text();
        const QString text = QStringLiteral("при загрузке папки пропущено: %1 (подробности: tabulon-cli check); "
                                            "сохранение потеряло бы пропущенное")
                                 .arg(doc.loadReport().lossCount());
        if (!dryRun)
            return fail(text + QStringLiteral(", ничего не записано"));
        err() << QStringLiteral("tabulon-cli: ") << text << Qt::endl;
    }
    TableSet &tables = doc.tables();
    const CatalogueMatcher catalogue(tables);

    PlanDefaults defaults;
    // A month of 0 means no default month.
    defaults.month = defaultMonth;
    // The first two entries have no needed field, so only a missing category, place or maintenance
    // type refuses rows.
    const DefaultChoice choices[] = {
        {"--department", u"подразделение", u"не найдено", u"не указано", ImportField::Department, &tables.tClientsBranchs,
         u"client_branch_id", u"client_branch_name", &CatalogueMatcher::department, &PlanDefaults::departmentId, nullptr},
        {"--kind", u"вид работ", u"не найден", u"не указан", ImportField::KindOfWork, &tables.tServices, u"service_id",
         u"service_name", &CatalogueMatcher::kindOfWork, &PlanDefaults::kindOfWorkId, nullptr},
        {"--category", u"категория СИ", u"не найдена", u"не указана", ImportField::SiCategory, &tables.tSICategories,
         u"si_category_id", u"si_category_name", &CatalogueMatcher::siCategory, &PlanDefaults::siCategoryId,
         &PlannedRow::siCategoryId},
        {"--place", u"оборудование", u"не найдено", u"не указано", ImportField::ServicePlace, &tables.tServicePlaces,
         u"service_place_id", u"service_place_name", &CatalogueMatcher::servicePlace, &PlanDefaults::servicePlaceId,
         &PlannedRow::servicePlaceId},
        {"--maintenance", u"сфера ГМК", u"не найдена", u"не указана", ImportField::MaintenanceType,
         &tables.tMaintenanceTypes, u"maintenance_type_id", u"maintenance_type_name", &CatalogueMatcher::maintenanceType,
         &PlanDefaults::maintenanceTypeId, &PlannedRow::maintenanceTypeId},
    };
    // A name that cannot be resolved stops the import before any planning.
    for (const DefaultChoice &choice : choices)
        if (const QString why = chooseDefault(choice, a, catalogue, defaults); !why.isEmpty())
            return fail(why);

    const ImportPlan plan = planImport(*list, header, mapping, catalogue, defaults);

    out() << QStringLiteral("Список: %1, лист %2 (%3 из %4)")
                 .arg(QDir::toNativeSeparators(file), quoted(list->name))
                 .arg(sheetIndex + 1)
                 .arg(sheetNames.size())
          << Qt::endl;
    for (const QString &warning : list->warnings)
        out() << QStringLiteral("Замечание: ") << warning << Qt::endl;
    // The column table is printed only when a header was found.
    if (header.found())
        out() << columnsText(header, mapping, headerAssumed);
    // The plan's problem is reported after the list and its sheet have been described, so the
    // message has its context.
    if (!plan.problem.isEmpty())
        return fail(plan.problem + QStringLiteral("; ничего не записано"));
    out() << importReportText(plan) << importSummaryText(plan) << Qt::endl;

    // A row without a value its key needs is refused by the rules: say at once all there is to add.
    QStringList missing;
    // Every missing value is gathered before failing, so a single run names all the options to
    // add; only the first list line of each planned row is named.
    for (const DefaultChoice &choice : choices) {
        if (!choice.needed)
            continue;
        std::vector<int> lines;
        for (const PlannedRow &row : plan.rows)
            if ((row.*choice.needed).isEmpty())
                lines.push_back(row.lines.front());
        if (!lines.empty())
            missing << QStringLiteral("%1 %2 у строк списка %3: в списке нет столбца «%4» или ячейки пусты; "
                                      "укажите %5 ИМЯ (%6)")
                           .arg(QString::fromUtf16(choice.missing), QString::fromUtf16(choice.what), lineList(lines),
                                importFieldCaption(choice.field), QString::fromLatin1(choice.option),
                                offered(*choice.table, choice.nameField));
    }
    if (!missing.isEmpty()) {
        // All messages but the last go straight to standard error, and the last goes through
        // fail(), so the exit code is 1 once.
        for (qsizetype i = 0; i + 1 < missing.size(); ++i)
            err() << QStringLiteral("tabulon-cli: ") << missing[i] << Qt::endl;
        return fail(missing.last() + QStringLiteral("; ничего не записано"));
    }
    // --accept-loss lets skipped list lines go, but it never covers missing values, which are
    // checked above.
    if (plan.lostCount() > 0 && !lossAccepted)
        return fail(QStringLiteral("пропущено строк списка: %1; ничего не записано. Чтобы добавить остальные, добавьте %2")
                        .arg(plan.lostCount())
                        .arg(acceptLoss));

    // The rules take every row as if it were typed; in a dry run too, so that it ends as the
    // real one would.
    ApplyOptions options;
    options.fileName = QFileInfo(file).fileName();
    options.maintenanceTypeId = defaults.maintenanceTypeId;
    options.servicePlaceId = defaults.servicePlaceId;
    options.siCategoryId = defaults.siCategoryId;
    // Applied in a dry run too; the document changes only in memory, and the dry run returns
    // before save().
    const ApplyResult applied = applyPlan(doc, plan, options);
    if (!applied.applied) {
        for (const QString &refusal : applied.refusals)
            err() << refusal << Qt::endl;
        return fail(QStringLiteral("строки графика не приняты: %1; ничего не записано").arg(applied.refusals.size()));
    }
    if (dryRun) {
        out() << QStringLiteral("Пробный запуск: папка «%1» не изменена").arg(QDir::toNativeSeparators(folder)) << Qt::endl;
        return 0;
    }
    bool saved = false;
    // A DbError from the save becomes exit code 1 with its text.
    try {
        saved = doc.save();
    } catch (const memtable::DbError &e) {
        return fail(e.text());
    }
    // lastSaveLeftChanges() tells a partial write apart from a save that changed no file.
    if (!saved && doc.lastSaveLeftChanges())
        return fail(QStringLiteral("папка «%1» записана не вся (что изменено и где прежние версии, сказано выше)").arg(folder));
    if (!saved)
        return fail(QStringLiteral("папка «%1» не записана; файлы в ней не изменены").arg(folder));
    // Counts the graph rows the rules accepted and the serial numbers the plan held.
    out() << QStringLiteral("Записано в папку «%1»: строк графика %2, заводских номеров %3")
                 .arg(QDir::toNativeSeparators(folder))
                 .arg(applied.rowsAdded)
                 .arg(plan.serialCount())
          << Qt::endl;
    return 0;
}

} // namespace tabulon::cli
