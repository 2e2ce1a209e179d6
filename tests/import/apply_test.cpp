// A planned import put into the open schedule: through the rules, as one step of the history,
// and all or nothing.
#include "cataloguefixture.h"

#include "data/changehistory.h"
#include "import/importapply.h"

using namespace tabulon::import;
using namespace importtest;

namespace {

PlannedRow plannedRow(int instrument, int department, int service, int month, int count, QStringList serials = {})
{
    PlannedRow r;
    r.instrumentId = g(instrument);
    r.departmentId = g(department);
    r.kindOfWorkId = g(service);
    r.month = month;
    r.count = count;
    r.serials = std::move(serials);
    r.lines = {5};
    return r;
}

struct ImportApplyTest : CatalogueFixture
{
    tabulon::ChangeHistory &history = doc.history();
    ApplyOptions options{QStringLiteral("клиент.xlsx"), g(31), g(41), g(51)};

    ImportPlan twoRows()
    {
        ImportPlan plan;
        plan.rows.push_back(plannedRow(26, 61, 71, 4, 2, {"0012345", "0012346"}));
        plan.rows.back().lastDate = QDate(2026, 3, 1);
        plan.rows.back().notes = QStringLiteral("у окна");
        plan.rows.push_back(plannedRow(21, 62, 72, 6, 1));
        plan.rows.back().lines = {9};
        return plan;
    }

