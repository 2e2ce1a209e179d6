// The verification records of the units (verifications.txt): read and checked, written only when
// there are records, changed through the serial-number window's commands with undo, following
// their unit's key and going with their unit or row.
#include "rulesfixture.h"

#include "data/changehistory.h"
#include "memtable/rowstore.h"
#include "schedule/bulkedit.h"
#include "schedule/scheduledue.h"
#include "schedule/unitverifications.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tabulon::test {
namespace {

// The records file's name in the data folder; load problems, the changed-on-disk list and the save
// message all refer to the file by this name.
const QString kRecords = QStringLiteral("verifications.txt");
// The first line the program writes: thirteen field names in the order unit() supplies its values,
// each followed by '|'. A data line is therefore the joined fields plus a closing "|\n", as in the
// expected bytes below.
const QString kRecordsHeader = QStringLiteral("client_branch_id|maintenance_type_id|service_place_id|instrument_id|"
                                              "schedule_month|service_id|si_category_id|vendor_number|"
                                              "verification_date|certificate_number|valid_until|result|notes|\n");

// A record of a unit of the fixture's first row (Манометр МП-100, March, serial numbers A1..A3).
QStringList unit(const char *number, const char *date, const char *certificate, const char *until,
                 const char *result, const char *notes = "")
{
    // Values follow the header's column order. "3" is schedule_month, and only vendor_number and
    // the five record fields change from one record to the next.
    return {g(61), g(31), g(41), g(21), "3", g(71), g(51), QString::fromUtf8(number), QString::fromUtf8(date),
            QString::fromUtf8(certificate), QString::fromUtf8(until), QString::fromUtf8(result), QString::fromUtf8(notes)};
}

// Parses the tests' dd.MM.yyyy dates. An empty or unparsable text gives an invalid QDate, which
// the due cases use for "no due date".
QDate day(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

// The bytes of the three files a save writes. They are compared whole, so a test can tell which
// file a change reached.
struct Files
{
    QByteArray schedule, serials, records;
    bool operator==(const Files &) const = default;
};

// gtest finds this overload by argument-dependent lookup and prints all three files when a Files
// comparison fails.
void PrintTo(const Files &f, std::ostream *os)
{
    *os << "\nschedule.txt:\n" << f.schedule.toStdString() << "vendor_numbers.txt:\n" << f.serials.toStdString()
        << "verifications.txt:\n" << f.records.toStdString();
}

// Members are initialised after the RulesFixture base, so r, units and history bind to the base's
// document, which is already built.
struct UnitsFixture : RulesFixture
{
    Table &r = doc.tables().tVerifications;
    UnitVerifications units{doc.tables()};
    ChangeHistory &history = doc.history();

    void SetUp() override
    {
        // A1 has two records a year apart, A2 has one and A3 has none. The tests therefore see a
        // unit with history, a unit with a single record and a unit with nothing.
        recordRows = {unit("A1", "15.03.2025", "С-0", "14.03.2026", "годен"),
                      unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен", "Поверка в ЦСМ"),
                      unit("A2", "10.03.2026", "С-2", "09.03.2027", "годен")};
        load();
        // Any load problem would make every later count meaningless, so the setup stops here and
        // prints the report.
        ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    }

    Files save()
    {
        // Saves through user(), then reads all three files back, so the result is exactly what the
        // program wrote, including files the save left untouched.
        EXPECT_TRUE(user([&] { doc.save(); }));
        return Files{folder.readBytes("schedule.txt"), folder.readBytes("vendor_numbers.txt"), folder.readBytes(kRecords)};
    }

    void gotoSerial(const char *number)
    {
        // Moves the serial-number view to the given number. The records cursor follows it, as the
        // first test checks with recordCount.
        ASSERT_TRUE(v.locate({QStringLiteral("vendor_number")}, {QString::fromUtf8(number)})) << number;
    }

    // The records of the current serial number as "date certificate", newest first.
    QStringList shown()
    {
        QStringList out;
        // The order is whatever currentUnitRecords returns; the tests expect newest first.
        for (const VerificationRecord &rec : units.currentUnitRecords())
            out << rec.date.toString(QStringLiteral("dd.MM.yyyy")) + u' ' + rec.certificate;
        return out;
    }

    // Every record held, as "number month date".
    QStringList allRecords()
    {
        QStringList out;
        // Reads the store in its natural order rather than through the cursor, so every record
        // counts whichever serial number is current. The undo tests compare this order to see
        // records return to their places.
        for (memtable::RowId id : r.store().naturalOrder())
            out << QStringLiteral("%1 %2 %3")
                       .arg(r.valueOf(id, r.fieldByName(u"vendor_number")).toString())
                       .arg(r.valueOf(id, r.fieldByName(u"schedule_month")).toInt())
                       .arg(r.valueOf(id, r.fieldByName(u"verification_date")).toDate().toString(QStringLiteral("dd.MM.yyyy")));
        return out;
    }
};

using Units = UnitsFixture;

TEST_F(Units, TheWindowShowsAUnitsRecordsNewestFirstAndItsLastOneAsColumns)
{
    // Selects the row the records belong to; unit() fills instrument_id with g(21).
    gotoInstrument(21);
    gotoSerial("A1");
    EXPECT_EQ(shown(), (QStringList{"15.03.2026 С-1", "15.03.2025 С-0"}));
    // The newest record, 15.03.2026 С-1, also appears as the serial-number view's own columns.
    EXPECT_EQ(v.fieldByName(u"verification_date").asDate(), day("15.03.2026"));
    EXPECT_EQ(v.fieldByName(u"certificate_number").asString(), QStringLiteral("С-1"));
    EXPECT_EQ(v.fieldByName(u"valid_until").asDate(), day("14.03.2027"));
    EXPECT_EQ(v.fieldByName(u"result").asString(), QStringLiteral("годен"));
    // Of the three records, only A1's two are visible through the cursor.
    EXPECT_EQ(r.recordCount(), 2) << "the records' cursor follows the serial number";
    gotoSerial("A3");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(v.fieldByName(u"certificate_number").isNull());
    // A3 has no record, so its columns are null and the cursor holds no rows.
    EXPECT_EQ(r.recordCount(), 0);
    // A new record starts from today, «годен», valid for the instrument's interval.
    const VerificationEntry e = units.suggestedEntry(day("20.05.2027"));
    // With a 12-month interval, 20.05.2027 plus a year is 20.05.2028, and one day less gives
    // 19.05.2028.
    EXPECT_EQ(e.validUntil, day("19.05.2028"));
    EXPECT_EQ(e.result, VerificationResult::Fit);
}

TEST(VerificationResults, AreReadInAnySpellingAndWrittenAsTheWord)
{
    const struct
    {
        const char *text;
        std::optional<VerificationResult> result;
    } cases[] = {{"годен", VerificationResult::Fit},        {" Годен ", VerificationResult::Fit},
                 {"пригоден", VerificationResult::Fit},     {"не годен", VerificationResult::Unfit},
                 {"НЕГОДЕН", VerificationResult::Unfit},    {"не  пригоден", VerificationResult::Unfit},
                 {"изъят", VerificationResult::Withdrawn},  {"Изъято", VerificationResult::Withdrawn},
                 {"", std::nullopt},                        {"1", std::nullopt},
                 {"годен?", std::nullopt}};
    // Reading accepts any case, outer and doubled inner spaces, the joined "негоден" and the forms
    // "пригоден" and "Изъято". An empty text, a digit or any extra character gives no result.
    for (const auto &c : cases)
        EXPECT_EQ(parseResult(QString::fromUtf8(c.text)), c.result) << c.text;
    // Writing uses this two-word form, which is why "негоден" comes back as "не годен" from the
    // save in the next test.
    EXPECT_EQ(resultWord(VerificationResult::Unfit), QStringLiteral("не годен"));
}

TEST_F(Units, BadRowsAreReportedAndTheRestIsWrittenBackAsTheWords)
{
    recordRows = {
        unit("A1", "15.03.2026", "С-1", "14.03.2027", " Годен "),             // line 2: kept, as «годен»
        unit("A2", "10.03.2026", "С-2", "", "негоден"),                       // 3: kept, as «не годен»
        unit("A3", "15.03.2026", "С-3", "14.03.2027", "сомнителен"),          // 4
        unit("A3", "", "С-4", "14.03.2027", "годен"),                         // 5
        unit("A3", "15.03.2026", "С-5", "14.03.2025", "годен"),               // 6
        unit("A3", "15.03.2026", "С-6", "14.03.2027", ""),                    // 7
        unit("A1", "15.03.2026", "С-1", "01.01.2027", "годен"),               // 8: a second A1 С-1 of that day
        unit("A9", "01.02.2026", "С-9", "31.01.2027", "годен"),               // 9: no such serial number
    };
    load();
    const LoadReport &report = doc.loadReport();
    std::map<int, QString> lost;
    QStringList notes;
    // Every problem must belong to the records file. Refused rows are keyed by line; notes that
    // keep their row are gathered separately.
    for (const LoadProblem &p : report.problems()) {
        EXPECT_EQ(p.file, kRecords);
        if (p.loss)
            lost[p.line] = p.reason;
        else
            notes << p.reason;
    }
    const std::map<int, const char *> expected{
        {4, "Результат поверки «сомнителен» не распознан: пишется «годен», «не годен» или «изъят»"},
        {5, "не заполнено обязательное поле 'verification_date'"},
        {6, "Срок действия свидетельства (14.03.2025) раньше даты поверки (15.03.2026)"},
        {7, "Не указан результат поверки"},
        {8, "повторяет ключ строки, прочитанной раньше"},
    };
    ASSERT_EQ(lost.size(), expected.size()) << report.text().toStdString();
    for (const auto &[line, reason] : expected)
        EXPECT_TRUE(lost[line].contains(QString::fromUtf8(reason))) << line << ": " << lost[line].toStdString();
    ASSERT_EQ(notes.size(), 1);
    // The A9 row is the only note: it is kept even though no serial number in vendor_numbers.txt
    // matches it.
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("записей о поверке без заводского номера в vendor_numbers.txt: 1")));
    EXPECT_EQ(r.totalRowCount(), 3);

