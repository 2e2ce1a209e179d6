// Undo and redo of the changes posted to the schedule and its serial numbers: every kind of
// change undone and redone with the files saved and compared after each move, the modified flag
// following the history, and steps that can no longer be replayed.
#include "rulesfixture.h"

#include "data/changehistory.h"

namespace tabulon::test {
namespace {

// The bytes of both saved files, compared as one value.
struct Files
{
    QByteArray schedule, serials;
    bool operator==(const Files &) const = default;
};

// gtest calls this to print Files when a comparison fails, so both files show up in full.
void PrintTo(const Files &f, std::ostream *os)
{
    *os << "\nschedule.txt:\n" << f.schedule.toStdString() << "vendor_numbers.txt:\n" << f.serials.toStdString();
}

struct HistoryFixture : RulesFixture
{
    // Bound once when the fixture is built, to the history of doc.
    ChangeHistory &history = doc.history();

    // Each save must succeed through user(); the files are then read back from disk, so every
    // comparison is of what was written.
    Files save()
    {
        EXPECT_TRUE(user([&] { doc.save(); }));
        return Files{folder.readBytes("schedule.txt"), folder.readBytes("vendor_numbers.txt")};
    }

    void addSerial(const char *number)
    {
        // The new number goes under the schedule row at the cursor.
        v.insert();
        v.fieldByName(u"vendor_number").setAsString(QString::fromLatin1(number));
        ASSERT_TRUE(user([&] { v.post(); }));
    }

    void gotoSerial(const char *number)
    {
        // Fails the test if the number is not found among the serial numbers shown.
        ASSERT_TRUE(v.locate({QStringLiteral("vendor_number")}, {QString::fromLatin1(number)}));
    }

    void insertRow(int instrument, int month)
    {
        desktop.setCtrlHeld(false);
        s.insert();
        // The year too: in loading mode no rule gives it.
        const QStringList names{"maintenance_type_id", "service_place_id", "client_branch_id", "instrument_id",
                                "schedule_month", "schedule_year", "count_perfect", "si_category_id", "service_id"};
        // The values pair with names by position; the year 2027 is set here, because in loading
        // mode no rule fills it in.
        const QStringList values{g(31), g(41), g(62), g(instrument), QString::number(month), "2027", "1", g(51), g(71)};
        for (int i = 0; i < names.size(); ++i)
            s.fieldByName(names[i]).setAsString(values[i]);
        ASSERT_TRUE(user([&] { s.post(); }));
    }

