// The designer's model commands: what each command changes, undo and redo, a new report's bands,
// and a report made from scratch that is saved, read back and prints the same.
#include "reportfixture.h"
#include "fakedata.h"
#include "report/designermodel.h"
#include "report/report.h"
#include "report/templatefile.h"

using namespace tabulon;
using namespace tabulon::report;

using DesignerFixture = test::ReportFixture;

TEST(DesignerModel, CommandsChangeTheTemplateAndUndoRedoWalksBack)
{
    DesignerModel model;
    model.reset(ReportTemplate());
    // states[k] is the template expected after k accepted commands, and states[0] is the empty
    // one; the undo and redo loops below compare against this list.
    std::vector<ReportTemplate> states{model.reportTemplate()};
    // Checks that the command said it succeeded and records the template that it left behind.
    auto step = [&](bool ok) {
        EXPECT_TRUE(ok);
        states.push_back(model.reportTemplate());
    };
    // addBand returns the index of the new band, and a new DetailData band is given the data set
    // "Data".
    step(model.addBand(BandKind::DetailData) == 0);
    EXPECT_EQ(model.band(0)->dataSet, QStringLiteral("Data"));
    // A ReportTitle added after the detail band is placed in front of it, so the title takes index
    // 0 and the detail band moves to index 1; this is why data is 1 below.
    step(model.addBand(BandKind::ReportTitle) == 0);
    EXPECT_EQ(model.reportTemplate().bands.front().kind, BandKind::ReportTitle); // kept in order
    const int data = 1;
    step(model.setBandDataSet(data, QStringLiteral("tSchedule")));
    step(model.setBandHeight(data, 7.5));
    step(model.setBandOptions(data, true, false));
    // addObject returns the object's index rather than a bool, so its state is pushed by hand
    // rather than through step.
    const int i = model.addObject(data, ReportObject::textBox(QRectF(0, 0, 40, 6), QStringLiteral("[Data.\"InstrumentName\"]")));
    EXPECT_EQ(i, 0);
    states.push_back(model.reportTemplate());
    // A copy of the object is edited and then handed back whole through changeObject, which makes
    // it one undoable change.
    ReportObject moved = *model.object({data, 0});
    moved.rect.translate(10, 1);
    moved.frame.setAll(true);
    step(model.changeObject({data, 0}, moved, QStringLiteral("Переместить")));
    PageSetup page = model.reportTemplate().page;
    page.orientation = Orientation::Landscape;
    step(model.setPage(page));
    step(model.removeObject({data, 0}));
    // Removing band 0 drops the title, so the detail band, which now has no objects, becomes band
    // 0.
    step(model.removeBand(0));
    EXPECT_TRUE(model.isModified());

    // Refused commands change nothing and add no undo step.
    const int steps = model.undoStack()->count();
    // From here on each command is refused: band 5 does not exist, band 0 holds no object 0 or 5,
    // band 7 does not exist, and the paste text is not XML from objectsToXml.
    EXPECT_EQ(model.addBand(BandKind::DetailData), -1);
    EXPECT_FALSE(model.removeBand(5));
    EXPECT_FALSE(model.setBandDataSet(5, QStringLiteral("Data")));
    EXPECT_FALSE(model.removeObject({0, 5}));
    EXPECT_FALSE(model.moveObjects({{0, 0}}, QPointF(1, 1)));
    EXPECT_EQ(model.addObject(7, ReportObject()), -1);
    EXPECT_TRUE(model.paste("not a template", 0).isEmpty());
    EXPECT_EQ(model.undoStack()->count(), steps);

    // Walks from the last state back to the first; before each undo the model must still equal the
    // state that this undo is about to leave.
    for (size_t s = states.size() - 1; s > 0; --s) {
        EXPECT_EQ(model.reportTemplate(), states[s]) << s;
        model.undoStack()->undo();
    }
    EXPECT_EQ(model.reportTemplate(), states[0]);
    // Undoing every step back to the reset state clears the modified flag.
    EXPECT_FALSE(model.isModified());
    // Redo then replays the same states in their original order.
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

TEST_F(DesignerFixture, AReportMadeFromScratchSavedAndReadBackPrintsTheSame)
{
    DesignerModel model;
    model.reset(ReportTemplate());
    // addBand's returned index is used at once, before any later band can shift the indexes, so
    // each object lands in the band that was just added.
    model.addObject(model.addBand(BandKind::ReportTitle), ReportObject::textBox(QRectF(0, 0, 150, 8), QStringLiteral("График на [tSetup.\"year\"] год")));
    model.addObject(model.addBand(BandKind::MasterData), ReportObject::textBox(QRectF(0, 0, 150, 6), QStringLiteral("[Measure.\"measure_type_name\"]")));
    const int detail = model.addBand(BandKind::DetailData);
    model.setBandOptions(detail, true, false);
    ReportObject cell = ReportObject::textBox(QRectF(0, 0, 25, 5), QStringLiteral("[Data.\"InstrumentName\"] [Data.\"CustomInstrumentModel\"]"));
    cell.frame.setAll(true);
    model.addObject(detail, cell);
    model.addObject(model.addBand(BandKind::SubDetailData), ReportObject::textBox(QRectF(5, 0, 50, 5), QStringLiteral("[VendorNumbers.\"vendor_number\"]")));
    model.addObject(model.addBand(BandKind::PageFooter), ReportObject::line(QPointF(0, 0), QPointF(180, 0)));

    Report designed;
    designed.setDataSource(&source);
    designed.setReportTemplate(model.reportTemplate());
    const QString path = folder.filePath(QStringLiteral("с нуля.frf"));
    // Saving also sets FileName to the path, as the next line checks.
    designed.SaveToFile(path);
    EXPECT_EQ(designed.FileName(), path);
    designed.PrepareReport();

    Report loaded;
    loaded.setDataSource(&source);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    loaded.PrepareReport();
    // The report printed straight from the model and the one read back from the file must give the
    // same items, with the same text and rectangles, on every page.
    const auto &a = designed.prepared().pages, &b = loaded.prepared().pages;
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p) {
        ASSERT_EQ(a[p].items.size(), b[p].items.size());
        for (size_t i = 0; i < a[p].items.size(); ++i) {
            EXPECT_EQ(a[p].items[i].text, b[p].items[i].text);
            EXPECT_EQ(a[p].items[i].rect, b[p].items[i].rect);
        }
    }
    // The first four texts of the first page: the title with tSetup's year filled in, a master
    // row, a detail row that joins two fields with a space, and a vendor number from the
    // sub-detail band.
    EXPECT_EQ(test::pageTexts(loaded.prepared()).front().mid(0, 4),
              QStringList({"График на 2027 год", "Давление", "Манометр МП-100", "A1"}));
}

