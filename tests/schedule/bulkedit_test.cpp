// One field set on many selected schedule rows, and selected rows deleted: one step of the
// history each, undone to the very bytes of the files; a row the rules refuse changes none; the
// serial numbers follow each row's new key; plural forms of the counts.
#include "rulesfixture.h"

#include "data/changehistory.h"
#include "data/counttext.h"
#include "schedule/bulkedit.h"

#include <QDate>
#include <QDir>

namespace tabulon::test {
namespace {

using memtable::RowId;

// 50 instruments times 10 months gives the 500 schedule rows.
constexpr int kInstruments = 50;
constexpr int kMonths = 10; // months 11 and 12 stay free for moves
constexpr int kFirstInstrument = 1000;

// 500 schedule rows: 50 pressure gauges, each in months 1 to 10, the even ones in Цех 1, the odd
// ones in Цех 2; the March row of each has two serial numbers.
struct Campaign : RulesFixture
{
    // history is the document's own, so the steps BulkEdit records appear in it.
    ChangeHistory &history = doc.history();
    BulkEdit bulk{doc};

    void SetUp() override
    {
        // Both row lists are cleared before the campaign's rows go in, so writeFolder writes only
        // these.
        scheduleRows.clear();
        serialRows.clear();
        QString instruments = QStringLiteral("instrument_category_id|instrument_id|instrument_name|instrument_model|"
                                             "check_period|precision_class|low_range|high_range|unit|\n");
        for (int i = 0; i < kInstruments; ++i) {
            const QString id = g(kFirstInstrument + i);
            const QString branch = g(i % 2 == 0 ? 61 : 62);
            // The model is МП- followed by the instrument's index, which is how the refusal texts
            // name each row, e.g. "Манометр МП-0".
            instruments += QStringLiteral("%1|%2|Манометр|МП-%3|12|1,5|0|1,6|МПа|\n").arg(g(11), id).arg(i);
            for (int m = 1; m <= kMonths; ++m)
                scheduleRows.push_back({g(31), g(41), branch, id, QString::number(m), "2027", "2", "", g(51), g(71),
                                        g(1), "", "", "", "", "", "", ""});
            for (int n = 1; n <= 2; ++n)
                serialRows.push_back({branch, g(31), g(41), id, "3", g(71), g(51), QStringLiteral("N%1-%2").arg(i).arg(n), ""});
        }
        writeFolder();
        folder.write("instruments.txt", instruments);
        doc.setFolder(folder.path());
        doc.load(view);
        ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
        ASSERT_EQ(s.totalRowCount(), kInstruments * kMonths);
    }

    // The rows the grid shows, top to bottom, that pred takes (instrument number from 0, month).
    std::vector<RowId> rowsWhere(const std::function<bool(int instrument, int month)> &pred)
    {
        std::vector<RowId> out;
        const memtable::Field &id = s.fieldByName(u"instrument_id");
        const memtable::Field &month = s.fieldByName(u"schedule_month");
        for (int pos = 0; pos < s.recordCount(); ++pos) {
            // The number is read from the id text after its first character, up to 8 characters,
            // and kFirstInstrument is subtracted. The instrument made from g(1003) comes back as
            // 3.
            const int instrument = s.valueAt(pos, id).toString().mid(1, 8).toInt() - kFirstInstrument;
            if (pred(instrument, s.valueAt(pos, month).toInt()))
                out.push_back(s.rowIdAt(pos));
        }
        return out;
    }

    // Every file of the folder as a save writes it, into a folder of its own.
    std::map<QString, QByteArray> savedFiles()
    {
        TestFolder copy;
        // Each call saves into a fresh folder, so two maps compare the exact bytes of two saves.
        EXPECT_TRUE(user([&] { doc.saveAs(copy.path()); }));
        std::map<QString, QByteArray> files;
        for (const QString &name : QDir(copy.path()).entryList({"*.txt", "*.ini"}, QDir::Files))
            files[name] = copy.readBytes(name);
        // Eleven files are expected every time, so a file that goes missing or appears fails here.
        EXPECT_EQ(files.size(), 11u);
        return files;
    }

    QVariant valueOf(RowId row, const char *field) { return s.valueOf(row, s.fieldByName(QString::fromLatin1(field))); }