    void editRow(int instrument, const char *field, int value)
    {
        // The row is found by its instrument, then one integer field is changed and posted as the
        // user would.
        gotoInstrument(instrument);
        s.edit();
        s.fieldByName(QString::fromLatin1(field)).setAsInteger(value);
        ASSERT_TRUE(user([&] { s.post(); }));
    }
};

// A change together with the exact step text and undo caption it must leave in the history.
struct Case
{
    const char *name;
    std::function<void(HistoryFixture &)> change;
    const char *step; // the step's text in the history
    const char *undoCaption;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Each change leaves exactly one step. DeleteAll confirms twice and empties both tables, which the
// step counts as 2 rows. The key change moves instrument 21 from March to April, and its serial
// numbers must move with it.
const Case kCases[] = {
    {"Edit", [](HistoryFixture &f) { f.editRow(22, "count_perfect", 7); },
     "Изменение строки: Термометр ТСП-8053, май", "Отменить: изменение строки"},
    {"Insert", [](HistoryFixture &f) { f.insertRow(23, 9); },
     "Добавление строки: Манометр без модели, сентябрь", "Отменить: добавление строки"},
    {"Delete",
     [](HistoryFixture &f) {
         f.gotoInstrument(22);
         // Deleting asks first; the Yes is queued before remove().
         f.desktop.expectMessage(MessageButton::Yes);
         ASSERT_TRUE(f.user([&] { f.s.remove(); }));
     },
     "Удаление строки: Термометр ТСП-8053, май", "Отменить: удаление строки"},
    {"DeleteAll",
     [](HistoryFixture &f) {
         f.desktop.expectMessage(MessageButton::Yes);
         f.desktop.expectMessage(MessageButton::Yes);
         f.rules.acDataSetDeleteAllExecute();
         ASSERT_EQ(f.s.totalRowCount(), 0);
         ASSERT_EQ(f.v.totalRowCount(), 0);
     },
     "Удаление 2 строк", "Отменить: удаление 2 строк"},
    {"KeyChangeTakesTheSerialNumbers", [](HistoryFixture &f) { f.editRow(21, "schedule_month", 4); },
     "Изменение строки: Манометр МП-100, апрель", "Отменить: изменение строки"},
    {"SerialNumberAdded",
     [](HistoryFixture &f) {
         f.gotoInstrument(22);
         f.addSerial("0245157");
     },
     "Заводской номер 0245157 добавлен", "Отменить: заводской номер 0245157 добавлен"},
    {"SerialNumberDeleted",
     [](HistoryFixture &f) {
         f.gotoInstrument(21);
         f.gotoSerial("A2");
         f.desktop.expectMessage(MessageButton::Yes);
         ASSERT_TRUE(f.user([&] { f.v.remove(); }));
     },
     "Заводской номер A2 удалён", "Отменить: заводской номер A2 удалён"},
    {"SerialNumberEdited",
     [](HistoryFixture &f) {
         f.gotoInstrument(21);
         f.gotoSerial("A3");
         f.v.edit();
         f.v.fieldByName(u"notes").setAsString(QStringLiteral("в ремонте"));
         ASSERT_TRUE(f.user([&] { f.v.post(); }));
     },
     "Заводской номер A3 изменён", "Отменить: заводской номер A3 изменён"},
};

struct EveryChange : HistoryFixture, ::testing::WithParamInterface<Case>
{
};

// Each change is undone, redone, saved, undone and redone again. After every move the modified
// flag and the files are checked against the loaded state and the changed one.
TEST_P(EveryChange, IsUndoneAndRedoneWithTheFilesAndTheModifiedFlag)
{
    const Files loaded = save();
    EXPECT_FALSE(doc.isModified());

    GetParam().change(*this);
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QString::fromUtf8(GetParam().step));
    EXPECT_EQ(history.undoCaption(), QString::fromUtf8(GetParam().undoCaption));
    EXPECT_TRUE(doc.isModified());

    // Back to the state loaded: nothing to save.
    const QString undone = history.undoCaption().section(QStringLiteral(": "), 1);
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(history.undoCaption(), QStringLiteral("Отменить"));
    EXPECT_EQ(history.redoCaption(), QStringLiteral("Повторить: ") + undone);
    // Undoing back to the loaded state must write exactly the bytes saved at first.
    EXPECT_EQ(save(), loaded);

    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(doc.isModified());
    const Files changed = save();
    EXPECT_NE(changed, loaded);
    EXPECT_FALSE(doc.isModified());

    // Saved after the change: undoing it now leaves something to save.
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(save(), loaded);
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(save(), changed);

