// Instruments, departments and kinds of work found by the names a client wrote.
#include "cataloguefixture.h"

#include "import/cataloguematch.h"

using namespace tabulon::import;
using namespace importtest;
using Result = CatalogueMatch::Result;

namespace {

using CatalogueMatchTest = CatalogueFixture;

// Each case gives the name and type a client wrote, the expected result and the expected ids.
// Matching ignores case, outer and doubled spaces, the kind of dash or quote, and ё against е.
TEST_F(CatalogueMatchTest, InstrumentsByNameAndType)
{
    const CatalogueMatcher matcher(doc.tables());
    struct Case
    {
        QString name;
        QString model;
        Result result;
        QStringList ids;
    };
    const std::vector<Case> cases = {
        {"Манометр", "МП-100", Result::One, {g(21)}},
        {"  манометр ", "мп-100", Result::One, {g(21)}},
        {"МАНОМЕТР", "МП–100", Result::One, {g(21)}},                     // en dash
        {"Манометр", "МП—100", Result::One, {g(21)}},                     // em dash
        {"Весы \"Масса\"", "ВЭ-15", Result::One, {g(25)}},
        {"Весы „Масса“", "ВЭ-15", Result::One, {g(25)}},
        {"Термометр  лабораторный", "ТЛ-4", Result::One, {g(26)}},
        {"Счетчик газа", "СГ-1", Result::One, {g(28)}},
        {"Манометр без модели", "", Result::One, {g(23)}},
        // Without a type the name finds every type of it.
        {"Манометр", "", Result::Several, {g(21), g(24)}},
        // The catalogue holds the same instrument twice.
        {"Термометр", "ТСП-8053", Result::Several, {g(22), g(29)}},
        {"Манометр", "МП-999", Result::None, {}},
        {"Манометр МП-100", "", Result::None, {}},
        {"", "МП-100", Result::None, {}},
        {"Мано метр", "МП-100", Result::None, {}},
    };
    // SCOPED_TRACE labels any failure with the case's name and type.
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.name + u'/' + c.model).toStdString());
        const CatalogueMatch m = matcher.instrument(c.name, c.model);
        EXPECT_EQ(m.result, c.result);
        // The ids are sorted before comparing because only which instruments match is checked, not
        // their order.
        QStringList ids = m.ids;
        ids.sort();
        EXPECT_EQ(ids, c.ids);
        // found() holds only for a single match; Several counts as not found.
        EXPECT_EQ(m.found(), c.result == Result::One);
    }
    // The candidates read as the user knows them.
    EXPECT_EQ(matcher.instrument("манометр", "").names.size(), 2);
    EXPECT_TRUE(matcher.instrument("манометр", "").names.contains(QStringLiteral("Манометр МП-160")));
}

// Several of one name and type: the class and range the list gives tell them apart, and the
// candidates left read apart by them.
TEST_F(CatalogueMatchTest, InstrumentsOfOneTypeByClassAndRange)
{
    // The catalogue holds "Термометр ТСП-8053" twice, with class B and class A and the same range.
    // Each case gives class, low and high range values that should narrow them down.
    const CatalogueMatcher matcher(doc.tables());
    struct Case
    {
        InstrumentValues values;
        QStringList ids;
    };
    const std::vector<Case> cases = {
        {{"", "B", "", ""}, {g(22)}},
        {{"", "a", "", ""}, {g(29)}},
        {{"", "A", "-50", "200"}, {g(29)}},
        {{"", "C", "-50", "200"}, {g(22), g(29)}}, // no class agrees: the range fits both
        {{"", "", "", ""}, {g(22), g(29)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values.precisionClass.toStdString());
        // Class is compared without regard to case ("a" finds A). When no class agrees, the range
        // is tried, and -50..200 fits both.
        const CatalogueMatch m = matcher.instrument("Термометр", "ТСП-8053", c.values);
        QStringList ids = m.ids;
        ids.sort();
        EXPECT_EQ(ids, c.ids);
    }
    // Candidates whose name and type read the same get their class and range added in brackets so
    // the user can tell them apart.
    EXPECT_EQ(matcher.instrument("Термометр", "ТСП-8053").names,
              (QStringList{"Термометр ТСП-8053 (кл. B; -50–200 °C)", "Термометр ТСП-8053 (кл. A; -50–200 °C)"}));
    // Names that read apart stay as they are.
    EXPECT_TRUE(matcher.instrument("Манометр", "", {"", "1.5", "0", "1.6"}).names.contains(QStringLiteral("Манометр МП-160")));
    // valueKey trims spaces and treats a comma and a dot as the same decimal mark.
    EXPECT_EQ(CatalogueMatcher::valueKey(QStringLiteral(" 1.6 ")), CatalogueMatcher::valueKey(QStringLiteral("1,6")));
    // instrumentValues gives the catalogue's text as stored, with its comma.
    EXPECT_EQ(matcher.instrumentValues(g(21)).highRange, QStringLiteral("1,6"));
}

// The key holds the department, instrument, month, maintenance type, category, kind of work and
// service place of a row the schedule already holds. Each lambda changes one part, and after any
// change the row is no longer found.
TEST_F(CatalogueMatchTest, TheRowsTheScheduleHolds)
{
    const CatalogueMatcher matcher(doc.tables());
    ScheduleRowKey key{g(61), g(21), 3, g(31), g(51), g(71), g(41)};
    EXPECT_TRUE(matcher.scheduleHas(key));
    // Unary + turns each captureless lambda into a plain function pointer, so all three have one
    // type for the initializer list.
    for (auto change : {+[](ScheduleRowKey &k) { k.month = 4; }, +[](ScheduleRowKey &k) { k.servicePlaceId.clear(); },
                        +[](ScheduleRowKey &k) { k.maintenanceTypeId = g(32); }}) {
        ScheduleRowKey other = key;
        change(other);
        EXPECT_FALSE(matcher.scheduleHas(other));
    }
}

// Department, kind-of-work and other reference lookups ignore case, outer spaces and doubled
// spaces. An empty or unknown name gives None.
TEST_F(CatalogueMatchTest, DepartmentsAndKindsOfWork)
{
    const CatalogueMatcher matcher(doc.tables());
    EXPECT_EQ(matcher.department("цех  1").id(), g(61));
    EXPECT_EQ(matcher.department("ЦЕХ 2").id(), g(62));
    EXPECT_EQ(matcher.department("Цех 3").result, Result::None);
    EXPECT_EQ(matcher.department("").result, Result::None);
    EXPECT_EQ(matcher.kindOfWork("поверка").id(), g(71));
    EXPECT_EQ(matcher.kindOfWork("Калибровка ").id(), g(72));
    EXPECT_EQ(matcher.kindOfWork("Ремонт").result, Result::None);
    EXPECT_EQ(matcher.siCategory("рабочее  си").id(), g(51));
    EXPECT_EQ(matcher.servicePlace("ЛАБОРАТОРИЯ").id(), g(41));
    EXPECT_EQ(matcher.maintenanceType("охрана труда").id(), g(31));
    EXPECT_EQ(matcher.maintenanceType("").result, Result::None);
}

} // namespace
