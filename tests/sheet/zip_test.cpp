// The ZIP layer: what the writer writes reads back, and a damaged archive is refused with a reason.
#include "sheetfixture.h"

#include "sheet/zipreader.h"

#include <zlib.h>

using namespace tabulon::sheet;
using sheettest::zipOf;

namespace {

// Concatenates piece times times; zero or fewer gives an empty array.
QByteArray repeated(const char *piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Writes v little-endian over four existing bytes, as ZIP stores its numbers: 100 becomes 0x64, 0,
// 0, 0.
void put32(QByteArray &bytes, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((v >> (8 * i)) & 0xFF);
}

qsizetype centralDirectory(const QByteArray &zip)
{
    // The first central directory header signature, or -1 when there is none.
    return zip.indexOf(QByteArray("PK\x01\x02", 4));
}

TEST(ZipWriter, WhatIsWrittenReadsBack)
{
    ZipWriter writer(QDateTime(QDate(2025, 3, 15), QTime(10, 30, 20)));
    const std::vector<std::pair<QString, QByteArray>> parts = {
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), repeated("<row><c><v>12345</v></c></row>", 20000)},
        {QStringLiteral("пусто.txt"), QByteArray()},
        {QStringLiteral("Приборы/список.csv"), QStringLiteral("Манометр;0245157\r\n").toUtf8()},
    };
    for (const auto &[name, data] : parts)
        writer.add(name, data, name == u"mimetype" ? ZipWriter::Method::Stored : ZipWriter::Method::Deflated);
    const QByteArray zip = writer.finish();
    // The mimetype stays readable at its fixed place, as OpenDocument wants it.
    EXPECT_EQ(zip.mid(30, 8), "mimetype");
    EXPECT_EQ(zip.mid(38, 46), "application/vnd.oasis.opendocument.spreadsheet");

    ZipReader reader;
    ASSERT_TRUE(reader.open(zip)) << reader.error().toStdString();
    ASSERT_EQ(reader.entries().size(), parts.size());
    for (const auto &[name, data] : parts) {
        SCOPED_TRACE(name.toStdString());
        const auto read = reader.read(name);
        ASSERT_TRUE(read) << reader.error().toStdString();
        EXPECT_EQ(*read, data);
    }
    // The long repeated sheet was compressed, not stored.
    const ZipReader::Entry *sheet = reader.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet);
    // The sheet is 30 bytes × 20000 = 600000 bytes, so it must compress to under 30000.
    EXPECT_LT(sheet->compressedSize, sheet->size / 20);
    // Lookup ignores case.
    EXPECT_EQ(reader.find(QStringLiteral("MIMETYPE")), reader.find(QStringLiteral("mimetype")));
    EXPECT_EQ(reader.find(QStringLiteral("нет такого")), nullptr);
}

TEST(ZipWriter, ArchiveOpensWithZlibOwnCrc)
{
    // The CRC written is the one zlib computes: another reader would refuse a wrong one.
    const QByteArray data = "Поверка";
    const QByteArray zip = zipOf({{QStringLiteral("a.txt"), data}});
    // zlib's crc32 started from 0 gives the plain CRC of the data.
    quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    const qsizetype central = centralDirectory(zip);
    quint32 written = 0;
    for (int i = 3; i >= 0; --i)
        written = written << 8 | quint8(zip[central + 16 + i]);
    EXPECT_EQ(written, crc);
}

struct Damage
{
    const char *what;
    std::function<void(QByteArray &)> apply;
    const char *message;
    bool strictRatio = false; // the limits lowered to call a small archive a bomb
};

class ZipDamage : public testing::TestWithParam<Damage>
{
};

TEST_P(ZipDamage, IsRefusedWithAReason)
{
    // 5000 × 7 bytes gives 35000 bytes of highly compressible XML for each damage to work on.
    QByteArray zip = zipOf({{QStringLiteral("content.xml"), repeated("<cell/>", 5000)}});
    GetParam().apply(zip);
    SheetLimits limits;
    if (GetParam().strictRatio) {
        limits.ratioCheckedAbove = 1000;
        limits.maxRatio = 100;
    }
    ZipReader reader(limits);
    const bool opened = reader.open(zip);
    // Either refusal counts, at open or at read; the test only requires that the error names the
    // expected reason.
    const bool read = opened && reader.read(QStringLiteral("content.xml")).has_value();
    EXPECT_FALSE(read);
    EXPECT_TRUE(reader.error().contains(QString::fromUtf8(GetParam().message))) << reader.error().toStdString();
}

// Halving the archive loses the end of the central directory. Offset 50 lies in content.xml's
// compressed data, past the 30-byte header and 11-byte name. Bit 0 of the flags at +8 marks
// encryption, +10 is the method, +24 the uncompressed size. The bytes 12 and 11 from the end are
// the total entry count of the end record; 0xFFFF there means ZIP64.
INSTANTIATE_TEST_SUITE_P(
    Archives, ZipDamage,
    testing::Values(
        Damage{"cut", [](QByteArray &z) { z.truncate(z.size() / 2); }, "файл повреждён"},
        Damage{"not a zip", [](QByteArray &z) { z = "just text, no archive at all"; }, "файл повреждён"},
        Damage{"flipped data", [](QByteArray &z) { z[50] = char(z[50] ^ 0x55); }, "повреждена"},
        Damage{"encrypted entry", [](QByteArray &z) { z[centralDirectory(z) + 8] |= 1; }, "зашифрован паролем"},
        Damage{"zip64 count", [](QByteArray &z) { z[z.size() - 12] = char(0xFF); z[z.size() - 11] = char(0xFF); }, "ZIP64"},
        Damage{"unknown method", [](QByteArray &z) { z[centralDirectory(z) + 10] = 12; }, "неизвестным способом"},
        // The directory says 100 bytes; the stream holds 35000: inflating stops at the 100.
        Damage{"longer than declared", [](QByteArray &z) { put32(z, centralDirectory(z) + 24, 100); }, "больше заявленного"},
        // Five thousand cells inflate from about a hundred bytes: over a ratio of 100.
        Damage{"bomb by ratio", [](QByteArray &) {}, "сжата в", true}),
    [](const testing::TestParamInfo<Damage> &info) {
        // Test names may hold only letters, digits and '_', so "not a zip" becomes not_a_zip.
        std::string name = info.param.what;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ZipReader, InflatedBytesOfAWorkbookShareOneBudget)
{
    const QByteArray part = repeated("0123456789", 50000); // 500 000 bytes each
    const QByteArray zip = zipOf({{QStringLiteral("a.xml"), part}, {QStringLiteral("b.xml"), part}});
    SheetLimits limits;
    limits.maxInflatedBytes = 800000;
    ZipReader reader(limits);
    ASSERT_TRUE(reader.open(zip));
    EXPECT_TRUE(reader.read(QStringLiteral("a.xml")));
    // The budget spans every read of one reader: 500000 used plus 500000 more would exceed 800000.
    EXPECT_FALSE(reader.read(QStringLiteral("b.xml")));
    EXPECT_TRUE(reader.error().contains(QStringLiteral("распаковывается больше чем")));
}

} // namespace
