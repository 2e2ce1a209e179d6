// One import as the window drives it: the workbook opened, the header and mapping, the defaults,
// the instruments chosen by hand, and the mapping kept for the next list of the same shape.
#include "cataloguefixture.h"

#include "data/changehistory.h"
#include "data/registry.h"
#include "import/importsession.h"
#include "import/importsettings.h"

#include <QSettings>
#include <QTemporaryDir>

using namespace tabulon::import;
using namespace importtest;
using Fate = LineFate::Kind;

namespace {

const QString kFixtures = QStringLiteral(TABULON_SHEET_FIXTURES "/");

struct ImportSessionTest : CatalogueFixture
{
    QTemporaryDir settingsDir;
    tabulon::Registry registry{settingsDir.filePath("settings.ini")};
    ImportSettings settings{registry};

    // A text file of the test's own, as a client's program saves one.
    QString csv(const char *name, const QString &text)
    {
        folder.writeBytes(QString::fromUtf8(name), text.toUtf8());
        return folder.filePath(QString::fromUtf8(name));
    }
    std::vector<Fate> kinds(ImportSession &session)
    {
        std::vector<Fate> out;
        for (const LineFate &f : session.plan().fates)
            out.push_back(f.kind);
        return out;
    }
};

// The list LibreOffice wrote: found under its title block, proposed, planned with the defaults
// the folder gives; the blank line is left out without counting as a line lost.
TEST_F(ImportSessionTest, TheClientListFromOpenToPlan)
{
    for (const char *name : {"client.xlsx", "client.ods"}) {
        SCOPED_TRACE(name);
        ImportSession session(doc.tables(), &settings);
        ASSERT_TRUE(session.open(kFixtures + QString::fromUtf8(name))) << session.error().toStdString();
        EXPECT_EQ(session.fileName(), QString::fromUtf8(name));
        EXPECT_EQ(session.header().row, 3);
        EXPECT_EQ(session.mapping().column(ImportField::SerialNumber), 3);
        EXPECT_FALSE(session.mappingRemembered());
        // The folder's usual kind of maintenance, place and category; the work «Поверка».
        EXPECT_EQ(session.applyOptions().maintenanceTypeId, g(31));
        EXPECT_EQ(session.applyOptions().servicePlaceId, g(41));
        EXPECT_EQ(session.applyOptions().siCategoryId, g(51));
        EXPECT_EQ(session.defaults().kindOfWorkId, g(71));

        // No month column and no default month: nothing goes in yet, and the user reads why.
        EXPECT_EQ(session.summary(), QStringLiteral("Строк в списке: 3, в график: 0 строк (0 заводских номеров), пропущено: 3"));
        EXPECT_EQ(session.plan().fates[0].why, QStringLiteral("не указан месяц"));

        session.setDefaultMonth(4);
        EXPECT_EQ(session.summary(), QStringLiteral("Строк в списке: 3, в график: 2 строки (2 заводских номера), пропущено: 1"));
        EXPECT_TRUE(session.isBlankLine(7));
        EXPECT_EQ(session.plan().rows[0].month, 4);
    }
}

// The instrument the catalogue lacks is asked once, chosen, chosen to be left out, asked again.
TEST_F(ImportSessionTest, InstrumentsChosenByHand)
{
    ImportSession session(doc.tables(), &settings);
    ASSERT_TRUE(session.open(kFixtures + QStringLiteral("client.xlsx")));
    session.setDefaultMonth(4);
    std::vector<InstrumentQuestion> questions = session.instrumentQuestions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].instrument.name, QStringLiteral("Весы электронные"));
    EXPECT_EQ(questions[0].instrument.lines, std::vector<int>{8});
    EXPECT_TRUE(questions[0].candidateNames.isEmpty());
    EXPECT_FALSE(questions[0].choice.has_value());
    // The picker opens at the instrument named most alike: «Весы «Масса» ВЭ–15» shares «весы».
    EXPECT_EQ(questions[0].startId, g(25));

    const QString key = questions[0].instrument.key;
    session.chooseInstrument(key, g(28));
    EXPECT_EQ(session.instrumentQuestions()[0].startId, g(28));
    session.chooseInstrument(key, g(25));
    EXPECT_EQ(kinds(session), (std::vector<Fate>{Fate::Added, Fate::Added, Fate::LeftOut, Fate::Added}));
    EXPECT_EQ(session.plan().rows[2].instrumentId, g(25));
    EXPECT_EQ(session.leftOutCount(), 0);
    // A choice made stays in the list, so that the user may change it.
    questions = session.instrumentQuestions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].choice, g(25));

    session.chooseInstrument(key, QString());
    EXPECT_EQ(session.plan().fates[3].kind, Fate::LeftOut);
    EXPECT_EQ(session.instrumentQuestions()[0].choice, QString());
    session.forgetChoice(key);
    EXPECT_FALSE(session.instrumentQuestions()[0].choice.has_value());
    EXPECT_TRUE(session.plan().fates[3].instrumentUnresolved);
}

