// The two programs' command lines as a terminal and help2man see them: help and the version on
// standard output with exit 0 and nothing on standard error, a wrong command line on standard
// error with exit 2 and nothing on standard output.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

struct Case
{
    const char *program; // TABULON_CLI or TABULON_APP
    QStringList args;
    int code;
    const char *text; // what the stream of that exit code holds
};

TEST(CommandLine, HelpVersionAndWrongArgumentsOfBothPrograms)
{
    const QString version = QStringLiteral(TABULON_VERSION);
    const Case cases[] = {
        {TABULON_CLI, {"--help"}, 0, "Использование: tabulon-cli КОМАНДА"},
        {TABULON_CLI, {"-h"}, 0, "tabulon-cli next-year FOLDER"},
        {TABULON_CLI, {"--help"}, 0, "--version  показать версию программы"},
        {TABULON_CLI, {"--version"}, 0, "tabulon-cli (Графики) "},
        {TABULON_CLI, {"frobnicate"}, 2, "неизвестная команда «frobnicate»"},
        {TABULON_CLI, {"frobnicate"}, 2, "Использование: tabulon-cli КОМАНДА"},
        {TABULON_CLI, {"--verbose"}, 2, "неизвестная команда «--verbose»"},
        {TABULON_APP, {"--help"}, 0, "[ПАПКА]"},
        {TABULON_APP, {"-h"}, 0, "-v, --version"},
        {TABULON_APP, {"--version"}, 0, "tabulon (Графики) "},
        {TABULON_APP, {"-v"}, 0, "tabulon (Графики) "},
        {TABULON_APP, {"/nonexistent/folder"}, 2, "папка «/nonexistent/folder» не найдена"},
        {TABULON_APP, {"one", "two"}, 2, "открывается одна папка, а указано 2"},
        {TABULON_APP, {"--frobnicate"}, 2, "frobnicate"},
        // Help wins over whatever else stands there.
        {TABULON_APP, {"--frobnicate", "--help"}, 0, "Аргументы:"},
    };
    for (const Case &c : cases) {
        const QString what = QString::fromUtf8(c.program).section(u'/', -1) + u' ' + c.args.join(u' ');
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Help and the version need no screen; the rest starts on the offscreen platform.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.code == 0)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(c.program), c.args);
        ASSERT_TRUE(p.waitForFinished(60000)) << what.toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput()), err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what.toStdString();
        EXPECT_EQ(p.exitCode(), c.code) << what.toStdString() << "\n" << err.toStdString();
        const QString &shown = c.code == 0 ? out : err;
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.text))) << what.toStdString() << "\n" << shown.toStdString();
        if (c.code == 0) {
            EXPECT_TRUE(err.isEmpty()) << what.toStdString() << "\n" << err.toStdString();
            if (c.args.first().startsWith(u"--v") || c.args.first() == u"-v") {
                EXPECT_TRUE(out.trimmed().endsWith(u' ' + version)) << out.toStdString(); // help2man's form
            }
        } else {
            EXPECT_TRUE(out.isEmpty()) << what.toStdString() << "\n" << out.toStdString();
        }
    }
}

} // namespace
} // namespace tabulon::test
