// tabulon-cli report: the demo folder through each sample template into every format.
#include "reportfixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct CliRun
{
    int code;
    QString out, err;
};

// Starts the executable whose path the build supplies as TABULON_CLI, waits at most 120000 ms (two
// minutes) for it to end, then returns its exit code and everything it wrote to stdout and stderr,
// both decoded as UTF-8.
CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TABULON_CLI), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CliReport, DemoFolderThroughEachSampleIntoEveryFormat)
{
    QTemporaryDir dir;
    const QString demo = tabulon::test::demoFolder();
    // Pairs a --format key with the leading bytes that every file written in that format must
    // carry; the csv and txt keys expect the same three leading bytes.
    struct Format
    {
        const char *key;
        QByteArray start; // how the file begins
    };
    const Format formats[] = {{"pdf", "%PDF-"}, {"rtf", "{\\rtf1"}, {"csv", "\xEF\xBB\xBF"}, {"html", "<!DOCTYPE html>"}, {"txt", "\xEF\xBB\xBF"},
                             {"xls", "\xD0\xCF\x11\xE0"}, {"xlsx", "PK\x03\x04"}, {"frp", "<?xml"}};
    // Both sample templates go through all eight formats, 16 runs in all, and each run writes to
    // the same out.<key> path, so the second template overwrites the first one's file.
    for (const char *name : {"График поверки СИ.frf", "Перечень СИ по графику.frf"}) {
        for (const Format &f : formats) {
            const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(f.key));
            const CliRun r = cli({QStringLiteral("report"), tabulon::test::sampleTemplate(QString::fromUtf8(name)), demo,
                               QStringLiteral("--format"), QLatin1String(f.key), QStringLiteral("-o"), out});
            // ASSERT ends the test at the first failing run, with the command's stderr shown,
            // because every later check reads the file that this run should have written.
            ASSERT_EQ(r.code, 0) << name << " " << f.key << ": " << r.err.toStdString();
            // A run that succeeds must also stay quiet: the Russian word for "warning" must not
            // appear on stderr.
            EXPECT_FALSE(r.err.contains(QStringLiteral("предупреждение"))) << r.err.toStdString();
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(bytes.startsWith(f.start)) << name << " " << f.key;
            // Only the text formats can be decoded and searched; each must carry the organisation
            // name and an instrument name that the demo data holds.
            if (QByteArray("csv html txt frp").contains(f.key)) {
                const QString text = QString::fromUtf8(bytes);
                EXPECT_TRUE(text.contains(QStringLiteral("ПАО «Северный трубный завод»"))) << name << " " << f.key;
                EXPECT_TRUE(text.contains(QStringLiteral("Штангенциркуль"))) << name << " " << f.key;
            }
        }
    }
}

TEST(CliReport, ProblemsAreReportedWithTheirNames)
{
    QTemporaryDir dir;
    const QString demo = tabulon::test::demoFolder();
    // The file is well-formed XML, but its band kind "x" is not one the reader accepts, so loading
    // it fails and the message has to give the file's path.
    const QString damaged = dir.filePath(QStringLiteral("плохой.frf"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<tabulon-report version=\"1\"><band kind=\"x\"/></tabulon-report>");
    f.close();
    const QString out = dir.filePath(QStringLiteral("o.pdf"));
    struct Case
    {
        QStringList args;
        int code;
        QString says;
    };
    // As these cases expect, a template that is missing or cannot be read ends with code 1, while
    // a bad command line (an unknown format, or no -o) ends with code 2; in every case stderr
    // names the problem.
    const Case cases[] = {
        {{"report", damaged, demo, "--format", "pdf", "-o", out}, 1, damaged},
        {{"report", dir.filePath("нет.frf"), demo, "--format", "pdf", "-o", out}, 1, QStringLiteral("не найден")},
        {{"report", damaged, demo, "--format", "docx", "-o", out}, 2, QStringLiteral("docx")},
        {{"report", damaged, demo, "--format", "pdf"}, 2, QStringLiteral("-o FILE")},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    // None of the four failing runs may leave the output file behind.
    EXPECT_FALSE(QFile::exists(out));
}

// A template nested past any sense made the command line die on its stack; it reports instead.
TEST(CliReport, DeeplyNestedTemplateIsReportedNotACrash)
{
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("глубокий.frf"));
    QFile f(deep);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 100000 brackets around a 1 in the visible-if condition, plus 100000 unary minus signs inside
    // the IIF in the text, give two separate expressions, each nested far too deeply.
    const QByteArray nested = QByteArray("(").repeated(100000) + '1' + QByteArray(")").repeated(100000);
    f.write(QByteArray("<tabulon-report version=\"2\"><band kind=\"reportTitle\" height=\"10\" visible-if=\"" + nested
                       + "\"><text>[IIF(1; 2; " + QByteArray("-").repeated(100000) + "1)]</text></band></tabulon-report>"));
    f.close();
    const QString out = dir.filePath(QStringLiteral("o.txt"));
    const CliRun r = cli({QStringLiteral("report"), deep, tabulon::test::demoFolder(), QStringLiteral("--format"),
                          QStringLiteral("txt"), QStringLiteral("-o"), out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The depth message must appear exactly twice, once for each deep expression; only the first
    // 2000 characters of stderr are printed on failure, so the test log stays readable.
    EXPECT_EQ(r.err.count(QStringLiteral("выражение вложено слишком глубоко")), 2) << r.err.left(2000).toStdString();
    // Even with both expressions refused, the report is still written.
    EXPECT_TRUE(QFile::exists(out));
}