// One band holding three text boxes of different sizes, the first being the one others follow.
struct LayoutFixture : ::testing::Test
{
    DesignerModel model;
    // Refers to objects a, b and c in band 0, with a listed first, so a is the one the others
    // follow.
    const QList<ObjectRef> all{{0, 0}, {0, 1}, {0, 2}};
    void SetUp() override
    {
        ReportTemplate t;
        Band b;
        b.kind = BandKind::ReportTitle;
        b.height = 30;
        b.objects = {ReportObject::textBox(QRectF(20, 5, 40, 10), "a"), ReportObject::textBox(QRectF(70, 8, 20, 6), "b"),
                     ReportObject::textBox(QRectF(100, 2, 30, 4), "c")};
        t.bands.push_back(b);
        model.reset(t);
    }
    QRectF rect(int i) const { return model.object({0, i})->rect; }
    // The command's change is one undo step that restores everything.
    void expectOneStep(const ReportTemplate &before)
    {
        EXPECT_EQ(model.undoStack()->count(), 1);
        model.undoStack()->undo();
        EXPECT_EQ(model.reportTemplate(), before);
    }
};

TEST_F(LayoutFixture, AlignLinesUpOnTheFirstObjectInOneStep)
{
    struct Case { Alignment how; QRectF b, c; };
    // The expected rects follow from a: for Right, a's right edge is 60, so b's left is 60 - 20 =
    // 40 and c's is 60 - 30 = 30; for VCenter, a's centre is 10, so b's top is 10 - 3 = 7 and c's
    // is 10 - 2 = 8.
    const Case cases[] = {
        {Alignment::Left, QRectF(20, 8, 20, 6), QRectF(20, 2, 30, 4)},
        {Alignment::Right, QRectF(40, 8, 20, 6), QRectF(30, 2, 30, 4)},
        {Alignment::HCenter, QRectF(30, 8, 20, 6), QRectF(25, 2, 30, 4)},
        {Alignment::Top, QRectF(70, 5, 20, 6), QRectF(100, 5, 30, 4)},
        {Alignment::Bottom, QRectF(70, 9, 20, 6), QRectF(100, 11, 30, 4)},
        {Alignment::VCenter, QRectF(70, 7, 20, 6), QRectF(100, 8, 30, 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.how));
        const ReportTemplate before = model.reportTemplate();
        ASSERT_TRUE(model.align(all, c.how));
        EXPECT_EQ(rect(0), QRectF(20, 5, 40, 10));
        EXPECT_EQ(rect(1), c.b);
        EXPECT_EQ(rect(2), c.c);
        expectOneStep(before);
        // The undo in expectOneStep has already restored the template; clearing the stack lets the
        // next case expect a count of 1 again.
        model.undoStack()->clear();
    }
}

