// Each export filter against a small reference file. The prepared pages are made by hand, so
// the files do not depend on fonts, the date or the locale. To renew the references after a
// deliberate change: TABULON_UPDATE_REFERENCES=1 report_tests --gtest_filter='Export*'.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/textgrid.h"
#include "report/pagetable.h"
#include "report/exportfilters.h"
#include "report/exporters.h"
#include "report/report.h"
#include "report/reporterror.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <map>

using namespace tabulon;
using namespace tabulon::report;

namespace {

PreparedReport sample()
{
    PreparedReport r;
    r.title = QStringLiteral("Проба");
    PreparedStyle plain;
    PreparedStyle title;
    title.font.bold = true;
    title.font.size = 12;
    title.align = HAlign::Center;
    title.valign = VAlign::Center;
    title.frame.setAll(true);
    PreparedStyle number;
    number.font.size = 8;
    number.align = HAlign::Right;
    number.frame.left = number.frame.bottom = true;
    r.styles = {plain, title, number};
    auto text = [](double x, double y, double w, double h, int style, const QString &t) {
        return PreparedItem{ObjectKind::Text, QRectF(x, y, w, h), style, t};
    };
    PreparedPage p1{QSizeF(210, 297), {}};
    p1.items = {text(20, 10, 170, 8, 1, QStringLiteral("Отчёт «Тест» <&> {x}\\y")),
                text(20, 20, 50, 6, 0, QStringLiteral("Прибор")),
                text(70, 20, 30, 6, 2, QStringLiteral("Кол-во")),
                text(20, 26, 50, 6, 0, QStringLiteral("Манометр; \"МП-100\"")),
                text(70, 26, 30, 6, 2, QStringLiteral("3")),
                PreparedItem{ObjectKind::Line, QRectF(20, 33, 80, 0), 0, {}},
                text(20, 280, 170, 5, 2, QStringLiteral("Лист 1 из 2"))};
    PreparedPage p2{QSizeF(210, 297), {}};
    p2.items = {text(20, 10, 50, 6, 0, QStringLiteral("две\nстроки")),
                text(70, 10, 30, 6, 2, QStringLiteral("12")),
                text(110, 10, 30, 6, 0, QString()),
                text(20, 280, 170, 5, 2, QStringLiteral("Лист 2 из 2"))};
    r.pages = {p1, p2};
    return r;
}

QByteArray written(const ExportFilter &f, const PreparedReport &r)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    f.write(r, buffer);
    return buffer.data();
}

QString referencePath(const QString &name) { return QStringLiteral(TABULON_SOURCE_DIR "/tests/report/reference/") + name; }

} // namespace

TEST(Export, EachTextFilterMatchesItsReferenceFile)
{
    test::ensureGuiApp();
    const PreparedReport r = sample();
    for (const QString &key : {QStringLiteral("rtf"), QStringLiteral("csv"), QStringLiteral("html"), QStringLiteral("txt")}) {
        const auto filter = ExportFilters::create(key);
        ASSERT_TRUE(filter) << key.toStdString();
        const QByteArray out = written(*filter, r);
        QFile ref(referencePath(QStringLiteral("sample.") + key));
        if (qEnvironmentVariableIsSet("TABULON_UPDATE_REFERENCES")) {
            ASSERT_TRUE(ref.open(QIODevice::WriteOnly));
            ref.write(out);
            continue;
        }
        ASSERT_TRUE(ref.open(QIODevice::ReadOnly)) << ref.fileName().toStdString();
        EXPECT_EQ(out, ref.readAll()) << key.toStdString();
    }
}

