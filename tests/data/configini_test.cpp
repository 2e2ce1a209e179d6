// config.ini read the way initialisation files are read.
#include "data/configini.h"
#include "data/loadreport.h"
#include "support/testfolder.h"

#include <QDate>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

struct IniCase
{
    const char *name;
    QString text;
    int year; // 0: the current year
    QString client;
    bool reported = false;
};

class ConfigIni : public ::testing::TestWithParam<IniCase> {};

TEST_P(ConfigIni, GivesYearAndClient)
{
    const IniCase &k = GetParam();
    TestFolder folder;
    if (!k.text.isNull())
        folder.write(QStringLiteral("config.ini"), k.text);
    LoadReport report;
    const FolderSettings s = readFolderSettings(folder.filePath(QStringLiteral("config.ini")), &report);
    EXPECT_EQ(s.year, k.year ? k.year : QDate::currentDate().year());
    EXPECT_EQ(s.client, k.client);
    EXPECT_EQ(report.isEmpty(), !k.reported) << report.text().toStdString();
    EXPECT_EQ(s.yearFromFile, !k.reported && !k.text.isNull()) << "the current year is taken silently only without a file";
}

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

TEST(ConfigIniKeys, AnyKeyOfAnySectionWithDefault)
{
    TestFolder folder;
    folder.write(QStringLiteral("config.ini"), QStringLiteral("[a]\nk=1\n[b]\nk=2\n"));
    const QString path = folder.filePath(QStringLiteral("config.ini"));
    EXPECT_EQ(readProfileString(path, u"B", u"K", QStringLiteral("d")), QStringLiteral("2"));
    EXPECT_EQ(readProfileString(path, u"c", u"k", QStringLiteral("d")), QStringLiteral("d"));
}

} // namespace
} // namespace tabulon::test