TEST_F(LayoutFixture, SameSizeAndDistribute)
{
    const ReportTemplate before = model.reportTemplate();
    // b and c take a's width of 40 and keep their left and top.
    model.sameSize(all, Qt::Horizontal);
    EXPECT_EQ(rect(1), QRectF(70, 8, 40, 6));
    EXPECT_EQ(rect(2), QRectF(100, 2, 40, 4));
    expectOneStep(before);
    model.undoStack()->clear();
    model.sameSize({{0, 2}, {0, 0}}, Qt::Vertical); // the first chosen leads, whatever its index
    // a takes c's height of 4 and keeps its top of 5.
    EXPECT_EQ(rect(0), QRectF(20, 5, 40, 4));

    model.reset(before);
    // Gaps between 20..60, 70..90 and 100..130 become equal: (110 - 90) / 2 = 10.
    model.distribute({{0, 2}, {0, 0}, {0, 1}}, Qt::Horizontal);
    EXPECT_EQ(rect(0).left(), 20);
    EXPECT_EQ(rect(1).left(), 70);
    EXPECT_EQ(rect(2).left(), 100);
    // Moving b to 62 leaves gaps of 2 and 18; distributing again splits the 20 free units evenly,
    // which puts b back at 70.
    model.changeObjects({{0, 1}}, [](ReportObject &o) { o.rect.moveLeft(62); }, "x");
    model.distribute(all, Qt::Horizontal);
    EXPECT_EQ(rect(1).left(), 70);
    EXPECT_EQ(rect(2).left(), 100); // the outermost stay
    // Overlapping objects (tops 2, 5 and 7, heights 4, 10 and 6) get evenly spaced tops.
    model.changeObjects({{0, 1}}, [](ReportObject &o) { o.rect.moveTop(7); }, "x");
    model.distribute(all, Qt::Vertical);
    EXPECT_EQ(rect(2).top(), 2);
    // The tops sorted are c 2, a 5 and b 7; the outermost stay put and the middle top goes
    // halfway, (2 + 7) / 2 = 4.5.
    EXPECT_EQ(rect(0).top(), 4.5);
    EXPECT_EQ(rect(1).top(), 7);
    // With only two objects there is nothing between the outer ones, so the command is refused.
    EXPECT_FALSE(model.distribute({{0, 0}, {0, 1}}, Qt::Horizontal)); // two have nothing to space
}

TEST_F(LayoutFixture, MovesStopAtTheBandEdgesAndGrowTheBandInTheSameStep)
{
    const ReportTemplate before = model.reportTemplate();
    ASSERT_TRUE(model.moveObjects(all, QPointF(-50, -3)));
    // The selection stops as one where its leftmost and highest objects meet the edges.
    EXPECT_EQ(rect(0), QRectF(0, 3, 40, 10));
    EXPECT_EQ(rect(2), QRectF(80, 0, 30, 4));
    expectOneStep(before);

    model.reset(before);
    ASSERT_TRUE(model.moveObjects({{0, 1}}, QPointF(0, 30)));
    // b's top goes from 8 to 38 and its bottom to 44, so the band grows from 30 to 44, and one
    // undo reverts both the move and the growth.
    EXPECT_EQ(rect(1), QRectF(70, 38, 20, 6));
    EXPECT_EQ(model.band(0)->height, 44);
    expectOneStep(before);

    model.reset(before);
    model.resizeObjects({{0, 0}, {0, 2}}, QSizeF(-100, 25));
    // The width 40 - 100 is raised to kMinSize; the height is 10 + 25 = 35, so a's bottom is 5 +
    // 35 = 40, and the band grows to 40.
    EXPECT_EQ(rect(0).size(), QSizeF(DesignerModel::kMinSize, 35));
    EXPECT_EQ(model.band(0)->height, 40);
    // A band is never lower than what it holds.
    model.setBandHeight(0, 5);
    EXPECT_EQ(model.band(0)->height, 40);
}

TEST_F(LayoutFixture, LinesResizeAlongThemselves)
{
    const int h = model.addObject(0, ReportObject::line(QPointF(0, 20), QPointF(50, 20)));
    const int v = model.addObject(0, ReportObject::line(QPointF(5, 0), QPointF(5, 10)));
    // A horizontal line has a height of 0 and a vertical one a width of 0, so each takes only the
    // part of the size change that runs along it.
    model.resizeObjects({{0, h}, {0, v}}, QSizeF(2, 2));
    EXPECT_EQ(model.object({0, h})->rect, QRectF(0, 20, 52, 0));
    EXPECT_EQ(model.object({0, v})->rect, QRectF(5, 0, 0, 12));
}

