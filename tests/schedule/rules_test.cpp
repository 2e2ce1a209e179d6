// The schedule row rules, driven as the user drives them, with every message checked.
#include "rulesfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace tabulon::test {
namespace {

using Rules = RulesFixture;

// Only the fixture's load runs here. The second schedule row, instrument 22, is read with year
// 2026 and with empty mt_id and copy columns, and the checks show what loading alone changes in
// it.
TEST_F(Rules, LoadingAppliesOnlyTheYearAndInstrumentRules)
{
    // The values that loading changes do not mark the document as modified.
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    gotoInstrument(22);
    // 2026 is below config.ini's year=2027, so it is raised to 2027.
    EXPECT_EQ(s.fieldByName(u"schedule_year").asInteger(), 2027) << "an earlier year is lifted";
    // Instrument 22 belongs to category g(12), whose measure type in instrument_categories.txt is
    // g(2).
    EXPECT_EQ(s.fieldByName(u"mt_id").asString(), g(2)) << "derived from the instrument's group";
    // The four copies come from instrument 22's line in instruments.txt: model ТСП-8053, class B,
    // range -50 to 200.
    EXPECT_EQ(s.fieldByName(u"CustomInstrumentModel").asString(), QStringLiteral("ТСП-8053"));
    EXPECT_EQ(s.fieldByName(u"CustomPrecisionClass").asString(), QStringLiteral("B"));
    EXPECT_EQ(s.fieldByName(u"CustomLowRange").asString(), QStringLiteral("-50"));
    EXPECT_EQ(s.fieldByName(u"CustomHighRange").asString(), QStringLiteral("200"));
    // No rule shows a message while a folder is read.
    EXPECT_TRUE(desktop.messages().empty());
}

TEST_F(Rules, FileValuesOfCopiesWinAndARepeatedKeyKeepsTheFirstRow)
{
    // Index 14 is CustomInstrumentModel in the fixture's column order. It stands after
    // instrument_id in the file, so the file's value survives loading.
    scheduleRows[0][14] = QStringLiteral("Своя модель");
    // The appended row repeats every column of the first row except year 2030 and count 9.
    scheduleRows.push_back(scheduleRows[0]);
    scheduleRows.back()[5] = QStringLiteral("2030");
    scheduleRows.back()[6] = QStringLiteral("9");
    // A fourth serial number, A4, under row 21's key gives that row four numbers against its count
    // of 3.
    serialRows.push_back(serialRows[0]);
    serialRows.back()[7] = QStringLiteral("A4");
    // A separate document reads the changed folder, because the fixture's doc was loaded in SetUp
    // before these edits. writeFolder must run before load.
    ScheduleDocument fresh(desktop);
    writeFolder();
    fresh.setFolder(folder.path());
    fresh.load(view);
    Table &t = fresh.tables().tSchedule;
    EXPECT_EQ(t.totalRowCount(), 2);
    ASSERT_TRUE(t.locate({QStringLiteral("instrument_id")}, {g(21)}));
    // 3 is the first row's count, and the repeated row's 9 was dropped.
    EXPECT_EQ(t.fieldByName(u"count_perfect").asInteger(), 3) << "the first of two equal keys";
    EXPECT_EQ(t.fieldByName(u"CustomInstrumentModel").asString(), QStringLiteral("Своя модель"));
    // The file's precision class is empty, so it is filled from instrument 21's 1,5.
    EXPECT_EQ(t.fieldByName(u"CustomPrecisionClass").asString(), QStringLiteral("1,5"));
    EXPECT_EQ(fresh.tables().tVendorNumbers.recordCount(), 4) << "no limit while reading";
    ASSERT_EQ(fresh.loadReport().problems().size(), 1u);
    EXPECT_EQ(fresh.loadReport().problems()[0].line, 4);
    EXPECT_TRUE(desktop.messages().empty());
}

// A row read from a file takes its instrument's values where its instrument column is read: a
// copy given in a column before it is replaced, one given after it stands, an empty one is
// filled. Once the folder is read, the rules of edits are back.
TEST_F(Rules, LoadingCopiesTheInstrumentsValuesWhereItsColumnStands)
{
    // writeFolder writes the whole fixture first, and the next call replaces only schedule.txt.
    writeFolder();
    // Both rows are for instrument 21, in months 3 and 5. CustomInstrumentModel is the first
    // column and CustomPrecisionClass comes after instrument_id. The mt_id, range copies and
    // several other columns are absent.
    folder.write("schedule.txt",
                 QStringLiteral("CustomInstrumentModel|maintenance_type_id|service_place_id|client_branch_id|instrument_id|"
                                "schedule_month|schedule_year|count_perfect|si_category_id|service_id|CustomPrecisionClass|\n"
                                "Из файла|%1|%2|%3|%4|3|2020|3|%5|%6|Из файла|\n"
                                "|%1|%2|%3|%4|5|2027|3|%5|%6||\n")
                     .arg(g(31), g(41), g(61), g(21), g(51), g(71)));
    ScheduleDocument fresh(desktop);
    fresh.setFolder(folder.path());
    fresh.load(view);
    // Columns in another order, and columns left out, still leave the load report empty.
    ASSERT_TRUE(fresh.loadReport().isEmpty()) << fresh.loadReport().text().toStdString();
    Table &t = fresh.tables().tSchedule;
    // Both rows share instrument 21, so the month is what tells them apart here.
    auto row = [&](int month) {
        EXPECT_TRUE(t.locate({QStringLiteral("schedule_month")}, {month}));
        return QStringList{t.fieldByName(u"CustomInstrumentModel").asString(), t.fieldByName(u"CustomPrecisionClass").asString(),
                           t.fieldByName(u"schedule_year").asString()};
    };
    // In month 3, the model given before the instrument column becomes МП-100, the class given
    // after it stays, and 2020 is raised to 2027.
    EXPECT_EQ(row(3), (QStringList{"МП-100", "Из файла", "2027"}));
    // In month 5, both empty copies are filled from instrument 21, and the year 2027 needs no
    // raising.
    EXPECT_EQ(row(5), (QStringList{"МП-100", "1,5", "2027"}));

    // After loading, choosing another instrument overwrites the copy as in any edit, and cancel
    // drops the change again.
    t.edit();
    t.fieldByName(u"instrument_id").setAsString(g(22));
    EXPECT_EQ(t.fieldByName(u"CustomInstrumentModel").asString(), QStringLiteral("ТСП-8053"));
    t.cancel();
    EXPECT_TRUE(desktop.messages().empty());
}

TEST_F(Rules, SerialNumbersFollowAChangedKeyAndBack)
{
    // Row 21 holds the fixture's three serial numbers under branch g(61).
    gotoInstrument(21);
    ASSERT_EQ(serials(), (QStringList{"A1", "A2", "A3"}));
    s.edit();
    s.fieldByName(u"client_branch_id").setAsString(g(62));
    // The key counts as changed as soon as the branch is set, before any post.
    EXPECT_TRUE(rules.keyChanged());
    // Posting moves the serial numbers to the new key and clears the mark.
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_FALSE(rules.keyChanged());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(s.fieldByName(u"client_branch_id").asString(), g(62));
    // serials() lists the current schedule row's detail rows, so the same three numbers now appear
    // under the changed key.
    EXPECT_EQ(serials(), (QStringList{"A1", "A2", "A3"}));
    v.first();
    EXPECT_EQ(v.fieldByName(u"client_branch_id").asString(), g(62));

    // Saving clears the modified flag.
    ASSERT_TRUE(doc.save());
    EXPECT_FALSE(doc.isModified());
    const QByteArray written = folder.readBytes(QStringLiteral("vendor_numbers.txt"));
    // Each serial line begins with branch then maintenance, so the three moved numbers give
    // exactly three occurrences of g(62)|g(31). No other serial line used g(61), so it disappears
    // from the file.
    EXPECT_EQ(written.count(TestFolder::cp1251(g(62) + u'|' + g(31))), 3) << written.toStdString();
    EXPECT_EQ(written.count(TestFolder::cp1251(g(61))), 0);

    // Moving the branch back to g(61) takes the numbers along again.
    s.edit();
    s.fieldByName(u"client_branch_id").setAsString(g(61));
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_EQ(serials(), (QStringList{"A1", "A2", "A3"}));
    v.first();
    EXPECT_EQ(v.fieldByName(u"client_branch_id").asString(), g(61));
    EXPECT_TRUE(desktop.messages().empty());
}

TEST_F(Rules, OnlyTheYearChangedLeavesSerialNumbersAlone)
{
    gotoInstrument(21);
    s.edit();
    // A year below the folder's 2027 is raised at once when set, not at post.
    s.fieldByName(u"schedule_year").setAsInteger(2020);
    EXPECT_EQ(s.fieldByName(u"schedule_year").asInteger(), 2027) << "never below the folder's year";
    s.fieldByName(u"schedule_year").setAsInteger(2029);
    // The year is not part of the key, so changing only the year marks nothing and moves no serial
    // numbers.
    EXPECT_FALSE(rules.keyChanged());
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_EQ(serials().size(), 3);
    // A row's later year leaves the folder's own year at 2027.
    EXPECT_EQ(rules.settingsYear(), 2027);
}

// A year config.ini did not give is the clock's. The rule then holds no row back: rows keep the
// year they were read with, also when edited and saved; only a new row's empty year is filled; and
// Save As writes no config.ini that would make the clock's year the folder's own.
TEST_F(Rules, AYearNotReadFromConfigIniChangesNoRow)
{
    // Each case replaces or spoils config.ini after writeFolder, so no year can be read from it.
    struct Case
    {
        const char *name;
        // Runs on the freshly written folder to break config.ini.
        std::function<void(TestFolder &)> spoil;
        // Whether the load report must show a loss. A missing file is the only case listed that
        // shows none.
        bool reported;
    };
    const std::vector<Case> cases{
        {"missing", [](TestFolder &f) { QFile::remove(f.filePath("config.ini")); }, false},
        {"a folder",
         [](TestFolder &f) {
             QFile::remove(f.filePath("config.ini"));
             // A directory named config.ini stands where the file is expected.
             QDir(f.path()).mkdir("config.ini");
         },
         true},
        {"a FIFO",
         [](TestFolder &f) {
             QFile::remove(f.filePath("config.ini"));
             // mkfifo makes a named pipe readable and writable by the owner only. The load must
             // not wait on it, or the test hangs.
             ASSERT_EQ(::mkfifo(QFile::encodeName(f.filePath("config.ini")).constData(), 0600), 0);
         },
         true},
        {"empty", [](TestFolder &f) { f.writeBytes("config.ini", QByteArray()); }, true},
        {"NUL bytes", [](TestFolder &f) { f.writeBytes("config.ini", QByteArray(512, '\0')); }, true},
        {"junk", [](TestFolder &f) { f.writeBytes("config.ini", "\x01\x02 not an ini file\n[x\n"); }, true},
        {"no year", [](TestFolder &f) { f.write("config.ini", "[info]\r\nclient=ООО «Тест»\r\n"); }, true},
        {"a year that is no number", [](TestFolder &f) { f.write("config.ini", "[info]\r\nyear=двадцать\r\n"); }, true},
    };
    // Instrument 22's row gets year 2001, which a folder year would have raised.
    scheduleRows[1][5] = QStringLiteral("2001"); // below any year the clock gives
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly written folder, with config.ini in place before it is
        // spoiled.
        writeFolder();
        c.spoil(folder);
        ScheduleDocument fresh(desktop);
        fresh.setFolder(folder.path());
        fresh.load(view);
        EXPECT_FALSE(fresh.yearFromFile());
        EXPECT_EQ(fresh.loadReport().hasLoss(), c.reported) << fresh.loadReport().text().toStdString();
        // A reported case names the clock's year that was taken instead.
        if (c.reported) {
            EXPECT_TRUE(fresh.loadReport().text().contains(
                QStringLiteral("взят текущий год %1").arg(QDate::currentDate().year())))
                << fresh.loadReport().text().toStdString();
        }
        // 0 means no folder year is held, so the year rule raises no row.
        EXPECT_EQ(fresh.rules().settingsYear(), 0);
        Table &t = fresh.tables().tSchedule;
        ASSERT_TRUE(t.locate({QStringLiteral("instrument_id")}, {g(22)}));
        EXPECT_EQ(t.fieldByName(u"schedule_year").asInteger(), 2001) << "a row read keeps its year";
        t.edit();
        // An edit that touches only notes still leaves 2001 in place.
        t.fieldByName(u"notes").setAsString(QStringLiteral("правка"));
        ASSERT_TRUE(user([&] { t.post(); }));
        EXPECT_EQ(t.fieldByName(u"schedule_year").asInteger(), 2001) << "so does a row edited";
        t.insert();
        // fillNewRow leaves the year empty, and only that empty year takes the clock's.
        fillNewRow(t);
        ASSERT_TRUE(user([&] { t.post(); }));
        EXPECT_EQ(t.fieldByName(u"schedule_year").asInteger(), QDate::currentDate().year()) << "a new row's empty year";

        ASSERT_TRUE(fresh.save());
        // Instrument, month and year are adjacent in schedule.txt's column order, so g(22)|5|2001|
        // shows the year written back unchanged.
        EXPECT_TRUE(folder.readBytes("schedule.txt").contains(TestFolder::cp1251(g(22) + QStringLiteral("|5|2001|"))));
        TestFolder copy;
        ASSERT_TRUE(fresh.saveAs(copy.path()));
        EXPECT_FALSE(QFileInfo::exists(copy.filePath("config.ini")));
        // The spoiled entry is removed before the next case's writeFolder. QFile::remove handles a
        // file or a FIFO, and rmdir handles the directory case.
        QFile::remove(folder.filePath("config.ini"));
        QDir(folder.path()).rmdir("config.ini");
    }
}

