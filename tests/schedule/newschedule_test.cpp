// A new client's schedule: the request checked in the user's words, then a folder that holds
// another folder's catalogues, the new year and client, and no rows, written without touching
// the folder the catalogues came from.
#include "rulesfixture.h"
#include "schedule/newschedulecommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tabulon::test {
namespace {

struct NewScheduleFixture : RulesFixture
{
    QTemporaryDir out;

    NewSchedule request(const QString &target)
    {
        // A request that passes every check: a client, year 2028, the fixture's folder as the
        // catalogue source and a target under `out`. Each case below then spoils one field.
        return NewSchedule{QStringLiteral("АО «Новый заказчик»"), 2028, folder.path(), out.filePath(target)};
    }
    // The folder read back as the program opens it.
    void expectNewFolder(const QString &target)
    {
        // A desktop of its own, so nothing shown while the new folder loads lands in the fixture's
        // `desktop`, whose messages the tests check.
        ScriptedDesktop otherDesktop;
        ScheduleDocument fresh(otherDesktop);
        fresh.setFolder(target);
        fresh.load(view);
        EXPECT_TRUE(fresh.loadReport().isEmpty()) << fresh.loadReport().text().toStdString();
        TableSet &t = fresh.tables();
        EXPECT_EQ(t.tSetup.fieldByName(u"year").asInteger(), 2028);
        EXPECT_EQ(t.tSetup.fieldByName(u"client_name").asString(), QStringLiteral("АО «Новый заказчик»"));
        // A new schedule takes no rows from the old one: the schedule and the vendor numbers are
        // both empty.
        EXPECT_EQ(t.tSchedule.totalRowCount(), 0);
        EXPECT_EQ(t.tVendorNumbers.totalRowCount(), 0);
        // Catalogues are compared by row count with the loaded document, and the last check keeps
        // this from passing as 0 against 0.
        EXPECT_EQ(t.tInstruments.totalRowCount(), doc.tables().tInstruments.totalRowCount());
        EXPECT_EQ(t.tClientsBranchs.totalRowCount(), doc.tables().tClientsBranchs.totalRowCount());
        EXPECT_GT(t.tInstruments.totalRowCount(), 0);
    }
};

TEST_F(NewScheduleFixture, TheRequestIsCheckedInTheUsersWords)
{
    // The folder 'full' gets one empty file, which is enough for the target check to call it not
    // empty.
    QDir(out.path()).mkpath(QStringLiteral("full"));
    QFile taken(out.filePath(QStringLiteral("full/schedule.txt")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // An existing empty folder, used as a catalogue source that lacks instruments.txt.
    QDir(out.path()).mkpath(QStringLiteral("nocatalogues"));
    struct Case
    {
        const char *what;
        std::function<void(NewSchedule &)> change;
        const char *says; // empty: accepted
    };
    // Each case changes one field of the valid request, so the expected phrase can come only from
    // the check of that field.
    const Case cases[] = {
        {"all given", [](NewSchedule &) {}, ""},
        {"no client", [](NewSchedule &r) { r.client = QStringLiteral("  "); }, "заказчика"},
        {"a year out of range", [](NewSchedule &r) { r.year = 20288; }, "Год графика"},
        {"no catalogue folder", [](NewSchedule &r) { r.catalogueFolder.clear(); }, "справочники"},
        {"a folder without catalogues", [&](NewSchedule &r) { r.catalogueFolder = out.filePath(QStringLiteral("nocatalogues")); },
         "instruments.txt"},
        {"a folder with files", [&](NewSchedule &r) { r.target = out.filePath(QStringLiteral("full")); }, "не пуста"},
        {"the open folder", [&](NewSchedule &r) { r.target = folder.path(); }, "папка этого графика"},
        {"no target", [](NewSchedule &r) { r.target.clear(); }, "Не указана папка"},
    };
    for (const Case &c : cases) {
        NewSchedule r = request(QStringLiteral("new"));
        c.change(r);
        // The second argument is the open schedule's folder, which the case naming folder.path()
        // as its target is refused against.
        const QString problem = NewScheduleCommand::problem(r, folder.path());
        // A non-empty phrase only has to appear somewhere in the message, so the words around it
        // may change. An empty one requires no problem at all.
        if (*c.says)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << c.what << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << c.what << ": " << problem.toStdString();
    }
}

TEST_F(NewScheduleFixture, WritesTheCataloguesTheYearAndTheClientAndNoRows)
{
    const auto before = folder.snapshot();
    // One command runs twice: once reading the catalogues from disk, once from the open document's
    // tables.
    NewScheduleCommand command(desktop);
    // From the folder on disk, into a folder the command makes.
    const QString made = out.filePath(QStringLiteral("Клиент 2028/график"));
    ASSERT_TRUE(command.run(request(QStringLiteral("Клиент 2028/график"))));
    expectNewFolder(made);
    // From the open folder's tables.
    const QString fromOpen = out.filePath(QStringLiteral("from-open"));
    ASSERT_TRUE(command.run(request(QStringLiteral("from-open")), &doc.tables(), folder.path()));
    expectNewFolder(fromOpen);
    // This is compared only after both runs, so neither way of reading the catalogues may write to
    // their folder.
    EXPECT_EQ(folder.snapshot(), before) << "the catalogues' folder is only read";
    EXPECT_TRUE(desktop.messages().empty());
}

TEST_F(NewScheduleFixture, ARefusedRequestWritesNothingAndSaysWhy)
{
    NewScheduleCommand command(desktop);
    NewSchedule r = request(QStringLiteral("never"));
    r.client.clear();
    // The scripted desktop is told, before the command runs, to expect one message answered with
    // Ok.
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(command.run(r));
    EXPECT_FALSE(QFileInfo::exists(r.target));
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_TRUE(desktop.messages()[0].text.contains(QStringLiteral("заказчика")));
}

TEST_F(NewScheduleFixture, CataloguesThatDoNotReadWholeAreNotCopiedHalf)
{
    // Replaces instruments.txt with a row whose id fields are not GUIDs, so the catalogue cannot
    // be read whole.
    folder.write("instruments.txt", QStringLiteral("instrument_category_id|instrument_id|instrument_name|\n"
                                                   "not a guid|also not|Прибор|\n"));
    NewScheduleCommand command(desktop);
    const NewSchedule r = request(QStringLiteral("half"));
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(command.run(r));
    // A catalogue that fails to read leaves no target behind, rather than a folder holding part of
    // the catalogues.
    EXPECT_FALSE(QFileInfo::exists(r.target));
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_TRUE(desktop.messages()[0].text.contains(QStringLiteral("instruments.txt"))) << desktop.messages()[0].text.toStdString();
}

} // namespace
} // namespace tabulon::test
