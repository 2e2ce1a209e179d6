// Preparing templates over the schedule tables: grouping by kind of measurement through the
// tables' own links, serial numbers under their rows, cursors put back.
#include "reportfixture.h"
#include "fakedata.h"
#include "report/report.h"

using namespace tabulon;
using namespace tabulon::report;
using tabulon::test::ReportFixture;

namespace {

// The grouped sample template's texts reduced to what shows the grouping: kinds ("K:"),
// schedule rows by instrument ("R:") and serial numbers ("S:").
QStringList grouping(const PreparedReport &r)
{
    // Each text of a page is sorted by its shape: the serial prefix is 7 characters, so mid(7)
    // leaves the serial; instruments match by whole name; a kind is a one-digit number, a dot and
    // a space, so mid(3) drops "1. ". Texts of no such shape are dropped.
    QStringList out;
    for (const QStringList &page : test::pageTexts(r))
        for (const QString &t : page) {
            // The serial test comes first, so a serial line is never taken for an instrument or a
            // kind.
            if (t.startsWith(QStringLiteral("зав. № ")))
                out << QStringLiteral("S:") + t.mid(7);
            else if (t == u"Манометр" || t == u"Термометр" || t == u"Вакуумметр")
                out << QStringLiteral("R:") + t;
            else if (t.size() > 3 && t[0].isDigit() && t.mid(1, 2) == u". ")
                out << QStringLiteral("K:") + t.mid(3);
        }
    return out;
}

// A template that names what it prints: the kind, each row's instrument and month, each serial.
ReportTemplate traceTemplate()
{
    // Three nested bands and no band names a data set; the tests below still expect one "K:" per
    // kind, its "R:" rows and their "S:" serials. The prefixes make the result comparable as a
    // flat list.
    ReportTemplate t;
    t.bands[size_t(t.addBand(BandKind::MasterData))].objects.push_back(
        ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("K:[Measure.\"measure_type_name\"]")));
    t.bands[size_t(t.addBand(BandKind::DetailData))].objects.push_back(
        ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("R:[Data.\"InstrumentName\"]/[Data.\"schedule_month\"]")));
    t.bands[size_t(t.addBand(BandKind::SubDetailData))].objects.push_back(
        ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("S:[VendorNumbers.\"vendor_number\"]")));
    return t;
}

// Page boundaries are lost: texts come page after page, each page in the order pageTexts gives.
QStringList allTexts(const PreparedReport &r)
{
    QStringList out;
    for (const QStringList &p : test::pageTexts(r))
        out << p;
    return out;
}

} // namespace

TEST_F(ReportFixture, GroupedSampleGivesEachKindItsRowsAndEachRowItsSerialNumbers)
{
    Report report;
    report.setDataSource(&source);
    // LoadFromFile and PrepareReport are asserted, since a missing sample or a failed run would
    // leave nothing to compare.
    ASSERT_TRUE(report.LoadFromFile(test::sampleTemplate(QStringLiteral("График поверки СИ.frf"))));
    ASSERT_TRUE(report.PrepareReport());
    // Any unknown field or data set in the shipped template would show here, as the later test on
    // unknown names shows.
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
    // Kinds in the catalogue's order by number; the third kind has no rows: an empty detail.
    EXPECT_EQ(grouping(report.prepared()),
              QStringList({"K:Давление", "R:Манометр", "S:A1", "S:A2", "R:Вакуумметр", "S:C1",
                           "K:Температура", "R:Термометр", "K:Электрические"}));
    // Title, footer and column texts are checked by presence only; "Лист 1 из 1" shows the whole
    // schedule takes one page.
    const QStringList texts = allTexts(report.prepared());
    EXPECT_TRUE(texts.contains(QStringLiteral("ООО «Тест»")));
    EXPECT_TRUE(texts.contains(QStringLiteral("поверки (калибровки) средств измерений на 2027 год")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Лист 1 из 1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("МП-100"))); // the row's own copy of the model
    EXPECT_TRUE(texts.contains(QStringLiteral("0 – 1,6")));
}

// Within "Давление" the expected order puts month 7 before month 3, the reverse of the grouped
// sample's order, so the table's own sort is kept inside each kind while rows still group under
// it.
TEST_F(ReportFixture, SortedScheduleStillGroupsByKind)
{
    tables.tSchedule.setSortOrder({QStringLiteral("schedule_month")}, {QStringLiteral("schedule_month")});
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(traceTemplate());
    // The result is not asserted here; the texts alone are compared.
    report.PrepareReport();
    EXPECT_EQ(allTexts(report.prepared()),
              QStringList({"K:Давление", "R:Вакуумметр/7", "S:C1", "R:Манометр/3", "S:A1", "S:A2",
                           "K:Температура", "R:Термометр/5", "K:Электрические"}));
}