// A column title over two rows of titles stays one cell merged down, and the rows keep the
// layout's exact heights: 6 and 10 mm, not a 16 mm row followed by a 10 mm one.
TEST(Export, RtfKeepsATwoRowTitleAsRowsOfTheLayoutsHeights)
{
    PreparedReport r;
    PreparedStyle framed;
    framed.frame.setAll(true);
    r.styles = {framed};
    auto text = [](double x, double y, double w, double h, const QString &t) {
        return PreparedItem{ObjectKind::Text, QRectF(x, y, w, h), 0, t};
    };
    PreparedPage p{QSizeF(297, 210), {}};
    p.items = {text(15, 10, 10, 16, QStringLiteral("N")), text(25, 10, 20, 6, QStringLiteral("Months")),
               text(25, 16, 10, 10, QStringLiteral("I")), text(35, 16, 10, 10, QStringLiteral("II")),
               text(15, 26, 10, 5, QStringLiteral("1"))};
    r.pages = {p, p};
    RtfExportFilter rtf;
    const QByteArray out = written(rtf, r);
    const QList<QByteArray> rows = out.split('\n');
    std::vector<QByteArray> defs;
    for (const QByteArray &line : rows)
        if (line.startsWith("\\trowd"))
            defs.push_back(line);
    ASSERT_EQ(defs.size(), 6u);
    EXPECT_TRUE(defs[0].startsWith("\\trowd\\trgaph34\\trleft0\\trrh-340\\clvmgf")) << defs[0].toStdString();
    EXPECT_TRUE(defs[1].startsWith("\\trowd\\trgaph34\\trleft0\\trrh-567\\clvmrg")) << defs[1].toStdString();
    EXPECT_FALSE(defs[1].contains("\\clvmgf"));
    EXPECT_FALSE(defs[2].contains("\\clvm"));
    // The second page starts with a paragraph breaking the page before it. A section per page
    // ran pages together in LibreOffice: a section starting with a table loses its break there.
    EXPECT_EQ(out.count("\\pagebb"), 1) << "the second page starts on a page of its own";
    EXPECT_FALSE(out.contains("\\sect\\")) << "one section for the whole report";
    EXPECT_TRUE(out.contains("\\landscape")) << "the template's sheet across";
    EXPECT_EQ(out.count("\\lndscpsxn"), 1) << "and so is the section's";
}

TEST(Export, FiltersKeepTheOptionsThePrintDialogGivesThem)
{
    RtfExportFilter rtf;
    EXPECT_DOUBLE_EQ(rtf.scaleX, 1.3);
    EXPECT_DOUBLE_EQ(rtf.scaleY, 1.0);
    CsvExportFilter csv;
    EXPECT_EQ(csv.delimiter, QChar(u';'));
    EXPECT_EQ(csv.title(), QStringLiteral("Текст CSV"));
    EXPECT_EQ(ExportFilters::keys(), QStringList({"rtf", "csv", "html", "txt", "pdf", "frp"}));
    EXPECT_FALSE(ExportFilters::create(u"xlsx"));
}

TEST(Export, RtfWidthsFollowTheHorizontalScaleWithinTheSheet)
{
    // A narrow table has room on its sheet: its cells widen by the scale.
    PreparedReport narrow = sample();
    narrow.pages.resize(1);
    std::erase_if(narrow.pages[0].items, [](const PreparedItem &i) { return i.rect.width() > 100; });
    RtfExportFilter rtf;
    const QByteArray scaled = written(rtf, narrow);
    rtf.scaleX = 1.0;
    const QByteArray plain = written(rtf, narrow);
    // The 50 mm cell of the instrument ends at 50 mm (2835 twips), scaled at 65 mm (3685 twips).
    EXPECT_TRUE(plain.contains("\\cellx2835")) << plain.toStdString();
    EXPECT_TRUE(scaled.contains("\\cellx3685")) << scaled.toStdString();
}

// The document is on the report's own sheet, and no row runs past its right margin, whatever
// the scale asks for.
TEST(Export, RtfKeepsTheSheetOfTheReport)
{
    const struct
    {
        QSizeF sheet;
        double right; // where the widest box ends, mm
        bool landscape;
    } cases[] = {
        {QSizeF(210, 297), 190, false},
        {QSizeF(297, 210), 287, true},
        {QSizeF(297, 210), 150, true},
        {QSizeF(148, 210), 148, false}, // boxes up to the edge
    };
    static const QRegularExpression number(QStringLiteral("\\\\(paperw|paperh|margl|margr|cellx)(\\d+)"));
    for (const auto &c : cases) {
        PreparedReport r;
        r.styles = {PreparedStyle{}};
        PreparedPage page{c.sheet, {}};
        page.items = {PreparedItem{ObjectKind::Text, QRectF(20, 10, c.right - 20, 6), 0, QStringLiteral("wide")},
                      PreparedItem{ObjectKind::Text, QRectF(20, 16, 30, 6), 0, QStringLiteral("a")},
                      PreparedItem{ObjectKind::Text, QRectF(50, 16, c.right - 50, 6), 0, QStringLiteral("b")}};
        r.pages = {page};
        const QByteArray rtf = written(RtfExportFilter(), r);
        std::map<QString, int> first;
        int widest = 0;
        for (auto it = number.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
            const auto m = it.next();
            first.emplace(m.captured(1), m.captured(2).toInt());
            if (m.captured(1) == u"cellx")
                widest = std::max(widest, m.captured(2).toInt());
        }
        const QString label = QStringLiteral("%1 x %2 to %3").arg(c.sheet.width()).arg(c.sheet.height()).arg(c.right);
        EXPECT_NEAR(first["paperw"], c.sheet.width() * 1440 / 25.4, 1) << label.toStdString();
        EXPECT_NEAR(first["paperh"], c.sheet.height() * 1440 / 25.4, 1) << label.toStdString();
        EXPECT_EQ(rtf.contains("\\landscape"), c.landscape) << label.toStdString();
        EXPECT_LE(first["margl"] + widest, first["paperw"] - first["margr"] + 1) << label.toStdString();
    }
}

