// A client's lines planned into schedule rows: grouped serial numbers, counts, and a fate for
// every line, including the ones left out.
#include "cataloguefixture.h"
#include "importfixture.h"

#include "import/cataloguematch.h"
#include "import/importplan.h"

using namespace tabulon::import;
using namespace importtest;
using Fate = LineFate::Kind;

namespace {

struct ExpectedFate
{
    int line;
    Fate kind;
    int row = -1;
    const char *why = "";
};

void expectFates(const ImportPlan &plan, const std::vector<ExpectedFate> &expected)
{
    ASSERT_EQ(plan.fates.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const LineFate &f = plan.fates[i];
        const ExpectedFate &e = expected[i];
        SCOPED_TRACE(testing::Message() << "line " << e.line << ": " << f.why.toStdString());
        EXPECT_EQ(f.line, e.line);
        EXPECT_EQ(f.kind, e.kind);
        EXPECT_EQ(f.row, e.row);
        EXPECT_TRUE(f.why.contains(QString::fromUtf8(e.why)));
        EXPECT_EQ(f.why.isEmpty(), e.kind != Fate::LeftOut);
    }
}

// Every line's kind of work is «Поверка» unless it says otherwise.
PlanDefaults poverka()
{
    PlanDefaults defaults;
    defaults.kindOfWorkId = g(71);
    return defaults;
}

struct ImportPlanTest : CatalogueFixture
{
    ImportPlan plan(const Sheet &sheet, const PlanDefaults &defaults = {})
    {
        const ListHeader header = findHeader(sheet);
        return planImport(sheet, header, proposeMapping(header), CatalogueMatcher(doc.tables()), defaults);
    }
};

TEST_F(ImportPlanTest, LinesBecomeRowsAndEachLineSaysWhatBecameOfIt)
{
    Sheet sheet = textSheet({
        {"Наименование", "Тип", "Зав. №", "Кол-во", "Цех", "Месяц", "Дата последней поверки", "Вид работ", "Примечание"},
        {"Манометр", "МП-100", "001", "", "Цех 1", "март", "01.02.2026", "Поверка", "у входа"},
        {"манометр", "мп–100", "002", "", "цех 1", "3", "01.02.2026", "", "у входа"},
        {"Манометр", "МП-100", "003", "", "Цех 1", "III", "01.02.2025"},
        {"Манометр", "МП-100", "001", "", "Цех 1", "март", "01.02.2026"},
        {"Термометр лабораторный", "ТЛ-4", "", "5", "Цех 2", "май", "", "Калибровка", "на складе"},
        {"Термометр лабораторный", "ТЛ-4", "", "2 шт", "Цех 2", "мая", "", "калибровка", "в лаборатории"},
        {},
        {"Манометр", "", "004", "", "Цех 1", "март"},
        {"Манометр", "МП-999", "", "", "Цех 1", "март"},
        {"Манометр", "МП-100", "005", "", "Цех 3", "март"},
        {"Манометр", "МП-100", "006", "", "Цех 1", "весна"},
        {"Манометр", "МП-100", "007; 008", "1", "Цех 1", "март"},
        {"Манометр", "МП-100", "009", "", "Цех 1", "март", "31.02.2026"},
        {"", "", "", "12", "", "", "", "", "Итого"},
        {"Манометр", "МП-100", "010\n011", "3", "Цех 2", "июнь"},
        {"Манометр", "МП-100", "012", "", "Цех 1", "март"},
        {"Манометр", "МП-100", "013", "0", "Цех 1", "март"},
        {"Манометр", "МП-100", "014", "", "Цех 1", ""},
        {"Манометр", "МП-100", "015; 015", "", "Цех 1", "март"},
        {"Манометр", "МП-100", "", "", "Цех 1", "март", "", "Ремонт"},
    });
    sheet.hideRows(16, 1);
    const ImportPlan p = plan(sheet, poverka());
    ASSERT_TRUE(p.problem.isEmpty());
    expectFates(p, {
        {1, Fate::Added, 0},
        {2, Fate::Merged, 0},
        {3, Fate::Merged, 0},                        // an earlier last date: the row keeps the later
        {4, Fate::LeftOut, -1, "«001» уже есть в строке 2"},
        {5, Fate::Added, 1},
        {6, Fate::Merged, 1},
        {7, Fate::LeftOut, -1, "пустая строка"},
        {8, Fate::LeftOut, -1, "в справочнике 2 варианта: прибор «Манометр» (Манометр МП-100, Манометр МП-160)"},
        {9, Fate::LeftOut, -1, "«Манометр МП-999» не найдено"},
        {10, Fate::LeftOut, -1, "«Цех 3» не найдено"},
        {11, Fate::LeftOut, -1, "«весна»"},
        {12, Fate::LeftOut, -1, "заводских номеров 2, а количество 1"},
        {13, Fate::LeftOut, -1, "«31.02.2026»"},
        {14, Fate::LeftOut, -1, "не указано наименование"},
        {15, Fate::Added, 2},
        {16, Fate::LeftOut, -1, "скрыта"},
        {17, Fate::LeftOut, -1, "количество 0"},
        {18, Fate::LeftOut, -1, "не указан месяц"},
        {19, Fate::LeftOut, -1, "повторяется"},
        {20, Fate::LeftOut, -1, "«Ремонт» не найдено"},
    });
    EXPECT_EQ(p.leftOutCount(), 14);

    EXPECT_TRUE(p.fates[2].note.contains(QStringLiteral("01.02.2025 не взята")));
    EXPECT_TRUE(p.fates[1].note.isEmpty());

    ASSERT_EQ(p.rows.size(), 3u);
    const PlannedRow &serials = p.rows[0];
    EXPECT_EQ(serials.instrumentId, g(21));
    EXPECT_EQ(serials.departmentId, g(61));
    EXPECT_EQ(serials.kindOfWorkId, g(71));
    EXPECT_EQ(serials.month, 3);
    EXPECT_EQ(serials.lastDate, QDate(2026, 2, 1));
    EXPECT_EQ(serials.count, 3);
    EXPECT_EQ(serials.serials, (QStringList{"001", "002", "003"}));
    EXPECT_EQ(serials.notes, QStringLiteral("у входа"));
    EXPECT_EQ(serials.lines, (std::vector<int>{1, 2, 3}));

    // Counts add up; the notes of both lines are kept.
    const PlannedRow &counted = p.rows[1];
    EXPECT_EQ(counted.instrumentId, g(26));
    EXPECT_EQ(counted.departmentId, g(62));
    EXPECT_EQ(counted.kindOfWorkId, g(72));
    EXPECT_EQ(counted.month, 5);
    EXPECT_EQ(counted.count, 7);
    EXPECT_TRUE(counted.serials.isEmpty());
    EXPECT_EQ(counted.notes, QStringLiteral("на складе; в лаборатории"));

    // A count above the serial numbers given: the rest are instruments without a number yet.
    EXPECT_EQ(p.rows[2].count, 3);
    EXPECT_EQ(p.rows[2].serials, (QStringList{"010", "011"}));
}

// One schedule row per instrument, department, month and kind of work: lines that differ only in
// their last date join it, and the latest date stays, whichever line comes first.
TEST_F(ImportPlanTest, TheLatestLastDateOfARowWins)
{
    const Sheet sheet = textSheet({
        {"Наименование", "Тип", "Зав. №", "Цех", "Месяц", "Дата последней поверки"},
        {"Манометр", "МП-100", "001", "Цех 1", "март", "01.02.2025"},
        {"Манометр", "МП-100", "002", "Цех 1", "март", ""},
        {"Манометр", "МП-100", "003", "Цех 1", "март", "15.03.2026"},
        {"Манометр", "МП-100", "004", "Цех 1", "март", "01.01.2026"},
    });
    const ImportPlan p = plan(sheet, poverka());
    expectFates(p, {{1, Fate::Added, 0}, {2, Fate::Merged, 0}, {3, Fate::Merged, 0}, {4, Fate::Merged, 0}});
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].lastDate, QDate(2026, 3, 15));
    EXPECT_EQ(p.rows[0].count, 4);
    EXPECT_TRUE(p.fates[1].note.isEmpty());
    EXPECT_TRUE(p.fates[2].note.contains(QStringLiteral("01.02.2025")));
    EXPECT_TRUE(p.fates[2].note.contains(QStringLiteral("15.03.2026")));
    EXPECT_TRUE(p.fates[3].note.contains(QStringLiteral("01.01.2026 не взята")));
}

