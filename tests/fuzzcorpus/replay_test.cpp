// Every input of the fuzz corpus, seeds and inputs kept from fuzzing alike, passes the checks the
// fuzz targets make. Fuzzing itself: tools/fuzz/run.sh.
#include "checks.h"

#include "data/document.h"
#include "data/filetextdecoder.h"
#include "data/headlessdesktop.h"
#include "data/loadreport.h"
#include "data/tfiler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using tabulon::fuzz::checkConfigIni;
using tabulon::fuzz::checkTableFile;
using tabulon::fuzz::kTableCount;
using tabulon::fuzz::tableIndexFor;

// The corpus root comes from the TABULON_FUZZ_CORPUS string macro, with one subfolder per fuzz
// target, such as "tablefile" or "configini".
QDir corpusDir(const char *target) { return QDir(QStringLiteral(TABULON_FUZZ_CORPUS "/") + QLatin1String(target)); }

// Names are sorted, so the generated test instances come in a stable order. An empty folder gives
// no names and hence no instances.
std::vector<std::string> corpusFiles(const char *target)
{
    std::vector<std::string> names;
    for (const QString &name : corpusDir(target).entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// A file that cannot be opened is recorded as a non-fatal failure naming it, and readAll then
// yields empty bytes.
QByteArray corpusBytes(const char *target, const std::string &name)
{
    QFile f(corpusDir(target).filePath(QString::fromStdString(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Test names may hold only letters, digits and underscores, so every other byte becomes '_':
// "seed-1.txt" becomes "seed_1_txt". The cast to unsigned char keeps bytes above 127 within the
// range isalnum accepts.
std::string testName(const testing::TestParamInfo<std::string> &info)
{
    std::string out = info.param;
    for (char &c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return out;
}

class TableFileCorpus : public testing::TestWithParam<std::string>
{
};

// Each input is checked in its own temporary folder. The check returns an empty string on success,
// and comparing as std::string makes gtest print any message it returns.
TEST_P(TableFileCorpus, PassesTheChecks)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    EXPECT_EQ(checkTableFile(corpusBytes("tablefile", GetParam()), work.path()).toStdString(), "");
}

// Creates one test instance per file in the tablefile corpus folder, each named by testName.
INSTANTIATE_TEST_SUITE_P(Corpus, TableFileCorpus, testing::ValuesIn(corpusFiles("tablefile")), testName);

class ConfigIniCorpus : public testing::TestWithParam<std::string>
{
};

TEST_P(ConfigIniCorpus, PassesTheChecks)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    EXPECT_EQ(checkConfigIni(corpusBytes("configini", GetParam()), work.path()).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Corpus, ConfigIniCorpus, testing::ValuesIn(corpusFiles("configini")), testName);

// Requires at least ten config inputs. For table inputs the first byte picks the table, so the set
// of picked indices must reach kTableCount; empty inputs have no selector byte and are skipped.
TEST(FuzzCorpus, SeedsReachEveryTableAndBothTargets)
{
    EXPECT_GE(corpusFiles("configini").size(), 10u);
    std::set<size_t> tables;
    for (const std::string &name : corpusFiles("tablefile")) {
        const QByteArray bytes = corpusBytes("tablefile", name);
        if (!bytes.isEmpty())
            tables.insert(tableIndexFor(uchar(bytes[0])));
    }
    EXPECT_EQ(tables.size(), kTableCount) << "a stored table has no input in tools/fuzz/corpus/tablefile";
}

TEST(FuzzCorpus, SeedsReachTheConversionsAndABoundedReport)
{
    // What the reader converts or cuts short must stay in the seeds, or fuzzing starts without it.
    using Encoding = tabulon::FileTextDecoder::Encoding;
    std::set<Encoding> encodings;
    bool carriageReturns = false, unencodable = false, reportCut = false;
    for (const std::string &name : corpusFiles("tablefile")) {
        const QByteArray bytes = corpusBytes("tablefile", name);
        if (bytes.isEmpty())
            continue;
        // The first byte only selects the table; the rest is the file content as the decoder and
        // the reader see it.
        const QByteArrayView file = QByteArrayView(bytes).sliced(1);
        tabulon::FileTextDecoder decoder;
        decoder.feed(file);
        decoder.finish();
        encodings.insert(decoder.encoding());
        carriageReturns |= decoder.carriageReturnLines();
        unencodable |= !decoder.unencodable().empty();

        tabulon::HeadlessDesktop desktop;
        tabulon::Document doc(desktop);
        // The stored table at the selected index supplies both the table to fill and the file name
        // for the filer.
        const tabulon::StoredTable stored = doc.tables().storedTables()[tableIndexFor(uchar(bytes[0]))];
        stored.table->setReadOnly(false);
        // The serial numbers are read after the schedule, the records after both.
        if (stored.table == &doc.tables().tVendorNumbers || stored.table == &doc.tables().tVerifications)
            doc.tables().tSchedule.open();
        if (stored.table == &doc.tables().tVerifications)
            doc.tables().tVendorNumbers.open();
        tabulon::Tfiler filer(stored.fileName, *stored.table, desktop);
        tabulon::LoadReport report;
        filer.readBytes(file, &report);
        // A report whose count exceeds the number of problems it lists was cut short, which is the
        // case this seed must reach.
        reportCut |= report.count() > report.problems().size();
    }
    EXPECT_EQ(encodings, (std::set<Encoding>{Encoding::Windows1251, Encoding::Utf8, Encoding::Utf8WithBom,
                                             Encoding::Utf16LE, Encoding::Utf16BE}));
    EXPECT_TRUE(carriageReturns) << "no seed has lines ending in CR alone";
    EXPECT_TRUE(unencodable) << "no seed has a character without a Windows-1251 byte";
    EXPECT_TRUE(reportCut) << "no seed reports more entries than the report lists";
}

TEST(FuzzCorpus, FirstByteSelectsTheTable)
{
    // The digits and ':' name the table; any other byte counts modulo the number of tables.
    const struct {
        unsigned char byte;
        size_t table;
    } cases[] = {{'0', 0}, {'8', 8}, {'9', 9}, {':', 10}, {0, 0}, {'A', 10}, {'|', 3}, {0xFF, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(tableIndexFor(c.byte), c.table) << "byte " << int(c.byte);
}

} // namespace
