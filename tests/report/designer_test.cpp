// The designer through its model commands: what each command changes, undo and redo, a new
// report's bands, and a report made from scratch that is saved, read back and prints the same.
#include "reportfixture.h"
#include "fakedata.h"
#include "report/designermodel.h"
#include "report/designerscene.h"
#include "report/designerwindow.h"
#include "report/report.h"
#include "report/templatefile.h"

#include <QApplication>

using namespace tabulon;
using namespace tabulon::report;

using DesignerFixture = test::ReportFixture;

TEST(DesignerModel, CommandsChangeTheTemplateAndUndoRedoWalksBack)
{
    DesignerModel model;
    model.reset(ReportTemplate());
    std::vector<ReportTemplate> states{model.reportTemplate()};
    auto step = [&](bool ok) {
        EXPECT_TRUE(ok);
        states.push_back(model.reportTemplate());
    };
    step(model.addBand(BandKind::DetailData));
    EXPECT_EQ(model.band(BandKind::DetailData)->dataSet, QStringLiteral("Data"));
    step(model.addBand(BandKind::ReportTitle));
    EXPECT_EQ(model.reportTemplate().bands.front().kind, BandKind::ReportTitle); // kept in order
    step(model.setBandDataSet(BandKind::DetailData, QStringLiteral("tSchedule")));
    step(model.setBandHeight(BandKind::DetailData, 7.5));
    step(model.setBandOptions(BandKind::DetailData, true, false));
    const int i = model.addObject(BandKind::DetailData, ReportObject::textBox(QRectF(0, 0, 40, 6), QStringLiteral("[Data.\"InstrumentName\"]")));
    EXPECT_EQ(i, 0);
    states.push_back(model.reportTemplate());
    ReportObject moved = *model.object(BandKind::DetailData, 0);
    moved.rect.translate(10, 1);
    moved.frame.setAll(true);
    step(model.changeObject(BandKind::DetailData, 0, moved, QStringLiteral("Переместить")));
    PageSetup page = model.reportTemplate().page;
    page.orientation = Orientation::Landscape;
    step(model.setPage(page));
    step(model.removeObject(BandKind::DetailData, 0));
    step(model.removeBand(BandKind::ReportTitle));
    EXPECT_TRUE(model.isModified());

    // Refused commands change nothing and add no undo step.
    const int steps = model.undoStack()->count();
    EXPECT_FALSE(model.addBand(BandKind::DetailData));
    EXPECT_FALSE(model.removeBand(BandKind::PageFooter));
    EXPECT_FALSE(model.setBandDataSet(BandKind::PageFooter, QStringLiteral("Data")));
    EXPECT_FALSE(model.removeObject(BandKind::DetailData, 5));
    EXPECT_EQ(model.addObject(BandKind::PageFooter, ReportObject()), -1);
    EXPECT_EQ(model.undoStack()->count(), steps);

    for (size_t s = states.size() - 1; s > 0; --s) {
        EXPECT_EQ(model.reportTemplate(), states[s]) << s;
        model.undoStack()->undo();
    }
    EXPECT_EQ(model.reportTemplate(), states[0]);
    EXPECT_FALSE(model.isModified());
    for (size_t s = 1; s < states.size(); ++s) {
        model.undoStack()->redo();
        EXPECT_EQ(model.reportTemplate(), states[s]) << s;
    }
}

TEST(DesignerModel, ANewReportStartsEmptyWithAPageHeaderAListAndAPageFooter)
{
    const ReportTemplate t = ReportTemplate::newReport();
    ASSERT_EQ(t.bands.size(), 3u);
    EXPECT_EQ(t.bands[0].kind, BandKind::PageHeader);
    EXPECT_EQ(t.bands[1].kind, BandKind::MasterData);
    EXPECT_EQ(t.bands[1].dataSet, QStringLiteral("Data"));
    EXPECT_EQ(t.bands[2].kind, BandKind::PageFooter);
    for (const Band &b : t.bands) {
        EXPECT_TRUE(b.objects.empty());
        EXPECT_GE(b.height, 5);
    }
}