// An instrument the catalogue finds none or several of is asked about once per text, however the
// lines spell it; the user's choice then places every such line, and leaving it out says so.
TEST_F(ImportPlanTest, InstrumentsTheUserChoseForTheCatalogue)
{
    const Sheet sheet = textSheet({
        {"Наименование", "Тип", "Зав. №", "Цех", "Месяц"},
        {"Манометр", "МП-999", "001", "Цех 1", "март"},
        {"Манометр", "", "002", "Цех 1", "март"},
        {"манометр", "мп–999", "003", "Цех 1", "март"},
        {"Манометр", "МП-100", "004", "Цех 1", "март"},
    });
    const ImportPlan asked = plan(sheet, poverka());
    const std::vector<UnresolvedInstrument> unresolved = asked.unresolvedInstruments();
    ASSERT_EQ(unresolved.size(), 2u);
    EXPECT_EQ(unresolved[0].name, QStringLiteral("Манометр"));
    EXPECT_EQ(unresolved[0].model, QStringLiteral("МП-999"));
    EXPECT_EQ(unresolved[0].lines, (std::vector<int>{1, 3}));
    EXPECT_EQ(unresolved[1].lines, std::vector<int>{2});

    PlanDefaults defaults = poverka();
    defaults.instrumentChoices[unresolved[0].key] = g(21);
    defaults.instrumentChoices[unresolved[1].key] = QString();
    const ImportPlan chosen = plan(sheet, defaults);
    expectFates(chosen, {{1, Fate::Added, 0}, {2, Fate::LeftOut, -1, "оставлен без выбора"}, {3, Fate::Merged, 0},
                         {4, Fate::Merged, 0}});
    EXPECT_TRUE(chosen.unresolvedInstruments().empty());
    ASSERT_EQ(chosen.rows.size(), 1u);
    EXPECT_EQ(chosen.rows[0].serials, (QStringList{"001", "003", "004"}));
}

