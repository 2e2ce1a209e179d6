// A number or a date wider than its box keeps every character: it is printed smaller, and the
// box is named once in the warnings.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/pagepainter.h"
#include "report/preparer.h"
#include "report/textmeasure.h"

#include <QImage>
#include <QPainter>
#include <cmath>

using namespace tabulon;
using namespace tabulon::report;
using test::VectorDataSource;

namespace {

struct Prepared
{
    PreparedReport report;
    QStringList warnings;
};

// One list of rows, each printed in a box width mm wide in 10 pt type.
Prepared prepareColumn(double width, const QStringList &values)
{
    test::ensureGuiApp();
    ReportTemplate t;
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.height = 5;
    data.dataSet = QStringLiteral("Rows");
    ReportObject cell = ReportObject::textBox(QRectF(0, 0, width, 5), QStringLiteral("[Rows.\"n\"]"));
    cell.align = HAlign::Center;
    data.objects.push_back(cell);
    std::vector<QStringList> rows;
    for (const QString &v : values)
        rows.push_back({v});
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows);
    Prepared out;
    Preparer p(t, &source, QDate(2027, 2, 1));
    p.run(out.report);
    out.warnings = p.warnings();
    return out;
}

} // namespace

TEST(NarrowCells, NumbersAndDatesShrinkToTheirBoxAndTheBoxIsNamedOnce)
{
    struct Case
    {
        const char *what;
        double width; // mm
        QStringList values;
        bool shrinks;  // the values that do not fit print in a smaller type
        double least;  // the smallest size any of them gets
    };
    const Case cases[] = {
        {"a year total in a narrow cell", 9, {"340167", "12", "340167", "999999"}, true, 5},
        {"grouped thousands", 9, {QStringLiteral("340\u00a0167")}, true, 5},
        {"a date", 12, {"05.03.2027", "06.03.2027"}, true, 5},
        {"a negative decimal", 9, {"-12345,67"}, true, 4.5},
        {"narrower than the least type", 2, {"340167"}, true, 4},
        {"numbers that fit", 30, {"340167", "12"}, false, 10},
        {"words are left to the box", 9, {"Итого за год"}, false, 10},
        {"a list of numbers wraps", 9, {"2020041925, 2020041927"}, false, 10},
    };
    TextMeasure measure;
    for (const Case &c : cases) {
        const Prepared p = prepareColumn(c.width, c.values);
        ASSERT_EQ(p.report.pages.size(), 1u) << c.what;
        const auto &items = p.report.pages[0].items;
        ASSERT_EQ(items.size(), size_t(c.values.size())) << c.what;
        double least = 10;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, c.values[qsizetype(i)]) << c.what << ": every character kept";
            const FontSpec &font = p.report.style(items[i]).font;
            least = std::min(least, font.size);
            const double inner = c.width - 2 * kTextPaddingX;
            if (font.size > 4 && c.shrinks) {
                EXPECT_LE(measure.lineWidth(font, items[i].text), inner) << c.what << ": " << items[i].text.toStdString();
            }
            if (measure.lineWidth(p.report.styles[0].font, items[i].text) <= inner) {
                EXPECT_EQ(items[i].style, 0) << c.what << ": a value that fits keeps its type";
            }
        }
        EXPECT_EQ(least < 10, c.shrinks) << c.what;
        EXPECT_GE(least, c.least) << c.what;
        if (c.width < 3) {
            EXPECT_EQ(least, 4) << c.what << ": no smaller than 4 pt";
        }
        if (c.shrinks) {
            ASSERT_EQ(p.warnings.size(), 1) << c.what << ": " << p.warnings.join(u'\n').toStdString();
            EXPECT_TRUE(p.warnings[0].contains(QStringLiteral("текст «[Rows.\"n\"]»"))) << p.warnings[0].toStdString();
            EXPECT_TRUE(p.warnings[0].contains(QStringLiteral("«%1»").arg(c.values[0]))) << p.warnings[0].toStdString();
            EXPECT_TRUE(p.warnings[0].contains(QStringLiteral("шире ячейки"))) << p.warnings[0].toStdString();
        } else {
            EXPECT_TRUE(p.warnings.isEmpty()) << c.what << ": " << p.warnings.join(u'\n').toStdString();
        }
    }
}