// Only a Data band, no band over Measure: the rows printed are those the source gives for
// whichever kind is current.
TEST_F(ReportFixture, DataAloneGivesTheRowsOfTheCurrentKindOnly)
{
    ReportTemplate t;
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.dataSet = QStringLiteral("Data");
    data.objects.push_back(ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("[Data.\"InstrumentName\"]")));
    // Moving the kinds table to "Температура" before preparing leaves one row, the thermometer.
    ASSERT_TRUE(tables.tMeasureTypes.locate({QStringLiteral("measure_type_name")}, {QStringLiteral("Температура")}));
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(t);
    report.PrepareReport();
    EXPECT_EQ(allTexts(report.prepared()), QStringList({"Термометр"}));
}

// Positions and current field values are read before preparing and compared after, so any cursor
// left moved by the run fails the test.
TEST_F(ReportFixture, CursorsAreWhereTheyWereAfterPreparing)
{
    ASSERT_TRUE(tables.tMeasureTypes.locate({QStringLiteral("measure_type_name")}, {QStringLiteral("Давление")}));
    // The schedule is put on its last row so that a restore that merely went back to the first row
    // would be caught.
    tables.tSchedule.last();
    const auto kind = tables.tMeasureTypes.bookmark();
    const auto row = tables.tSchedule.bookmark();
    const QString instrument = tables.tSchedule.fieldByName(u"InstrumentName").asString();
    const QString serial = tables.tVendorNumbers.fieldByName(u"vendor_number").asString();
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(traceTemplate());
    report.PrepareReport();
    EXPECT_EQ(tables.tMeasureTypes.bookmark(), kind);
    EXPECT_EQ(tables.tSchedule.bookmark(), row);
    EXPECT_EQ(tables.tSchedule.fieldByName(u"InstrumentName").asString(), instrument);
    EXPECT_EQ(tables.tVendorNumbers.fieldByName(u"vendor_number").asString(), serial);
    // Two rows, as the grouped sample lists for "Давление": the source's Data cursor is still
    // linked to the current kind.
    EXPECT_EQ(source.cursor(u"Data")->recordCount(), 2); // still the rows of "Давление"
    // The tables themselves were neither moved nor linked: the grids show what they showed.
    EXPECT_EQ(tables.tSchedule.master(), nullptr);
    EXPECT_EQ(tables.tSchedule.recordCount(), tables.tSchedule.totalRowCount());
}

TEST_F(ReportFixture, UnknownDataSetsAndFieldsPrintEmptyAndAreListed)
{
    ReportTemplate t;
    Band &title = t.bands[size_t(t.addBand(BandKind::ReportTitle))];
    // An unknown field and an unknown data set both print as empty, leaving "abc".
    title.objects.push_back(ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("a[Data.\"NoSuchField\"]b[Nowhere.\"x\"]c")));
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.dataSet = QStringLiteral("NoSuchSet");
    data.objects.push_back(ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("row")));
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(t);
    // Unknown names do not fail preparing: PrepareReport still returns true.
    EXPECT_TRUE(report.PrepareReport());
    EXPECT_EQ(allTexts(report.prepared()), QStringList({"abc"}));
    // Three warnings: the unknown field, the data set "Nowhere" and the band's data set
    // "NoSuchSet", whose band prints no row.
    EXPECT_EQ(report.warnings().size(), 3) << report.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(report.warnings().join(u'\n').contains(QStringLiteral("NoSuchField")));
    EXPECT_TRUE(report.warnings().join(u'\n').contains(QStringLiteral("NoSuchSet")));

    // Shown without a host, the engine opens no window: the list is kept to be read.
    report.showWarnings(nullptr);
    EXPECT_EQ(report.collected().warnings(), report.warnings());
    EXPECT_EQ(report.host().ask(QStringLiteral("?"), QStringLiteral("?")), ReportHost::Answer::Cancel);
    EXPECT_TRUE(report.host().chooseSaveFile(QStringLiteral("?"), {}, {}, nullptr).isEmpty());
}

