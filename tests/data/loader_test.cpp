// Loading a data folder and writing it back.
#include "data/document.h"
#include "data/documentview.h"
#include "data/rowsteps.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// Records each view call as a line of text, so a test can compare the whole sequence and its
// order.
struct RecordingView : DocumentView
{
    QStringList calls;
    void setCaption(const QString &c) override { calls << QStringLiteral("caption ") + c; }
    void setStatusText(int panel, const QString &t) override { calls << QStringLiteral("status%1 %2").arg(panel).arg(t); }
    void setGridPanelVisible(bool v) override { calls << (v ? QStringLiteral("show") : QStringLiteral("hide")); }
};

// The eleven data files of a folder, config.ini not among them; the tests copy, compare or spoil
// them one by one.
const QStringList kFiles{"measure_types.txt", "instrument_categories.txt", "instruments.txt", "maintenance_types.txt",
                         "service_places.txt", "si_categories.txt", "clients_branchs.txt", "services.txt",
                         "schedule.txt", "vendor_numbers.txt", "verifications.txt"};

TEST(Loader, LoadsTheDemoFolderInLoadingMode)
{
    ScriptedDesktop desktop;
    Document doc(desktop);
    RecordingView view;
    // Starts true and is and-ed on every post, so a single schedule post outside loading leaves it
    // false.
    bool postedWhileLoading = true;
    int schedulePosts = 0;
    doc.tables().tSchedule.afterPost = [&](memtable::Table &) {
        ++schedulePosts;
        postedWhileLoading = postedWhileLoading && doc.isLoading();
    };
    doc.setFolder(demoFolder());
    // Set before loading so the test can see the load clear it.
    doc.setModified(true);
    doc.load(view);

    // The caption carries the folder with native separators. The grid is hidden and the status
    // cleared while the files are read. Then the year and the client from config.ini fill the two
    // panels, and the grid is shown again last.
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("caption Графики ") + QDir::toNativeSeparators(demoFolder()),
                                       "hide", "status0 ", "status1 Ожидайте...", "status0 2027",
                                       "status1 ПАО «Северный трубный завод»", "show"}));
    EXPECT_TRUE(postedWhileLoading);
    EXPECT_GT(schedulePosts, 100);
    EXPECT_FALSE(doc.isLoading());
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.isLoaded());
    // The desktop sees exactly two busy calls over the whole load.
    EXPECT_EQ(desktop.busyCalls(), 2);
    EXPECT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    desktop.verifyDone();

    TableSet &t = doc.tables();
    EXPECT_EQ(t.tSchedule.totalRowCount(), 420);
    EXPECT_EQ(t.tVendorNumbers.totalRowCount(), 1134);
    // All 1134 serial numbers are stored, yet only those under the current schedule row are
    // visible, so the count lies above zero and below the total.
    EXPECT_GT(t.tVendorNumbers.recordCount(), 0) << "the serial numbers follow the current schedule row";
    EXPECT_LT(t.tVendorNumbers.recordCount(), 1134);
    EXPECT_EQ(t.tSetup.fieldByName(u"year").asInteger(), 2027);
    // The lookups of the schedule resolve, through the second cursor over the instruments.
    t.tSchedule.first();
    EXPECT_FALSE(t.tSchedule.fieldByName(u"InstrumentName").isNull());
    EXPECT_EQ(t.tSchedule.fieldByName(u"measure_type_id").asString(), t.tSchedule.fieldByName(u"mt_id").asString());
    EXPECT_FALSE(t.tSchedule.fieldByName(u"MeasureTypeName").isNull());
    EXPECT_FALSE(t.tSchedule.fieldByName(u"ServiceName").isNull());

    // Read-only catalogues stay read-only; a group shows only its instruments.
    EXPECT_TRUE(t.tInstruments.readOnly());
    // tInstruments is filtered to one group, while tInstLookup sees every instrument.
    EXPECT_LT(t.tInstruments.recordCount(), t.tInstLookup.recordCount());
}

