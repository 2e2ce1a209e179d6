// Serial numbers under schedule rows: the limit, duplicates and moving with a changed key.
#include "rulesfixture.h"

namespace tabulon::test {
namespace {

using Serials = RulesFixture;

// Adds a number under the current schedule row without runGuarded, so a refusal reaches the caller
// as an exception.
void addSerial(Table &v, const char *number)
{
    v.insert();
    v.fieldByName(u"vendor_number").setAsString(QString::fromLatin1(number));
    v.post();
}

TEST_F(Serials, ARowHoldsAtMostItsCountOfWorkingInstruments)
{
    gotoInstrument(22); // count_perfect 2, no serial numbers yet
    addSerial(v, "B1");
    EXPECT_EQ(v.fieldByName(u"client_branch_id").asString(), g(62)) << "a new row takes its schedule row's key";
    // Month 5 likewise comes from instrument 22's schedule row.
    EXPECT_EQ(v.fieldByName(u"schedule_month").asInteger(), 5);
    addSerial(v, "B2");
    desktop.expectMessage(MessageButton::Ok);
    // With 2 numbers against a count of 2, the insert itself is refused, and runGuarded shows the
    // message.
    EXPECT_FALSE(user([&] { v.insert(); })) << "a third is refused";
    EXPECT_EQ(lastMessage().text, QStringLiteral("Список заводских номеров заполнен: в строке графика рабочих СИ — 2, "
                                                 "номеров — 2. Чтобы добавить номер, увеличьте «К-во | Рабочих» в "
                                                 "строке графика."))
        << "said, with the row's count";
    // The refused insert leaves the table browsing, with both numbers kept.
    EXPECT_EQ(v.state(), memtable::TableState::Browse);
    EXPECT_EQ(serials(), (QStringList{"B1", "B2"}));

    // Lowering the count keeps what is filed; only further inserts are refused.
    s.edit();
    // Count 1 is below the 2 numbers already filed, yet the post succeeds.
    s.fieldByName(u"count_perfect").setAsInteger(1);
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_EQ(serials().size(), 2);
    s.edit();
    // A cleared count reads as 0. The edit is cancelled and 0 is then set explicitly.
    s.fieldByName(u"count_perfect").clear();
    EXPECT_EQ(s.fieldByName(u"count_perfect").asInteger(), 0);
    s.cancel();
    s.edit();
    s.fieldByName(u"count_perfect").setAsInteger(0);
    ASSERT_TRUE(user([&] { s.post(); }));
    // With count 0 any insert is refused, and outside runGuarded that refusal arrives as
    // memtable::DbError.
    EXPECT_THROW(v.insert(), memtable::DbError);
}

TEST_F(Serials, DuplicatesUnderOneRowOnlyAndEveryChangeMarksTheDocument)
{
    gotoInstrument(22);
    addSerial(v, "A1"); // the same number as under the other row: accepted
    EXPECT_TRUE(doc.isModified());
    // The flag is cleared so that the refused and cancelled insert below can be shown to leave it
    // unset.
    doc.setModified(false);
    v.insert();
    v.fieldByName(u"vendor_number").setAsString(QStringLiteral("A1"));
    desktop.expectMessage(MessageButton::Ok);
    // A1 already stands under this row, so the post is refused.
    EXPECT_FALSE(user([&] { v.post(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Дублирование записей"));
    // The row stays in insert state with A1 kept, ready to be corrected.
    EXPECT_EQ(v.state(), memtable::TableState::Insert);
    EXPECT_EQ(v.fieldByName(u"vendor_number").asString(), QStringLiteral("A1"));
    // An empty number is refused as a missing value, not as a duplicate.
    v.fieldByName(u"vendor_number").clear();
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(user([&] { v.post(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Поле 'Заводской номер' должно иметь значение."));
    v.cancel();
    EXPECT_FALSE(doc.isModified());
    // Deleting a serial number asks first, and Yes confirms it.
    desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(user([&] { v.remove(); }));
    EXPECT_TRUE(doc.isModified());
}

TEST_F(Serials, ADeletedRowsNumbersReturnUnderANewRowWithItsKey)
{
    gotoInstrument(21);
    desktop.expectMessage(MessageButton::Yes);
    // Row 21 is deleted, while its three numbers remain in the table.
    ASSERT_TRUE(user([&] { s.remove(); }));
    // Ctrl is released so the insert starts empty instead of copying a row.
    desktop.setCtrlHeld(false);
    s.insert();
    // This is the deleted row's key again, but with count 1.
    const QStringList values{g(31), g(41), g(61), g(21), "3", "2027", "1", "", g(51), g(71)};
    const QStringList names{"maintenance_type_id", "service_place_id", "client_branch_id", "instrument_id",
                            "schedule_month", "schedule_year", "count_perfect", "count_defective",
                            "si_category_id", "service_id"};
    // Each value is set as a string, including the empty count_defective.
    for (int i = 0; i < names.size(); ++i)
        s.fieldByName(names[i]).setAsString(values[i]);
    ASSERT_TRUE(user([&] { s.post(); }));
    // The leftover numbers appear under the new row that has the same key.
    EXPECT_EQ(serials(), (QStringList{"A1", "A2", "A3"}));
    // Three numbers already exceed the count of 1, so the insert is refused.
    EXPECT_THROW(v.insert(), memtable::DbError) << "they count towards the limit";
}

TEST_F(Serials, ACollisionWhileMovingLeavesThatNumberBehindAndMovesTheRest)
{
    // A2 already stands under the key the first row is about to take (left by a deleted row).
    serialRows.push_back({g(62), g(31), g(41), g(21), "3", g(71), g(51), "A2", "orphan"});
    // A fresh document reads the folder with the orphan line added.
    ScheduleDocument fresh(desktop);
    ScheduleRules &freshRules = fresh.rules();
    writeFolder();
    fresh.setFolder(folder.path());
    fresh.load(view);
    Table &fs = fresh.tables().tSchedule;
    Table &fv = fresh.tables().tVendorNumbers;
    ASSERT_TRUE(fs.locate({QStringLiteral("instrument_id")}, {g(21)}));
    fs.edit();
    fs.fieldByName(u"client_branch_id").setAsString(g(62));
    desktop.expectMessage(MessageButton::Ok);
    // The post succeeds despite the collision.
    ASSERT_TRUE(runGuarded(desktop, [&] { fs.post(); }));
    EXPECT_EQ(desktop.messages().size(), 1u) << "one message for the collision";
    EXPECT_EQ(lastMessage().text, QStringLiteral("Дублирование записей"));
    // The move has completed, so the key no longer counts as changed.
    EXPECT_FALSE(freshRules.keyChanged());
    // The serial table is ordered by the detail index tScheduleIndex2.
    EXPECT_EQ(fv.indexName(), QStringLiteral("tScheduleIndex2"));
    QStringList under;
    // The walk covers the numbers now under branch g(62). A1 and A3 were moved, and A2 is the
    // orphan, as its notes show.
    for (fv.first(); !fv.eof(); fv.next())
        under << fv.fieldByName(u"vendor_number").asString() + u':' + fv.fieldByName(u"notes").asString();
    EXPECT_EQ(under, (QStringList{"A1:", "A2:orphan", "A3:"}));
    // The colliding number stayed under the old key.
    fv.setIndexName(QString());
    EXPECT_TRUE(fv.locate({QStringLiteral("client_branch_id"), QStringLiteral("vendor_number")}, {g(61), QStringLiteral("A2")}));
    fv.setIndexName(QStringLiteral("tScheduleIndex2"));
}

TEST_F(Serials, ReadingIgnoresTheLimitAndTheCurrentRow)
{
    // Six more numbers, A4 to A9, give row 21 nine against its count of 3.
    for (int i = 4; i <= 9; ++i)
        serialRows.push_back({g(61), g(31), g(41), g(21), "3", g(71), g(51), QStringLiteral("A%1").arg(i), ""});
    // A number with an empty branch matches no schedule row's key, yet it is still read.
    serialRows.push_back({"", g(31), g(41), g(22), "5", g(71), g(51), "no-branch", ""});
    ScheduleDocument fresh(desktop);
    writeFolder();
    fresh.setFolder(folder.path());
    fresh.load(view);
    // 3 + 6 + 1 = 10 rows are read.
    EXPECT_EQ(fresh.tables().tVendorNumbers.totalRowCount(), 10);
    EXPECT_TRUE(fresh.loadReport().isEmpty());
}

// Save with a schedule row whose key was changed but not yet posted: the row is posted first, so
// its serial numbers are written under the new key and come back under it.
TEST_F(Serials, SaveWithAPendingKeyChangeWritesTheNumbersUnderTheNewKey)
{
    gotoInstrument(21);
    ASSERT_EQ(serials(), (QStringList{"A1", "A2", "A3"}));
    s.edit();
    s.fieldByName(u"client_branch_id").setAsString(g(62));
    // The branch change is still unposted when save runs.
    ASSERT_TRUE(s.isEditing());
    // Save posts the edited row first, so its numbers move before the files are written.
    ASSERT_TRUE(user([&] { EXPECT_TRUE(doc.save()); }));
    EXPECT_FALSE(doc.isModified());

    ScheduleDocument fresh(desktop);
    fresh.setFolder(folder.path());
    fresh.load(view);
    Table &fs = fresh.tables().tSchedule;
    Table &fv = fresh.tables().tVendorNumbers;
    ASSERT_TRUE(fs.locate({QStringLiteral("instrument_id")}, {g(21)}));
    EXPECT_EQ(fs.fieldByName(u"client_branch_id").asString(), g(62));
    EXPECT_EQ(fv.recordCount(), 3) << "the numbers followed their row into the file";
    // Clearing the index walks every serial row in the table, not only the current row's.
    fv.setIndexName(QString());
    for (fv.first(); !fv.eof(); fv.next())
        EXPECT_EQ(fv.fieldByName(u"client_branch_id").asString(), g(62));
}

} // namespace
} // namespace tabulon::test