TEST_F(Rules, CancelledKeyChangeAndALaterInsertMoveNothing)
{
    gotoInstrument(21);
    s.edit();
    // A month change is a key change, but cancel discards it with the serial numbers left where
    // they were.
    s.fieldByName(u"schedule_month").setAsInteger(4);
    s.cancel();
    EXPECT_EQ(serials().size(), 3);
    // Without Ctrl the inserted row starts empty. fillNewRow then gives it instrument 23 with an
    // empty branch and year.
    s.insert();
    fillNewRow(s);
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_EQ(s.fieldByName(u"schedule_year").asInteger(), 2027) << "an empty year takes the folder's";
    // The new row is now current and has no serial numbers of its own.
    EXPECT_EQ(serials(), QStringList());
    gotoInstrument(21);
    EXPECT_EQ(serials().size(), 3);
}

// Each named as the grid's column over it, never by an internal field name.
TEST_F(Rules, RequiredValuesAreReportedOneAtATimeInFieldOrder)
{
    // Each step pairs the message expected from a post with the fill that satisfies it.
    struct Step
    {
        const char *message;
        std::function<void()> fill;
    };
    // The messages follow field order: place, instrument, month, count, SI category, maintenance
    // type, service. The branch is never filled, yet the final post succeeds. g(39) is in no
    // maintenance_types.txt line, so the next post names the same field again, while g(32) is
    // accepted.
    const std::vector<Step> steps{
        {"Поле 'Оборудование' должно иметь значение.", [&] { s.fieldByName(u"service_place_id").setAsString(g(41)); }},
        {"Поле 'Прибор | Наименование' должно иметь значение.", [&] { s.fieldByName(u"instrument_id").setAsString(g(23)); }},
        {"Поле 'М-ц' должно иметь значение.", [&] { s.fieldByName(u"schedule_month").setAsInteger(7); }},
        {"Поле 'К-во | Рабочих' должно иметь значение.", [&] { s.fieldByName(u"count_perfect").setAsInteger(1); }},
        {"Поле 'Категория СИ' должно иметь значение.", [&] { s.fieldByName(u"si_category_id").setAsString(g(51)); }},
        {"Поле 'Сфера ГМК' должно иметь значение.", [&] { s.fieldByName(u"maintenance_type_id").setAsString(g(39)); }},
        {"Поле 'Сфера ГМК' должно иметь значение.", [&] { s.fieldByName(u"maintenance_type_id").setAsString(g(32)); }},
        {"Поле 'Вид работ' должно иметь значение.", [&] { s.fieldByName(u"service_id").setAsString(g(71)); }},
    };
    s.insert();
    for (const Step &step : steps) {
        // expectMessage scripts the answer for the next message box, and each failed post here
        // shows exactly one.
        desktop.expectMessage(MessageButton::Ok);
        // user returns false because the post is refused and the error goes to the default
        // handling.
        EXPECT_FALSE(user([&] { s.post(); }));
        const Message &m = lastMessage();
        EXPECT_EQ(m.text, QString::fromUtf8(step.message));
        EXPECT_EQ(m.caption, QStringLiteral("Графики"));
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_EQ(m.buttons, MessageButtons(MessageButton::Ok));
        EXPECT_EQ(s.state(), memtable::TableState::Insert) << "the row keeps its values and state";
        step.fill();
    }
    EXPECT_TRUE(user([&] { s.post(); }));
    // The total is the fixture's two rows plus the one just posted.
    EXPECT_EQ(s.totalRowCount(), 3);
    // Index 1 of the captured key holds the new row's instrument, g(23).
    EXPECT_EQ(rules.capturedNewKey()[1], QVariant(g(23)));
}