// The load-time side of a layer's rules: asked for each table's steps as the table is read, told
// when loading starts and ends; a step runs after its column's value, before the later columns.
struct RecordingLoadRules : LoadRules
{
    QStringList calls;
    // The field whose table gets the steps; while it is null, every table gets empty steps.
    memtable::Field *trigger = nullptr;
    void loadingStarted() override { calls << "started"; }
    void loadingEnded() override { calls << "ended"; }
    RowSteps rowSteps(const memtable::Table &table) override
    {
        // Records the table's name when its steps are asked for, which happens as each table is
        // read.
        calls << table.name();
        RowSteps steps;
        if (trigger && &trigger->table() == &table) {
            // The name is read before its number: the step sees the name and not yet the number.
            steps.afterValue.emplace_back(trigger, [this] {
                const memtable::Table &t = trigger->table();
                // Records the name and number as they stand at that moment; the number, read after
                // the name, is still empty.
                calls << "after " + t.fieldByName(u"measure_type_name").asString() + " "
                             + t.fieldByName(u"measure_number").asString();
            });
            // Runs before the row is posted, by which time the whole row, number included, has
            // been read.
            steps.beforePost = [this] { calls << "post " + trigger->table().fieldByName(u"measure_number").asString(); };
        }
        return steps;
    }
};

TEST(Loader, LoadRulesStandAsideAroundTheReadsAndEveryRowTakesItsSteps)
{
    ScriptedDesktop desktop;
    TestFolder folder;
    // One row under a header ordering name, id, number: the name "A" and the number 1.
    folder.write("measure_types.txt", "measure_type_name|measure_type_id|measure_number|\nA|{00000001-0000-0000-0000-000000000000}|1|\n");
    Document doc(desktop);
    RecordingLoadRules rules;
    rules.trigger = &doc.tables().tMeasureTypes.fieldByName(u"measure_type_name");
    doc.setLoadRules(&rules);
    doc.setFolder(folder.path());
    SilentDocumentView view;
    doc.load(view);
    doc.setLoadRules(nullptr);

    // Expected calls: "started", then each stored table's name in storedTables order, with "after
    // A " (the number still empty) and "post 1" just after the measure types, then "ended".
    QStringList expected{"started"};
    for (const StoredTable &t : doc.tables().storedTables()) {
        expected << t.table->name();
        if (t.table == &doc.tables().tMeasureTypes)
            expected << "after A " << "post 1";
    }
    expected << "ended";
    EXPECT_EQ(rules.calls, expected);
    EXPECT_FALSE(doc.isLoading());
}

TEST(Loader, ResaveReproducesEveryFileByteForByte)
{
    ScriptedDesktop desktop;
    Document doc(desktop);
    SilentDocumentView view;
    doc.setFolder(demoFolder());
    doc.load(view);
    TestFolder out;
    // Save As moves the document to the new folder.
    ASSERT_TRUE(doc.saveAs(out.path()));
    EXPECT_EQ(doc.folder(), out.path());
    const QDir demo(demoFolder());
    for (const QString &f : kFiles) {
        QFile original(demo.filePath(f));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_TRUE(original.readAll() == out.readBytes(f)) << f.toStdString();
    }
    // The new folder had no settings: it gets the document's, and loads as the original did.
    Document again(desktop);
    RecordingView view2;
    again.setFolder(out.path());
    again.load(view2);
    EXPECT_TRUE(view2.calls.contains(QStringLiteral("status0 2027")));
    EXPECT_TRUE(view2.calls.contains(QStringLiteral("status1 ПАО «Северный трубный завод»")));
    EXPECT_EQ(again.tables().tSchedule.totalRowCount(), 420);

    // An existing config.ini is never touched.
    out.write(QStringLiteral("config.ini"), QStringLiteral("[info]\nyear=2031\n"));
    // The config.ini already in the folder keeps its own year 2031 and its bytes.
    ASSERT_TRUE(doc.saveAs(out.path()));
    EXPECT_EQ(out.readBytes(QStringLiteral("config.ini")), QByteArray("[info]\nyear=2031\n"));
    desktop.verifyDone();
}

