// Finding the header of a client's list under its title block and what each column holds.
#include "importfixture.h"

#include "import/importmapping.h"

using namespace tabulon::import;
using namespace importtest;

namespace {

// Builds the expected mapping one column at a time through set, the same way the tests change a
// mapping by hand.
ImportMapping mappingOf(std::initializer_list<std::pair<int, ImportField>> fields)
{
    ImportMapping m;
    for (const auto &[column, field] : fields)
        m.set(column, field);
    return m;
}

// Runs the same header test on each format of the client list.
class ClientList : public testing::TestWithParam<const char *>
{
};

// The title block above, the group «Средство измерений» merged over its two parts below.
TEST_P(ClientList, TwoRowHeaderUnderTheTitleBlock)
{
    // The title block takes rows 0 to 2, so the header starts at row 3 and has two rows. The first
    // data row is 3 + 2 = 5.
    const Sheet sheet = fixtureSheet(GetParam());
    const ListHeader header = findHeader(sheet);
    ASSERT_TRUE(header.found());
    EXPECT_EQ(header.row, 3);
    EXPECT_EQ(header.rowCount, 2);
    EXPECT_EQ(header.firstDataRow(), 5);
    // A part under the merged group gets a title of the form "group / part". A column with no
    // group keeps its own title.
    EXPECT_EQ(header.titles.value(1), QStringLiteral("Средство измерений / Наименование"));
    EXPECT_EQ(header.titles.value(3), QStringLiteral("Заводской номер"));

    // Columns 0 and 5 get no field because their titles name none.
    const ImportMapping expected = mappingOf({{1, ImportField::InstrumentName},
                                              {2, ImportField::InstrumentModel},
                                              {3, ImportField::SerialNumber},
                                              {4, ImportField::LastDate},
                                              {6, ImportField::Notes}});
    EXPECT_EQ(proposeMapping(header), expected) << mappingToString(proposeMapping(header)).toStdString();
}

// Each instance is named after the file's extension: substr(7) removes "client." from
// "client.xlsx".
INSTANTIATE_TEST_SUITE_P(Formats, ClientList, testing::Values("client.xlsx", "client.ods"),
                         [](const auto &info) { return std::string(info.param).substr(7); });

// A CSV with its titles in the first line gives a header at row 0 with one row.
TEST(ListHeader, OneRowHeaderOfATextFile)
{
    const Sheet sheet = fixtureSheet("plain.csv");
    const ListHeader header = findHeader(sheet);
    EXPECT_EQ(header.row, 0);
    EXPECT_EQ(header.rowCount, 1);
    EXPECT_EQ(proposeMapping(header), mappingOf({{0, ImportField::InstrumentName},
                                                 {1, ImportField::InstrumentModel},
                                                 {2, ImportField::SerialNumber},
                                                 {3, ImportField::LastDate}}));
}

// Titles as clients spell them: case, ё, spaces and punctuation do not matter.
TEST(ListHeader, TitlesAsClientsWriteThem)
{
    struct Case
    {
        QString title;
        ImportField field;
    };
    const std::vector<Case> cases = {
        {"НАИМЕНОВАНИЕ", ImportField::InstrumentName},
        {"Тип", ImportField::InstrumentModel},
        {"Модель", ImportField::InstrumentModel},
        {"Зав. №", ImportField::SerialNumber},
        {"Зав.№", ImportField::SerialNumber},
        {"заводской  номер", ImportField::SerialNumber},
        {"Кол-во", ImportField::Count},
        {"Количество, шт.", ImportField::Count},
        {"Подразделение", ImportField::Department},
        {"Цех", ImportField::Department},
        {"Месяц", ImportField::Month},
        {"Дата последней поверки", ImportField::LastDate},
        {"Вид работ", ImportField::KindOfWork},
        {"Примечание", ImportField::Notes},
        {"Примечания", ImportField::Notes},
        {"Дата следующей поверки", ImportField::None},
        {"№ п/п", ImportField::None},
        // The titles of the schedule's own grid and its export.
        {"М-ц", ImportField::Month},
        {"К-во", ImportField::Count},
        {"Неиспр.", ImportField::CountDefective},
        {"Кол-во неисправных", ImportField::CountDefective},
        {"Заводские номера", ImportField::SerialNumber},
        {"Класс точн.", ImportField::PrecisionClass},
        {"Нижн. диапазон изм.", ImportField::LowRange},
        {"Верх. диапазон изм.", ImportField::HighRange},
        {"Категория СИ", ImportField::SiCategory},
        {"Оборудование", ImportField::ServicePlace},
        {"Сфера ГМК", ImportField::MaintenanceType},
        {"Вид измерений", ImportField::None},
        {"Год", ImportField::None},
    };
    // The tested title sits in column 1 between two titles that are known. "Тип" stands in for
    // "Месяц" when Month is tested, because the first column of a field wins and would otherwise
    // leave column 1 with None.
    for (const Case &c : cases) {
        // The row is a header whatever the title tried: two other fields stand around it.
        const QString other = c.field == ImportField::Month ? QStringLiteral("Тип") : QStringLiteral("Месяц");
        const Sheet sheet = textSheet({{other, c.title, "Примечание"}});
        EXPECT_EQ(proposeMapping(findHeader(sheet)).field(1), c.field) << c.title.toStdString();
    }
    // "Примечаниё" still maps to Notes, because ё and е count as the same letter.
    const Sheet yo = textSheet({{"Наименование", "Кол-во", "Примечаниё"}});
    EXPECT_EQ(proposeMapping(findHeader(yo)).field(2), ImportField::Notes);
}

TEST(ListHeader, NoHeaderWithinTheFirstLines)
{
    // The first row holds only data and the second holds a single title, so neither counts as a
    // header, and an empty sheet has none.
    EXPECT_FALSE(findHeader(textSheet({{"Манометр", "МП-100"}, {"Наименование"}})).found());
    EXPECT_FALSE(findHeader(Sheet{}).found());

    // A header below the lines looked at is not a header: the list is something else.
    Sheet deep;
    // Two titles at row 40 are still not found: the search only looks at the sheet's first rows.
    deep.setCell(40, 0, text("Наименование"));
    deep.setCell(40, 1, text("Тип"));
    EXPECT_FALSE(findHeader(deep).found());
}

// A data row under a one-row header must not be taken for the header's second row.
TEST(ListHeader, DataRowIsNotASecondHeaderRow)
{
    // The second row holds values, not titles, so the header keeps one row and data starts at row
    // 1.
    const ListHeader header = findHeader(textSheet({{"Наименование", "Тип", "Цех"}, {"Манометр", "МП-100", "Цех 1"}}));
    EXPECT_EQ(header.rowCount, 1);
    EXPECT_EQ(header.firstDataRow(), 1);
}

TEST(ImportMapping, FirstColumnOfAFieldWinsAndTheCallerMayChangeIt)
{
    // The duplicate "Наименование" in column 1 gets None because column 0 has already taken that
    // field.
    ImportMapping m = proposeMapping(findHeader(textSheet({{"Наименование", "Наименование", "Тип"}})));
    EXPECT_EQ(m.column(ImportField::InstrumentName), 0);
    EXPECT_EQ(m.field(1), ImportField::None);
    // set replaces a column's field, and setting None removes the column, so column 2 no longer
    // shows in the comparison.
    m.set(1, ImportField::Notes);
    m.set(2, ImportField::None);
    EXPECT_EQ(m, mappingOf({{0, ImportField::InstrumentName}, {1, ImportField::Notes}}));
    // A column outside the mapping gives None, and a field with no column gives -1.
    EXPECT_EQ(m.field(99), ImportField::None);
    EXPECT_EQ(m.column(ImportField::Month), -1);
}

TEST(ImportMapping, ShapeKeyIgnoresHowTitlesAreSpelt)
{
    // The empty third cell, case, outer spaces and the dot in "Зав." do not change the key; a
    // different title does.
    const ListHeader a = findHeader(textSheet({{"Наименование", "Зав. №", ""}}));
    const ListHeader b = findHeader(textSheet({{"  наименование ", "ЗАВ №"}}));
    const ListHeader c = findHeader(textSheet({{"Наименование", "Тип"}}));
    EXPECT_EQ(shapeKey(a), shapeKey(b));
    EXPECT_NE(shapeKey(a), shapeKey(c));
}

TEST(ImportMapping, KeptAsAStringAndReadBack)
{
    // Kept as "column=name" pairs joined by ';', in column order.
    const ImportMapping m = mappingOf({{0, ImportField::InstrumentName}, {3, ImportField::SerialNumber}, {7, ImportField::Month}});
    const QString kept = mappingToString(m);
    EXPECT_EQ(kept, QStringLiteral("0=name;3=serial;7=month"));
    EXPECT_EQ(mappingFromString(kept), m);
    // An empty string reads back as an empty mapping and is not refused.
    EXPECT_EQ(mappingFromString(u""), ImportMapping{});

    // Refused: a field given twice, a column given twice, a column that is not a number or is
    // negative, an unknown name, and a pair without '='.
    for (const char *bad : {"0=name;1=name", "0=name;0=model", "x=name", "0=colour", "0name", "-1=name"})
        EXPECT_FALSE(mappingFromString(QString::fromUtf8(bad))) << bad;

    // Every field has a name of its own that reads back, and a caption.
    ImportMapping all;
    // Each field goes on its own column, so a single round trip checks every field's name.
    int column = 0;
    for (const ImportField f : importFields()) {
        EXPECT_FALSE(importFieldCaption(f).isEmpty());
        all.set(column++, f);
    }
    EXPECT_EQ(mappingFromString(mappingToString(all)), all) << mappingToString(all).toStdString();
}

} // namespace