// The list LibreOffice wrote: no month, department or kind of work in it, so they come from
// the defaults; the type comes from the hidden column.
TEST_F(ImportPlanTest, TheClientListWithDefaults)
{
    for (const char *name : {"client.xlsx", "client.ods"}) {
        SCOPED_TRACE(name);
        PlanDefaults defaults = poverka();
        defaults.month = 4;
        defaults.departmentId = g(61);
        const ImportPlan p = plan(fixtureSheet(name), defaults);
        expectFates(p, {
            {5, Fate::Added, 0},
            {6, Fate::Added, 1},
            {7, Fate::LeftOut, -1, "пустая строка"},
            {8, Fate::LeftOut, -1, "«Весы электронные ВЭ-15» не найдено"},
        });
        ASSERT_EQ(p.rows.size(), 2u);
        EXPECT_EQ(p.rows[0].instrumentId, g(27));
        EXPECT_EQ(p.rows[0].serials, QStringList{"0245157"});
        EXPECT_EQ(p.rows[0].lastDate, QDate(2024, 3, 15));
        EXPECT_EQ(p.rows[0].month, 4);
        EXPECT_EQ(p.rows[0].departmentId, g(61));
        EXPECT_EQ(p.rows[0].notes, QStringLiteral("класс 1,5"));
        EXPECT_EQ(p.rows[1].instrumentId, g(26));
        EXPECT_EQ(p.rows[1].serials, QStringList{"0012345"});
    }
}

TEST_F(ImportPlanTest, NothingPlannedWithoutHeaderOrNames)
{
    const Sheet noHeader = textSheet({{"Манометр", "МП-100"}});
    const ImportPlan a = planImport(noHeader, findHeader(noHeader), {}, CatalogueMatcher(doc.tables()));
    EXPECT_FALSE(a.problem.isEmpty());
    EXPECT_TRUE(a.rows.empty());

    const Sheet sheet = textSheet({{"Наименование", "Тип"}, {"Манометр", "МП-100"}});
    ImportMapping withoutNames = proposeMapping(findHeader(sheet));
    withoutNames.set(0, ImportField::None);
    const ImportPlan b = planImport(sheet, findHeader(sheet), withoutNames, CatalogueMatcher(doc.tables()));
    EXPECT_TRUE(b.problem.contains(QStringLiteral("наименований"))) << b.problem.toStdString();
    EXPECT_TRUE(b.rows.empty());
}

} // namespace