// A folder of the ten files of old, without the verification records: it loads as before, and
// Save and Save As write its files back byte for byte and make no records' file.
TEST(Loader, AFolderWithoutTheRecordsFileStaysAsItWas)
{
    TestFolder data;
    data.copyFrom(demoFolder());
    // With verifications.txt gone, the folder holds only the older set of files.
    ASSERT_TRUE(QFile::remove(data.filePath(QStringLiteral("verifications.txt"))));
    const auto before = data.snapshot();
    ScriptedDesktop desktop;
    Document doc(desktop);
    SilentDocumentView view;
    doc.setFolder(data.path());
    doc.load(view);
    EXPECT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    EXPECT_EQ(doc.tables().tVerifications.totalRowCount(), 0);
    // With no records file read, nothing counts as changed on disk.
    EXPECT_TRUE(doc.changedOnDisk().isEmpty());
    ASSERT_TRUE(doc.save());
    // Save leaves the folder's snapshot as it was, so no verifications.txt appears.
    EXPECT_EQ(data.snapshot(), before);
    TestFolder out;
    ASSERT_TRUE(doc.saveAs(out.path()));
    auto copied = out.snapshot();
    copied.erase(QStringLiteral("config.ini")); // Save As gives a folder without one the document's
    auto expected = before;
    expected.erase(QStringLiteral("config.ini"));
    EXPECT_EQ(copied, expected);
    desktop.verifyDone();
}

TEST(Loader, EmptyOrMissingFolderLoadsEmptyTablesWithTheCurrentYear)
{
    // An empty folder and a path that does not exist must behave alike.
    for (bool exists : {true, false}) {
        ScriptedDesktop desktop;
        Document doc(desktop);
        RecordingView view;
        TestFolder folder;
        doc.setFolder(exists ? folder.path() : folder.filePath(QStringLiteral("nowhere")));
        doc.load(view);
        EXPECT_TRUE(doc.isLoaded());
        EXPECT_EQ(doc.tables().tSchedule.recordCount(), 0);
        EXPECT_TRUE(view.calls.contains(QStringLiteral("status0 %1").arg(QDate::currentDate().year())));
        // The client panel is set empty in the call just before the last one.
        EXPECT_EQ(view.calls.at(view.calls.size() - 2), QStringLiteral("status1 "));
        // Neither case shows the user a message.
        EXPECT_TRUE(desktop.messages().empty());
    }
}

TEST(Loader, AnUnreadableFileIsShownAndTheOthersAreStillRead)
{
    TestFolder folder;
    const QDir demo(demoFolder());
    for (const QString &f : kFiles) {
        if (f != QStringLiteral("schedule.txt")) {
            ASSERT_TRUE(QFile::copy(demo.filePath(f), folder.filePath(f)));
        }
    }
    // A directory named schedule.txt stands where the file should be, so the file cannot be read.
    QDir(folder.path()).mkdir(QStringLiteral("schedule.txt"));
    ScriptedDesktop desktop;
    // Lets the one system error message through without failing the test.
    desktop.allowSystemErrors(true);
    Document doc(desktop);
    SilentDocumentView view;
    doc.setFolder(folder.path());
    doc.load(view);
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_TRUE(doc.isLoaded());
    EXPECT_EQ(doc.tables().tSchedule.totalRowCount(), 0);
    EXPECT_EQ(doc.tables().tVendorNumbers.totalRowCount(), 1134) << "every serial number, whatever the schedule holds";
    EXPECT_GT(doc.tables().tInstLookup.recordCount(), 0);
}