    // Saving would lose the refused rows: the file was read whole, so the save may go on, and
    // what it writes is what the program holds, the results as their words.
    save();
    const QByteArray written = folder.readBytes(kRecords);
    // The file is compared as Windows-1251 bytes. Each line ends with the empty notes field and
    // its closing pipe.
    EXPECT_TRUE(written.contains(TestFolder::cp1251(QStringLiteral("|A1|15.03.2026|С-1|14.03.2027|годен||\n"))));
    EXPECT_TRUE(written.contains(TestFolder::cp1251(QStringLiteral("|A2|10.03.2026|С-2||не годен||\n"))));
    EXPECT_TRUE(written.contains(TestFolder::cp1251(QStringLiteral("|A9|"))) ) << "a record without its unit is kept";
}

TEST_F(Units, TheFileIsWrittenOnlyWithRecordsAndKeptWithItsHeaderWhenEmptied)
{
    // With no rows and the file deleted, the folder starts as one that never had records.
    recordRows.clear();
    QFile::remove(folder.filePath(kRecords));
    load();
    gotoInstrument(21);
    gotoSerial("A3");
    v.edit();
    // Changing a serial number's note marks the document modified, so the save below does write
    // files, just not the records file.
    v.fieldByName(u"notes").setAsString(QStringLiteral("в ремонте"));
    ASSERT_TRUE(user([&] { v.post(); }));
    save();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(kRecords))) << "a folder without records stays without the file";
    EXPECT_EQ(v.fieldByName(u"vendor_number").asString(), QStringLiteral("A3")) << "saving leaves the current serial number";

    // 2028 is a leap year, so 29.02.2028 is a real date. This first record makes the next save
    // create the file with the header and one line.
    ASSERT_TRUE(user([&] { units.add({day("01.03.2027"), QStringLiteral("С-7"), day("29.02.2028"), VerificationResult::Fit, {}}); }));
    save();
    EXPECT_EQ(folder.readBytes(kRecords),
              TestFolder::cp1251(kRecordsHeader + unit("A3", "01.03.2027", "С-7", "29.02.2028", "годен").join(u'|') + "|\n"));

    // Removing a record asks for confirmation; the Yes answer is queued before the call.
    desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(user([&] { units.remove(units.currentUnitRecords().front().row); }));
    save();
    // A save replaces files all or nothing but cannot remove one so: the file stays, empty.
    EXPECT_EQ(folder.readBytes(kRecords), TestFolder::cp1251(kRecordsHeader));
    // Reading the header-only file back gives no problem and no rows, so an emptied file means no
    // records.
    doc.load(view);
    EXPECT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    EXPECT_EQ(r.totalRowCount(), 0);

    // Save As writes no empty file into a folder without one, and empties one it finds there.
    QTemporaryDir plain, other;
    // plain is an empty folder: with no records held and no file there, Save As creates none.
    ASSERT_TRUE(doc.saveAs(plain.path()));
    EXPECT_FALSE(QFileInfo::exists(QDir(plain.path()).filePath(kRecords)));
    // other is given a records file from another schedule before Save As; that file must be left
    // holding only the header.
    QFile foreign(QDir(other.path()).filePath(kRecords));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(TestFolder::cp1251(kRecordsHeader + unit("A1", "01.01.2020", "чужое", "", "годен").join(u'|') + "|\n"));
    foreign.close();
    ASSERT_TRUE(doc.saveAs(other.path()));
    QFile back(QDir(other.path()).filePath(kRecords));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), TestFolder::cp1251(kRecordsHeader)) << "another schedule's records do not stay beside ours";
}

