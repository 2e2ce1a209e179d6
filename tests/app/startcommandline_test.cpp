// The program's start: the folder its command line names, and the icons installed for the menu.
#include "appfixture.h"

#include "app/helpcommands.h"
#include "app/startcommandline.h"

#include <QIcon>
#include <QImage>

namespace tabulon::test {
namespace {

using Action = StartRequest::Action;

TEST(StartCommandLine, TheFolderToOpen)
{
    // The cases run against one folder that holds a table file. The expected folder is its
    // absolute path with native separators.
    ensureWidgetApplication();
    TestFolder folder;
    folder.writeBytes(QStringLiteral("schedule.txt"), "x");
    const QString dir = QDir::toNativeSeparators(QDir(folder.path()).absolutePath());
    struct Case
    {
        QStringList args;
        Action action;
        QString folder;
    };
    // A folder with or without a trailing slash, or a file inside it, gives that folder. "--" ends
    // the options. A missing path or a second folder is an error, and no arguments means run with
    // no folder.
    const Case cases[] = {
        {{}, Action::Run, {}},
        {{folder.path()}, Action::Run, dir},
        {{folder.path() + QStringLiteral("/")}, Action::Run, dir},
        // A file manager passes a table file of the folder.
        {{folder.filePath(QStringLiteral("schedule.txt"))}, Action::Run, dir},
        {{QStringLiteral("--"), folder.path()}, Action::Run, dir},
        {{folder.filePath(QStringLiteral("missing"))}, Action::Error, {}},
        {{folder.path(), folder.path()}, Action::Error, {}},
    };
    for (const Case &c : cases) {
        // The program name is prepended as the first argument, and "1.2" is passed as the version
        // string.
        const StartRequest r = readStartCommandLine(QStringList{QStringLiteral("tabulon")} + c.args, QStringLiteral("1.2"));
        EXPECT_EQ(r.action, c.action) << c.args.join(u' ').toStdString();
        EXPECT_EQ(r.folder, c.folder) << c.args.join(u' ').toStdString();
    }
}

TEST(StartCommandLine, ARelativeFolderIsTakenFromTheCurrentOne)
{
    ensureWidgetApplication();
    TestFolder folder;
    QDir(folder.path()).mkdir(QStringLiteral("data"));
    // The current directory is changed only for the call and restored at once, so later tests run
    // from the directory they started in.
    const QString was = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const StartRequest r = readStartCommandLine({QStringLiteral("tabulon"), QStringLiteral("data")}, QStringLiteral("1.2"));
    QDir::setCurrent(was);
    // A relative name is resolved against the current directory into an absolute native path.
    EXPECT_EQ(r.folder, QDir::toNativeSeparators(QDir(folder.path()).absoluteFilePath(QStringLiteral("data"))));
}

TEST(StartCommandLine, OnlyHelpAndVersionAreAnsweredWithoutAScreen)
{
    // asksForText reads raw argc/argv, so no application object is created here. "-h" after a
    // folder still asks for text. After "--" the word is a folder name, and "--helpful" is not an
    // option.
    struct Case
    {
        std::vector<const char *> argv;
        bool text;
    };
    const Case cases[] = {
        {{"tabulon"}, false},
        {{"tabulon", "--help"}, true},
        {{"tabulon", "/data", "-h"}, true},
        {{"tabulon", "--version"}, true},
        {{"tabulon", "-v"}, true},
        {{"tabulon", "/data"}, false},
        {{"tabulon", "--", "--help"}, false}, // a folder named so
        {{"tabulon", "--helpful"}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asksForText(int(c.argv.size()), c.argv.data()), c.text) << c.argv.back();
}

// The PNG icons the package installs are the icon the program draws for its windows.
TEST(StartCommandLine, TheInstalledIconsAreTheDrawnOne)
{
    ensureWidgetApplication();
    const QIcon icon = applicationIcon();
    for (int size : {16, 32, 48, 64, 128}) {
        // Both images are converted to ARGB32 so that pixel() values compare channel by channel
        // whatever the source format.
        const QImage drawn = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage shipped = QImage(QStringLiteral(TABULON_SOURCE_DIR "/src/app/icons/tabulon-%1.png").arg(size))
                                   .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shipped.size(), QSize(size, size)) << size;
        ASSERT_EQ(drawn.size(), shipped.size()) << size;
        // worst is the largest absolute difference of any channel at any pixel. A size passes if
        // no channel differs by more than 8 of 255.
        int worst = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = drawn.pixel(x, y), b = shipped.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 8) << "tabulon-" << size << ".png differs from applicationIcon(): redraw it";
    }
}

} // namespace
} // namespace tabulon::test