TEST_F(Rules, ARepeatedKeyIsRefusedAsDuplicate)
{
    // Every key value matches row 21's, and only the year differs.
    s.insert();
    s.fieldByName(u"maintenance_type_id").setAsString(g(31));
    s.fieldByName(u"service_place_id").setAsString(g(41));
    s.fieldByName(u"client_branch_id").setAsString(g(61));
    s.fieldByName(u"instrument_id").setAsString(g(21));
    s.fieldByName(u"schedule_month").setAsInteger(3);
    // The year 2030 differs from row 21's 2027, yet the row is still a duplicate, so the year
    // takes no part in the check.
    s.fieldByName(u"schedule_year").setAsInteger(2030);
    s.fieldByName(u"count_perfect").setAsInteger(1);
    s.fieldByName(u"si_category_id").setAsString(g(51));
    s.fieldByName(u"service_id").setAsString(g(71));
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(user([&] { s.post(); }));
    // The collision produces a single message box.
    EXPECT_EQ(desktop.messages().size(), 1u) << "one message, not the database error";
    EXPECT_EQ(lastMessage().text, QStringLiteral("Дублирование записей"));
    // Unlike the required-value messages, this one has no caption and no icon.
    EXPECT_TRUE(lastMessage().caption.isEmpty());
    EXPECT_EQ(lastMessage().icon, MessageIcon::None);
    EXPECT_EQ(s.state(), memtable::TableState::Insert);
    EXPECT_EQ(s.fieldByName(u"schedule_year").asInteger(), 2030);
}

