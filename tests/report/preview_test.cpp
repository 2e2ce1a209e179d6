// The preview window over prepared pages: navigation, zoom, find, and a page that paints.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/previewwindow.h"
#include "report/report.h"

#include <QImage>

using namespace tabulon;
using namespace tabulon::report;
using test::VectorDataSource;

namespace {

// Twenty rows of 40 mm each cannot fit on two pages, which gives navigation and find more than one
// page to move across.
TEST(Preview, PagesAreBrowsedFoundAndPainted)
{
    // Text is measured with fonts, so an application object has to exist before the report is
    // prepared.
    test::ensureGuiApp();
    ReportTemplate t;
    // addBand returns the new band's index in t.bands, hence the size_t cast and the subscript.
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.height = 40;
    data.dataSet = QStringLiteral("Rows");
    // [Rows."n"] is replaced by each row's n field, printing «строка 1» to «строка 20».
    data.objects.push_back(ReportObject::textBox(QRectF(0, 0, 120, 30), QStringLiteral("строка [Rows.\"n\"]")));
    VectorDataSource source;
    std::vector<QStringList> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back({QString::number(i)});
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows);
    Report report;
    report.setDataSource(&source);
    report.setReportTemplate(t);
    ASSERT_TRUE(report.PrepareReport());
    ASSERT_GT(report.prepared().pages.size(), 2u);

    PreviewWindow preview(report);
    EXPECT_EQ(preview.pageCount(), int(report.prepared().pages.size()));
    EXPECT_EQ(preview.currentPage(), 0);
    preview.showPage(1000);
    EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1) << "past the end stays on the last page";
    preview.showPage(0);
    // The search text is upper case but the page prints «строка 9», so findNext ignores letter
    // case.
    EXPECT_TRUE(preview.findNext(QStringLiteral("СТРОКА 9")));
    EXPECT_GT(preview.currentPage(), 0) << "the find moved to the page holding the text";
    EXPECT_FALSE(preview.findNext(QStringLiteral("нет такого текста")));

    // The zoom at 100% must be twice the zoom at 50%, so the factor follows the percentage in
    // proportion.
    preview.setZoomPercent(50);
    const double half = preview.pageView()->zoom();
    preview.setZoomPercent(100);
    EXPECT_NEAR(preview.pageView()->zoom(), 2 * half, 1e-9);
    // grab renders the page view into a pixmap; a pixel darker than mid-gray (qGray below 128),
    // found by testing every second pixel in each direction, shows that text was drawn without
    // comparing whole images.
    const QImage page = preview.pageView()->grab().toImage();
    ASSERT_FALSE(page.isNull());
    bool inked = false;
    for (int y = 0; y < page.height() && !inked; y += 2)
        for (int x = 0; x < page.width() && !inked; x += 2)
            inked = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(inked) << "the page's text is painted";
}

} // namespace

#include "report/preparedfile.h"
#include "report/reporterror.h"

namespace {

// What the preview saves reads back exactly; anything else is refused with the file's name and
// the problem, never half read.
TEST(PreparedFile, ReadsBackExactlyAndRefusesWhatItDidNotWrite)
{
    PreparedReport r;
    // Markup characters and guillemets in the title test escaping in an attribute or element text.
    r.title = QStringLiteral("График «2027» <&>");
    PreparedStyle bold;
    bold.font.bold = true;
    bold.font.family = QStringLiteral("Times New Roman");
    bold.align = HAlign::Right;
    bold.valign = VAlign::Bottom;
    bold.frame.left = bold.frame.bottom = true;
    r.styles = {PreparedStyle{}, bold};
    // The x of 20.1 / 3 needs all the digits of its double to read back equal; the second page has
    // no items at all.
    r.pages = {PreparedPage{QSizeF(297, 210),
                            {PreparedItem{ObjectKind::Text, QRectF(20.1 / 3, 10, 50, 6.35), 1, QStringLiteral("две\nстроки & <x>")},
                             PreparedItem{ObjectKind::Line, QRectF(20, 16, 190, 0), 0, {}}}},
               PreparedPage{QSizeF(297, 210), {}}};
    // The round trip stays in memory; the name given is only used in error texts.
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

    // Each input breaks the prepared format in one way, from a foreign root and an unknown version
    // to bad numbers, a missing style, an unknown element, and input that is truncated or empty.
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
    // Each damaged input must throw ReportError with both the problem and "x.frp" in its text.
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

} // namespace
