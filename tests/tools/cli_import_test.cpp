// tabulon-cli import (and new, which makes the folder a list goes into): the report of every line,
// the exit codes, and a folder that changes whole or not at all.
#include "clirun.h"
#include "sheet/sheetfixture.h"
#include "support/testfolder.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// A client's list of three demo instruments (two lines of one schedule row), as a CSV.
const char *const kList = "Перечень средств измерений ООО «Прокат»\n"
                          "Наименование;Тип;Зав. №;Цех;Месяц;Дата последней поверки\n"
                          "Штангенциркуль;ШЦ-I-150-0,05;X1001;Энергослужба;июнь;15.06.2026\n"
                          "штангенциркуль;ШЦ-I-150-0,05;X1002;Энергослужба;июнь;20.05.2026\n"
                          "Рулетка измерительная металлическая;Р10У2К;R-7;Энергослужба;июль;\n";

// What the demo's catalogues hold several of, for the lines that do not say.
const QStringList kDefaults{"--kind", "Поверка", "--category", "Рабочее СИ", "--place", "ЦСМ", "--maintenance",
                            "Вне сферы ГРОЕИ"};

struct CliImport : ::testing::Test
{
    TestFolder work;

    // A new client's folder with the demo's catalogues and no rows.
    QString newFolder(const QString &name = QStringLiteral("клиент"))
    {
        const QString folder = work.filePath(name);
        const CliRun r = cli({"new", folder, "--client", "ООО «Прокат»", "--year", "2027", "--catalogues", demoFolder()});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(u"Новый график на 2027 год")) << r.out.toStdString();
        return folder;
    }
    QString list(const QString &name, const QByteArray &bytes)
    {
        work.writeBytes(name, bytes);
        return work.filePath(name);
    }
    static CliRun import(const QString &file, const QString &folder, const QStringList &more = kDefaults)
    {
        return cli(QStringList{"import", file, "--into", folder} + more);
    }
    // Every file of a folder with its bytes.
    static std::map<QString, QByteArray> bytesOf(const QString &folder)
    {
        std::map<QString, QByteArray> out;
        const QDir dir(folder);
        for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(dir.filePath(f));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            out[f] = file.readAll();
        }
        return out;
    }
    static QString checked(const QString &folder) { return cli({"check", folder}).out.trimmed(); }
};

TEST_F(CliImport, AListComesInWithALineForEachOfItsLines)
{
    const QString folder = newFolder();
    const CliRun r = import(list("список.csv", kList), folder);
    ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(u"Заголовки в строке 2; столбцы (--map \"0=name;1=model;2=serial;3=department;4=month;5=lastdate\"):"))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(u"строка 3: добавлена в строку графика 1"));
    EXPECT_TRUE(lines.contains(u"строка 4: объединена со строкой 3 в строку графика 1 — дата последней поверки 20.05.2026 не "
                               u"взята: у строки 3 списка более поздняя 15.06.2026"));
    EXPECT_TRUE(lines.contains(u"строка 5: добавлена в строку графика 2"));
    EXPECT_TRUE(lines.contains(u"Строк в списке: 3, строк графика: 2, заводских номеров: 3, пропущено: 0"));
    EXPECT_TRUE(lines.last().startsWith(u"Записано в папку")) << lines.last().toStdString();
    EXPECT_EQ(checked(folder), u"Строк графика: 2, заводских номеров: 3, пропущено: 0");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.tabulon.lock"))) << "the lock is given up";
}