    void expectUnchanged(int steps)
    {
        EXPECT_EQ(s.totalRowCount(), 2);
        EXPECT_EQ(v.totalRowCount(), 3);
        EXPECT_EQ(history.count(), steps);
        EXPECT_FALSE(doc.isModified());
    }
};

TEST_F(ImportApplyTest, RowsGoInAsOneStep)
{
    const ApplyResult result = applyPlan(doc, twoRows(), options);
    ASSERT_TRUE(result.applied) << result.refusals.join(u'\n').toStdString();
    EXPECT_EQ(result.rowsAdded, 2);
    EXPECT_EQ(s.totalRowCount(), 4);
    EXPECT_EQ(v.totalRowCount(), 5);
    EXPECT_TRUE(doc.isModified());

    // The rules gave the row the folder's year and the instrument's values, as if typed.
    gotoInstrument(26);
    EXPECT_EQ(s.fieldByName(u"schedule_year").asInteger(), 2027);
    EXPECT_EQ(s.fieldByName(u"count_perfect").asInteger(), 2);
    EXPECT_EQ(s.fieldByName(u"verification_last_date").value().toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(s.fieldByName(u"notes").asString(), QStringLiteral("у окна"));
    EXPECT_EQ(s.fieldByName(u"client_branch_id").asString(), g(61));
    EXPECT_EQ(serials(), (QStringList{"0012345", "0012346"}));

    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QStringLiteral("Импорт из клиент.xlsx: 2 строки"));
    EXPECT_EQ(history.undoCaption(), QStringLiteral("Отменить: импорт из клиент.xlsx"));

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(s.totalRowCount(), 2);
    EXPECT_EQ(v.totalRowCount(), 3);
    EXPECT_FALSE(doc.isModified());
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(s.totalRowCount(), 4);
    EXPECT_EQ(v.totalRowCount(), 5);
}

// What a row of the list names itself stands over the options; the row's own class and range
// over the instrument's, which the rules copied in.
TEST_F(ImportApplyTest, TheRowsOwnValues)
{
    ImportPlan plan;
    plan.rows.push_back(plannedRow(21, 62, 71, 0, 0, {}));
    PlannedRow &row = plan.rows.back();
    row.defective = 2;
    row.maintenanceTypeId = g(32);
    row.own.precisionClass = QStringLiteral("2,5");
    row.own.highRange = QStringLiteral("4");
    const ApplyResult result = applyPlan(doc, plan, options);
    ASSERT_TRUE(result.applied) << result.refusals.join(u'\n').toStdString();
    ASSERT_TRUE(s.locate({"client_branch_id", "schedule_month"}, {g(62), 0}));
    EXPECT_EQ(s.fieldByName(u"maintenance_type_id").asString(), g(32));
    EXPECT_EQ(s.fieldByName(u"service_place_id").asString(), g(41)); // the options'
    EXPECT_EQ(s.fieldByName(u"count_perfect").asInteger(), 0);
    EXPECT_EQ(s.fieldByName(u"count_defective").asInteger(), 2);
    EXPECT_EQ(s.fieldByName(u"CustomPrecisionClass").asString(), QStringLiteral("2,5"));
    EXPECT_EQ(s.fieldByName(u"CustomHighRange").asString(), QStringLiteral("4"));
    EXPECT_EQ(s.fieldByName(u"CustomLowRange").asString(), QStringLiteral("0"));
    EXPECT_EQ(s.fieldByName(u"CustomInstrumentModel").asString(), QStringLiteral("МП-100"));
}

// A row the rules refuse is named with their reason, and the rows before it go away again.
TEST_F(ImportApplyTest, RefusedRowLeavesTheScheduleAsItWas)
{
    ImportPlan plan = twoRows();
    // The schedule holds this instrument in March in Цех 1 already.
    plan.rows.push_back(plannedRow(21, 61, 71, 3, 1));
    plan.rows.back().lines = {11};
    const ApplyResult result = applyPlan(doc, plan, options);
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(result.rowsAdded, 0);
    ASSERT_EQ(result.refusals.size(), 1) << result.refusals.join(u'\n').toStdString();
    EXPECT_TRUE(result.refusals[0].startsWith(QStringLiteral("Строка списка 12 (март): Дублирование записей")))
        << result.refusals[0].toStdString();
    expectUnchanged(0);
    EXPECT_FALSE(history.canRedo());
    // Said in the list only: the rules' box for a typed duplicate stays shut.
    EXPECT_TRUE(desktop.messages().empty());
    // And the rules speak again afterwards, to the user typing.
    gotoInstrument(22);
    user([&] {
        s.edit();
        s.fieldByName(u"client_branch_id").setAsString(g(61));
        s.fieldByName(u"schedule_month").setAsInteger(3);
        s.fieldByName(u"instrument_id").setAsString(g(21));
        desktop.expectMessage(tabulon::MessageButton::Ok);
        s.post();
    });
    EXPECT_EQ(desktop.messages().size(), 1u);
    s.cancel();
}

// Ctrl held makes a typed row a copy of the current one; an imported row is never a copy.
TEST_F(ImportApplyTest, RowsAreNoCopiesWhileCtrlIsHeld)
{
    gotoInstrument(21);
    s.edit();
    s.fieldByName(u"count_defective").setAsInteger(4);
    s.fieldByName(u"notes").setAsString(QStringLiteral("текущая"));
    s.post();
    desktop.setCtrlHeld(true);
    ImportPlan plan;
    plan.rows.push_back(plannedRow(22, 62, 71, 6, 1));
    ASSERT_TRUE(applyPlan(doc, plan, options).applied);
    desktop.setCtrlHeld(false);
    gotoInstrument(22);
    while (s.fieldByName(u"schedule_month").asInteger() != 6)
        s.next();
    EXPECT_TRUE(s.fieldByName(u"count_defective").isNull());
    EXPECT_TRUE(s.fieldByName(u"notes").isNull());
}

TEST_F(ImportApplyTest, EveryRefusalIsListed)
{
    // Without a kind of maintenance no row may be stored: each says so with the field's name.
    options.maintenanceTypeId.clear();
    const ApplyResult result = applyPlan(doc, twoRows(), options);
    EXPECT_FALSE(result.applied);
    ASSERT_EQ(result.refusals.size(), 2);
    EXPECT_TRUE(result.refusals[0].startsWith(QStringLiteral("Строка списка 6 (апрель): Поле")));
    EXPECT_TRUE(result.refusals[1].startsWith(QStringLiteral("Строка списка 10 (июнь): Поле")));
    expectUnchanged(0);
}

TEST_F(ImportApplyTest, NothingStartsWhileARowIsEdited)
{
    gotoInstrument(21);
    s.edit();
    const ApplyResult result = applyPlan(doc, twoRows(), options);
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(result.refusals.size(), 1);
    s.cancel();
    expectUnchanged(0);

    EXPECT_FALSE(applyPlan(doc, ImportPlan{}, options).applied);
}

TEST(ImportApply, RowCountText)
{
    const std::vector<std::pair<int, const char *>> cases = {
        {1, "1 строка"},   {2, "2 строки"},   {4, "4 строки"},     {5, "5 строк"},     {11, "11 строк"},
        {12, "12 строк"},  {14, "14 строк"},  {21, "21 строка"},   {22, "22 строки"},  {25, "25 строк"},
        {111, "111 строк"}, {112, "112 строк"}, {101, "101 строка"}, {0, "0 строк"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(rowCountText(n), QString::fromUtf8(text)) << n;
}

} // namespace
