// The text of what became of every line: the same words on the command line and in the window.
#include "cataloguefixture.h"
#include "importfixture.h"

#include "import/importreport.h"

using namespace tabulon::import;
using namespace importtest;

namespace {

using ImportReportTest = CatalogueFixture;

TEST_F(ImportReportTest, ALineForEveryLineOfTheListAndASummary)
{
    // The title above the header puts the header at sheet row 1, so the first data line is row 2,
    // shown as «строка 3».
    const Sheet sheet = textSheet({
        {"Список приборов цеха"},
        {"Наименование", "Тип", "Зав. №", "Цех", "Месяц", "Дата последней поверки"},
        {"Манометр", "МП-100", "001", "Цех 2", "март", "01.02.2026"},
        {"Манометр", "МП-100", "002; 003", "Цех 2", "март", ""},
        {"Манометр", "МП-100", "004", "Цех 2", "март", "01.02.2025"},
        {},
        {"Манометр", "МП-999", "005", "Цех 2", "март"},
        {"Манометр", "МП-100", "006", "Цех 1", "март"},
    });
    // Every catalogue but the department comes from the defaults, so only the instrument, the
    // department and rows already in the schedule can leave a line out.
    PlanDefaults defaults;
    defaults.kindOfWorkId = g(71);
    defaults.maintenanceTypeId = g(31);
    defaults.servicePlaceId = g(41);
    defaults.siCategoryId = g(51);
    const ListHeader header = findHeader(sheet);
    const ImportPlan plan = planImport(sheet, header, proposeMapping(header), CatalogueMatcher(doc.tables()), defaults);
    // A merged line names the line that opened its row; schedule rows are counted from 1. The last
    // line names a row the schedule already holds.
    EXPECT_EQ(importReportText(plan),
              QStringLiteral("строка 3: добавлена в строку графика 1\n"
                             "строка 4: объединена со строкой 3 в строку графика 1\n"
                             "строка 5: объединена со строкой 3 в строку графика 1 — дата последней поверки 01.02.2025 "
                             "не взята: у строки 3 списка более поздняя 01.02.2026\n"
                             "строка 6: пропущена — пустая строка\n"
                             "строка 7: пропущена — прибор «Манометр МП-999» не найден в справочнике\n"
                             "строка 8: пропущена — такая строка уже есть в графике: Манометр МП-100, март\n"));
    // Six lines under the header; serial numbers 001 to 004 come from three lines. The blank line
    // is counted apart from the two left out.
    EXPECT_EQ(importSummaryText(plan),
              QStringLiteral("Строк в списке: 6, строк графика: 1, заводских номеров: 4, пропущено: 2, пустых строк: 1"));
    // One line's text alone, as in the report but without the closing line break.
    EXPECT_EQ(lineFateText(plan, plan.fates[0]), QStringLiteral("строка 3: добавлена в строку графика 1"));
}

} // namespace