TEST_F(Units, TheRecordsFileKeepsTheFolderRules)
{
    // Another encoding is read as what it is, noted, and written back in Windows-1251.
    const QString text = kRecordsHeader + unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен").join(u'|') + "|\n";
    // The same text as UTF-8 with a byte-order mark gives one problem, which is not a loss, and
    // the row is still read.
    folder.writeBytes(kRecords, "\xEF\xBB\xBF" + text.toUtf8());
    doc.load(view);
    ASSERT_EQ(doc.loadReport().problems().size(), 1u) << doc.loadReport().text().toStdString();
    EXPECT_FALSE(doc.loadReport().problems()[0].loss);
    EXPECT_EQ(r.totalRowCount(), 1);
    save();
    // The save writes the text back in Windows-1251 without the mark.
    EXPECT_EQ(folder.readBytes(kRecords), TestFolder::cp1251(text));

    // Changed, or made where there was none, by someone else since: the save asks first.
    folder.write(kRecords, text + unit("A2", "10.03.2026", "С-2", "", "годен").join(u'|') + "|\n");
    // The file now differs from what was last read or written, so it is listed.
    EXPECT_EQ(doc.changedOnDisk(), QStringList{kRecords});
    QFile::remove(folder.filePath(kRecords));
    // After the file is removed, a reload records that it is absent; a file appearing later then
    // counts as a change.
    doc.load(view);
    EXPECT_TRUE(doc.changedOnDisk().isEmpty());
    folder.write(kRecords, text);
    EXPECT_EQ(doc.changedOnDisk(), QStringList{kRecords});

    // A file that was not read whole is never replaced: the save says so and writes nothing.
    QFile::remove(folder.filePath(kRecords));
    // A directory named like the file cannot be read as one, so the load reports a loss.
    ASSERT_TRUE(QDir(folder.path()).mkdir(kRecords));
    desktop.allowSystemErrors(true);
    doc.load(view);
    EXPECT_TRUE(doc.loadReport().hasLoss());
    const QByteArray schedule = folder.readBytes("schedule.txt");
    desktop.expectMessage(MessageButton::Ok);
    // The save is refused with an OK message naming the file, and schedule.txt keeps its bytes.
    EXPECT_FALSE(doc.save());
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("«verifications.txt»"))) << lastMessage().text.toStdString();
    EXPECT_EQ(folder.readBytes("schedule.txt"), schedule);
}

