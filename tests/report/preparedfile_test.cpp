// The prepared-report file the preview saves and loads.
#include "report/preparedfile.h"
#include "report/report.h"
#include "report/reporterror.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulon::report;

namespace {

// What the preview saves reads back exactly; anything else is refused with the file's name and
// the problem, never half read.
TEST(PreparedFile, ReadsBackExactlyAndRefusesWhatItDidNotWrite)
{
    // The title and the item text below carry XML-special characters, guillemets, Cyrillic and a
    // newline, so one round trip checks escaping, encoding and line breaks together.
    PreparedReport r;
    r.title = QStringLiteral("График «2027» <&>");
    PreparedStyle bold;
    bold.font.bold = true;
    bold.font.family = QStringLiteral("Times New Roman");
    bold.align = HAlign::Right;
    bold.valign = VAlign::Bottom;
    // The bold style moves several fields off their defaults, so a style attribute that the writer
    // drops or the reader ignores makes the comparisons below fail.
    bold.frame.left = bold.frame.bottom = true;
    // Items name their style by its index in this list: the text item uses 1, the bold style, and
    // the line uses 0, the default.
    r.styles = {PreparedStyle{}, bold};
    // 20.1 / 3 has no short decimal form, so an equal rect after reading means each length is
    // written with every digit the double needs; the empty second page checks that a page without
    // items still comes back.
    r.pages = {PreparedPage{QSizeF(297, 210),
                            {PreparedItem{ObjectKind::Text, QRectF(20.1 / 3, 10, 50, 6.35), 1, QStringLiteral("две\nстроки & <x>")},
                             PreparedItem{ObjectKind::Line, QRectF(20, 16, 190, 0), 0, {}}}},
               PreparedPage{QSizeF(297, 210), {}}};
    // "x.frp" is the name that each error below must quote.
    const PreparedReport back = preparedFromXml(preparedToXml(r), QStringLiteral("x.frp"));
    EXPECT_EQ(back.title, r.title);
    ASSERT_EQ(back.styles.size(), 2u);
    EXPECT_EQ(back.styles[1].font, bold.font);
    EXPECT_EQ(back.styles[1].frame, bold.frame);
    EXPECT_EQ(back.styles[1].align, HAlign::Right);
    ASSERT_EQ(back.pages.size(), 2u);
    EXPECT_EQ(back.pages[0].size, QSizeF(297, 210));
    ASSERT_EQ(back.pages[0].items.size(), 2u);
    EXPECT_EQ(back.pages[0].items[0].rect, r.pages[0].items[0].rect) << "lengths read back to the last bit";
    EXPECT_EQ(back.pages[0].items[0].text, r.pages[0].items[0].text);
    EXPECT_EQ(back.pages[0].items[1].kind, ObjectKind::Line);

    // Each damaged input is paired with a fragment its error must hold: a template root where a
    // prepared one belongs, version 2, an item citing style 0 in a file that declares no styles, a
    // width that is no number, a width out of range, an unknown element, an unclosed document and
    // an empty one; the last two are checked only for the file name.
    const struct
    {
        const char *xml;
        const char *says;
    } damaged[] = {
        {"<tabulon-report version=\"1\"/>", "не подготовленный отчет"},
        {"<tabulon-prepared version=\"2\"/>", "версия"},
        {"<tabulon-prepared version=\"1\"><page width=\"210\" height=\"297\"><text x=\"0\" y=\"0\" width=\"1\" "
         "height=\"1\" style=\"0\">a</text></page></tabulon-prepared>",
         "style"},
        {"<tabulon-prepared version=\"1\"><page width=\"abc\" height=\"297\"/></tabulon-prepared>", "width"},
        {"<tabulon-prepared version=\"1\"><page width=\"1e9\" height=\"297\"/></tabulon-prepared>", "width"},
        {"<tabulon-prepared version=\"1\"><picture/></tabulon-prepared>", "picture"},
        {"<tabulon-prepared version=\"1\"><page width=\"210\" height=\"297\">", "x.frp"},
        {"", "x.frp"},
    };
    // If the call returns, the case fails; a refusal must be a ReportError naming both the problem
    // and the file.
    for (const auto &d : damaged) {
        try {
            preparedFromXml(QByteArray(d.xml), QStringLiteral("x.frp"));
            ADD_FAILURE() << d.xml;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(d.says))) << d.xml << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("x.frp"))) << e.text().toStdString();
        }
    }
}