TEST_F(Rules, ChoosingAnInstrumentOverwritesTheCopies)
{
    gotoInstrument(21);
    s.edit();
    // Text typed into a copy is overwritten when the instrument changes afterwards.
    s.fieldByName(u"CustomInstrumentModel").setAsString(QStringLiteral("набрано"));
    s.fieldByName(u"instrument_id").setAsString(g(23));
    // Instrument 23's model column is empty in instruments.txt, so the copy becomes null rather
    // than keeping the typed text.
    EXPECT_TRUE(s.fieldByName(u"CustomInstrumentModel").isNull()) << "the catalogue has no model";
    // Instrument 23 is in category g(11), whose measure type is g(1).
    EXPECT_EQ(s.fieldByName(u"mt_id").asString(), g(1));
    s.fieldByName(u"instrument_id").setAsString(g(22));
    EXPECT_EQ(s.fieldByName(u"mt_id").asString(), g(2));
    EXPECT_EQ(s.fieldByName(u"CustomInstrumentModel").asString(), QStringLiteral("ТСП-8053"));
    // A copy edited after the instrument was chosen stands through the post.
    s.fieldByName(u"CustomLowRange").setAsString(QStringLiteral("-40"));
    // Month 11 is a key change, so the post also moves the row's serial numbers.
    s.fieldByName(u"schedule_month").setAsInteger(11);
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_EQ(s.fieldByName(u"CustomLowRange").asString(), QStringLiteral("-40"));
    EXPECT_EQ(serials().size(), 3) << "the serial numbers moved with the row";
    s.edit();
    // g(99) is in no instruments.txt line.
    s.fieldByName(u"instrument_id").setAsString(g(99));
    EXPECT_TRUE(s.fieldByName(u"mt_id").isNull()) << "an unknown instrument has no kind";
    s.cancel();
}

