// Where the print dialog keeps templates: beside a program the user can write, else in the user's
// own folder, seeded with the shipped templates without ever overwriting what the user changed.
#include "printing/reportfolder.h"
#include "support/faultyfilesystem.h"
#include "support/testfolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// Builds a temporary tree with bin and share/tabulon/reports. The user folder is only named, not
// created, so tests can see whether resolve makes it.
struct Places
{
    TestFolder root;
    ReportPlaces places;
    FaultyFileSystem fs;

    // installed: the templates lie in share/tabulon/reports, not beside the program.
    explicit Places(bool installed)
    {
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("share/tabulon/reports");
        places.programFolder = root.filePath("bin");
        // Not installed means the shipped templates sit in the program folder itself.
        places.shippedFolder = installed ? root.filePath("share/tabulon/reports") : places.programFolder;
        places.userFolder = root.filePath("home/.local/share/Tabulon/Отчеты");
        for (const char *name : {"График поверки СИ.frf", "Перечень СИ по графику.frf"})
            ship(name, "shipped");
    }
    void ship(const QString &name, const QByteArray &content) const
    {
        // Writing with Truncate lets a second ship of the same name replace the shipped content,
        // which the seeding test relies on.
        QFile f(QDir(places.shippedFolder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QStringList userTemplates() const
    {
        // Only .frf files, sorted by name, so the lists compare in a fixed order.
        return QDir(places.userFolder).entryList({"*.frf"}, QDir::Files, QDir::Name);
    }
};

TEST(ReportFolder, WhereTheTemplatesAreListed)
{
    const QStringList samples{"График поверки СИ.frf", "Перечень СИ по графику.frf"};
    {
        SCOPED_TRACE("a copy the user can write: beside the program, as always");
        Places p(false);
        // A writable program folder is chosen, and the user folder is never created.
        EXPECT_EQ(ReportFolder::resolve(p.places, p.fs), p.places.programFolder);
        EXPECT_FALSE(QFileInfo::exists(p.places.userFolder));
        // The write test's probe file is removed exactly once, so it leaves nothing behind.
        EXPECT_EQ(p.fs.calls(FaultyFileSystem::Op::Remove), 1) << "the probe file is removed";
    }
    {
        SCOPED_TRACE("a program folder the user cannot write (Program Files)");
        Places p(false);
        // The first file creation fails with EACCES. resolve then falls back to the user folder
        // and seeds it with both shipped templates.
        p.fs.failAt(FaultyFileSystem::Op::Create, 1, EACCES);
        EXPECT_EQ(ReportFolder::resolve(p.places, p.fs), p.places.userFolder);
        EXPECT_EQ(p.userTemplates(), samples);
    }
    {
        SCOPED_TRACE("installed: templates in share/, never in bin/");
        Places p(true);
        EXPECT_EQ(ReportFolder::resolve(p.places, p.fs), p.places.userFolder);
        EXPECT_EQ(p.userTemplates(), samples);
        // When installed, no template is copied into bin.
        EXPECT_TRUE(QDir(p.places.programFolder).entryList({"*.frf"}).isEmpty());
    }
    {
        SCOPED_TRACE("no user folder can be made");
        Places p(true);
        // A file named home blocks creating the user folder, so resolve falls back to the program
        // folder.
        p.root.writeBytes("home", "a file where the folder should be");
        EXPECT_EQ(ReportFolder::resolve(p.places, p.fs), p.places.programFolder);
    }
}

TEST(ReportFolder, SeedingNeverTakesBackWhatTheUserChangedOrDeleted)
{
    Places p(true);
    ASSERT_EQ(ReportFolder::resolve(p.places, p.fs), p.places.userFolder);
    const QDir user(p.places.userFolder);
    {
        QFile changed(user.filePath("График поверки СИ.frf"));
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("the organisation's own form");
    }
    // The user deletes one seeded template. The next resolve must not bring it back.
    ASSERT_TRUE(QFile::remove(user.filePath("Перечень СИ по графику.frf")));
    p.ship("Новый шаблон.frf", "shipped later");
    p.ship("График поверки СИ.frf", "a newer shipped version");

    EXPECT_EQ(ReportFolder::resolve(p.places, p.fs), p.places.userFolder);
    // Only the changed template and the newly shipped one are present. The deleted one stays gone.
    EXPECT_EQ(p.userTemplates(), (QStringList{"График поверки СИ.frf", "Новый шаблон.frf"}));
    QFile kept(user.filePath("График поверки СИ.frf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The user's edit survives a newer shipped version of the same name.
    EXPECT_EQ(kept.readAll(), QByteArray("the organisation's own form"));

    // A template the user made under a shipped name before it was shipped stays theirs.
    p.ship("Акт.frf", "shipped");
    QFile own(user.filePath("Акт.frf"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    // seed is called directly. An existing user file under a shipped name keeps its own content.
    ReportFolder::seed(p.places.shippedFolder, p.places.userFolder);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("mine"));
}

} // namespace
} // namespace tabulon::test