    // The same again from a fresh load of what was saved: the files alone tell.
    doc.load(view);
    EXPECT_EQ(history.count(), 0) << "loading a folder starts a new history";
    EXPECT_EQ(save(), changed);
}

INSTANTIATE_TEST_SUITE_P(History, EveryChange, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

using History = HistoryFixture;

// After undoing the key change, the cursor is on the row undone, back in month 3, with its three
// serial numbers under it; redo takes all of them to month 4.
TEST_F(History, TheRowsUnderTheCursorFollowTheStep)
{
    editRow(21, "schedule_month", 4);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(s.fieldByName(u"instrument_id").asString(), g(21)) << "the grid shows the row undone";
    EXPECT_EQ(s.fieldByName(u"schedule_month").asInteger(), 3);
    EXPECT_EQ(serials(), (QStringList{"A1", "A2", "A3"})) << "the serial numbers are back under the old key";
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(s.fieldByName(u"schedule_month").asInteger(), 4);
    EXPECT_EQ(serials(), (QStringList{"A1", "A2", "A3"}));
}

// moveTo(n) puts the history after n steps, and 0 is before any. Saving after two edits makes
// position 2 the saved point. Editing at position 1 drops the undone step, so the count is 2 and
// the saved state can no longer be reached.
TEST_F(History, ModifiedFollowsTheStepLastSavedAndANewChangeEndsTheUndoneSteps)
{
    editRow(22, "count_perfect", 7);
    editRow(22, "count_perfect", 8);
    save();
    ASSERT_TRUE(history.moveTo(0));
    EXPECT_TRUE(doc.isModified());
    ASSERT_TRUE(history.moveTo(2));
    EXPECT_FALSE(doc.isModified()) << "back at the step saved";
    ASSERT_TRUE(history.moveTo(1));
    editRow(22, "count_perfect", 9); // the saved step is gone with the undone one
    EXPECT_EQ(history.count(), 2);
    EXPECT_TRUE(doc.isModified());
    ASSERT_TRUE(history.moveTo(0));
    EXPECT_TRUE(doc.isModified()) << "the state saved is no longer in the history";
    EXPECT_FALSE(history.undo()) << "nothing left to undo";
}

// The unposted edit of row 21 is dropped before the undo, so row 21 keeps 3 and the undo puts row
// 22 back to 2.
TEST_F(History, APendingRowIsCancelledBeforeTheHistoryMoves)
{
    editRow(22, "count_perfect", 7);
    gotoInstrument(21);
    s.edit();
    s.fieldByName(u"count_perfect").setAsInteger(5);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(s.state(), memtable::TableState::Browse);
    gotoInstrument(21);
    EXPECT_EQ(s.fieldByName(u"count_perfect").asInteger(), 3);
    gotoInstrument(22);
    EXPECT_EQ(s.fieldByName(u"count_perfect").asInteger(), 2);
}

// Changes made behind the history's back (here: in loading mode, which records nothing) are
// the only way a step can meet rows it does not expect; the step then changes nothing.
TEST_F(History, AStepThatCollidesOrFindsItsRowChangedChangesNothing)
{
    // Two recorded steps: row 22 deleted, then row 21 edited to 4.
    gotoInstrument(22);
    desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(user([&] { s.remove(); }));
    editRow(21, "count_perfect", 4);

    // Loading mode records nothing. Taking the deleted key again and setting row 21 to 6 leaves
    // the history at index 2, with rows that no longer match its steps.
    doc.setLoading(true);
    insertRow(22, 5); // the deleted row's key, taken again
    gotoInstrument(21);
    s.edit();
    s.fieldByName(u"count_perfect").setAsInteger(6);
    s.post();
    doc.setLoading(false);
    const Files before = save();

    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(lastMessage().text, QStringLiteral("Шаг «Изменение строки: Манометр МП-100, март» нельзя отменить: "
                                                 "строки, которую он изменил, в графике уже нет или она изменена.\n"
                                                 "Ничего не изменено."));
    // A refused step leaves the index and the files as they were.
    EXPECT_EQ(history.index(), 2);
    EXPECT_EQ(save(), before);

    // The first step cannot be reached either: the move stops where it must.
    desktop.expectMessage(MessageButton::Ok);
    // The move stops at the first step it cannot undo, so the index stays at 2.
    EXPECT_FALSE(history.moveTo(0));
    EXPECT_EQ(history.index(), 2);
    EXPECT_EQ(save(), before);

    // Put the row back as the step expects: the edit undoes, the delete still collides.
    doc.setLoading(true);
    gotoInstrument(21);
    s.edit();
    s.fieldByName(u"count_perfect").setAsInteger(4);
    s.post();
    doc.setLoading(false);
    // With row 21 back at 4 the edit undoes to index 1, and the delete then meets the key that was
    // taken again.
    ASSERT_TRUE(history.undo());
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("в графике уже есть строка с тем же ключом")));
    EXPECT_EQ(history.index(), 1);
}

// A1 is deleted under row 21 and then added back in loading mode, so undoing the delete would
// duplicate it; the undo is refused and the index stays at 1.
TEST_F(History, ASerialNumberThatCannotComeBackChangesNothing)
{
    gotoInstrument(21);
    gotoSerial("A1");
    desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(user([&] { v.remove(); }));
    doc.setLoading(true);
    v.insert();
    v.fieldByName(u"vendor_number").setAsString(QStringLiteral("A1"));
    v.post();
    doc.setLoading(false);
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("такой заводской номер под этой строкой графика уже есть")));
    EXPECT_EQ(history.index(), 1);
}

// A post refused as a duplicate key must record no step; the cancel then drops the rejected edit.
TEST_F(History, AKeyChangeRefusedByARuleLeavesNoStep)
{
    insertRow(23, 5);
    const int steps = history.count();
    // Moving the new row onto the key of another fails as a duplicate: nothing to undo.
    gotoInstrument(23);
    s.edit();
    s.fieldByName(u"instrument_id").setAsString(g(22));
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(user([&] { s.post(); }));
    s.cancel();
    EXPECT_EQ(history.count(), steps);
}

} // namespace
} // namespace tabulon::test