    // The serial numbers standing under a key (instrument from 0, month, branch).
    QStringList serialsUnder(int instrument, int month, int branch)
    {
        QStringList out;
        v.setIndexName(QString()); // every number, not only the current row's
        for (int i = 0; i < v.recordCount(); ++i)
            if (v.valueAt(i, v.fieldByName(u"instrument_id")).toString() == g(kFirstInstrument + instrument)
                && v.valueAt(i, v.fieldByName(u"schedule_month")).toInt() == month
                && v.valueAt(i, v.fieldByName(u"client_branch_id")).toString() == g(branch))
                out << v.valueAt(i, v.fieldByName(u"vendor_number")).toString();
        // The index is put back so the grid-order checks that follow see the same order as before.
        v.setIndexName(QStringLiteral("tScheduleIndex2"));
        // Sorted, so the comparison ignores the order in which the numbers are stored.
        out.sort();
        return out;
    }
};

TEST_F(Campaign, FiveHundredRowsTakeTheDateInOneStepAndOneUndoGivesBackTheSameFiles)
{
    const auto before = savedFiles();
    s.setPosition(7);
    // The cursor is parked on position 7 so the check below can prove the bulk edit leaves it
    // there.
    const RowId current = s.bookmark();
    const std::vector<RowId> all = rowsWhere([](int, int) { return true; });
    ASSERT_EQ(all.size(), 500u);

    const BulkResult result = bulk.setField(all, {BulkField::LastVerificationDate, QDate(2027, 3, 12)});
    ASSERT_TRUE(result.applied) << result.refusals.join(u'\n').toStdString();
    EXPECT_EQ(result.rows, 500);
    EXPECT_TRUE(result.refusals.isEmpty());
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QStringLiteral("Изменение 500 строк: дата последней поверки"));
    EXPECT_EQ(history.undoCaption(), QStringLiteral("Отменить: изменение 500 строк"));
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(s.bookmark(), current) << "the record cursor stays where it was";
    for (RowId id : all)
        ASSERT_EQ(valueOf(id, "verification_last_date").toDate(), QDate(2027, 3, 12));
    const auto changed = savedFiles();
    EXPECT_NE(changed.at("schedule.txt"), before.at("schedule.txt"));
    // The date touches schedule.txt only; the serial numbers file must stay byte for byte the
    // same.
    EXPECT_EQ(changed.at("vendor_numbers.txt"), before.at("vendor_numbers.txt"));

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(history.index(), 0);
    // A single undo must bring back the exact bytes of every file, and the redo below must bring
    // back those of the changed save.
    EXPECT_EQ(savedFiles(), before);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(savedFiles(), changed);
}

TEST_F(Campaign, RowsThatHoldTheValueAlreadyAreLeftOutOfTheStep)
{
    // Instruments 0 and 1 in months 1 and 2 give 4 rows.
    const std::vector<RowId> rows = rowsWhere([](int i, int m) { return i < 2 && m <= 2; });
    ASSERT_EQ(rows.size(), 4u);
    // Only rows[0] gets the date first, so the next call over all four changes just 3.
    ASSERT_TRUE(bulk.setField({rows[0]}, {BulkField::LastVerificationDate, QDate(2027, 3, 12)}).applied);
    ASSERT_EQ(history.step(0).text(), QStringLiteral("Изменение 1 строки: дата последней поверки"));

    BulkResult result = bulk.setField(rows, {BulkField::LastVerificationDate, QDate(2027, 3, 12)});
    ASSERT_TRUE(result.applied);
    EXPECT_EQ(result.rows, 3);
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(history.step(1).text(), QStringLiteral("Изменение 3 строк: дата последней поверки"));

    // The flag is cleared first, so the check below proves that a call with nothing to change does
    // not mark the document modified.
    doc.setModified(false);
    result = bulk.setField(rows, {BulkField::LastVerificationDate, QDate(2027, 3, 12)});
    EXPECT_TRUE(result.applied) << "nothing to change is not a refusal";
    EXPECT_EQ(result.rows, 0);
    EXPECT_EQ(history.count(), 2) << "and makes no step";
    EXPECT_FALSE(doc.isModified());
}

// Each case pairs the rows it selects and the change it applies with the number of rows to be
// refused and the start of the first refusal line.
struct Refusal
{
    const char *name;
    std::function<bool(int instrument, int month)> rows;
    BulkChange change;
    int refused;
    const char *firstRefusal; // how the list starts
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

// In grid order, row n is instrument*10+month, so instrument 2 in March is row 23 and instrument 1
// in January is row 11. When every row moves to month 12, each instrument's first row takes the
// key and its other 9 are refused: 50*9 = 450, the first being February, row 2. Among ten March
// rows plus instrument 0's April row moved to 11, only the April row clashes, and still no row
// changes.
const Refusal kRefusals[] = {
    {"TwoSelectedRowsTakeOneKey", [](int i, int m) { return i == 0 && (m == 3 || m == 4); },
     {BulkField::Month, 11}, 1,
     "Строка 4 (Манометр МП-0, Цех 1, апрель): Дублирование записей: такая строка уже есть в графике"},
    {"ARowTakesTheKeyOfARowNotSelected", [](int i, int m) { return (i == 2 || i == 4) && m == 3; },
     {BulkField::Month, 4}, 2, "Строка 23 (Манометр МП-2, Цех 1, март): Дублирование записей"},
    {"OneRefusedAmongManyChangesNone", [](int i, int m) { return (i < 10 && m == 3) || (i == 0 && m == 4); },
     {BulkField::Month, 11}, 1,
     "Строка 4 (Манометр МП-0, Цех 1, апрель): Дублирование записей"},
    {"EveryInstrumentsMonthsIntoOne", [](int, int) { return true; }, {BulkField::Month, 12}, 450,
     "Строка 2 (Манометр МП-0, Цех 1, февраль): Дублирование записей"},
    {"AKindOfWorkIsRequired", [](int i, int m) { return i < 3 && m == 1; }, {BulkField::KindOfWork, QVariant()}, 3,
     "Строка 1 (Манометр МП-0, Цех 1, январь): Поле 'Вид работ' должно иметь значение"},
    {"AMonthOutOfRange", [](int i, int m) { return i == 1 && m == 1; }, {BulkField::Month, 13}, 1,
     "Строка 11 (Манометр МП-1, Цех 2, январь): Значение 13 вне допустимого диапазона поля 'М-ц': от 0 до 12"},
};

struct RefusedCampaign : Campaign, ::testing::WithParamInterface<Refusal>
{
};

TEST_P(RefusedCampaign, ChangesNoRowAndListsTheRefusedOnesWithTheRulesText)
{
    const Refusal &c = GetParam();
    // The files are saved before the call so the final comparison proves a refusal leaves the disk
    // bytes untouched.
    const auto before = savedFiles();
    s.setPosition(3);
    const RowId current = s.bookmark();
    const BulkResult result = bulk.setField(rowsWhere(c.rows), c.change);
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(result.rows, 0);
    ASSERT_EQ(result.refusals.size(), c.refused) << result.refusals.join(u'\n').toStdString();
    EXPECT_EQ(result.refusedRows, c.refused);
    EXPECT_TRUE(result.refusals.front().startsWith(QString::fromUtf8(c.firstRefusal)))
        << result.refusals.front().toStdString();
    EXPECT_TRUE(desktop.messages().empty()) << "the list says it, not a message per row";
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(doc.isModified());
    // A refused edit must leave no record open in edit state and the cursor where it was.
    EXPECT_EQ(s.state(), memtable::TableState::Browse);
    EXPECT_EQ(s.bookmark(), current);
    EXPECT_EQ(savedFiles(), before);
}

// The name lambda makes each case's test name its name field.
INSTANTIATE_TEST_SUITE_P(Campaign, RefusedCampaign, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Campaign, SerialNumbersFollowEachRowsNewKeyAndComeBackOnUndo)
{
    // The March rows of the first four instruments move to November, then to the other department.
    const std::vector<RowId> rows = rowsWhere([](int i, int m) { return i < 4 && m == 3; });
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_TRUE(bulk.setField(rows, {BulkField::Month, 11}).applied);
    for (int i = 0; i < 4; ++i) {
        const int branch = i % 2 == 0 ? 61 : 62;
        EXPECT_EQ(serialsUnder(i, 11, branch), (QStringList{QStringLiteral("N%1-1").arg(i), QStringLiteral("N%1-2").arg(i)})) << i;
        EXPECT_TRUE(serialsUnder(i, 3, branch).isEmpty()) << i;
    }
    // Instrument 4 is even, so its branch is 61, and its March row was not selected.
    EXPECT_EQ(serialsUnder(4, 3, 61).size(), 2) << "a row not selected keeps its numbers";

    ASSERT_TRUE(bulk.setField(rows, {BulkField::Department, g(61)}).applied);
    // Instruments 0 and 2 are even and already in g(61), so only 1 and 3 change and the step
    // counts 2.
    EXPECT_EQ(history.step(1).text(), QStringLiteral("Изменение 2 строк: подразделение")) << "two were there already";
    EXPECT_EQ(serialsUnder(1, 11, 61).size(), 2);
    EXPECT_EQ(serialsUnder(3, 11, 61).size(), 2);
    EXPECT_TRUE(serialsUnder(1, 11, 62).isEmpty());

    // Moving to index 0 undoes both steps, so every number returns to its March key under its own
    // branch.
    ASSERT_TRUE(history.moveTo(0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(serialsUnder(i, 3, i % 2 == 0 ? 61 : 62).size(), 2) << i;
        EXPECT_TRUE(serialsUnder(i, 11, i % 2 == 0 ? 61 : 62).isEmpty()) << i;
    }
    // 2 serial numbers for each of 50 instruments: the moves and their undo neither lost nor
    // doubled a number.
    EXPECT_EQ(v.totalRowCount(), 2 * kInstruments);
}

TEST_F(Campaign, ANumberAlreadyUnderTheNewKeyStaysBehindCountedNotSaidPerRow)
{
    // A number left under instrument 0's November key by a row deleted long ago.
    v.setIndexName(QString());
    // The stray number is inserted with no index set and the document in loading mode. Both are
    // restored before the bulk edit.
    doc.setLoading(true);
    v.insert();
    const QStringList names{"client_branch_id", "maintenance_type_id", "service_place_id", "instrument_id",
                            "schedule_month", "service_id", "si_category_id", "vendor_number"};
    // Instrument 0, month 11, branch 61, number N0-1: the same number instrument 0's March row
    // carries.
    const QStringList values{g(61), g(31), g(41), g(kFirstInstrument), "11", g(71), g(51), "N0-1"};
    for (int i = 0; i < names.size(); ++i)
        v.fieldByName(names[i]).setAsString(values[i]);
    v.post();
    doc.setLoading(false);
    v.setIndexName(QStringLiteral("tScheduleIndex2"));

    // Moving instruments 0 and 1 to November, instrument 0's N0-1 already stands under the new
    // key. That one stays under March and is counted, N0-2 moves, and November ends with both.
    const BulkResult result = bulk.setField(rowsWhere([](int i, int m) { return i < 2 && m == 3; }), {BulkField::Month, 11});
    ASSERT_TRUE(result.applied);
    EXPECT_EQ(result.serialsLeftBehind, 1);
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_EQ(serialsUnder(0, 3, 61), QStringList{"N0-1"});
    EXPECT_EQ(serialsUnder(0, 11, 61), (QStringList{"N0-1", "N0-2"}));
}

TEST_F(Campaign, NothingStartsOnARowBeingEditedOrAReadOnlyFolder)
{
    const std::vector<RowId> rows = rowsWhere([](int i, int) { return i == 0; });
    s.edit();
    s.fieldByName(u"notes").setAsString(QStringLiteral("правка"));
    BulkResult result = bulk.setField(rows, {BulkField::Month, 11});
    // An open edit blocks the start. refusedRows stays 0 because no row was ever checked against
    // the rules.
    EXPECT_EQ(result.refusals, QStringList{"Сначала сохраните или отмените строку, которую вы правите"});
    EXPECT_EQ(result.refusedRows, 0) << "no row was refused: nothing started";
    EXPECT_EQ(s.state(), memtable::TableState::Edit) << "the row being typed is the user's";
    // The edit is cancelled first so the read-only refusal is the one this call meets.
    s.cancel();
    doc.setReadOnly(true);
    result = bulk.deleteRows(rows);
    EXPECT_EQ(result.refusals, QStringList{"График открыт только для чтения"});
    doc.setReadOnly(false);
    // An empty selection gets its own refusal.
    EXPECT_EQ(bulk.setField({}, {BulkField::Month, 11}).refusals, QStringList{"Не выделено ни одной строки"});
    EXPECT_EQ(history.count(), 0);
}

TEST_F(Campaign, SelectedRowsAreDeletedAfterOneQuestionAsOneStepAndComeBackInPlace)
{
    const auto before = savedFiles();
    // Instruments 0 to 2 in months 3 and 7 give 6 rows.
    const std::vector<RowId> rows = rowsWhere([](int i, int m) { return i < 3 && (m == 3 || m == 7); });
    ASSERT_EQ(rows.size(), 6u);

    // The first answer is No: the call is cancelled and all 500 rows remain.
    desktop.expectMessage(MessageButton::No);
    BulkResult result = bulk.deleteRows(rows);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(lastMessage().text, QStringLiteral("Хотите удалить 6 записей?"));
    EXPECT_EQ(lastMessage().defaultButton, MessageButton::No);
    EXPECT_EQ(s.totalRowCount(), 500);

    desktop.expectMessage(MessageButton::Yes);
    result = bulk.deleteRows(rows);
    ASSERT_TRUE(result.applied);
    EXPECT_EQ(result.rows, 6);
    // The two messages are the No and the Yes questions, one per call.
    EXPECT_EQ(desktop.messages().size(), 2u) << "one question, not one per row";
    EXPECT_EQ(s.totalRowCount(), 494);
    EXPECT_EQ(v.totalRowCount(), 2 * kInstruments) << "serial numbers stay, as for one row";
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QStringLiteral("Удаление 6 строк"));
    EXPECT_TRUE(doc.isModified());

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(s.totalRowCount(), 500);
    // The undo puts the rows back at their original places, so a save matches the earlier bytes.
    EXPECT_EQ(savedFiles(), before) << "the rows come back in their places of the file";
}

TEST_F(Campaign, OneSelectedRowIsDeletedAsTheDeleteCommandDeletesIt)
{
    // Only instrument 1's February row is selected, so the single-record question and a step text
    // naming that row are expected.
    const std::vector<RowId> rows = rowsWhere([](int i, int m) { return i == 1 && m == 2; });
    desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(bulk.deleteRows(rows).applied);
    EXPECT_EQ(lastMessage().text, QStringLiteral("Хотите удалить запись?"));
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QStringLiteral("Удаление строки: Манометр МП-1, февраль"));
}

TEST(CountText, TheWordAfterANumberTakesItsRussianForm)
{
    // The counts ending in 1, other than those ending in 11, take строка; those ending in 2 to 4,
    // other than 12 to 14, take строки; the rest take строк. The genitive column shifts these to
    // строки and строк.
    const std::vector<std::tuple<int, const char *, const char *>> cases{
        {0, "0 строк", "0 строк"},       {1, "1 строка", "1 строки"},     {2, "2 строки", "2 строк"},
        {4, "4 строки", "4 строк"},      {5, "5 строк", "5 строк"},       {11, "11 строк", "11 строк"},
        {12, "12 строк", "12 строк"},    {14, "14 строк", "14 строк"},    {21, "21 строка", "21 строки"},
        {22, "22 строки", "22 строк"},   {37, "37 строк", "37 строк"},    {101, "101 строка", "101 строки"},
        {111, "111 строк", "111 строк"}, {112, "112 строк", "112 строк"}, {1000, "1000 строк", "1000 строк"},
    };
    for (const auto &[n, nominative, genitive] : cases) {
        EXPECT_EQ(rowCountText(n), QString::fromUtf8(nominative)) << n;
        EXPECT_EQ(rowCountGenitive(n), QString::fromUtf8(genitive)) << n;
    }
    // countText takes the three forms explicitly; 23 ends in 3, not in 13, so the middle form is
    // chosen.
    EXPECT_EQ(countText(23, u"запись", u"записи", u"записей"), QStringLiteral("23 записи"));
}

} // namespace
} // namespace tabulon::test