TEST_F(ReportFixture, NamesAreMatchedWithoutRegardToCase)
{
    ReportTemplate t;
    // Upper and lower case table names, and a field name quoted in one and bare in the other, all
    // resolve to the same setup row.
    t.bands[size_t(t.addBand(BandKind::ReportTitle))].objects.push_back(
        ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("[TSETUP.\"Client_Name\"] [tsetup.year]")));
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(t);
    report.PrepareReport();
    EXPECT_EQ(allTexts(report.prepared()), QStringList({"ООО «Тест» 2027"}));
}

TEST_F(ReportFixture, PlainListSampleListsEveryRow)
{
    Report report;
    report.setDataSource(&source);
    ASSERT_TRUE(report.LoadFromFile(test::sampleTemplate(QStringLiteral("Перечень СИ по графику.frf"))));
    report.PrepareReport();
    const QStringList texts = allTexts(report.prepared());
    // Each instrument exactly once: no row is repeated or lost in the plain list.
    for (const char *name : {"Манометр", "Вакуумметр", "Термометр"})
        EXPECT_EQ(texts.count(QString::fromUtf8(name)), 1) << name;
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
}

// Templates read the schedule's computed due date and state like its stored fields.
TEST_F(ReportFixture, DueDateAndStatePrintFromTheirFieldNames)
{
    memtable::Table &s = tables.tSchedule;
    // Unlinking the Data cursor from the kinds makes it give every schedule row, not only those of
    // the current kind.
    source.cursor(u"Data")->setMaster(nullptr, {}, {});
    // The row of instrument 21 gets a last date of 15.03.2026; the expected due date is 15.03.2027
    // and its state "В порядке".
    ASSERT_TRUE(s.locate({QStringLiteral("instrument_id")}, {test::gid(21)}));
    s.edit();
    s.fieldByName(u"verification_last_date").setAsString(QStringLiteral("15.03.2026"));
    s.post();
    ReportTemplate t;
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.dataSet = QStringLiteral("Data");
    data.objects.push_back(ReportObject::textBox(
        QRectF(0, 0, 150, 5), QStringLiteral("[Data.\"InstrumentName\"]:[Data.\"DueDate\"]:[Data.\"DueState\"]")));
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(t);
    // DueDate and DueState are computed, not stored, yet print without warnings like any field.
    EXPECT_TRUE(report.PrepareReport());
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
    QStringList texts = allTexts(report.prepared());
    // Sorted, because only which rows print matters here; the two rows without a last date give an
    // empty date and "Нет данных".
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Вакуумметр::Нет данных", "Манометр:15.03.2027:В порядке", "Термометр::Нет данных"}));
}

// A damaged template nested past any sense (a visible-if, a group condition, a text) is named
// among the warnings and prints the rest: it must not end the program.
TEST_F(ReportFixture, DeeplyNestedExpressionsAreWarnedAbout)
{
    // 50000 opening and closing brackets around one digit; the text below nests 50000 minus signs,
    // the group condition 50000 "not".
    const QString deep = QStringLiteral("(").repeated(50000) + u'1' + QStringLiteral(")").repeated(50000);
    ReportTemplate t;
    Band &title = t.bands[size_t(t.addBand(BandKind::ReportTitle))];
    title.visibleIf = deep;
    title.objects.push_back(ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("title")));
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.dataSet = QStringLiteral("Measure");
    data.objects.push_back(ReportObject::textBox(QRectF(0, 0, 100, 5), QStringLiteral("K:[Measure.\"measure_type_name\"]")));
    data.objects.push_back(ReportObject::textBox(QRectF(0, 5, 100, 5), u'[' + QStringLiteral("-").repeated(50000) + QStringLiteral("1]")));
    Band &group = t.bands[size_t(t.addBand(BandKind::GroupHeader))];
    group.condition = QStringLiteral("not ").repeated(50000) + u'1';
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(t);
    EXPECT_TRUE(report.PrepareReport());
    // One warning for each of the three deep expressions.
    const QStringList warnings = report.warnings().filter(QStringLiteral("выражение вложено слишком глубоко"));
    EXPECT_EQ(warnings.size(), 3) << report.warnings().join(u'\n').toStdString();
    for (const QString &w : warnings)
        EXPECT_LT(w.size(), 300) << "the expression is quoted by its start";
    // The rest of the report still prints: the data band's kind appears despite the deep text
    // beside it.
    EXPECT_TRUE(allTexts(report.prepared()).contains(QStringLiteral("K:Давление")));
}