TEST_F(Rules, CtrlInsertCopiesTheRowWhichPostsOnlyAfterItsKeyChanged)
{
    gotoInstrument(21);
    // Ctrl is read when insert starts, so releasing it right after still leaves the copy made.
    desktop.setCtrlHeld(true);
    s.insert();
    desktop.setCtrlHeld(false);
    EXPECT_EQ(s.fieldByName(u"instrument_id").asString(), g(21));
    EXPECT_EQ(s.fieldByName(u"count_perfect").asInteger(), 3);
    EXPECT_EQ(s.fieldByName(u"mt_id").asString(), g(1));
    // The copy's key equals the current row's key, so nothing counts as changed yet.
    EXPECT_FALSE(rules.keyChanged());
    desktop.expectMessage(MessageButton::Ok);
    // Posting the unchanged copy collides with row 21's key.
    EXPECT_FALSE(user([&] { s.post(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Дублирование записей"));
    // Month 9 gives the copy a key of its own, so it posts.
    s.fieldByName(u"schedule_month").setAsInteger(9);
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_EQ(serials(), QStringList()) << "the copy has no serial numbers";
    gotoInstrument(21);
    EXPECT_EQ(s.fieldByName(u"schedule_month").asInteger(), 3);
    EXPECT_EQ(serials().size(), 3) << "they stay with the copied row";
    // Without Ctrl a new row starts empty.
    s.insert();
    EXPECT_TRUE(s.fieldByName(u"instrument_id").isNull());
    s.cancel();
}

TEST_F(Rules, DeletingAsksFirstAndTheRowPostedLastBecomesCurrent)
{
    // Instrument 22's row is edited and posted, which makes it the row posted last.
    gotoInstrument(22);
    s.edit();
    s.fieldByName(u"notes").setAsString(QStringLiteral("последняя"));
    ASSERT_TRUE(user([&] { s.post(); }));
    // The flag is cleared so that the refused deletion below can be shown to leave the document
    // unmodified.
    doc.setModified(false);
    gotoInstrument(21);
    // No refuses the confirmation, and No is also the box's default button.
    desktop.expectMessage(MessageButton::No);
    EXPECT_FALSE(user([&] { s.remove(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Хотите удалить запись?"));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("Внимание"));
    EXPECT_EQ(lastMessage().icon, MessageIcon::Question);
    EXPECT_EQ(lastMessage().defaultButton, MessageButton::No);
    EXPECT_EQ(s.totalRowCount(), 2);
    EXPECT_FALSE(doc.isModified());
    desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(user([&] { s.remove(); }));
    EXPECT_EQ(s.totalRowCount(), 1);
    EXPECT_TRUE(doc.isModified());
    // After row 21 is deleted, the current row is the one posted last, instrument 22's.
    EXPECT_EQ(s.fieldByName(u"notes").asString(), QStringLiteral("последняя"));
    EXPECT_EQ(v.totalRowCount(), 3) << "serial numbers of a deleted row stay in the table";
}

TEST_F(Rules, DeleteAllCountsRowsAFilterHidesAndAsksTwice)
{
    // Month 5 shows only instrument 22's row. Row 21 is hidden but is still counted and deleted.
    s.setFilterText(QStringLiteral("schedule_month = 5"));
    s.setFiltered(true);
    ASSERT_EQ(s.recordCount(), 1);
    ASSERT_TRUE(rules.canDeleteAll());
    // The first pass answers Yes then No to the two questions, and the second pass answers Yes to
    // both. After the loop every row is gone.
    for (MessageButton second : {MessageButton::No, MessageButton::Yes}) {
        desktop.expectMessage(MessageButton::Yes);
        desktop.expectMessage(second);
        rules.acDataSetDeleteAllExecute();
        const auto &m = desktop.messages();
        EXPECT_EQ(m[m.size() - 2].text, QStringLiteral("Хотите удалить записи?"));
        // 2 counts both schedule rows, including the one the filter hides.
        EXPECT_EQ(m.back().text, QStringLiteral("Будет удалено 2 записей.\nПродолжить удаление?"));
        EXPECT_EQ(m.back().caption, QStringLiteral("Внимание"));
        EXPECT_EQ(m.back().defaultButton, MessageButton::No);
    }
    EXPECT_EQ(s.totalRowCount(), 0);
    // The serial numbers go too, unlike a single row's deletion.
    EXPECT_EQ(v.totalRowCount(), 0);
    EXPECT_TRUE(s.isActive());
    EXPECT_TRUE(doc.isModified());
    // With no rows left, the command is no longer offered.
    EXPECT_FALSE(rules.canDeleteAll());
    desktop.expectMessage(MessageButton::No);
    rules.acDataSetDeleteAllExecute(); // nothing to lose, but the command still asks when run
}

TEST(ErrorText, AFullStopFollowsTextsEndingAfterIt)
{
    // A full stop is added unless the text ends with '.', '!' or ')'. So "Что?" gets one, as do
    // texts ending in a letter or a digit, and an empty text stays empty.
    const std::vector<std::pair<QString, QString>> cases{
        {"Поле 'М-ц' должно иметь значение", "Поле 'М-ц' должно иметь значение."},
        {"Готово.", "Готово."},
        {"Что?", "Что?."},
        {"Ошибка!", "Ошибка!"},
        {"(скобка)", "(скобка)"},
        {"Диапазон 0-12", "Диапазон 0-12."},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(errorText(in), out) << in.toStdString();
}

} // namespace
} // namespace tabulon::test
