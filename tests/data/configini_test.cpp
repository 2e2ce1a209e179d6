// config.ini read the way initialisation files are read.
#include "data/configini.h"
#include "data/loadreport.h"
#include "memtable/cp1251.h"
#include "support/testfolder.h"

#include <QDate>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// One reading case: the file's text, with a null string meaning that no config.ini is written at
// all, the year and client that must come out, and whether the load report must hold a problem.
struct IniCase
{
    // Also the gtest case name, returned by the naming lambda of the instantiation, so it may hold
    // only letters, digits and underscores.
    const char *name;
    QString text;
    int year; // 0: the current year
    QString client;
    // Defaults to false, so the cases that must read cleanly leave it out.
    bool reported = false;
};

class ConfigIni : public ::testing::TestWithParam<IniCase> {};

TEST_P(ConfigIni, GivesYearAndClient)
{
    const IniCase &k = GetParam();
    TestFolder folder;
    // A null text writes nothing, so readFolderSettings gets the path of a file that does not
    // exist; the "Empty" case instead writes a real file of no bytes, and that file must be
    // reported.
    if (!k.text.isNull())
        folder.write(QStringLiteral("config.ini"), k.text);
    LoadReport report;
    const FolderSettings s = readFolderSettings(folder.filePath(QStringLiteral("config.ini")), &report);
    // A zero expectation becomes today's year when the test runs, so the cases without a usable
    // year keep passing whatever the year.
    EXPECT_EQ(s.year, k.year ? k.year : QDate::currentDate().year());
    EXPECT_EQ(s.client, k.client);
    EXPECT_EQ(report.isEmpty(), !k.reported) << report.text().toStdString();
    // Worked through the cases: "Plain" gives true, "Missing" gives false with an empty report,
    // and "NoYear" gives false with a report.
    EXPECT_EQ(s.yearFromFile, !k.reported && !k.text.isNull()) << "the current year is taken silently only without a file";
}

// The cases trace the reader's rules. Section and key names match in any letter case, and blanks
// around names and values are dropped ("  ООО Ромашка  " reads as "ООО Ромашка"), while quotes
// keep the blanks inside them. Keys outside [info] count for nothing. Only the first [info] is
// read, so the year is 2023 and "late" is never seen. A year that is not a number in range is
// reported. A client of 300 letters comes back as its first 259.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigIni,
    ::testing::Values(
        IniCase{"Missing", QString(), 0, QString()},
        IniCase{"Plain", "[info]\r\nyear=2027\r\nclient=ПАО «Завод»\r\n", 2027, "ПАО «Завод»"},
        IniCase{"LetterCaseAndBlanks", "; comment\n[ INFO ]\n  YEAR = 2026 \nClient=  ООО Ромашка  \n", 2026, "ООО Ромашка"},
        IniCase{"QuotedValue", "[info]\nclient=\"  в кавычках \"\nyear=2025\n", 2025, "  в кавычках "},
        IniCase{"OtherSectionIgnored", "[other]\nyear=1999\nclient=x\n[info]\nyear=2024\n", 2024, ""},
        IniCase{"FirstSectionOfThatName", "[info]\nyear=2023\n[info]\nyear=2022\nclient=late\n", 2023, ""},
        IniCase{"NoSection", "year=2020\nclient=x\n", 0, "", true},
        IniCase{"Empty", QStringLiteral(""), 0, "", true},
        IniCase{"Junk", "\x01\x02 [x\n=\n", 0, "", true},
        IniCase{"NoYear", "[info]\nclient=ООО\n", 0, "ООО", true},
        IniCase{"YearNotANumber", "[info]\nyear=двадцать\n", 0, "", true},
        IniCase{"YearOutOfRange", "[info]\nyear=70000\n", 0, "", true},
        IniCase{"YearNegative", "[info]\nyear=-1\n", 0, "", true},
        IniCase{"LongClientCut", "[info]\nyear=2027\nclient=" + QString(300, u'Я') + "\n", 2027, QString(259, u'Я')}),
    [](const auto &info) { return std::string(info.param.name); });

