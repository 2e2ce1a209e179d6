// «Свойства графика»: the client and the year changed as one step of the history, the rows the
// new year lifts in the same step, undo giving back values, rows and files; what Save writes
// and what the folder reads back; the modified flag following the history.
#include "rulesfixture.h"

#include "data/changehistory.h"
#include "schedule/scheduleproperties.h"

#include <QDate>

namespace tabulon::test {
namespace {

struct Properties : RulesFixture
{
    // The document's own history; each test counts its steps from here.
    ChangeHistory &history = doc.history();
    // Runs against the same document whose history is checked.
    SchedulePropertiesCommand command{doc};

    // Saves through user(), which must report success, then snapshots the folder without the lock
    // file, so two snapshots compare only the saved data.
    std::map<QString, QByteArray> saved()
    {
        EXPECT_TRUE(user([&] { doc.save(); }));
        auto files = folder.snapshot();
        files.erase(QStringLiteral(".tabulon.lock"));
        return files;
    }

    // Reads schedule_year at each index below recordCount(). The filter test switches filtering
    // off first so that every row is counted.
    QList<qint64> rowYears()
    {
        QList<qint64> years;
        for (int i = 0; i < s.recordCount(); ++i)
            years << s.valueAt(i, s.fieldByName(u"schedule_year")).toLongLong();
        return years;
    }

    // The fixture's folder with a config.ini of the test's own.
    void loadWithIni(const QString &ini)
    {
        writeFolder();
        folder.write("config.ini", ini);
        doc.load(view);
    }

    QString client() { return doc.tables().tSetup.fieldByName(u"client_name").asString(); }
    qint64 year() { return doc.tables().tSetup.fieldByName(u"year").asInteger(); }

