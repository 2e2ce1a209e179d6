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

// One expected outcome per planned line, compared in order against the plan's fates; row -1 is the
// value every left-out line carries, and why is matched as a part of the real reason rather than
// the whole of it.
struct ExpectedFate
{
    int line;
    Fate kind;
    int row = -1;
    const char *why = "";
};

// Checks the fates index by index, so the expected list must hold every line in order, blank and
// hidden ones included; the trace names the expected line and the actual reason, so a failure
// shows what the planner said.
void expectFates(const ImportPlan &plan, const std::vector<ExpectedFate> &expected)
{
    // ASSERT returns from the helper on a size mismatch, so the loop below never reads past either
    // vector.
    ASSERT_EQ(plan.fates.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const LineFate &f = plan.fates[i];
        const ExpectedFate &e = expected[i];
        SCOPED_TRACE(testing::Message() << "line " << e.line << ": " << f.why.toStdString());
        EXPECT_EQ(f.line, e.line);
        EXPECT_EQ(f.kind, e.kind);
        EXPECT_EQ(f.row, e.row);
        EXPECT_TRUE(f.why.contains(QString::fromUtf8(e.why)));
        // A reason is given exactly when the line is left out: Added and Merged lines must carry
        // an empty why.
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

// Runs the same path the window takes: the header found in the sheet, the mapping proposed from
// that header, and the doc's catalogue tables to match instruments against.
struct ImportPlanTest : CatalogueFixture
{
    ImportPlan plan(const Sheet &sheet, const PlanDefaults &defaults = {})
    {
        // The header is found once and handed to both proposeMapping and planImport, so the
        // mapping's column numbers refer to the header the plan reads.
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
        {9, Fate::LeftOut, -1, "прибор «Манометр МП-999» не найден в справочнике"},
        {10, Fate::LeftOut, -1, "подразделение «Цех 3» не найдено"},
        {11, Fate::LeftOut, -1, "«весна»"},
        {12, Fate::LeftOut, -1, "заводских номеров 2, а количество 1"},
        {13, Fate::LeftOut, -1, "«31.02.2026»"},
        {14, Fate::LeftOut, -1, "не указано наименование"},
        {15, Fate::Added, 2},
        {16, Fate::LeftOut, -1, "скрыта"},
        {17, Fate::LeftOut, -1, "количество 0"},
        {18, Fate::LeftOut, -1, "не указан месяц"},
        {19, Fate::LeftOut, -1, "повторяется"},
        {20, Fate::LeftOut, -1, "вид работ «Ремонт» не найден"},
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
    // An empty id chooses to leave the instrument out; the line then gives its own reason instead
    // of staying unresolved.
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
        // With neither a month nor a department column, every added row takes month 4 and
        // department g(61) from the defaults.
        const ImportPlan p = plan(fixtureSheet(name), defaults);
        expectFates(p, {
            {5, Fate::Added, 0},
            {6, Fate::Added, 1},
            {7, Fate::LeftOut, -1, "пустая строка"},
            {8, Fate::LeftOut, -1, "«Весы электронные ВЭ-15» не найден"},
        });
        ASSERT_EQ(p.rows.size(), 2u);
        EXPECT_EQ(p.rows[0].instrumentId, g(27));
        EXPECT_EQ(p.rows[0].serials, QStringList{"0245157"});
        EXPECT_EQ(p.rows[0].lastDate, QDate(2024, 3, 15));
        EXPECT_EQ(p.rows[0].month, 4);
        EXPECT_EQ(p.rows[0].departmentId, g(61));
        // The client's note column goes into the row's notes word for word.
        EXPECT_EQ(p.rows[0].notes, QStringLiteral("класс 1,5"));
        EXPECT_EQ(p.rows[1].instrumentId, g(26));
        EXPECT_EQ(p.rows[1].serials, QStringList{"0012345"});
    }
}

// A list with the schedule's own columns, as its export writes them: each row's catalogues from
// the line, the defective count beside the working one, month 0, the row's own class and range
// where they differ from the instrument's; and a line whose row the schedule holds already.
TEST_F(ImportPlanTest, TheSchedulesOwnColumns)
{
    const Sheet sheet = textSheet({
        {"Подразделение", "Наименование", "Модель", "Класс точн.", "Нижн. диапазон изм.", "Верх. диапазон изм.", "М-ц",
         "К-во", "Неиспр.", "Категория СИ", "Оборудование", "Вид работ", "Сфера ГМК", "Заводские номера"},
        {"Цех 1", "Термометр", "ТСП-8053", "A", "-50", "200", "0", "2", "1", "Рабочее СИ", "Лаборатория", "Поверка",
         "Вне сферы", "T1; T2"},
        {"Цех 1", "Манометр", "МП-100", "2,5", "0", "1.6", "5", "1", "", "Рабочее СИ", "Лаборатория", "Поверка",
         "Охрана труда"},
        {"Цех 1", "Манометр", "МП-100", "1", "", "", "5", "1", "", "Рабочее СИ", "Лаборатория", "Поверка", "Охрана труда"},
        {"Цех 1", "Манометр", "МП-100", "", "", "", "3", "1", "", "Рабочее СИ", "Лаборатория", "Поверка", "Охрана труда"},
        {"Цех 1", "Манометр", "МП-100", "", "", "", "3", "1", "", "Рабочее СИ", "Лаборатория", "Поверка", "Вне сферы"},
        {"Цех 1", "Манометр", "МП-100", "", "", "", "7", "0", "2", "Рабочее СИ", "Лаборатория", "Поверка", "Вне сферы"},
        {"Цех 1", "Манометр", "МП-100", "", "", "", "8", "1", "", "Рабочее СИ", "Лаборатория", "Поверка", "Космос"},
        {"Цех 1", "Манометр", "МП-100", "", "", "", "8", "1", "", "Эталон", "Лаборатория", "Поверка", "Вне сферы"},
        {"Цех 1", "Манометр", "МП-100", "", "", "", "8", "1", "", "Рабочее СИ", "Насос Н-3", "Поверка", "Вне сферы"},
        {"Цех 1", "Манометр", "МП-100", "", "", "", "8", "1", "два", "Рабочее СИ", "Лаборатория", "Поверка", "Вне сферы"},
    });
    // No defaults at all: every catalogue a row needs must come from the line's own columns.
    const ImportPlan p = plan(sheet);
    expectFates(p, {
        {1, Fate::Added, 0},
        {2, Fate::Added, 1},
        {3, Fate::Merged, 1},
        {4, Fate::LeftOut, -1, "такая строка уже есть в графике: Манометр МП-100, март"},
        {5, Fate::Added, 2}, // the same but for the kind of maintenance
        {6, Fate::Added, 3}, // defective ones only
        {7, Fate::LeftOut, -1, "сфера ГМК «Космос» не найдена в справочнике"},
        {8, Fate::LeftOut, -1, "категория СИ «Эталон» не найдена в справочнике"},
        {9, Fate::LeftOut, -1, "оборудование «Насос Н-3» не найдено в справочнике"},
        {10, Fate::LeftOut, -1, "количество «два» не понято"},
    });
    EXPECT_TRUE(p.fates[3].inSchedule);
    EXPECT_FALSE(p.fates[6].inSchedule);

    const PlannedRow &thermometer = p.rows[0];
    EXPECT_EQ(thermometer.instrumentId, g(29)); // class A of the two
    EXPECT_EQ(thermometer.month, 0);
    EXPECT_EQ(thermometer.count, 2);
    EXPECT_EQ(thermometer.defective, 1);
    EXPECT_EQ(thermometer.serials, (QStringList{"T1", "T2"}));
    EXPECT_EQ(thermometer.siCategoryId, g(51));
    EXPECT_EQ(thermometer.servicePlaceId, g(41));
    EXPECT_EQ(thermometer.maintenanceTypeId, g(32));
    EXPECT_EQ(thermometer.kindOfWorkId, g(71));
    EXPECT_TRUE(thermometer.own.precisionClass.isEmpty()); // the instrument's own
    EXPECT_TRUE(thermometer.own.model.isEmpty());

    // The row's own class; «1.6» is the instrument's 1,6; the merged line's other class is noted.
    const PlannedRow &manometer = p.rows[1];
    EXPECT_EQ(manometer.own.precisionClass, QStringLiteral("2,5"));
    EXPECT_TRUE(manometer.own.highRange.isEmpty());
    EXPECT_TRUE(manometer.own.lowRange.isEmpty());
    EXPECT_FALSE(manometer.defective);
    EXPECT_EQ(manometer.count, 2);
    EXPECT_EQ(p.fates[2].note, QStringLiteral("класс точности «1» не взят: в строке графика «2,5», как у строки 3 списка"));

    EXPECT_EQ(p.rows[3].count, 0);
    EXPECT_EQ(p.rows[3].defective, 2);
    // The five lost lines are 4 and 7 to 10.
    EXPECT_EQ(p.lostCount(), 5);
}

// A text the schedule would cut is not cut: the line is left out, or a merged line's note
// stays out of the row's full one.
TEST_F(ImportPlanTest, TextsTheScheduleCannotKeepWhole)
{
    const QString longNote = QString(200, u'п');
    const Sheet sheet = textSheet({
        {"Наименование", "Тип", "Класс точности", "Зав. №", "Цех", "Месяц", "Примечание"},
        {"Манометр", "МП-100", "", "123456789012345678901", "Цех 2", "март"},
        {"Манометр", "МП-100", "класс точности по паспорту", "002", "Цех 2", "март"},
        {"Манометр", "МП-100", "", "003", "Цех 2", "март", QString(256, u'п')},
        {"Манометр", "МП-100", "", "004", "Цех 2", "март", longNote},
        {"Манометр", "МП-100", "", "005", "Цех 2", "март", longNote + u'!'},
    });
    const ImportPlan p = plan(sheet, poverka());
    expectFates(p, {
        {1, Fate::LeftOut, -1, "заводской номер «123456789012345678901» длиннее 20 знаков"},
        {2, Fate::LeftOut, -1, "класс точности «класс точности по паспорту» длиннее 20 знаков"},
        {3, Fate::LeftOut, -1, "примечание «пппппппппппппппппппппппппппппппппппппппп…» длиннее 255 знаков"},
        {4, Fate::Added, 0},
        {5, Fate::Merged, 0},
    });
    EXPECT_TRUE(p.fates[4].note.contains(u"не взято: в примечании строки графика нет места (255 знаков)"))
        << p.fates[4].note.toStdString();
    EXPECT_EQ(p.rows[0].notes, longNote);
}

TEST_F(ImportPlanTest, NothingPlannedWithoutHeaderOrNames)
{
    const Sheet noHeader = textSheet({{"Манометр", "МП-100"}});
    // Without a header found, planning stops with a problem and plans no row, although the line
    // names a known instrument.
    const ImportPlan a = planImport(noHeader, findHeader(noHeader), {}, CatalogueMatcher(doc.tables()));
    EXPECT_FALSE(a.problem.isEmpty());
    EXPECT_TRUE(a.rows.empty());

    const Sheet sheet = textSheet({{"Наименование", "Тип"}, {"Манометр", "МП-100"}});
    ImportMapping withoutNames = proposeMapping(findHeader(sheet));
    // With column 0 mapped to nothing, no column holds the names, and that alone stops the plan.
    withoutNames.set(0, ImportField::None);
    const ImportPlan b = planImport(sheet, findHeader(sheet), withoutNames, CatalogueMatcher(doc.tables()));
    EXPECT_TRUE(b.problem.contains(QStringLiteral("наименований"))) << b.problem.toStdString();
    EXPECT_TRUE(b.rows.empty());
}

} // namespace