// The section "B" and key "K" find "[b]" and "k" regardless of letter case, giving "2" and not the
// "1" of [a]; an absent section gives the default "d".
TEST(ConfigIniKeys, AnyKeyOfAnySectionWithDefault)
{
    TestFolder folder;
    folder.write(QStringLiteral("config.ini"), QStringLiteral("[a]\nk=1\n[b]\nk=2\n"));
    const QString path = folder.filePath(QStringLiteral("config.ini"));
    EXPECT_EQ(readProfileString(path, u"B", u"K", QStringLiteral("d")), QStringLiteral("2"));
    EXPECT_EQ(readProfileString(path, u"c", u"k", QStringLiteral("d")), QStringLiteral("d"));
}

// config.ini written over what a folder holds: the year and the client's lines take the new
// values, everything else stays, and the file reads back with them.
struct WriteCase
{
    const char *name;
    QString before; // UTF-8 in the source, stored as Windows-1251; null: no file
    // The whole file expected from the writer, written here in UTF-8 and compared after the
    // written Windows-1251 bytes are decoded.
    QString after;
};

class ConfigIniWrite : public ::testing::TestWithParam<WriteCase> {};

// The values every write case writes. The true last member lets the year be written; the quoting
// test below shows that a false one with the current year takes the year key out.
const FolderSettings kNew{2028, QStringLiteral("ПАО «Завод»"), true};

TEST_P(ConfigIniWrite, ChangesOnlyTheValuesAndReadsBack)
{
    const WriteCase &k = GetParam();
    QByteArray bytes;
    QString error;
    // A null before is passed as an empty QByteArray, the writer's input for a folder without the
    // file; on failure the writer's error is printed.
    ASSERT_TRUE(folderSettingsOver(k.before.isNull() ? QByteArray() : TestFolder::cp1251(k.before), kNew, bytes, &error))
        << error.toStdString();
    // Both sides are compared as std::string so that a mismatch prints both texts.
    EXPECT_EQ(memtable::cp1251::decode(bytes).toStdString(), k.after.toStdString());
    TestFolder folder;
    // The written bytes go through the reader as well, so the writer may emit only what reads back
    // as 2028 and the new client with an empty report.
    folder.writeBytes(QStringLiteral("config.ini"), bytes);
    LoadReport report;
    const FolderSettings read = readFolderSettings(folder.filePath(QStringLiteral("config.ini")), &report);
    EXPECT_EQ(read.year, 2028);
    EXPECT_EQ(read.client, kNew.client);
    EXPECT_TRUE(report.isEmpty()) << report.text().toStdString();
}