TEST_F(ImportSessionTest, SeveralCandidatesAreNamed)
{
    ImportSession session(doc.tables(), &settings);
    ASSERT_TRUE(session.open(csv("list.csv", QStringLiteral("Наименование;Заводской номер;Месяц\n"
                                                           "Манометр;1;3\nМанометр;2;3\nТермометр;5;4\n"))));
    const std::vector<InstrumentQuestion> questions = session.instrumentQuestions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].instrument.lines, (std::vector<int>{1, 2}));
    EXPECT_EQ(questions[0].candidateIds, (QStringList{g(21), g(24)}));
    EXPECT_EQ(questions[0].startId, g(21));
    EXPECT_EQ(questions[0].candidateNames,
              (QStringList{"Манометр МП-100 (кл. 1,5; 0–1,6 МПа)", "Манометр МП-160 (кл. 1,5; 0–1,6 МПа)"}));
    EXPECT_EQ(session.instrumentShown(g(23)), QStringLiteral("Манометр без модели"));
    EXPECT_EQ(session.instrumentShown(g(99)), QString());
    // Namesakes that differ in class only: told apart here, counted in the line's reason.
    EXPECT_EQ(questions[1].candidateNames, (QStringList{"Термометр ТСП-8053 (кл. B; -50–200 °C)", "Термометр ТСП-8053 (кл. A; -50–200 °C)"}));
    EXPECT_EQ(session.plan().fates[2].why.toStdString(),
              "в справочнике 2 варианта: прибор «Термометр» (Термометр ТСП-8053 (кл. B; -50–200 °C), "
              "Термометр ТСП-8053 (кл. A; -50–200 °C))");

    session.chooseInstrument(questions[0].instrument.key, g(24));
    EXPECT_EQ(kinds(session), (std::vector<Fate>{Fate::Added, Fate::Merged, Fate::LeftOut}));
    EXPECT_EQ(session.plan().rows[0].serials, (QStringList{"1", "2"}));
}

// A field goes to one column: given to another, it leaves the first; the plan follows.
TEST_F(ImportSessionTest, ChangedMappingIsPlannedAgain)
{
    ImportSession session(doc.tables(), &settings);
    ASSERT_TRUE(session.open(kFixtures + QStringLiteral("client.xlsx")));
    session.setDefaultMonth(4);
    ASSERT_EQ(session.plan().rows[0].notes, QStringLiteral("класс 1,5"));

    session.setField(6, ImportField::None);
    EXPECT_TRUE(session.plan().rows[0].notes.isEmpty());

    // The type's column given the names: the names' column has none, every line names «МП-100».
    session.setField(2, ImportField::InstrumentName);
    EXPECT_EQ(session.mapping().column(ImportField::InstrumentName), 2);
    EXPECT_EQ(session.mapping().field(1), ImportField::None);
    EXPECT_EQ(session.mapping().column(ImportField::InstrumentModel), -1);
    EXPECT_EQ(session.plan().fates[0].instrumentName, QStringLiteral("МП-100"));

    session.setField(2, ImportField::None);
    EXPECT_EQ(session.summary(), QStringLiteral("Не указан столбец наименований приборов"));
    EXPECT_TRUE(session.plan().rows.empty());
}

// The user says where the header is when the program found none, or found the wrong row.
TEST_F(ImportSessionTest, HeaderRowGivenByTheUser)
{
    ImportSession session(doc.tables(), &settings);
    ASSERT_TRUE(session.open(csv("odd.csv", QStringLiteral("Наименование;Номер по паспорту;Когда\n"
                                                          "Манометр;МП-100;3\n"))));
    EXPECT_FALSE(session.header().found());
    EXPECT_FALSE(session.summary().isEmpty());
    EXPECT_TRUE(session.plan().rows.empty());

    session.setHeaderRow(0);
    EXPECT_EQ(session.header().row, 0);
    EXPECT_EQ(session.header().rowCount, 1);
    EXPECT_EQ(session.mapping().column(ImportField::InstrumentName), 0);
    EXPECT_EQ(session.mapping().column(ImportField::Month), -1);
    session.setField(1, ImportField::InstrumentModel);
    session.setField(2, ImportField::Month);
    ASSERT_EQ(session.plan().rows.size(), 1u);
    EXPECT_EQ(session.plan().rows[0].instrumentId, g(21));

    // The client list's lower header row alone: a header of one row, its data a line later.
    ImportSession client(doc.tables(), &settings);
    ASSERT_TRUE(client.open(kFixtures + QStringLiteral("client.ods")));
    client.setHeaderRow(4);
    EXPECT_EQ(client.header().rowCount, 1);
    EXPECT_EQ(client.header().firstDataRow(), 5);
    EXPECT_EQ(client.mapping().column(ImportField::InstrumentName), 1);
    client.setHeaderRow(99);
    EXPECT_FALSE(client.header().found());
}