// Each run that cannot bring the whole list in leaves the folder's bytes as they were.
TEST_F(CliImport, RunsThatWriteNothing)
{
    const QString folder = newFolder();
    const QString good = list("список.csv", kList);
    QByteArray lost = kList;
    lost += "Манометр;МП-999;M-1;Энергослужба;июль;\n";
    const QString withLoss = list("с пропуском.csv", lost);
    const QString noHeader = list("без заголовка.csv", "Штангенциркуль;ШЦ-I-150-0,05;X1001\nРулетка;Р10У2К;R-7\n");
    const QString unbalanced = list("кавычки.csv", "Наименование;Тип\n\"Штангенциркуль;ШЦ-I\nРулетка;Р10У2К\n");
    const QString encrypted = list("пароль.xlsx", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    const QString notZip = list("сломан.xlsx", "PK\x03\x04 это не архив");
    // Twenty megabytes of spaces from twenty kilobytes: a ZIP bomb by its ratio.
    const QString bomb = list("бомба.xlsx", sheettest::xlsxWith(QByteArray(20 << 20, ' ')));
    const QString tooWide = list("широкий.csv", QByteArray(20000, ';'));
    const QString missing = work.filePath("нет"), notData = work.path();
    const auto before = bytesOf(folder);
    const QString none;
    const struct
    {
        const char *what;
        QString file;
        QStringList more; // after the defaults, so that they may stand in for one
        int code;
        const char *says; // on stderr
        const char *report = ""; // on stdout
        const QString *into = nullptr; // the folder by default
        bool defaults = true;
    } cases[] = {
        {"a line left out", withLoss, {}, 1, "пропущено строк списка: 1; ничего не записано",
         "строка 6: пропущена — прибор «Манометр МП-999» не найден в справочнике"},
        {"a dry run", good, {"--dry-run"}, 0, "", "Пробный запуск: папка"},
        {"a dry run with a loss accepted", withLoss, {"--dry-run", "--accept-loss"}, 0, "", "Пробный запуск"},
        {"a dry run with a loss", withLoss, {"--dry-run"}, 1, "пропущено строк списка: 1", "строка 6: пропущена"},
        {"no value for a key the catalogue has several of", good, {"--kind", "Поверка"}, 1,
         "не указана категория СИ у строк списка 3, 5", "", nullptr, false},
        {"a name the catalogue lacks", good, {"--place", "Луна"}, 1,
         "--place «Луна»: оборудование не найдено (в справочнике: «Лаборатория давления»"},
        {"a mapping that is not one", good, {"--map", "0=name;0=model"}, 2, "ожидается «столбец=поле;...»"},
        {"a month that is not one", good, {"--month", "весна"}, 2, "--month ожидает месяц"},
        {"no header", noHeader, {}, 1, "не найдена строка заголовков"},
        {"a sheet the file lacks", good, {"--sheet", "2"}, 1, "листов: 1, листа 2 нет"},
        {"an unbalanced quote", unbalanced, {}, 1, "кавычка, открытая в строке 2, не закрыта"},
        {"an encrypted workbook", encrypted, {}, 1, "Файл «пароль.xlsx»: "},
        {"a broken workbook", notZip, {}, 1, "Файл «сломан.xlsx»: "},
        {"a ZIP bomb", bomb, {}, 1, "сжата в"},
        {"a sheet over the limits", tooWide, {}, 1, "больше 16384 столбцов"},
        {"a missing file", work.filePath("нет.xlsx"), {}, 1, "Файл «нет.xlsx»: файл не найден"},
        {"no folder", good, {}, 1, "tabulon-cli new", "", &missing},
        {"no data folder", good, {}, 1, "это не папка данных", "", &notData},
        {"no --into", good, {}, 2, "Использование:", "", &none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args{"import", c.file};
        if (!c.into || !c.into->isEmpty())
            args << "--into" << (c.into ? *c.into : folder);
        if (c.defaults)
            args += kDefaults;
        const CliRun r = cli(args + c.more);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.report))) << r.out.toStdString();
        EXPECT_EQ(bytesOf(folder), before);
    }
    EXPECT_FALSE(QFileInfo::exists(work.filePath("нет")));
}

