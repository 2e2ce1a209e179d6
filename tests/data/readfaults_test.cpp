// Files that cannot be read, or are not what the format expects, never cost the user data in
// silence: a file that was not read is never replaced by a save, other encodings and line ends
// are read as what they are, columns that match no field are reported, and a file of junk gives a
// bounded report.
#include "data/configini.h"
#include "data/document.h"
#include "data/documentview.h"
#include "data/tablefilereader.h"
#include "memtable/cp1251.h"
#include "support/faultyfilesystem.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <QStringEncoder>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tabulon::test {
namespace {

// A copy of the demo folder loaded through a FaultyFileSystem. Member order matters: desktop and
// fs are declared before doc, so both are built before it and destroyed after it, and doc's
// constructor receives a desktop that is already built.
struct Loaded
{
    TestFolder folder;
    ScriptedDesktop desktop;
    FaultyFileSystem fs;
    Document doc{desktop};

    Loaded()
    {
        folder.copyFrom(demoFolder());
        // Every test here spoils a file, so system error messages are expected.
        desktop.allowSystemErrors(true);
        // Installed before any load, so every open and read of the document goes through fs and
        // its armed faults.
        doc.setFileSystem(fs);
    }
    void load()
    {
        SilentDocumentView view;
        doc.setFolder(folder.path());
        doc.load(view);
    }
    // The file name must match exactly; the reason needs only to contain the given piece.
    bool reportNames(const QString &file, const QString &piece) const
    {
        for (const LoadProblem &p : doc.loadReport().problems())
            if (p.file == file && p.reason.contains(piece))
                return true;
        return false;
    }
    // Gives Save a change to write by editing the notes of the first schedule row. When the
    // schedule was not read, the table is empty and nothing is edited, the modified flag included.
    void editSchedule()
    {
        Table &s = doc.tables().tSchedule;
        s.first();
        if (s.isEmpty())
            return;
        s.edit();
        s.fieldByName(u"notes").setAsString(QStringLiteral("правка"));
        s.post();
        doc.setModified(true);
    }
};

struct UnreadableCase
{
    const char *name;
    // Makes schedule.txt of the folder unreadable (or arms a fault of fs).
    std::function<void(Loaded &)> spoil;
    const char *why; // a piece of the reason shown
};

class UnreadableFiles : public ::testing::TestWithParam<UnreadableCase>
{
};

TEST_P(UnreadableFiles, AreReportedAndNeverReplacedBySave)
{
    Loaded l;
    const QString schedule = l.folder.filePath(QStringLiteral("schedule.txt"));
    GetParam().spoil(l);
    // Taken after spoiling, so the spoiled state is what must survive the save.
    const auto before = l.folder.snapshot();
    l.load();

    EXPECT_TRUE(l.doc.isLoaded());
    EXPECT_TRUE(l.doc.loadReport().hasLoss());
    EXPECT_TRUE(l.reportNames(QStringLiteral("schedule.txt"), QStringLiteral("файл не прочитан")))
        << l.doc.loadReport().text().toStdString();
    // At least one message is shown; the first names the cause and the file's native path.
    ASSERT_FALSE(l.desktop.messages().empty());
    EXPECT_TRUE(l.desktop.messages().front().text.contains(QString::fromUtf8(GetParam().why)))
        << l.desktop.messages().front().text.toStdString();
    EXPECT_TRUE(l.desktop.messages().front().text.contains(QDir::toNativeSeparators(schedule)));
    EXPECT_EQ(l.doc.tables().tVendorNumbers.totalRowCount(), 1134) << "the other files are still read";

    // Save would replace the file with what was not read: it is refused, with a word.
    l.editSchedule();
    // The schedule was not read, so editSchedule found no row; the document is marked modified
    // here regardless.
    l.doc.setModified(true);
    const size_t shown = l.desktop.messages().size();
    // Scripts the Ok answer to the refusal that Save shows.
    l.desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(l.doc.save());
    ASSERT_EQ(l.desktop.messages().size(), shown + 1);
    EXPECT_TRUE(l.desktop.messages().back().text.contains(QStringLiteral("«schedule.txt»")));
    EXPECT_TRUE(l.desktop.messages().back().text.contains(QStringLiteral("Сохранить как")));
    EXPECT_TRUE(l.doc.isModified());
    EXPECT_TRUE(l.folder.snapshot() == before) << "no file of the folder may change";

    // Save As into another folder writes what there is.
    TestFolder other;
    l.fs.reset();
    // Save As into another folder succeeds with what was read, clears the modified flag, and
    // leaves the original folder untouched.
    EXPECT_TRUE(l.doc.saveAs(other.path()));
    EXPECT_FALSE(l.doc.isModified());
    EXPECT_TRUE(l.folder.snapshot() == before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFiles,
    ::testing::Values(
        UnreadableCase{"AFolder",
                       [](Loaded &l) {
                           QFile::remove(l.folder.filePath("schedule.txt"));
                           // A directory takes the file's place.
                           QDir(l.folder.path()).mkdir("schedule.txt");
                       },
                       "папка"},
        UnreadableCase{"AFifo",
                       [](Loaded &l) {
                           QFile::remove(l.folder.filePath("schedule.txt"));
                           // A named pipe, readable and writable by its owner, takes the file's
                           // place; it is not a regular file.
                           ASSERT_EQ(::mkfifo(QFile::encodeName(l.folder.filePath("schedule.txt")).constData(), 0600), 0);
                       },
                       "не обычный файл"},
        UnreadableCase{"ADanglingLink",
                       [](Loaded &l) {
                           QFile::remove(l.folder.filePath("schedule.txt"));
                           // A symbolic link pointing at gone.txt, which does not exist.
                           QFile::link(l.folder.filePath("gone.txt"), l.folder.filePath("schedule.txt"));
                       },
                       "несуществующий файл"},
        UnreadableCase{"NoPermission",
                       [](Loaded &l) { l.fs.failAt(FaultyFileSystem::Op::OpenRead, 9, EACCES); },
                       "Доступ запрещён"},
        UnreadableCase{"AReadErrorHalfWay",
                       [](Loaded &l) {
                           // Past the first megabyte, read in a second piece: eight catalogues
                           // take two reads each (the last one finds the end), then the schedule's
                           // first piece, and its second read fails.
                           l.folder.writeBytes("schedule.txt", l.folder.readBytes("schedule.txt") + QByteArray(1 << 20, '\n'));
                           l.fs.failAt(FaultyFileSystem::Op::Read, 18, EIO);
                       },
                       "Ошибка ввода-вывода"},
        // What a crash or a full disk of another program leaves: no header, so no table.
        UnreadableCase{"AnEmptyFile", [](Loaded &l) { l.folder.writeBytes("schedule.txt", QByteArray()); }, "он пуст"},
        UnreadableCase{"NulBytesOnly",
                       [](Loaded &l) { l.folder.writeBytes("schedule.txt", QByteArray(64 * 1024, '\0')); },
                       "нулевые байты"},
        UnreadableCase{"NulBytesWithLineEnds",
                       [](Loaded &l) {
                           // A thousand lines of three NUL bytes each: there are line ends, but
                           // the header names no column.
                           l.folder.writeBytes("schedule.txt", QByteArray("\0\0\0\n", 4).repeated(1000));
                       },
                       "нет названий столбцов"},
        UnreadableCase{"AnotherTablesFile",
                       [](Loaded &l) { l.folder.writeBytes("schedule.txt", l.folder.readBytes("measure_types.txt")); },
                       "не называет ни одного столбца"},
        UnreadableCase{"JunkWithoutALineEnd",
                       [](Loaded &l) { l.folder.writeBytes("schedule.txt", QByteArray("junk|").repeated(1000)); },
                       "нет ни одного перевода строки"},
        UnreadableCase{"RowsThenJunk",
                       [](Loaded &l) {
                           // The real rows read fine, then 100000 junk lines follow, and the
                           // report names them as a run.
                           l.folder.writeBytes("schedule.txt", l.folder.readBytes("schedule.txt")
                                                                   + QByteArray("junk junk|\n").repeated(100000));
                       },
                       "все подряд"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UnreadableFiles, APartReadFileKeepsTheRowsReadSoFarButIsNotReplaced)
{
    Loaded l;
    const QByteArray bytes = l.folder.readBytes("vendor_numbers.txt");
    // The file becomes its rows, a megabyte of empty lines, and then the rows again without their
    // header, so a read past the first megabyte can fail.
    l.folder.writeBytes("vendor_numbers.txt", bytes + QByteArray(1 << 20, '\n') + bytes.mid(bytes.indexOf('\n') + 1));
    const auto before = l.folder.snapshot();
    // Two reads for each catalogue and the schedule, the serial numbers' first megabyte, then
    // the read that fails.
    l.fs.failAt(FaultyFileSystem::Op::Read, 20, EIO);
    l.load();
    EXPECT_EQ(l.doc.tables().tVendorNumbers.totalRowCount(), 1134) << "the rows read before the failure stay";
    EXPECT_TRUE(l.reportNames(QStringLiteral("vendor_numbers.txt"), QStringLiteral("файл не прочитан")));
    // The failure leaves no row half read.
    EXPECT_FALSE(l.doc.tables().tVendorNumbers.isEditing()) << "no row left half read";
    l.editSchedule();
    l.desktop.expectMessage(MessageButton::Ok);
    // Save is refused for the part-read file, and no file in the folder changes.
    EXPECT_FALSE(l.doc.save());
    EXPECT_TRUE(l.folder.snapshot() == before);
}

// ------------------------------------------------------------------------------------ encodings

QByteArray encoded(const QString &text, QStringConverter::Encoding e, bool bom)
{
    QStringEncoder enc(e, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(text);
}

struct EncodingCase
{
    const char *name;
    // Takes the Windows-1251 bytes of instruments.txt and returns them in the case's encoding.
    std::function<QByteArray(const QByteArray &cp1251)> make;
    const char *note; // a piece of the note in the report, empty: none
};

class Encodings : public ::testing::TestWithParam<EncodingCase>
{
};

// instruments.txt saved by another editor loads with every instrument in its group, says how
// it was read, and Save As writes it back exactly as the program writes it.
TEST_P(Encodings, AreReadAsWhatTheyAreAndWrittenBackAsWindows1251)
{
    Loaded l;
    const QByteArray original = l.folder.readBytes("instruments.txt");
    l.folder.writeBytes("instruments.txt", GetParam().make(original));
    l.load();
    EXPECT_FALSE(l.doc.loadReport().hasLoss()) << l.doc.loadReport().text().toStdString();
    // An empty note means no note is looked for.
    if (*GetParam().note) {
        EXPECT_TRUE(l.reportNames("instruments.txt", QString::fromUtf8(GetParam().note))) << l.doc.loadReport().text().toStdString();
    }
    Table &inst = l.doc.tables().tInstLookup;
    // All 203 instruments load, each keeping its group.
    EXPECT_EQ(inst.totalRowCount(), 203);
    for (inst.first(); !inst.eof(); inst.next())
        ASSERT_FALSE(inst.fieldByName(u"instrument_category_id").isNull()) << "an instrument lost its group";
    TestFolder out;
    ASSERT_TRUE(l.doc.saveAs(out.path()));
    // Save As gives back the original Windows-1251 bytes, whatever encoding and line ends were
    // read.
    EXPECT_TRUE(out.readBytes("instruments.txt") == original);
}

// Turns Windows-1251 bytes into text, so the encoders can write it in another encoding.
QString utf(const QByteArray &cp) { return memtable::cp1251::decode(cp); }

// Plain Windows-1251 and CR LF lines get no note. The others name their encoding or, for CR-only
// lines, the carriage return. UTF-16 LE without a mark is still recognised.
INSTANTIATE_TEST_SUITE_P(
    Files, Encodings,
    ::testing::Values(
        EncodingCase{"Windows1251", [](const QByteArray &b) { return b; }, ""},
        EncodingCase{"Utf8WithBom", [](const QByteArray &b) { return encoded(utf(b), QStringConverter::Utf8, true); }, "UTF-8"},
        EncodingCase{"Utf8", [](const QByteArray &b) { return encoded(utf(b), QStringConverter::Utf8, false); }, "UTF-8"},
        EncodingCase{"Utf16LE", [](const QByteArray &b) { return encoded(utf(b), QStringConverter::Utf16LE, true); }, "UTF-16 (LE)"},
        EncodingCase{"Utf16BE", [](const QByteArray &b) { return encoded(utf(b), QStringConverter::Utf16BE, true); }, "UTF-16 (BE)"},
        EncodingCase{"Utf16LEWithoutBom", [](const QByteArray &b) { return encoded(utf(b), QStringConverter::Utf16LE, false); }, "UTF-16 (LE)"},
        EncodingCase{"CrLf", [](const QByteArray &b) { return QByteArray(b).replace("\n", "\r\n"); }, ""},
        EncodingCase{"CrOnly", [](const QByteArray &b) { return QByteArray(b).replace('\n', '\r'); }, "возвратом каретки"},
        EncodingCase{"Utf16WithCrLf",
                     [](const QByteArray &b) { return encoded(utf(QByteArray(b).replace("\n", "\r\n")), QStringConverter::Utf16LE, true); },
                     "UTF-16"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EncodingsRows, ACharacterWithoutAWindows1251ByteCostsItsRowWithAReport)
{
    Loaded l;
    QString text = utf(l.folder.readBytes("instruments.txt"));
    // Two instrument names get characters that Windows-1251 lacks: a CJK ideograph and an emoji
    // outside the 16-bit range.
    text.replace(QStringLiteral("ШЦ-I-150-0,05"), QStringLiteral("ШЦ-中-150"));
    text.replace(QStringLiteral("ШЦ-II-250-0,05"), QStringLiteral("ШЦ-\U0001F600"));
    l.folder.writeBytes("instruments.txt", encoded(text, QStringConverter::Utf8, true));
    l.load();
    // 203 rows less the two that cannot be stored leaves 201.
    EXPECT_EQ(l.doc.tables().tInstLookup.totalRowCount(), 201);
    // The report shows the character and its code point.
    EXPECT_TRUE(l.reportNames("instruments.txt", QStringLiteral("«中» (U+4E2D)"))) << l.doc.loadReport().text().toStdString();
    EXPECT_TRUE(l.reportNames("instruments.txt", QStringLiteral("U+1F600"))) << l.doc.loadReport().text().toStdString();
    EXPECT_EQ(l.doc.loadReport().problems()[0].line, 3) << l.doc.loadReport().text().toStdString();
}

TEST(EncodingsRows, AFileWithDataAndNoLineEndIsReported)
{
    Loaded l;
    QByteArray bytes = l.folder.readBytes("services.txt");
    // Every line end becomes a blank, leaving data with no line end.
    bytes.replace('\n', ' ');
    l.folder.writeBytes("services.txt", bytes);
    l.load();
    EXPECT_TRUE(l.doc.loadReport().hasLoss());
    EXPECT_TRUE(l.reportNames("services.txt", QStringLiteral("нет ни одного перевода строки"))) << l.doc.loadReport().text().toStdString();
}

TEST(EncodingsRows, ColumnsThatMatchNoFieldAreReported)
{
    Loaded l;
    QByteArray bytes = l.folder.readBytes("services.txt");
    // Adds a header column that matches no field, and the value 17 in each row that ends in an id.
    bytes.replace("service_id|", "service_id|servise_code|");
    bytes.replace("}|\n", "}|17|\n");
    l.folder.writeBytes("services.txt", bytes);
    l.load();
    EXPECT_TRUE(l.reportNames("services.txt", QStringLiteral("столбец «servise_code» не соответствует"))) << l.doc.loadReport().text().toStdString();
    EXPECT_TRUE(l.doc.loadReport().hasLoss());
    // The five services still load, though the report counts a loss.
    EXPECT_EQ(l.doc.tables().tServices.totalRowCount(), 5);
}

// ---------------------------------------------------------------------------------- config.ini

TEST(ConfigIniEncodings, AreReadAsWhatTheyAre)
{
    // The client holds a "|", which is read as part of the value and not as a delimiter.
    const QString text = QStringLiteral("[info]\r\nyear=2031\r\nclient=АО «Трубы | Сталь»\r\n");
    // In the CrOnly file, removing "\n" from each "\r\n" leaves lines ended by CR alone.
    const std::vector<std::pair<const char *, QByteArray>> files{
        {"Windows1251", TestFolder::cp1251(text)},
        {"Utf8WithBom", encoded(text, QStringConverter::Utf8, true)},
        {"Utf16LE", encoded(text, QStringConverter::Utf16LE, true)},
        {"Utf16BE", encoded(text, QStringConverter::Utf16BE, true)},
        {"CrOnly", TestFolder::cp1251(QString(text).remove(u'\n'))},
    };
    for (const auto &[name, bytes] : files) {
        // Names the encoding in any failure within this pass.
        SCOPED_TRACE(name);
        Loaded l;
        l.folder.writeBytes("config.ini", bytes);
        l.load();
        Table &setup = l.doc.tables().tSetup;
        EXPECT_FALSE(setup.isEditing()) << "the settings row never stays half made";
        EXPECT_EQ(setup.fieldByName(u"year").asInteger(), 2031);
        EXPECT_EQ(setup.fieldByName(u"client_name").asString(), QStringLiteral("АО «Трубы | Сталь»"));
        EXPECT_FALSE(l.doc.loadReport().hasLoss()) << l.doc.loadReport().text().toStdString();
    }
}

// ---------------------------------------------------------------------------------------- junk

TEST(Junk, AReportOfAFileFullOfJunkStaysBounded)
{
    Loaded l;
    QByteArray junk = l.folder.readBytes("vendor_numbers.txt");
    // Runs of junk shorter than the reader gives up at, each ended by a row that repeats the key
    // of the first: a row all the same, refused for its key.
    const QByteArray repeated = junk.split('\n').at(1) + '\n';
    // Each run ends with the first data row again, so that row's key is refused. Each run is one
    // line under the give-up limit, so no run is long enough to stop the reading.
    const int runs = 60, run = TableFileReader::kMaxJunkRun - 1;
    for (int i = 0; i < runs; ++i)
        junk += QByteArray("junk junk junk|\n").repeated(run) + repeated;
    l.folder.writeBytes("vendor_numbers.txt", junk);
    l.load();
    const LoadReport &r = l.doc.loadReport();
    // Every junk line and every repeated row is one problem: 60 runs of run + 1 lines.
    const int lines = runs * (run + 1);
    EXPECT_EQ(r.count(), size_t(lines));
    // Only kMaxListed problems are listed, and the text ends with a count of the rest; the
    // expected count, lines − 1000, agrees with that cap.
    EXPECT_EQ(r.problems().size(), LoadReport::kMaxListed);
    EXPECT_TRUE(r.text().endsWith(QStringLiteral("… и ещё %1 строк\n").arg(lines - 1000))) << r.text().right(80).toStdString();
    // The 1134 genuine rows still load, and nothing is shown as a message.
    EXPECT_EQ(l.doc.tables().tVendorNumbers.totalRowCount(), 1134);
    EXPECT_TRUE(l.desktop.messages().empty());
}

// A file that turns into junk is read up to it; the rest is not read, the file is never replaced,
// and the report says so although a thousand skipped lines came first.
TEST(Junk, AFileThatTurnsIntoJunkIsReadUpToIt)
{
    Loaded l;
    const QByteArray rows = l.folder.readBytes("vendor_numbers.txt");
    // The rows, then 200000 junk lines, then the rows again, which must never be read.
    l.folder.writeBytes("vendor_numbers.txt", rows + QByteArray("junk junk junk|\n").repeated(200000) + rows);
    const auto before = l.folder.snapshot();
    l.load();
    const LoadReport &r = l.doc.loadReport();
    EXPECT_EQ(l.doc.tables().tVendorNumbers.totalRowCount(), 1134);
    const int first = int(rows.count('\n')) + 1, last = first + TableFileReader::kMaxJunkRun - 1;
    // The kMaxJunkRun junk lines plus the one problem saying that the rest was not read.
    EXPECT_EQ(r.count(), size_t(TableFileReader::kMaxJunkRun) + 1) << "no line after the junk was read";
    // The closing problem is listed even beyond the cap of kMaxListed.
    ASSERT_EQ(r.problems().size(), LoadReport::kMaxListed + 1);
    const LoadProblem &p = r.problems().back();
    EXPECT_EQ(p.file, QStringLiteral("vendor_numbers.txt"));
    EXPECT_TRUE(p.reason.contains(QStringLiteral("Строки %1–%2, все подряд").arg(first).arg(last))) << p.reason.toStdString();
    l.editSchedule();
    l.desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(l.doc.save());
    EXPECT_TRUE(l.folder.snapshot() == before);
}

TEST(Junk, TheCountOfMoreEntriesAgreesWithItsNumber)
{
    // Russian plural forms: 1, 21 and 1001 take "строка"; 2, 4 and 22 take "строки"; 5 and the
    // teens 11, 12 and 111 take "строк".
    const std::vector<std::pair<int, const char *>> cases{
        {1, "строка"}, {2, "строки"}, {4, "строки"}, {5, "строк"}, {11, "строк"}, {12, "строк"},
        {21, "строка"}, {22, "строки"}, {111, "строк"}, {1001, "строка"}};
    for (const auto &[more, word] : cases) {
        LoadReport r;
        // Adding kMaxListed + more problems leaves exactly more of them unlisted.
        for (size_t i = 0; i < LoadReport::kMaxListed + size_t(more); ++i)
            r.add("f", int(i), "x");
        EXPECT_TRUE(r.text().endsWith(QStringLiteral("и ещё %1 %2\n").arg(more).arg(QString::fromUtf8(word))))
            << more;
    }
}

} // namespace
} // namespace tabulon::test