TEST(Export, CsvColumnsLineUpAcrossRowsAndPages)
{
    const QString csv = QString::fromUtf8(written(CsvExportFilter(), sample()));
    const QStringList lines = csv.mid(1).split(QStringLiteral("\r\n"));
    // The left edges 20, 70 and 110 mm are columns 1, 2 and 3 wherever they appear.
    EXPECT_EQ(lines.value(1), QStringLiteral("Прибор;Кол-во"));
    EXPECT_EQ(lines.value(2), QStringLiteral("\"Манометр; \"\"МП-100\"\"\";3"));
    EXPECT_EQ(lines.value(4), QStringLiteral("\"две\nстроки\";12;"));
}

TEST(Export, PdfHasEveryPage)
{
    test::ensureGuiApp();
    const QByteArray pdf = written(PdfExportFilter(), sample());
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 2);
}

TEST(Export, ExportToNamesTheFileThatCannotBeWritten)
{
    Report report;
    const QString path = QStringLiteral("/nonexistent-folder/отчёт.rtf");
    try {
        report.ExportTo(RtfExportFilter(), path);
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
    }
}

namespace {

struct Box
{
    double x, width;
    HAlign align;
    QString text;
    bool wrap = true;
};

// One page, one row of boxes 5 mm high, each with its own alignment.
PreparedReport oneRow(const std::vector<Box> &boxes, QSizeF sheet = QSizeF(297, 210))
{
    PreparedReport r;
    PreparedPage page{sheet, {}};
    for (const Box &b : boxes) {
        PreparedStyle s;
        s.align = b.align;
        s.wordWrap = b.wrap;
        r.styles.push_back(s);
        page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(b.x, 20, b.width, 5), int(r.styles.size()) - 1, b.text});
    }
    r.pages = {page};
    return r;
}

QStringList textLines(const QByteArray &out) { return QString::fromUtf8(out).mid(1).split(QStringLiteral("\r\n")); }

} // namespace

// Narrow columns of the month form: each text comes out whole, with a blank before its neighbour.
TEST(TextExport, NumbersDatesAndWordsStayWholeInNarrowColumns)
{
    const struct
    {
        const char *label;
        std::vector<Box> boxes;
    } cases[] = {
        {"date beside a count", {{100, 10, HAlign::Left, "08.01.2026"}, {110, 6, HAlign::Right, "3"}}},
        {"counts of neighbouring months", {{100, 6, HAlign::Right, "118"}, {106, 6, HAlign::Right, "121"}, {112, 6, HAlign::Right, "77"}}},
        {"counts that do not wrap", {{100, 6, HAlign::Right, "118", false}, {106, 6, HAlign::Right, "121", false}}},
        {"year total after a month", {{100, 6, HAlign::Right, "158"}, {106, 6, HAlign::Right, "131"}, {112, 6, HAlign::Right, "1315"}}},
        {"number with a thousands blank", {{100, 6, HAlign::Right, "1 355"}, {106, 6, HAlign::Right, "4"}}},
        {"range of a measure", {{100, 8, HAlign::Center, "0,5 – 100"}, {108, 6, HAlign::Center, "24"}}},
        {"title word in a narrow cell", {{100, 6, HAlign::Center, "Всего"}, {94, 6, HAlign::Center, "XII"}}},
        {"boxes a fraction of a character apart", {{100.4, 5.3, HAlign::Right, "340167"}, {105.7, 5.3, HAlign::Left, "12.11.2026"}}},
    };
    for (const auto &c : cases) {
        const QStringList lines = textLines(written(TextExportFilter(), oneRow(c.boxes)));
        const QString joined = lines.join(u'|');
        QStringList words;
        for (const QString &l : lines)
            words += l.split(u' ', Qt::SkipEmptyParts);
        for (const Box &b : c.boxes)
            if (!b.text.contains(u' '))
                EXPECT_TRUE(words.contains(b.text)) << c.label << ": " << b.text.toStdString() << " in " << joined.toStdString();
            else
                EXPECT_TRUE(lines.first().contains(b.text)) << c.label << ": " << b.text.toStdString() << " in " << joined.toStdString();
        // The boxes run left to right in the order of their texts.
        std::vector<Box> byX = c.boxes;
        std::sort(byX.begin(), byX.end(), [](const Box &a, const Box &b) { return a.x < b.x; });
        for (size_t i = 1; i < byX.size(); ++i)
            EXPECT_LT(lines.first().indexOf(byX[i - 1].text), lines.first().indexOf(byX[i].text)) << c.label;
    }
}