// A line left out comes in when the loss is accepted; an empty line is no loss.
TEST_F(CliImport, ALineLeftOutIsAcceptedOnRequest)
{
    const QString folder = newFolder();
    QByteArray blank = kList;
    blank += ";;;;;\n";
    QByteArray lost = blank + "Манометр;МП-999;M-1;Энергослужба;июль;\n";
    blank += "Рулетка измерительная металлическая;Р10У2К;R-8;Энергослужба;июль;\n";
    const CliRun r = import(list("с пропуском.csv", lost), folder, kDefaults + QStringList{"--accept-loss"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"строка 6: пропущена — пустая строка")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"Строк в списке: 5, строк графика: 2, заводских номеров: 3, пропущено: 1, пустых строк: 1"))
        << r.out.toStdString();
    EXPECT_EQ(checked(folder), u"Строк графика: 2, заводских номеров: 3, пропущено: 0");

    const QString other = newFolder(QStringLiteral("другой"));
    const CliRun withBlank = import(list("с пустой.csv", blank), other);
    EXPECT_EQ(withBlank.code, 0) << withBlank.err.toStdString();
    EXPECT_EQ(checked(other), u"Строк графика: 2, заводских номеров: 4, пропущено: 0");
}

// The same list twice: the second run finds every row there already, says so line by line and
// changes nothing; with the loss accepted it has nothing to add.
TEST_F(CliImport, TheSameListTwiceAddsNothingTheSecondTime)
{
    const QString folder = newFolder();
    const QString file = list("список.csv", kList);
    ASSERT_EQ(import(file, folder).code, 0);
    const auto once = bytesOf(folder);
    const CliRun again = import(file, folder);
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.out.contains(u"строка 3: пропущена — такая строка уже есть в графике: Штангенциркуль ШЦ-I-150-0,05, июнь"))
        << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(u"строка 5: пропущена — такая строка уже есть в графике: Рулетка измерительная "
                                   u"металлическая Р10У2К, июль"));
    EXPECT_TRUE(again.err.contains(u"пропущено строк списка: 3; ничего не записано")) << again.err.toStdString();
    const CliRun accepted = import(file, folder, kDefaults + QStringList{"--accept-loss"});
    EXPECT_EQ(accepted.code, 1);
    EXPECT_TRUE(accepted.err.contains(u"В списке нет строк для графика")) << accepted.err.toStdString();
    EXPECT_EQ(bytesOf(folder), once);
}

// A list whose titles the program does not know, and a list in another column order: --map says
// which column is which.
TEST_F(CliImport, TheColumnsGivenByMap)
{
    const QString folder = newFolder();
    const QString file = list("english.csv", "Serial;Item;Type;Month\nX1001;Штангенциркуль;ШЦ-I-150-0,05;6\n");
    const CliRun r = import(file, folder, kDefaults + QStringList{"--map", "0=serial;1=name;2=model;3=month"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"Строка заголовков не найдена, заголовками взята строка 1")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"строка 2: добавлена в строку графика 1"));
    EXPECT_EQ(checked(folder), u"Строк графика: 1, заводских номеров: 1, пропущено: 0");
}

// A folder open in the program elsewhere is not written behind its user's back; a dry run, which
// writes nothing, still reports.
TEST_F(CliImport, AFolderOpenElsewhereIsNotWritten)
{
    const QString folder = newFolder();
    const QByteArray lock = "user=ivanov\ncomputer=another-computer\nprocess=1\ntime="
        + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "\ntoken=1\n";
    work.writeBytes(QStringLiteral("клиент/.tabulon.lock"), lock);
    const auto before = bytesOf(folder);
    const QString file = list("список.csv", kList);
    const CliRun refused = import(file, folder);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(u"пользователем ivanov на компьютере another-computer")) << refused.err.toStdString();
    const CliRun dry = import(file, folder, kDefaults + QStringList{"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_EQ(bytesOf(folder), before);
}

// A disk that fails under the save (here: a file size limit the schedule is over) leaves the
// folder's files as they were.
TEST_F(CliImport, AFailingDiskLeavesTheFolderAsItWas)
{
    TestFolder folder;
    folder.copyFrom(demoFolder());
    const auto before = folder.snapshot();
    QProcess p;
    // The limit's signal ignored, so that the write fails as on a full disk instead.
    p.start(QStringLiteral("sh"), QStringList{"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"", TABULON_CLI,
                                              "import", list("список.csv", kList), "--into", folder.path()}
                                      + kDefaults);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(u"не записана; файлы в ней не изменены")) << err.toStdString();
    EXPECT_EQ(folder.snapshot(), before);
}

} // namespace
} // namespace tabulon::test