TEST_F(LayoutFixture, PastedAndDuplicatedObjectsNeverHideTheOriginals)
{
    const QByteArray xml = model.objectsToXml({{0, 0}, {0, 1}});
    DesignerModel other;
    other.reset(ReportTemplate::newReport());
    // Into another report: where the user clicked, the objects keeping their distance.
    const QList<ObjectRef> added = other.paste(xml, 1, QPointF(10, 2));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(other.object(added[0])->rect, QRectF(10, 2, 40, 10));
    EXPECT_EQ(other.object(added[1])->rect, QRectF(60, 5, 20, 6));
    EXPECT_EQ(other.object(added[0])->text, "a");
    // Band 1, the newReport list band, grows to 2 + 10 = 12, a's bottom, and this growth is part
    // of the same undo step as the paste.
    EXPECT_EQ(other.band(1)->height, 12); // grown to hold them, one step
    EXPECT_EQ(other.undoStack()->count(), 1);
    other.undoStack()->undo();
    EXPECT_EQ(other.reportTemplate(), ReportTemplate::newReport());

    // Back into the same place: beside the originals (20..90) while the page has room.
    const QList<ObjectRef> again = model.paste(xml, 0);
    ASSERT_EQ(again.size(), 2);
    // With no point given, the copies are moved right by the selection's width (20..90, so 70): a
    // to 90 and b to 140, with their tops kept.
    EXPECT_EQ(model.object(again[0])->rect, QRectF(90, 5, 40, 10));
    EXPECT_EQ(model.object(again[1])->rect, QRectF(140, 8, 20, 6));
    const QList<ObjectRef> twice = model.duplicate({{0, 2}});
    ASSERT_EQ(twice.size(), 1);
    // A copy of c (100..130) is placed right after it, at 130.
    EXPECT_EQ(model.object(twice[0])->rect, QRectF(130, 2, 30, 4));
    // At the page's right edge a copy goes under it instead.
    model.changeObjects({{0, 2}}, [](ReportObject &o) { o.rect.moveLeft(150); }, "x");
    const QList<ObjectRef> down = model.duplicate({{0, 2}});
    // With c at 150..180 there is no room beside it, so the copy keeps its left and goes below, at
    // 2 + 4 = 6.
    EXPECT_EQ(model.object(down[0])->rect, QRectF(150, 6, 30, 4));
    // Pasting and duplicating never added a band.
    EXPECT_EQ(model.bandCount(), 1);
}

TEST(DesignerModel, GroupsComeWithTheirFootersAndGoWithThem)
{
    DesignerModel model;
    model.reset(ReportTemplate::newReport());
    const int outer = model.addGroup(QStringLiteral("[Data.\"mt_id\"]"));
    const int inner = model.addGroup(QStringLiteral("[Data.\"client_branch_id\"]"));
    QStringList kinds;
    // Each band shows as its kind key plus its group number, or -1 when it is not a group band.
    for (const Band &b : model.reportTemplate().bands)
        kinds << bandKindKey(b.kind) + QString::number(isGroupBand(b.kind) ? b.group : -1);
    // The second group is nested inside the first: its header comes after the outer header and its
    // footer before the outer footer, and both headers sit before the list band.
    EXPECT_EQ(kinds, QStringList({"pageHeader-1", "groupHeader0", "groupHeader1", "masterData-1", "groupFooter1", "groupFooter0", "pageFooter-1"}));
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 2);
    // The caption counts groups from 1 and shows the group's condition.
    EXPECT_EQ(model.bandCaption(inner), QStringLiteral("%1 2: [Data.\"client_branch_id\"]").arg(bandKindTitle(BandKind::GroupHeader)));
    EXPECT_EQ(model.undoStack()->count(), 2);

    const ReportTemplate both = model.reportTemplate();
    // Removing the outer header also removes its footer; 7 bands become 5, and the inner group is
    // renumbered to 0, with its footer now at index 3.
    ASSERT_TRUE(model.removeBand(outer));
    EXPECT_EQ(model.bandCount(), 5);
    EXPECT_EQ(model.reportTemplate().groupCount(), 1);
    EXPECT_EQ(model.band(1)->condition, QStringLiteral("[Data.\"client_branch_id\"]"));
    EXPECT_EQ(model.band(1)->group, 0);
    EXPECT_EQ(model.reportTemplate().groupFooterIndex(0), 3);
    model.undoStack()->undo();
    EXPECT_EQ(model.reportTemplate(), both);
    ASSERT_TRUE(model.changeBand(inner, [](Band &b) { b.keepTogether = true; }, "x"));
    EXPECT_TRUE(model.band(inner)->keepTogether);
}