TEST(TextExport, TitlesBreakBetweenWords)
{
    const QStringList lines = textLines(written(TextExportFilter(), oneRow({{100, 14, HAlign::Left, "Межпов. интервал, мес."},
                                                                           {114, 12, HAlign::Left, "Дата последней поверки"}})));
    QStringList words;
    for (const QString &l : lines)
        words += l.split(u' ', Qt::SkipEmptyParts);
    for (const char *w : {"Межпов.", "интервал,", "мес.", "Дата", "последней", "поверки"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(w))) << w << " in " << lines.join(u'|').toStdString();
}

// Every page after the first starts with a form feed; a single page has none.
TEST(TextExport, PagesAreSeparatedByFormFeeds)
{
    for (int pages : {1, 2, 5}) {
        PreparedReport r = oneRow({{20, 40, HAlign::Left, "Лист"}});
        r.pages.resize(size_t(pages), r.pages.front());
        for (int p = 0; p < pages; ++p)
            r.pages[size_t(p)].items.front().text = QStringLiteral("Лист %1").arg(p + 1);
        const QString out = QString::fromUtf8(written(TextExportFilter(), r));
        EXPECT_EQ(out.count(u'\f'), pages - 1) << pages;
        const QStringList sheets = out.split(u'\f');
        ASSERT_EQ(sheets.size(), pages);
        for (int p = 0; p < pages; ++p) {
            EXPECT_TRUE(sheets[p].contains(QStringLiteral("Лист %1").arg(p + 1))) << pages;
            EXPECT_TRUE(sheets[p].endsWith(QStringLiteral("\r\n"))) << pages;
        }
    }
}

namespace tabulon::report {
namespace {

TEST(TextGrid, AnEmptyBoxFramingARowDoesNotPushItsTextAside)
{
    PreparedPage page;
    page.size = QSizeF(297, 210);
    // A row's frame drawn as an empty box under the serial number and a note of the same row.
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10, 50, 250, 5), 0, QString()});
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(20, 50, 60, 5), 0, QStringLiteral("зав. № 0245154")});
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(120, 50, 40, 5), 0, QStringLiteral("инв. № 73640")});
    // An empty box on a row of its own stays: it may be a blank cell of a table.
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10, 60, 20, 5), 0, QString()});
    const std::vector<GridRow> rows = gridRows(page);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].cells.size(), 2u);
    EXPECT_EQ(rows[0].cells[0].item->text, QStringLiteral("зав. № 0245154"));
    EXPECT_EQ(rows[0].cells[1].item->text, QStringLiteral("инв. № 73640"));
    EXPECT_EQ(rows[1].cells.size(), 1u);
}

// The part of a box that reaches into the next row has the edges of the box's first cell, even
// where that cell gave way to a neighbour it overlapped: a cell merged down with other edges than
// its first is no cell a reader can draw.
TEST(PageTable, ABoxReachingDownKeepsItsEdgesInTheRowsBelow)
{
    PreparedPage page;
    page.size = QSizeF(297, 210);
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10, 10, 20, 5), 0, QStringLiteral("A")});
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(29.8, 10, 20.2, 10), 0, QStringLiteral("B")}); // 0.2 mm over A
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10, 15, 19.9, 5), 0, QStringLiteral("C")});
    TableSheet sheet;
    sheet.left = 10;
    sheet.top = 10;
    const std::vector<TableRow> rows = tableRows(page, sheet);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].cells.size(), 2u);
    EXPECT_EQ(rows[0].cells[1].item->text, QStringLiteral("B"));
    EXPECT_EQ(rows[0].cells[1].rowSpan, 2);
    EXPECT_DOUBLE_EQ(rows[0].cells[1].left, 30);
    EXPECT_DOUBLE_EQ(rows[0].height, 5);
    ASSERT_EQ(rows[1].cells.size(), 2u);
    EXPECT_EQ(rows[1].cells[0].item->text, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(rows[1].cells[0].right, 30) << "C closes the 0.1 mm up to B";
    EXPECT_EQ(rows[1].cells[1].rowSpan, 0);
    EXPECT_DOUBLE_EQ(rows[1].cells[1].left, 30);
    EXPECT_DOUBLE_EQ(rows[1].cells[1].right, 50);
}

} // namespace
} // namespace tabulon::report
