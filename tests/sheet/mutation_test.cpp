// Damaged copies of the fixtures: bytes of one part changed, cut, or the archive cut. Whatever
// the damage, reading ends either in sheets or in a message naming the file; it never crashes
// and never leaves an error unsaid. Deterministic: the same positions on every run.
#include "sheetfixture.h"

#include "sheet/zipreader.h"

#include <QFile>

using namespace tabulon::sheet;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads every sheet of the file; true when the outcome is one of the two allowed.
testing::AssertionResult readsOrSaysWhy(const QString &path)
{
    SheetFile file = readWorkbook(path);
    if (!file.ok())
        return file.error().isEmpty() ? testing::AssertionFailure() << "refused without a message"
                                      : testing::AssertionSuccess();
    for (int i = 0; i < file.sheetNames().size(); ++i)
        if (!file.readSheet(i) && file.error().isEmpty())
            return testing::AssertionFailure() << "sheet " << i << " failed without a message";
    return testing::AssertionSuccess();
}

class DamagedFixture : public testing::TestWithParam<const char *>
{
};

TEST_P(DamagedFixture, EndsInSheetsOrAMessage)
{
    const QByteArray original = fileBytes(sheettest::fixture(GetParam()));
    ASSERT_FALSE(original.isEmpty());
    ZipReader zip;
    ASSERT_TRUE(zip.open(original));
    sheettest::Parts parts;
    for (const ZipReader::Entry &e : zip.entries())
        parts.emplace_back(e.name, *zip.read(e));

    sheettest::TempFiles dir;
    const QString name = QStringLiteral("damaged.") + QString::fromLatin1(GetParam()).section(u'.', -1);
    quint32 seed = 7;
    auto next = [&seed](quint32 bound) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % bound;
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        if (!parts[p].first.endsWith(u".xml") && !parts[p].first.endsWith(u".rels"))
            continue;
        for (int round = 0; round < 40; ++round) {
            sheettest::Parts damaged = parts;
            QByteArray &xml = damaged[p].second;
            if (xml.isEmpty())
                break;
            if (round % 4 == 3) {
                xml.truncate(qsizetype(next(quint32(xml.size()))));
            } else {
                // A few bytes of the XML changed: digits, quotes, angle brackets do the most harm.
                static const char harmful[] = "0123456789\"<>/=&;:-xX \xD0\xFF";
                for (int k = 0; k < 1 + round % 3; ++k)
                    xml[qsizetype(next(quint32(xml.size())))] = harmful[next(sizeof harmful - 1)];
            }
            SCOPED_TRACE(testing::Message() << parts[p].first.toStdString() << " round " << round);
            EXPECT_TRUE(readsOrSaysWhy(dir.write(name, sheettest::zipOf(damaged))));
        }
    }
    // The archive itself cut short at every few hundred bytes.
    for (qsizetype at = 0; at < original.size(); at += 397) {
        SCOPED_TRACE(testing::Message() << "cut at " << at);
        EXPECT_TRUE(readsOrSaysWhy(dir.write(name, original.left(at))));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedFixture, testing::Values("client.xlsx", "client.ods", "dates1904.xlsx"),
                         [](const auto &info) { return std::string(info.param).substr(0, std::string(info.param).find('.')) + "_" + std::string(info.param).substr(std::string(info.param).find('.') + 1); });

} // namespace