    // The folder as the program opens it next time.
    struct Reopened
    {
        ScriptedDesktop desktop;
        ScheduleDocument doc{desktop};
    };
    std::unique_ptr<Reopened> reopen()
    {
        auto r = std::make_unique<Reopened>();
        SilentDocumentView v;
        r->doc.setFolder(folder.path());
        r->doc.load(v);
        return r;
    }
};

TEST_F(Properties, OneStepChangesBothAndUndoGivesBackBothTheRowsAndTheFiles)
{
    // Saved first, so these bytes are the baseline that undo must return to, and the document
    // starts unmodified.
    const auto files = saved();
    ASSERT_EQ(rowYears(), QList<qint64>({2027, 2027})) << "the second row's 2026 was lifted as it was read";
    const int steps = history.count();

    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ООО «Ромашка»"), 2029}); }));
    ASSERT_EQ(history.count(), steps + 1) << "one step";
    // The step text lists the new year, the client and how many rows were lifted; here both rows
    // go from 2027 to 2029.
    EXPECT_EQ(history.step(steps).text(), QStringLiteral("Свойства графика: год 2029, заказчик ООО «Ромашка»; в 2 строках год поднят до 2029"));
    EXPECT_EQ(history.undoCaption(), QStringLiteral("Отменить: свойства графика"));
    EXPECT_EQ(year(), 2029);
    EXPECT_EQ(client(), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(rowYears(), QList<qint64>({2029, 2029}));
    EXPECT_EQ(rules.settingsYear(), 2029) << "edits now hold rows at the new year";
    EXPECT_TRUE(doc.isModified());

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(year(), 2027);
    EXPECT_EQ(client(), QStringLiteral("ООО «Тест»"));
    EXPECT_EQ(rowYears(), QList<qint64>({2027, 2027}));
    // Undo brings the history back to the saved point, so the document is no longer modified.
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(saved(), files) << "the tables byte for byte, config.ini untouched";

    ASSERT_TRUE(history.redo());
    EXPECT_EQ(year(), 2029);
    EXPECT_EQ(client(), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(rowYears(), QList<qint64>({2029, 2029}));
    EXPECT_TRUE(doc.isModified());
}

TEST_F(Properties, RowsTheUsersFilterHidesAreLiftedAndPutBackToo)
{
    s.setFilterText(QStringLiteral("schedule_month = 3"));
    s.setFiltered(true);
    ASSERT_EQ(s.recordCount(), 1);
    // rowsLifted counts both rows though the filter shows only one, and run lifts both. The filter
    // is switched off before the years are read.
    EXPECT_EQ(command.rowsLifted(2028), 2);
    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ООО «Тест»"), 2028}); }));
    s.setFiltered(false);
    EXPECT_EQ(rowYears(), QList<qint64>({2028, 2028}));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(rowYears(), QList<qint64>({2027, 2027}));
}

TEST_F(Properties, RowsWithEmptyKeyFieldsAreFoundAgain)
{
    // No branch in one row: a key may hold an empty value, here its first.
    scheduleRows[0][2] = "";
    serialRows.clear();
    writeFolder();
    doc.load(view);
    ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    // Undo and redo both find the row again by its key, empty first value included.
    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ООО «Тест»"), 2028}); }));
    EXPECT_EQ(rowYears(), QList<qint64>({2028, 2028}));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(rowYears(), QList<qint64>({2027, 2027}));
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(rowYears(), QList<qint64>({2028, 2028}));
}

TEST_F(Properties, AYearGoingDownLeavesTheRowsAsTheyAre)
{
    // A lower year lifts nothing, so the step text names only the year.
    EXPECT_EQ(command.rowsLifted(2025), 0);
    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ООО «Тест»"), 2025}); }));
    EXPECT_EQ(history.step(history.count() - 1).text(), QStringLiteral("Свойства графика: год 2025"));
    EXPECT_EQ(rowYears(), QList<qint64>({2027, 2027}));
    saved();
    const auto next = reopen();
    EXPECT_EQ(next->doc.tables().tSetup.fieldByName(u"year").asInteger(), 2025);
    EXPECT_EQ(next->doc.tables().tSchedule.totalRowCount(), 2);
    // A row may now be given a year down to the new one.
    gotoInstrument(21);
    s.edit();
    // 2026 is below the rows' 2027 but not below the new year 2025, so the post keeps it.
    s.fieldByName(u"schedule_year").setAsInteger(2026);
    ASSERT_TRUE(user([&] { s.post(); }));
    EXPECT_EQ(s.fieldByName(u"schedule_year").asInteger(), 2026);
}

TEST_F(Properties, SaveWritesConfigIniKeepingItsOtherLinesAndTheFolderReadsItBack)
{
    // CRLF line ends, a comment, an extra key and a second section. After the save only year and
    // client differ, and the file is written in Windows-1251.
    loadWithIni("; записано вручную\r\n[info]\r\nyear=2027\r\nclient=ООО «Тест»\r\nmanager=Петров\r\n"
                "[print]\r\ncopies=2\r\n");
    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ПАО «Завод»"), 2028}); }));
    saved();
    EXPECT_EQ(folder.readBytes("config.ini"),
              TestFolder::cp1251("; записано вручную\r\n[info]\r\nyear=2028\r\nclient=ПАО «Завод»\r\nmanager=Петров\r\n"
                                 "[print]\r\ncopies=2\r\n"));
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.changedOnDisk().isEmpty()) << "what was written is what the next save compares with";

    const auto next = reopen();
    EXPECT_TRUE(next->doc.loadReport().isEmpty()) << next->doc.loadReport().text().toStdString();
    EXPECT_EQ(next->doc.tables().tSetup.fieldByName(u"year").asInteger(), 2028);
    EXPECT_EQ(next->doc.tables().tSetup.fieldByName(u"client_name").asString(), QStringLiteral("ПАО «Завод»"));
    Table &rows = next->doc.tables().tSchedule;
    // Every row read back holds 2028, lifted by the command and then saved.
    for (rows.first(); !rows.eof(); rows.next())
        EXPECT_EQ(rows.fieldByName(u"schedule_year").asInteger(), 2028);
}

TEST_F(Properties, TheModifiedFlagFollowsTheHistoryAndOnlyChangedSettingsAreWritten)
{
    // LF line ends and a trailing comment, both expected unchanged after a write.
    loadWithIni("[info]\nyear=2027\nclient=ООО «Тест»\n; не трогать\n");
    const QByteArray ini = folder.readBytes("config.ini");
    saved();
    EXPECT_EQ(folder.readBytes("config.ini"), ini) << "no change, no write";

    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ООО «Другой»"), 2027}); }));
    EXPECT_TRUE(doc.isModified());
    // Undo back to the saved point clears the flag; redo sets it again.
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(doc.isModified());
    ASSERT_TRUE(history.redo());
    saved();
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(folder.readBytes("config.ini"), TestFolder::cp1251("[info]\nyear=2027\nclient=ООО «Другой»\n; не трогать\n"))
        << "its own line ends kept";
    // Undoing a step that is already saved makes the document modified, and saving then writes the
    // original bytes back.
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(doc.isModified()) << "the files hold the step undone";
    saved();
    EXPECT_EQ(folder.readBytes("config.ini"), ini);
}

TEST_F(Properties, ValuesThatChangeNothingOrAreRefusedMakeNoStep)
{
    struct Case
    {
        const char *what;
        ScheduleProperties values;
        const char *says; // empty: no message
    };
    // The first two cases change nothing, so they show no message. The rest are refused with a
    // message naming the rule: a blank client, a year outside 1900–2999, a character Windows-1251
    // has no byte for, a line break, or 256 characters against a limit of 255.
    const Case cases[] = {
        {"the same values", {QStringLiteral("ООО «Тест»"), 2027}, ""},
        {"the same client with blanks around", {QStringLiteral("  ООО «Тест» "), 2027}, ""},
        {"no client", {QStringLiteral("   "), 2028}, "Укажите заказчика"},
        {"a year the program does not take", {QStringLiteral("ООО «Тест»"), 1899}, "от 1900 до 2999"},
        {"a year far ahead", {QStringLiteral("ООО «Тест»"), 3000}, "от 1900 до 2999"},
        {"a character without a byte", {QStringLiteral("ООО «Тест» ☃"), 2028}, "Windows-1251"},
        {"a line break", {QStringLiteral("ООО\n«Тест»"), 2028}, "перевода строки"},
        {"a name too long", {QString(256, u'Я'), 2028}, "255"},
    };
    for (const Case &c : cases) {
        // A message is expected only for refused values, and the scripted desktop answers it with
        // Ok.
        if (*c.says)
            desktop.expectMessage(MessageButton::Ok);
        // Counted before run, so each case checks only the messages it caused.
        const size_t shown = desktop.messages().size();
        EXPECT_FALSE(command.run(c.values)) << c.what;
        EXPECT_EQ(history.count(), 0) << c.what;
        EXPECT_FALSE(doc.isModified()) << c.what;
        if (*c.says) {
            ASSERT_EQ(desktop.messages().size(), shown + 1) << c.what;
            EXPECT_TRUE(lastMessage().text.contains(QString::fromUtf8(c.says))) << c.what << ": " << lastMessage().text.toStdString();
        } else {
            EXPECT_EQ(desktop.messages().size(), shown) << c.what;
        }
    }
    EXPECT_EQ(client(), QStringLiteral("ООО «Тест»"));
    EXPECT_EQ(year(), 2027);
}

TEST_F(Properties, ARowBeingTypedIsPostedFirstAsAStepOfItsOwn)
{
    gotoInstrument(22);
    s.edit();
    s.fieldByName(u"notes").setAsString(QStringLiteral("набрано"));
    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ООО «Тест»"), 2028}); }));
    // The pending edit is posted as its own step before the properties step, so undo reverts only
    // the properties.
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(history.step(0).title(), QStringLiteral("Изменение строки"));
    EXPECT_EQ(history.step(1).title(), QStringLiteral("Свойства графика"));
    ASSERT_TRUE(history.undo());
    gotoInstrument(22);
    EXPECT_EQ(s.fieldByName(u"notes").asString(), QStringLiteral("набрано"));
    // Undo keeps the typed notes and puts back the 2027 that the properties step had lifted.
    EXPECT_EQ(s.fieldByName(u"schedule_year").asInteger(), 2027);
}

TEST_F(Properties, AFolderWithoutYearTakesTheShownYearAsItsOwnAndUndoMakesItTheClocksAgain)
{
    // Without config.ini the year is the clock's and holds no row back.
    scheduleRows[0][5] = "2020";
    // One row far below the clock's year and one far above it, to see which rows the new year
    // lifts.
    scheduleRows[1][5] = "2090";
    writeFolder();
    QFile::remove(folder.filePath("config.ini"));
    doc.load(view);
    ASSERT_FALSE(doc.yearFromFile());
    const int clock = QDate::currentDate().year();
    // With no year in the folder, the command's current values show the clock's year.
    ASSERT_EQ(command.current().year, clock);
    ASSERT_EQ(rowYears(), QList<qint64>({2020, 2090}));

    // Running with the year already shown still makes it the folder's own. The step lifts the 2020
    // row, and since the year itself is unchanged, the text names only the client and the one
    // lifted row.
    ASSERT_TRUE(user([&] { command.run({QStringLiteral("АО «Новый»"), clock}); }));
    EXPECT_TRUE(doc.yearFromFile());
    EXPECT_EQ(rowYears(), QList<qint64>({clock, 2090})) << "as opening the saved folder would lift it";
    EXPECT_EQ(history.step(0).text(),
              QStringLiteral("Свойства графика: заказчик АО «Новый»; в 1 строке год поднят до %1").arg(clock));
    saved();
    const auto next = reopen();
    EXPECT_TRUE(next->doc.yearFromFile());
    EXPECT_EQ(next->doc.tables().tSetup.fieldByName(u"year").asInteger(), clock);

    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(doc.yearFromFile());
    EXPECT_EQ(rules.settingsYear(), 0);
    EXPECT_EQ(rowYears(), QList<qint64>({2020, 2090}));
    EXPECT_TRUE(doc.settingsChanged()) << "the folder's config.ini now holds the year";
    // Saved again, config.ini keeps no year: the folder opens with the clock's, lifting nothing.
    saved();
    // With the year undone, and the client of a folder that had no config.ini, the written file
    // holds an empty client and no year line.
    EXPECT_EQ(folder.readBytes("config.ini"), "[info]\r\nclient=\r\n");
    const auto again = reopen();
    EXPECT_FALSE(again->doc.yearFromFile());
    Table &rows = again->doc.tables().tSchedule;
    rows.first();
    // Reopened without a year, the folder leaves the 2020 row unlifted.
    EXPECT_EQ(rows.fieldByName(u"schedule_year").asInteger(), 2020);
}

TEST_F(Properties, AStepWhoseRowsWereChangedSinceRefusesAndChangesNothing)
{
    ASSERT_TRUE(user([&] { command.run({QStringLiteral("ООО «Тест»"), 2028}); }));
    // A row changed behind the history's back (as another cursor could).
    Table other(QStringLiteral("other"));
    // A second cursor on the same data changes the first row after the step, outside the history.
    other.attachTo(s);
    other.open();
    other.first();
    other.edit();
    other.fieldByName(u"schedule_year").setAsInteger(2030);
    other.post();
    desktop.expectMessage(MessageButton::Ok);
    // Undo finds that a row the step changed has changed since, so it refuses, with a message
    // naming the step.
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("Свойства графика"))) << lastMessage().text.toStdString();
    EXPECT_EQ(year(), 2028) << "the settings stay with the rows";
    // The history stays after the step, since nothing was undone.
    EXPECT_EQ(history.index(), 1);
}

} // namespace
} // namespace tabulon::test