// Rows of the same width share one smaller style instead of adding one each.
TEST(NarrowCells, EqualValuesShareTheirSmallerStyle)
{
    const Prepared p = prepareColumn(9, {"340167", "340167", "340167", "12"});
    const auto &items = p.report.pages[0].items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_NE(items[0].style, 0);
    EXPECT_EQ(items[1].style, items[0].style);
    EXPECT_EQ(items[2].style, items[0].style);
    EXPECT_EQ(items[3].style, 0);
    EXPECT_EQ(p.report.styles.size(), 2u);
}

TEST(NarrowCells, AWordWiderThanItsBoxBreaksInsideAndTheRowGrows)
{
    // A department's one long word in a narrow stretching column: the row grows to hold it, as
    // the painter breaks it, instead of printing the word cut off at the box's edge.
    test::ensureGuiApp();
    ReportTemplate t;
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.height = 5;
    data.dataSet = QStringLiteral("Rows");
    data.stretch = true;
    ReportObject cell = ReportObject::textBox(QRectF(0, 0, 20, 5), QStringLiteral("[Rows.\"n\"]"));
    cell.font.size = 7;
    data.objects.push_back(cell);
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")},
               {{QStringLiteral("Цех № 2")}, {QStringLiteral("Цех № 2 (трубоэлектросварочный)")}});
    PreparedReport out;
    Preparer p(t, &source, QDate(2027, 2, 1));
    p.run(out);
    ASSERT_EQ(out.pages.size(), 1u);
    const auto &items = out.pages[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0].rect.height(), 5);
    EXPECT_GT(items[1].rect.height(), 8) << "three lines of 7 pt: «Цех № 2», «(трубоэлектросва», «рочный)»";
}

TEST(NarrowCells, ANumberSlightlyWiderThanItsBoxStaysOnOneLine)
{
    // A row number just past the box's width (the 99 986th row in an 8 mm column) is fitted
    // whole by the preparer; the painter must not break it into «9998» and «6».
    for (const QString &t : {QStringLiteral("99986"), QStringLiteral("12.03.2027"), QStringLiteral("1 234,5")})
        EXPECT_EQ(textLayoutOption(HAlign::Center, VAlign::Top, true, t).wrapMode(), QTextOption::WordWrap) << t.toStdString();
    EXPECT_EQ(textLayoutOption(HAlign::Left, VAlign::Top, true, u"(трубоэлектросварочный)").wrapMode(),
              QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// A text the preparer fitted on one line is painted on one line at every resolution: type is a
// few hundredths of a mm wider at 600 dpi (the PDF) or 96 dpi (the screen) than where the preparer
// measured it, and a second line would be cut off by the row below («Измерения» and half of
// «температуры» in the list of instruments).
TEST(NarrowCells, ATextFittedOnOneLineIsPaintedOnOneLine)
{
    test::ensureGuiApp();
    const QString text = QStringLiteral("Измерения температуры");
    FontSpec font;
    font.family = QStringLiteral("Arial");
    font.size = 8;
    TextMeasure measure;
    // The box just as wide as the preparer's measure needs: its row has one line's height.
    const double width = measure.lineWidth(font, text) + 2 * kTextPaddingX + 0.001;
    PreparedReport report;
    PreparedStyle style;
    style.font = font;
    style.wordWrap = true;
    report.styles = {style};
    PreparedItem item;
    item.kind = ObjectKind::Text;
    item.rect = QRectF(5, 5, width, 4);
    item.text = text;
    report.pages = {PreparedPage{QSizeF(60, 20), {item}}};
    for (const int dpi : {96, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const double dotsPerMm = dpi / 25.4;
        QImage image(int(60 * dotsPerMm), int(20 * dotsPerMm), QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        image.fill(Qt::white);
        QPainter painter(&image);
        PagePainter(report).paint(painter, report.pages[0], dotsPerMm);
        painter.end();
        // On one line the words reach across the box; broken, the first line holds «Измерения» alone
        // and the second is cut off at the box's bottom.
        int rightmost = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    rightmost = std::max(rightmost, x);
        ASSERT_GE(rightmost, 0) << "the text is painted";
        EXPECT_GT(rightmost / dotsPerMm, 5 + 0.9 * width) << "both words on the line";
    }
}