// The written file keeps the file's own spelling and line ends. "[ Info ]" stays as it is, "  YEAR
// = 2027 " becomes "YEAR=2028", and the quotes round "Старый" go because the new client needs
// none. Missing keys go after the note and before the blank line. A file ending without a line end
// gets one before the new section. NoFile and EmptyFile both get "\r\n" lines.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigIniWrite,
    ::testing::Values(
        WriteCase{"NoFile", QString(), "[info]\r\nyear=2028\r\nclient=ПАО «Завод»\r\n"},
        WriteCase{"OtherKeysAndSectionsKept",
                  "; ручная правка\r\n[print]\r\nyear=1999\r\n[info]\r\nyear=2027\r\nclient=Старый\r\nmanager=Петров\r\n",
                  "; ручная правка\r\n[print]\r\nyear=1999\r\n[info]\r\nyear=2028\r\nclient=ПАО «Завод»\r\nmanager=Петров\r\n"},
        WriteCase{"KeysAsTheFileSpellsThem", "[ Info ]\n  YEAR = 2027 \nClient=\"Старый\"\n",
                  "[ Info ]\nYEAR=2028\nClient=ПАО «Завод»\n"},
        WriteCase{"MissingKeysGoAtTheEndOfTheSection", "[info]\n; заметка\n\n[print]\ncopies=2\n",
                  "[info]\n; заметка\nyear=2028\nclient=ПАО «Завод»\n\n[print]\ncopies=2\n"},
        WriteCase{"NoSectionNoLastLineEnd", "[print]\ncopies=2", "[print]\ncopies=2\n[info]\nyear=2028\nclient=ПАО «Завод»\n"},
        WriteCase{"OnlyTheFirstSectionOfThatName", "[info]\nyear=2027\n[info]\nyear=2022\nclient=поздний\n",
                  "[info]\nyear=2028\nclient=ПАО «Завод»\n[info]\nyear=2022\nclient=поздний\n"},
        WriteCase{"OnlyTheFirstKeyOfThatName", "[info]\r\nyear=2027\r\nyear=2000\r\nclient=a\r\n",
                  "[info]\r\nyear=2028\r\nyear=2000\r\nclient=ПАО «Завод»\r\n"},
        WriteCase{"CarriageReturnLines", "[info]\ryear=2027\rclient=Старый\r", "[info]\ryear=2028\rclient=ПАО «Завод»\r"},
        WriteCase{"EmptyFile", "", "[info]\r\nyear=2028\r\nclient=ПАО «Завод»\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConfigIniWriteValues, AClientThatReadingWouldChangeIsQuotedAndOneThatCannotBeWrittenIsRefused)
{
    QByteArray bytes;
    QString error;
    // A client with blanks at its ends is quoted, because reading would trim them; the missing
    // year key follows the existing client line.
    ASSERT_TRUE(folderSettingsOver("[info]\r\nclient=x\r\n", FolderSettings{2028, QStringLiteral(" с пробелом "), true}, bytes, &error));
    EXPECT_EQ(bytes, TestFolder::cp1251("[info]\r\nclient=\" с пробелом \"\r\nyear=2028\r\n"));
    // The snowman has no Windows-1251 byte and a line end would split the value, so both clients
    // are refused.
    for (const QString &client : {QStringLiteral("ООО ☃"), QStringLiteral("две\nстроки")}) {
        // Refilled on each pass so the check can see that a refusal leaves the output bytes as
        // they were.
        bytes = "unchanged";
        EXPECT_FALSE(folderSettingsOver({}, FolderSettings{2028, client, true}, bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(bytes, "unchanged");
    }
    // A year that is the clock's is taken out: the folder would take it for its own.
    ASSERT_TRUE(folderSettingsOver("[info]\nyear=2026\nclient=a\n", FolderSettings{2026, QStringLiteral("a"), false}, bytes, &error));
    // The year key goes and the client line stays as it was.
    EXPECT_EQ(bytes, "[info]\nclient=a\n");
}

TEST(ConfigIniWriteValues, AFileInAnotherEncodingKeepsItAndWhatTheCodePageLacks)
{
    const QString text = QStringLiteral("[info]\r\nyear=2027\r\nclient=Старый\r\nnote=☃ снеговик\r\n");
    const QString after = QStringLiteral("[info]\r\nyear=2028\r\nclient=ПАО «Завод»\r\nnote=☃ снеговик\r\n");
    // Builds UTF-16 text behind its byte order mark; each QChar is one UTF-16 code unit, written
    // high byte first for big-endian and low byte first for little-endian.
    auto utf16 = [](const QString &s, bool le) {
        QByteArray out = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : s) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(le ? lo : hi).append(le ? hi : lo);
        }
        return out;
    };
    const struct
    {
        const char *name;
        QByteArray before, after;
    } cases[] = {
        {"UTF-8", text.toUtf8(), after.toUtf8()},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8()},
        {"UTF-16 LE", utf16(text, true), utf16(after, true)},
        {"UTF-16 BE", utf16(text, false), utf16(after, false)},
    };
    for (const auto &c : cases) {
        QByteArray bytes;
        QString error;
        // Each encoding is given kNew; the expected bytes keep the encoding, the mark if there is
        // one, and the snowman, which Windows-1251 could not hold.
        ASSERT_TRUE(folderSettingsOver(c.before, kNew, bytes, &error)) << c.name;
        EXPECT_EQ(bytes, c.after) << c.name;
        TestFolder folder;
        folder.writeBytes(QStringLiteral("config.ini"), bytes);
        // The reader is asked only for the values here, so no report is passed.
        const FolderSettings read = readFolderSettings(folder.filePath(QStringLiteral("config.ini")), nullptr);
        EXPECT_EQ(read.year, 2028) << c.name;
        EXPECT_EQ(read.client, kNew.client) << c.name;
    }
}

} // namespace
} // namespace tabulon::test