// ------------------------------------------------------------------ the window's commands, undone

struct Command
{
    // Also the instantiated test's name, so it must be a valid gtest identifier.
    const char *name;
    // Runs the command from the selected row and checks what the window shows afterwards.
    std::function<void(UnitsFixture &)> change;
    // The history text the command must leave as its one step.
    const char *step;
};

void PrintTo(const Command &c, std::ostream *os) { *os << c.name; }

const Command kCommands[] = {
    {"Add",
     [](UnitsFixture &f) {
         // A2's only record is from 2026, so the new 2027 record is shown on top.
         f.gotoSerial("A2");
         ASSERT_TRUE(f.user([&] {
             f.units.add({day("12.03.2027"), QStringLiteral("С-ВЯ/12-03-2027/1"), day("11.03.2028"), VerificationResult::Fit,
                          QStringLiteral("Поверка на месте")});
         }));
         EXPECT_EQ(f.shown(), (QStringList{"12.03.2027 С-ВЯ/12-03-2027/1", "10.03.2026 С-2"}));
     },
     "Поверка заводского номера A2 добавлена"},
    {"Correct",
     [](UnitsFixture &f) {
         f.gotoSerial("A1");
         // front() is A1's newest record, С-1 of 2026.
         const memtable::RowId newest = f.units.currentUnitRecords().front().row;
         ASSERT_TRUE(f.user([&] {
             f.units.update(newest, {day("16.03.2026"), QStringLiteral("С-1а"), day("15.03.2027"), VerificationResult::Fit, {}});
         }));
         EXPECT_EQ(f.shown(), (QStringList{"16.03.2026 С-1а", "15.03.2025 С-0"}));
     },
     "Поверка заводского номера A1 изменена"},
    {"Delete",
     [](UnitsFixture &f) {
         f.gotoSerial("A1");
         f.desktop.expectMessage(MessageButton::Yes);
         // back() is the oldest, С-0 of 2025, so only С-1 remains.
         ASSERT_TRUE(f.user([&] { f.units.remove(f.units.currentUnitRecords().back().row); }));
         EXPECT_EQ(f.lastMessage().text, QStringLiteral("Хотите удалить запись?"));
         EXPECT_EQ(f.shown(), (QStringList{"15.03.2026 С-1"}));
     },
     "Поверка заводского номера A1 удалена"},
};