TEST(Loader, ASecondLoadReplacesEverythingAndLookupsStillResolve)
{
    ScriptedDesktop desktop;
    Document doc(desktop);
    SilentDocumentView view;
    TestFolder small;
    // The first folder holds only settings, with the year 2030 and the client "Другой".
    small.write(QStringLiteral("config.ini"), QStringLiteral("[info]\nyear=2030\nclient=Другой\n"));
    doc.setFolder(small.path());
    doc.load(view);
    doc.setFolder(demoFolder());
    doc.load(view);
    doc.load(view);
    EXPECT_EQ(doc.tables().tSchedule.totalRowCount(), 420);
    // After loading both folders, one settings row remains, and it is the demo folder's.
    EXPECT_EQ(doc.tables().tSetup.totalRowCount(), 1) << "only this folder's settings are kept";
    EXPECT_EQ(doc.tables().tSetup.fieldByName(u"client_name").asString(), QStringLiteral("ПАО «Северный трубный завод»"));
    doc.tables().tSchedule.last();
    // After the reloads, the lookups still resolve at the last row too.
    EXPECT_FALSE(doc.tables().tSchedule.fieldByName(u"InstrumentName").isNull());
}

TEST(Loader, BrokenRowsAreReportedAndTheRestLoads)
{
    TestFolder folder;
    const QDir demo(demoFolder());
    for (const QString &f : kFiles)
        ASSERT_TRUE(QFile::copy(demo.filePath(f), folder.filePath(f)));
    QFile::copy(demo.filePath(QStringLiteral("config.ini")), folder.filePath(QStringLiteral("config.ini")));
    QByteArray schedule = folder.readBytes(QStringLiteral("schedule.txt"));
    const qsizetype secondLine = schedule.indexOf('\n') + 1;
    const qsizetype thirdLine = schedule.indexOf('\n', secondLine) + 1;
    schedule.insert(thirdLine, schedule.mid(secondLine, thirdLine - secondLine)); // a repeated key
    schedule.append("garbage|13|\n");
    folder.writeBytes(QStringLiteral("schedule.txt"), schedule);
    ScriptedDesktop desktop;
    Document doc(desktop);
    SilentDocumentView view;
    doc.setFolder(folder.path());
    doc.load(view);
    EXPECT_EQ(doc.tables().tSchedule.totalRowCount(), 420);
    ASSERT_EQ(doc.loadReport().problems().size(), 2u) << doc.loadReport().text().toStdString();
    EXPECT_EQ(doc.loadReport().problems()[0].line, 3);
    EXPECT_EQ(doc.loadReport().problems()[1].line, 423);
    // Broken rows go to the load report and never to a message.
    EXPECT_TRUE(desktop.messages().empty());
}

TEST(Save, ClearsTheModifiedFlagOnlyWhenEveryFileWasWritten)
{
    TestFolder folder;
    const QDir demo(demoFolder());
    for (const QString &f : kFiles)
        ASSERT_TRUE(QFile::copy(demo.filePath(f), folder.filePath(f)));
    ScriptedDesktop desktop;
    Document doc(desktop);
    SilentDocumentView view;
    doc.setFolder(folder.path());
    doc.load(view);
    doc.setModified(true);
    ASSERT_TRUE(doc.save());
    EXPECT_FALSE(doc.isModified());
    // The serial numbers keep their index through the save.
    EXPECT_EQ(doc.tables().tVendorNumbers.indexName(), QStringLiteral("tScheduleIndex2"));

    // The schedule file cannot be replaced: a folder stands in its place.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("schedule.txt"))));
    // A directory now stands where schedule.txt was, so writing the file fails.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("schedule.txt")));
    desktop.allowSystemErrors(true);
    doc.setModified(true);
    EXPECT_FALSE(doc.save());
    // The failed save leaves the document modified, shows one message, and still puts the serial
    // numbers' index back.
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(doc.tables().tVendorNumbers.indexName(), QStringLiteral("tScheduleIndex2"));
}

} // namespace
} // namespace tabulon::test
