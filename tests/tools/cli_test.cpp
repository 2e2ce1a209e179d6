// tabulon-cli as a script would use it: exit codes, the load report and a resave.
#include "clirun.h"
#include "support/testfolder.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

TEST(Cli, CheckTheDemoFolder)
{
    const CliRun r = cli({QStringLiteral("check"), demoFolder()});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Строк графика: 420, заводских номеров: 1134, пропущено: 0")));
}

TEST(Cli, CheckListsTheBrokenRowsOfADamagedFolder)
{
    TestFolder folder;
    const QDir demo(demoFolder());
    for (const QString &f : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(f), folder.filePath(f));
    QByteArray serials = folder.readBytes(QStringLiteral("vendor_numbers.txt"));
    serials.append(serials.mid(serials.indexOf('\n') + 1, 120)); // a row cut short: no line end
    folder.writeBytes(QStringLiteral("vendor_numbers.txt"), serials);
    QByteArray measures = folder.readBytes(QStringLiteral("measure_types.txt"));
    measures.replace("|1|", TestFolder::cp1251(QStringLiteral("|один|")));
    folder.writeBytes(QStringLiteral("measure_types.txt"), measures);
    const CliRun r = cli({QStringLiteral("check"), folder.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("measure_types.txt, строка 2: столбец measure_number: 'один'"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("vendor_numbers.txt, строка 1136: последняя строка не завершена"))) << r.out.toStdString();
}

TEST(Cli, ResaveReproducesTheDemoFolder)
{
    TestFolder out;
    const CliRun r = cli({QStringLiteral("resave"), demoFolder(), QStringLiteral("--to"), out.filePath(QStringLiteral("copy"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QDir demo(demoFolder());
    for (const QString &f : demo.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile a(demo.filePath(f));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == out.readBytes(QStringLiteral("copy/") + f)) << f.toStdString();
    }
}

TEST(Cli, UsageErrorsExitWithTwoAndOneLineErrorsWithOne)
{
    for (const QStringList &args : {QStringList{}, QStringList{"frobnicate"}, QStringList{"check"},
                                    QStringList{"resave", "x"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Использование:")));
    }
    const CliRun missing = cli({QStringLiteral("check"), QStringLiteral("/nonexistent/folder")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err.count(u'\n'), 1) << missing.err.toStdString();
}

} // namespace
} // namespace tabulon::test