struct EveryCommand : UnitsFixture, ::testing::WithParamInterface<Command>
{
};

TEST_P(EveryCommand, IsOneStepUndoneAndRedoneWithTheFiles)
{
    // The baseline is saved by the program itself, so every later comparison is against its own
    // output rather than the fixture's text.
    const Files loaded = save();
    gotoInstrument(21);
    GetParam().change(*this);
    // Each command must leave exactly one history step.
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QString::fromUtf8(GetParam().step));
    EXPECT_TRUE(doc.isModified());
    const Files changed = save();
    // Only the records file may differ after the command.
    EXPECT_EQ(changed.schedule, loaded.schedule);
    EXPECT_EQ(changed.serials, loaded.serials);
    EXPECT_NE(changed.records, loaded.records);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(save(), loaded) << "the record's place in the file comes back too";
    // Redo must give the same bytes again, record order included.
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(save(), changed);
}

// The tests are named by Command::name.
INSTANTIATE_TEST_SUITE_P(Records, EveryCommand, ::testing::ValuesIn(kCommands),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Units, ARecordTheRulesRefuseIsNotLeftHalfEntered)
{
    gotoInstrument(21);
    gotoSerial("A1");
    desktop.expectMessage(MessageButton::Ok);
    // Same serial number, date and certificate as the existing С-1 record, so it is refused as a
    // duplicate.
    EXPECT_FALSE(user([&] { units.add({day("15.03.2026"), QStringLiteral("С-1"), {}, VerificationResult::Fit, {}}); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Дублирование записей"));
    desktop.expectMessage(MessageButton::Ok);
    // The valid-until date, 01.01.2027, is earlier than the verification date, 15.03.2027.
    EXPECT_FALSE(user([&] { units.add({day("15.03.2027"), {}, day("01.01.2027"), VerificationResult::Fit, {}}); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Срок действия свидетельства (01.01.2027) раньше даты поверки (15.03.2027)"));
    desktop.expectMessage(MessageButton::Ok);
    // A record with no date is refused too; its message is not checked.
    EXPECT_FALSE(user([&] { units.add({QDate(), QStringLiteral("С-8"), {}, VerificationResult::Fit, {}}); }));
    // After each refusal the table is back in Browse with nothing half-entered, and no history
    // step was recorded.
    EXPECT_EQ(r.state(), memtable::TableState::Browse);
    EXPECT_EQ(shown(), (QStringList{"15.03.2026 С-1", "15.03.2025 С-0"}));
    EXPECT_EQ(history.count(), 0);
}

// ------------------------------------------------------------------ following the unit

TEST_F(Units, RecordsFollowARowsNewKeyInTheSameStep)
{
    const Files loaded = save();
    gotoInstrument(21);
    s.edit();
    // Moving the row from month 3 to 4 changes the key its records share with it.
    s.fieldByName(u"schedule_month").setAsInteger(4);
    ASSERT_TRUE(user([&] { s.post(); }));
    // All three records carry month 4, and A1's two still list under A1.
    EXPECT_EQ(allRecords(), (QStringList{"A1 4 15.03.2025", "A1 4 15.03.2026", "A2 4 10.03.2026"}));
    gotoSerial("A1");
    EXPECT_EQ(shown().size(), 2) << "still under their serial number";
    ASSERT_EQ(history.count(), 1) << "the row, its serial numbers and their records";
    ASSERT_TRUE(history.undo());
    // Undo restores month 3 on every record in the same step.
    EXPECT_EQ(allRecords(), (QStringList{"A1 3 15.03.2025", "A1 3 15.03.2026", "A2 3 10.03.2026"}));
    EXPECT_EQ(save(), loaded);
}

// A campaign's change of month on selected rows carries the records as a single edit does, in its
// one step, without a box; one undo gives back the files.
TEST_F(Units, RecordsFollowRowsChangedTogether)
{
    const Files loaded = save();
    std::vector<memtable::RowId> rows;
    // Collects every row visible through the schedule view.
    for (int pos = 0; pos < s.recordCount(); ++pos)
        rows.push_back(s.rowIdAt(pos));
    BulkEdit bulk{doc};
    BulkResult result;
    // One BulkEdit call sets month 11 on all of these rows.
    ASSERT_TRUE(user([&] { result = bulk.setField(rows, BulkChange{BulkField::Month, 11}); }));
    ASSERT_TRUE(result.applied) << result.refusals.join(u'\n').toStdString();
    EXPECT_EQ(allRecords(), (QStringList{"A1 11 15.03.2025", "A1 11 15.03.2026", "A2 11 10.03.2026"}));
    // No message box was raised for the whole change.
    EXPECT_TRUE(desktop.messages().empty());
    ASSERT_EQ(history.count(), 1);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(allRecords(), (QStringList{"A1 3 15.03.2025", "A1 3 15.03.2026", "A2 3 10.03.2026"}));
    EXPECT_EQ(save(), loaded);
}

TEST_F(Units, RecordsFollowASerialNumberCorrected)
{
    const Files loaded = save();
    gotoInstrument(21);
    gotoSerial("A1");
    v.edit();
    // Renaming A1 to A1-1 rewrites vendor_number in both of its records; A2's record is untouched.
    v.fieldByName(u"vendor_number").setAsString(QStringLiteral("A1-1"));
    ASSERT_TRUE(user([&] { v.post(); }));
    EXPECT_EQ(shown(), (QStringList{"15.03.2026 С-1", "15.03.2025 С-0"}));
    EXPECT_EQ(allRecords(), (QStringList{"A1-1 3 15.03.2025", "A1-1 3 15.03.2026", "A2 3 10.03.2026"}));
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QStringLiteral("Заводской номер A1-1 изменён"));
    // A note changed moves nothing.
    v.edit();
    v.fieldByName(u"notes").setAsString(QStringLiteral("резерв"));
    ASSERT_TRUE(user([&] { v.post(); }));
    EXPECT_EQ(history.count(), 2);
    // Moving to position 0 undoes both steps, back to the state before either.
    ASSERT_TRUE(history.moveTo(0));
    EXPECT_EQ(save(), loaded);
}

TEST_F(Units, RecordsGoWithTheirUnitOrRowAndComeBackOnUndo)
{
    const Files loaded = save();
    // Each case removes something, checks the records and serial numbers left, undoes, and reloads
    // before the next case.
    const struct
    {
        const char *what;
        std::function<void()> remove;
        QStringList left;
        int serials;
    } cases[] = {
        {"a serial number",
         [&] {
             gotoInstrument(21);
             // Removing A1 takes its two records with it; A2 and A3 remain.
             gotoSerial("A1");
             desktop.expectMessage(MessageButton::Yes);
             ASSERT_TRUE(user([&] { v.remove(); }));
         },
         {"A2 3 10.03.2026"}, 2},
        {"a schedule row (its serial numbers stay)",
         [&] {
             gotoInstrument(21);
             desktop.expectMessage(MessageButton::Yes);
             // All three records belong to this row, so all of them go, while its three serial
             // numbers stay.
             ASSERT_TRUE(user([&] { s.remove(); }));
         },
         {}, 3},
        {"every row",
         [&] {
             desktop.expectMessage(MessageButton::Yes);
             // Deleting every row asks twice, so two Yes answers are queued.
             desktop.expectMessage(MessageButton::Yes);
             rules.acDataSetDeleteAllExecute();
         },
         {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.remove();
        EXPECT_EQ(allRecords(), c.left);
        EXPECT_EQ(v.totalRowCount(), c.serials);
        ASSERT_EQ(history.count(), 1);
        ASSERT_TRUE(history.undo());
        // Undo gives back the baseline bytes and all three records.
        EXPECT_EQ(save(), loaded);
        EXPECT_EQ(r.totalRowCount(), 3);
        // Reloads from the restored files, since the next case again expects exactly one history
        // step.
        doc.load(view);
    }
}

// ------------------------------------------------------------------ due from the units

// The first row: Манометр МП-100 (12 months), March 2027, three working instruments A1..A3.
struct DueCase
{
    // Shown in failure output by PrintTo.
    const char *what;
    // Text put into the row's own date column; empty means the row has no date.
    const char *rowLast;
    // Replaces the fixture's records for this case.
    std::vector<QStringList> records;
    DueState state;
    // Expected DueDate; an empty text gives an invalid date.
    const char *due;
    const char *unit; // what the explanation says of the unit that decided, or empty
};

void PrintTo(const DueCase &c, std::ostream *os) { *os << c.what; }

// Examples: case 0 takes A2's 09.03.2027 over A1's 14.03.2027, which is in March, so InOrder. In
// case 5 there is no valid-until, so 15.03.2026 plus 12 months gives 15.03.2027. In case 6 the
// row's 20.04.2026 gives 20.04.2027, which falls in April. In case 8 all three units have records,
// so the row's 01.01.2026 is ignored and A2's 09.03.2027 is earliest. A9 matches no serial number,
// so the state is NoData.
const DueCase kDueCases[] = {
    {"the units decide when the row has no date", "",
     {unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен"), unit("A2", "10.03.2026", "С-2", "09.03.2027", "годен")},
     DueState::InOrder, "09.03.2027", "заводской № A2, свидетельство № С-2 действительно до 09.03.2027"},
    {"a shorter certificate moves the row to its month", "",
     {unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен"), unit("A2", "10.03.2026", "С-2", "09.02.2027", "годен")},
     DueState::OtherMonth, "09.02.2027", "заводской № A2"},
    {"one unit overdue makes the row overdue", "15.03.2026",
     {unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен"), unit("A2", "15.03.2026", "С-2", "09.12.2026", "годен")},
     DueState::Overdue, "09.12.2026", "заводской № A2, свидетельство № С-2 действительно до 09.12.2026"},
    {"a unit found unfit is due from that day", "",
     {unit("A1", "01.12.2026", "И-1", "", "не годен"), unit("A2", "10.03.2026", "С-2", "09.03.2027", "годен")},
     DueState::Overdue, "01.12.2026", "заводской № A1 признан негодным 01.12.2026"},
    {"a withdrawn unit counts for nothing", "",
     {unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен"), unit("A2", "10.03.2024", "", "", "изъят")},
     DueState::InOrder, "14.03.2027", "заводской № A1"},
    {"without a valid-until date: the record's date and the interval", "",
     {unit("A1", "15.03.2026", "С-1", "", "годен")}, DueState::InOrder, "15.03.2027", "заводской № A1, свидетельство № С-1, поверен 15.03.2026"},
    {"a later date typed into the row overtakes older records", "20.04.2026",
     {unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен"), unit("A2", "10.03.2026", "С-2", "09.12.2026", "годен")},
     DueState::OtherMonth, "20.04.2027", ""},
    {"the row's own date still speaks for the unit without a record", "01.01.2026",
     {unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен"), unit("A2", "10.03.2026", "С-2", "09.03.2027", "годен")},
     DueState::OtherMonth, "01.01.2027", ""},
    {"every unit with a record: the row's own date stands aside", "01.01.2026",
     {unit("A1", "15.03.2026", "С-1", "14.03.2027", "годен"), unit("A2", "10.03.2026", "С-2", "09.03.2027", "годен"),
      unit("A3", "12.03.2026", "С-3", "11.03.2027", "годен")},
     DueState::InOrder, "09.03.2027", "заводской № A2"},
    {"a record of no serial number counts for nothing", "",
     {unit("A9", "15.03.2026", "С-9", "14.12.2026", "годен")}, DueState::NoData, "", ""},
};

struct UnitDueStates : RulesFixture, ::testing::WithParamInterface<DueCase>
{
    void SetUp() override
    {
        const DueCase &c = GetParam();
        // Writes the case's own date into field 11 of the first schedule row and replaces the
        // records before loading.
        scheduleRows[0][11] = QString::fromLatin1(c.rowLast);
        recordRows = c.records;
        load();
    }
};

TEST_P(UnitDueStates, TheRowIsAsItsUnitFallingDueFirst)
{
    const DueCase &c = GetParam();
    gotoInstrument(21);
    // DueState and DueDate are columns of the schedule view; checkRow must agree with them.
    EXPECT_EQ(s.fieldByName(u"DueState").asString(), dueStateName(c.state));
    EXPECT_EQ(s.fieldByName(u"DueDate").asDate(), day(c.due));
    const DueCheck check = ScheduleDue(doc.tables()).checkRow(s.bookmark());
    EXPECT_EQ(check.state, c.state);
    // A non-empty unit text means some unit decided the due date.
    if (*c.unit) {
        EXPECT_TRUE(check.unit.startsWith(QString::fromUtf8(c.unit))) << check.unit.toStdString();
        EXPECT_TRUE(check.explanation().endsWith(u"; " + check.unit)) << "the tooltip names the unit";
    } else {
        EXPECT_TRUE(check.unit.isEmpty()) << check.unit.toStdString();
    }
    // The check list says the same.
    bool listed = false;
    // Any state other than InOrder, NoData included, puts the row on the check list.
    for (const DueEntry &e : ScheduleDue(doc.tables()).rowsNotInOrder())
        listed = listed || e.row == s.bookmark();
    EXPECT_EQ(listed, c.state != DueState::InOrder);
}

// Tests are named case0, case1 and so on, since what contains spaces.
INSTANTIATE_TEST_SUITE_P(Units, UnitDueStates, ::testing::ValuesIn(kDueCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(Units, TheRowsMarkFollowsARecordAsItIsEntered)
{
    gotoInstrument(21);
    EXPECT_EQ(s.fieldByName(u"DueState").asString(), QStringLiteral("В порядке"));
    gotoSerial("A2");
    // An unfit record dated 20.11.2026 makes the row due from that day, so it is marked overdue
    // until the undo.
    ASSERT_TRUE(user([&] { units.add({day("20.11.2026"), QStringLiteral("И-5"), {}, VerificationResult::Unfit, {}}); }));
    EXPECT_EQ(s.fieldByName(u"DueState").asString(), QStringLiteral("Просрочено"));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(s.fieldByName(u"DueState").asString(), QStringLiteral("В порядке"));
}

} // namespace
} // namespace tabulon::test
