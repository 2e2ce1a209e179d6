// Writing table files: every row, the state of the table kept, the old file safe on failure.
#include "data/tableset.h"
#include "data/tfiler.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// Builds an id from n as eight zero-padded decimal digits followed by fixed zero groups. For
// example, g(1) gives "{00000001-0000-0000-0000-000000000000}", and each n from 0 to 99999999
// gives a different id.
QString g(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

// Holds one services table with its desktop and folder for each test. t refers into tables, which
// is declared first and so is already built when t is bound.
struct Services
{
    TableSet tables;
    ScriptedDesktop desktop;
    TestFolder folder;
    Table &t = tables.tServices;

    // Each row gets both a name and an id before post. A row without service_id is refused at
    // post, and a later test relies on that.
    void add(const QString &name, int id)
    {
        t.insert();
        t.fieldByName(u"service_name").setAsString(name);
        t.fieldByName(u"service_id").setAsString(g(id));
        t.post();
    }
    QString file() const { return folder.filePath(QStringLiteral("services.txt")); }
};

// The filter hides "Поверка" and the cursor sits on the last visible row, yet the file must hold
// all three rows in insertion order. The file has a header of field names, then one line per row,
// with each value followed by '|', encoded by the folder's cp1251 helper. Afterwards the filter,
// its count of 2 and the cursor are as they were before the write.
TEST(WriteFiles, WritesEveryRowAndRestoresFilterAndCursor)
{
    Services s;
    s.add(QStringLiteral("Поверка"), 1);
    s.add(QStringLiteral("Калибровка"), 2);
    s.add(QStringLiteral("Аттестация"), 3);
    s.t.setFilterText(QStringLiteral("service_name <> 'Поверка'"));
    s.t.setFiltered(true);
    s.t.last();
    Tfiler filer(s.file(), s.t, s.desktop);
    ASSERT_TRUE(filer.write(s.file()));
    EXPECT_EQ(s.folder.readBytes(QStringLiteral("services.txt")),
              TestFolder::cp1251(QStringLiteral("service_name|service_id|\nПоверка|%1|\nКалибровка|%2|\nАттестация|%3|\n")
                                     .arg(g(1), g(2), g(3))));
    EXPECT_TRUE(s.t.filtered());
    EXPECT_EQ(s.t.recordCount(), 2);
    EXPECT_EQ(s.t.fieldByName(u"service_name").asString(), QStringLiteral("Аттестация"));
}

// The edit is left unposted here. write posts it first, so the file holds the new name and the
// table is back in Browse.
TEST(WriteFiles, PostsAPendingEditFirst)
{
    Services s;
    s.add(QStringLiteral("Поверка"), 1);
    s.t.edit();
    s.t.fieldByName(u"service_name").setAsString(QStringLiteral("Ремонт"));
    Tfiler filer(s.file(), s.t, s.desktop);
    ASSERT_TRUE(filer.write(s.file()));
    EXPECT_TRUE(s.folder.readBytes(QStringLiteral("services.txt")).contains(TestFolder::cp1251(QStringLiteral("Ремонт|"))));
    EXPECT_EQ(s.t.state(), memtable::TableState::Browse);
}

// The inserted row lacks service_id, so the post that write makes first throws DbError. The file
// keeps its earlier bytes unchanged.
TEST(WriteFiles, APendingRowThatCannotBePostedLeavesTheFileAlone)
{
    Services s;
    s.folder.write(QStringLiteral("services.txt"), QStringLiteral("old content\n"));
    s.t.insert();
    s.t.fieldByName(u"service_name").setAsString(QStringLiteral("без id"));
    Tfiler filer(s.file(), s.t, s.desktop);
    EXPECT_THROW(filer.write(s.file()), memtable::DbError);
    EXPECT_EQ(s.folder.readBytes(QStringLiteral("services.txt")), QByteArray("old content\n"));
}

TEST(WriteFiles, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    Services s;
    s.add(QStringLiteral("Поверка"), 1);
    // The target's folder is a file: nothing can be created there.
    s.folder.write(QStringLiteral("blocker"), QStringLiteral("x"));
    const QString target = s.folder.filePath(QStringLiteral("blocker/services.txt"));
    s.desktop.allowSystemErrors(true);
    Tfiler filer(s.file(), s.t, s.desktop);
    // The write fails without throwing and exactly one message names the file. The blocking file
    // keeps its single byte, and the folder holds no other file.
    EXPECT_FALSE(filer.write(target));
    ASSERT_EQ(s.desktop.messages().size(), 1u);
    EXPECT_TRUE(s.desktop.messages()[0].text.contains(QStringLiteral("services.txt")));
    EXPECT_EQ(s.folder.readBytes(QStringLiteral("blocker")), QByteArray("x"));
    EXPECT_EQ(QDir(s.folder.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

// Only some schedule fields are set. Each unset field is written as nothing between separators; 0,
// -5 and 65535 appear as plain numbers; the date is written as day, month and four-digit year
// separated by dots; the spaces around the notes are kept.
TEST(WriteFiles, NullValuesRoundTripAsEmptyValues)
{
    TableSet tables;
    ScriptedDesktop desktop;
    TestFolder folder;
    Table &s = tables.tSchedule;
    s.open();
    s.insert();
    s.fieldByName(u"service_place_id").setAsString(g(1));
    s.fieldByName(u"instrument_id").setAsString(g(2));
    s.fieldByName(u"schedule_month").setAsInteger(0);
    s.fieldByName(u"schedule_year").setAsInteger(-5);
    s.fieldByName(u"count_perfect").setAsInteger(65535);
    s.fieldByName(u"si_category_id").setAsString(g(3));
    s.fieldByName(u"verification_last_date").setAsDate(QDate(2026, 1, 9));
    s.fieldByName(u"notes").setAsString(QStringLiteral(" с пробелами "));
    s.post();
    const QString path = folder.filePath(QStringLiteral("schedule.txt"));
    Tfiler filer(path, s, desktop);
    ASSERT_TRUE(filer.write(path));
    const QByteArray written = folder.readBytes(QStringLiteral("schedule.txt"));
    // endsWith skips the header line, so only the row's own line is compared.
    EXPECT_TRUE(written.endsWith(TestFolder::cp1251(
        QStringLiteral("|%1||%2|0|-5|65535||%3|||09.01.2026| с пробелами ||||||\n").arg(g(1), g(2), g(3)))))
        << written.toStdString();
    // Reading the file back and writing it again must give the same bytes. So the empty values
    // that were read are written out as empty again, not as zeros or dates.
    ASSERT_TRUE(filer.read());
    ASSERT_TRUE(filer.write(path));
    EXPECT_EQ(folder.readBytes(QStringLiteral("schedule.txt")), written);
}

} // namespace
} // namespace tabulon::test