TEST(DesignerModel, TheScheduleListStartLiesInsideThePage)
{
    const ReportTemplate t = ReportTemplate::scheduleList();
    ASSERT_TRUE(t.band(BandKind::DetailData));
    EXPECT_EQ(t.band(BandKind::DetailData)->dataSet, QStringLiteral("Data"));
    EXPECT_TRUE(t.band(BandKind::DetailHeader)->repeatOnNewPage);
    EXPECT_TRUE(t.band(BandKind::PageFooter)->objects.front().text.contains(QStringLiteral("[PAGE#]")));
    for (const Band &b : t.bands)
        for (const ReportObject &o : b.objects)
            EXPECT_LE(o.rect.right(), t.page.contentWidth() + 0.01);
}

TEST_F(DesignerFixture, DesignerOnAnEmptyReportStartsANewReportAndHandsItBack)
{
    Report report;
    report.setDataSource(&source);
    report.SetFileName(QStringLiteral("Untitled"));
    DesignerWindow designer(report);
    EXPECT_EQ(designer.model().reportTemplate(), ReportTemplate::newReport());
    EXPECT_FALSE(designer.model().isModified());
    EXPECT_FALSE(designer.scene()->items().isEmpty());
    designer.scene()->select(Selection{BandKind::ReportSummary, -1}); // absent: targets a data band
    designer.scene()->select(std::nullopt);
    designer.addText();
    designer.addLine();
    const Band *data = designer.model().band(BandKind::MasterData);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->objects.back().kind, ObjectKind::Line);
    EXPECT_EQ(data->objects[data->objects.size() - 2].text, QStringLiteral("Текст"));
    designer.deleteSelected(); // the line just added
    EXPECT_EQ(designer.model().band(BandKind::MasterData)->objects.back().kind, ObjectKind::Text);
    designer.model().setSaved(); // closing asks nothing
    designer.done(QDialog::Accepted);
    EXPECT_EQ(report.reportTemplate(), designer.model().reportTemplate());
    EXPECT_EQ(report.FileName(), QStringLiteral("Untitled"));
}

TEST_F(DesignerFixture, AReportMadeFromScratchSavedAndReadBackPrintsTheSame)
{
    DesignerModel model;
    model.reset(ReportTemplate());
    model.addBand(BandKind::ReportTitle);
    model.addObject(BandKind::ReportTitle, ReportObject::textBox(QRectF(0, 0, 150, 8), QStringLiteral("График на [tSetup.\"year\"] год")));
    model.addBand(BandKind::MasterData);
    model.addObject(BandKind::MasterData, ReportObject::textBox(QRectF(0, 0, 150, 6), QStringLiteral("[Measure.\"measure_type_name\"]")));
    model.addBand(BandKind::DetailData);
    model.setBandOptions(BandKind::DetailData, true, false);
    ReportObject cell = ReportObject::textBox(QRectF(0, 0, 25, 5), QStringLiteral("[Data.\"InstrumentName\"] [Data.\"CustomInstrumentModel\"]"));
    cell.frame.setAll(true);
    model.addObject(BandKind::DetailData, cell);
    model.addBand(BandKind::SubDetailData);
    model.addObject(BandKind::SubDetailData, ReportObject::textBox(QRectF(5, 0, 50, 5), QStringLiteral("[VendorNumbers.\"vendor_number\"]")));
    model.addBand(BandKind::PageFooter);
    model.addObject(BandKind::PageFooter, ReportObject::line(QPointF(0, 0), QPointF(180, 0)));

    Report designed;
    designed.setDataSource(&source);
    designed.setReportTemplate(model.reportTemplate());
    const QString path = folder.filePath(QStringLiteral("с нуля.frf"));
    designed.SaveToFile(path);
    EXPECT_EQ(designed.FileName(), path);
    designed.PrepareReport();

    Report loaded;
    loaded.setDataSource(&source);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    loaded.PrepareReport();
    const auto &a = designed.prepared().pages, &b = loaded.prepared().pages;
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p) {
        ASSERT_EQ(a[p].items.size(), b[p].items.size());
        for (size_t i = 0; i < a[p].items.size(); ++i) {
            EXPECT_EQ(a[p].items[i].text, b[p].items[i].text);
            EXPECT_EQ(a[p].items[i].rect, b[p].items[i].rect);
        }
    }
    EXPECT_EQ(test::pageTexts(loaded.prepared()).front().mid(0, 4),
              QStringList({"График на 2027 год", "Давление", "Манометр МП-100", "A1"}));
}