// After an import the mapping the user chose is kept for lists of the same titles, in the
// settings file, and comes back for the next such list; another shape is proposed afresh.
TEST_F(ImportSessionTest, MappingKeptForTheListsShape)
{
    ImportMapping chosen;
    {
        ImportSession session(doc.tables(), &settings);
        ASSERT_TRUE(session.open(kFixtures + QStringLiteral("client.xlsx")));
        session.setField(6, ImportField::None);
        session.setField(5, ImportField::Notes); // «Цена, руб.» kept as a note
        session.setDefaultMonth(4);
        chosen = session.mapping();
        // Refused: nothing kept.
        session.setMaintenanceType(QString());
        EXPECT_FALSE(session.apply(doc).applied);
        EXPECT_FALSE(ImportSettings(registry).mapping(shapeKey(session.header())).has_value());
        session.setMaintenanceType(g(31));
        ASSERT_TRUE(session.apply(doc).applied);
        EXPECT_EQ(doc.history().count(), 1);
    }
    // The same shape written by another program: the kept mapping, from the file.
    tabulon::Registry again(settingsDir.filePath("settings.ini"));
    ImportSettings fromFile(again);
    ImportSession next(doc.tables(), &fromFile);
    ASSERT_TRUE(next.open(kFixtures + QStringLiteral("client.ods")));
    EXPECT_TRUE(next.mappingRemembered());
    EXPECT_EQ(next.mapping(), chosen);

    ImportSession other(doc.tables(), &fromFile);
    ASSERT_TRUE(other.open(kFixtures + QStringLiteral("plain.csv")));
    EXPECT_FALSE(other.mappingRemembered());

    // A kept value of another type, or one this program did not write, is not used.
    ASSERT_EQ(again.settings().childGroups(), QStringList{"Import"});
    again.settings().beginGroup(QStringLiteral("Import/Mappings"));
    const QStringList names = again.settings().childKeys();
    ASSERT_EQ(names.size(), 1);
    again.settings().setValue(names[0], QByteArray("\x01\x02", 2));
    again.settings().endGroup();
    EXPECT_FALSE(fromFile.mapping(shapeKey(next.header())).has_value());
    again.settings().setValue(QStringLiteral("Import/Mappings/") + names[0], QStringLiteral("1=name;2=name"));
    ImportSession odd(doc.tables(), &fromFile);
    ASSERT_TRUE(odd.open(kFixtures + QStringLiteral("client.ods")));
    EXPECT_FALSE(odd.mappingRemembered());
    EXPECT_EQ(odd.mapping(), proposeMapping(odd.header()));
}

TEST_F(ImportSessionTest, FilesThatCannotBeRead)
{
    ImportSession session(doc.tables(), nullptr);
    EXPECT_FALSE(session.open(folder.filePath("нет.xlsx")));
    EXPECT_TRUE(session.error().contains(QStringLiteral("нет.xlsx"))) << session.error().toStdString();
    folder.writeBytes("broken.xlsx", QByteArray("PK\x03\x04 not really", 16));
    EXPECT_FALSE(session.open(folder.filePath("broken.xlsx")));
    EXPECT_TRUE(session.error().startsWith(QStringLiteral("Файл «broken.xlsx»"))) << session.error().toStdString();

    // A good file after a bad one; a sheet that is not there leaves the one shown.
    ASSERT_TRUE(session.open(kFixtures + QStringLiteral("client.xlsx")));
    EXPECT_TRUE(session.error().isEmpty());
    EXPECT_FALSE(session.selectSheet(7));
    EXPECT_FALSE(session.error().isEmpty());
    EXPECT_EQ(session.sheetIndex(), 0);
    EXPECT_EQ(session.header().row, 3);
}

} // namespace