// Pages enough to be read in many steps.
PreparedReport manyPages(int pages, const QString &title)
{
    // Each page stacks 40 text items 6 mm apart from y = 10, so the last one sits at y = 244 on a
    // 297 mm page; item i of page p reads «Строка p.i», so a test can check the very last item by
    // its text.
    PreparedReport r;
    r.title = title;
    r.styles = {PreparedStyle{}};
    for (int p = 0; p < pages; ++p) {
        PreparedPage page{QSizeF(210, 297), {}};
        for (int i = 0; i < 40; ++i)
            page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10, 10 + i * 6, 190, 6), 0, QStringLiteral("Строка %1.%2").arg(p).arg(i)});
        r.pages.push_back(std::move(page));
    }
    return r;
}

// A CollectingReportHost whose progress records each share it is given and asks the reader to stop
// once a share reaches stopAt.
class StoppingHost : public CollectingReportHost
{
public:
    struct Progress : ReportProgress
    {
        StoppingHost &host;
        explicit Progress(StoppingHost &h) : host(h) {}
        bool advance(double share) override
        {
            host.shares.push_back(share);
            // With stopAt at 0.5, the first share of 0.5 or more returns false; with the default
            // of 2, no share below 2 does.
            return share < host.stopAt;
        }
    };
    std::unique_ptr<ReportProgress> startProgress(const QString &text) override
    {
        texts << text;
        return std::make_unique<Progress>(*this);
    }
    double stopAt = 2; // never
    std::vector<double> shares;
    QStringList texts;
};

// A large prepared report read from its file: the share read goes up to the end, and stopping
// halfway changes nothing the user had.
TEST(PreparedFile, ReadingALargeFileShowsHowFarAndCanBeStopped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("большой.frp"));
    writePreparedFile(manyPages(300, QStringLiteral("Большой")), path);

    Report report;
    StoppingHost host;
    report.setHost(&host);
    // The load reports through the host's progress: one caption quoting the file's name, one share
    // per page, never decreasing, starting below 0.1 and ending above 0.95.
    report.LoadPreparedReport(path);
    ASSERT_EQ(report.prepared().pages.size(), 300u);
    EXPECT_EQ(report.prepared().pages[299].items[39].text, QStringLiteral("Строка 299.39"));
    EXPECT_EQ(host.texts, QStringList({QStringLiteral("Чтение отчёта «большой.frp»…")}));
    ASSERT_EQ(host.shares.size(), 300u) << "told after every page";
    EXPECT_TRUE(std::is_sorted(host.shares.begin(), host.shares.end()));
    EXPECT_LT(host.shares.front(), 0.1);
    EXPECT_GT(host.shares.back(), 0.95);

    // The same path now holds a smaller report with another title; stopping at half must throw
    // ReportCancelled and keep the pages and title from the first load.
    writePreparedFile(manyPages(200, QStringLiteral("Другой")), path);
    host.stopAt = 0.5;
    host.shares.clear();
    EXPECT_THROW(report.LoadPreparedReport(path), ReportCancelled);
    EXPECT_LT(host.shares.size(), 150u) << "stopped soon after half";
    EXPECT_EQ(report.prepared().pages.size(), 300u) << "the pages shown stay";
    EXPECT_EQ(report.Title(), QStringLiteral("Большой"));
}

// Read from a file as it streams in, a damaged file is refused as when read whole.
TEST(PreparedFile, ADamagedFileIsRefusedWhenReadAsItStreams)
{
    QTemporaryDir dir;
    // One valid three-page file is damaged in three ways: cut at half, emptied, and its pages
    // renamed to an unknown element.
    const QByteArray whole = preparedToXml(manyPages(3, QStringLiteral("x")));
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"cut off", whole.left(whole.size() / 2), "строка"},
        {"empty", QByteArray(), "не подготовленный отчет"},
        {"foreign element", QByteArray(whole).replace("<page ", "<picture "), "picture"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("d.frp"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
            // The callback never asks to stop, so ReportCancelled here would mean the reader gave
            // up on its own; that fails the case just as no error does.
            readPreparedFile(path, [](double) { return true; });
            ADD_FAILURE() << c.what;
        } catch (const ReportCancelled &) {
            ADD_FAILURE() << c.what;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << c.what << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
        }
    }
}

} // namespace
