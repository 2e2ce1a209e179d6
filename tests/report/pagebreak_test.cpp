// Laying bands out on pages: page header and footer, breaks inside long lists, repeated
// headers, headers kept with their first row, page numbers and count, growing bands.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/preparer.h"

using namespace tabulon;
using namespace tabulon::report;
using test::VectorDataSource;

namespace {

// A4 portrait with 10 mm margins: 277 mm of height; page header and footer 10 mm each leave
// 257 mm, so 25 rows of 10 mm fit under a 7 mm list header (7 + 25 * 10 = 257).
ReportTemplate pagedTemplate()
{
    ReportTemplate t;
    t.page.leftMargin = t.page.topMargin = t.page.rightMargin = t.page.bottomMargin = 10;
    auto band = [&](BandKind kind, double height, const QString &text) -> Band & {
        Band &b = t.bands[size_t(t.addBand(kind))];
        b.height = height;
        b.dataSet.clear();
        if (!text.isEmpty())
            b.objects.push_back(ReportObject::textBox(QRectF(0, 0, 50, height), text));
        return b;
    };
    band(BandKind::PageHeader, 10, QStringLiteral("header"));
    band(BandKind::PageFooter, 10, QStringLiteral("page [PAGE#] of [TOTALPAGES]"));
    band(BandKind::MasterHeader, 7, QStringLiteral("titles")).repeatOnNewPage = true;
    band(BandKind::MasterData, 10, QStringLiteral("[Rows.\"n\"]")).dataSet = QStringLiteral("Rows");
    band(BandKind::MasterFooter, 10, QStringLiteral("end of list"));
    return t;
}

std::vector<QStringList> rows(int n)
{
    std::vector<QStringList> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QString::number(i)});
    return out;
}

PreparedReport prepare(const ReportTemplate &t, ReportDataSource &source)
{
    test::ensureGuiApp();
    PreparedReport out;
    Preparer(t, &source, QDate(2027, 2, 1)).run(out);
    return out;
}

} // namespace

TEST(PageBreaks, LongListsBreakWithHeadersFootersAndPageCount)
{
    struct Case
    {
        int rows;
        std::vector<int> rowsPerPage; // the last page also holds the list's footer when it fits
        bool footerAlone;             // the footer did not fit and went to a page of its own
    };
    const Case cases[] = {
        {0, {}, false},         // an empty list: no header, no footer, one page
        {1, {1}, false},
        {24, {24}, false},      // 7 + 240 + 10 = 257: the footer just fits
        {25, {25, 0}, true},    // the page is full: the footer goes over
        {26, {25, 1}, false},
        {60, {25, 25, 10}, false},
    };
    for (const Case &c : cases) {
        VectorDataSource source;
        source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows(c.rows));
        const PreparedReport r = prepare(pagedTemplate(), source);
        const auto pages = test::pageTexts(r);
        const size_t expectedPages = std::max<size_t>(1, c.rowsPerPage.size());
        ASSERT_EQ(pages.size(), expectedPages) << c.rows;
        int next = 1;
        for (size_t p = 0; p < pages.size(); ++p) {
            const QStringList &texts = pages[p];
            const QString label = QStringLiteral("rows %1, page %2").arg(c.rows).arg(p + 1);
            EXPECT_EQ(texts.front(), QStringLiteral("header")) << label.toStdString();
            EXPECT_EQ(texts.back(), QStringLiteral("page %1 of %2").arg(p + 1).arg(pages.size())) << label.toStdString();
            const int perPage = c.rowsPerPage.empty() ? 0 : c.rowsPerPage[p];
            if (perPage > 0) {
                EXPECT_EQ(texts.value(1), QStringLiteral("titles")) << label.toStdString(); // repeated on every page
            }
            for (int i = 0; i < perPage; ++i) {
                EXPECT_EQ(texts.value(2 + i), QString::number(next++)) << label.toStdString();
            }
        }
        EXPECT_EQ(next, c.rows + 1);
        if (c.rows > 0) {
            EXPECT_EQ(pages.back().value(pages.back().size() - 2), QStringLiteral("end of list")) << c.rows;
        }
        if (c.footerAlone) { // the list has ended: its titles are not repeated over its footer
            EXPECT_EQ(pages.back(), QStringList({QStringLiteral("header"), QStringLiteral("end of list"),
                                                 QStringLiteral("page %1 of %1").arg(pages.size())}));
        }
    }
}

TEST(PageBreaks, BandsStackDownTheBodyAndFooterSitsAtTheBottom)
{
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows(2));
    const PreparedReport r = prepare(pagedTemplate(), source);
    ASSERT_EQ(r.pages.size(), 1u);
    std::vector<double> tops;
    for (const PreparedItem &i : r.pages[0].items)
        tops.push_back(i.rect.top());
    // header, titles, row 1, row 2, end of list, page footer (297 - 10 - 10)
    EXPECT_EQ(tops, std::vector<double>({10, 20, 27, 37, 47, 277}));
    EXPECT_EQ(r.pages[0].items[2].rect.left(), 10); // the left margin
    EXPECT_EQ(r.pages[0].size, QSizeF(210, 297));
}

TEST(PageBreaks, AHeaderIsKeptWithItsFirstRow)
{
    // Each row needs 10 + 8 + 5 mm with its one-row list: the pages break so that no list
    // header is left at the bottom of a page without its row, nor a row without its list.
    ReportTemplate t = pagedTemplate();
    t.band(BandKind::MasterFooter)->objects.clear();
    t.band(BandKind::MasterFooter)->height = 0;
    Band &detailHeader = t.bands[size_t(t.addBand(BandKind::DetailHeader))];
    detailHeader.height = 8;
    detailHeader.objects.push_back(ReportObject::textBox(QRectF(0, 0, 50, 8), QStringLiteral("sub")));
    Band &detail = t.bands[size_t(t.addBand(BandKind::DetailData))];
    detail.dataSet = QStringLiteral("Sub");
    detail.height = 5;
    detail.objects.push_back(ReportObject::textBox(QRectF(0, 0, 50, 5), QStringLiteral("[Sub.\"x\"]")));
    VectorDataSource withSub;
    withSub.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows(24));
    withSub.add(QStringLiteral("Sub"), {QStringLiteral("x")}, {{QStringLiteral("s")}});
    const PreparedReport r = prepare(t, withSub);
    const auto pages = test::pageTexts(r);
    ASSERT_GT(pages.size(), 1u);
    for (const QStringList &page : pages)
        EXPECT_EQ(page.value(page.size() - 2), QStringLiteral("s")) << page.join(u' ').toStdString();
}

TEST(PageBreaks, ABandTallerThanThePageIsPlacedOnceAndPreparingEnds)
{
    ReportTemplate t = pagedTemplate();
    t.band(BandKind::MasterData)->height = 400;
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows(3));
    const PreparedReport r = prepare(t, source);
    QStringList rowsPrinted;
    for (const QStringList &page : test::pageTexts(r))
        for (const QString &text : page)
            if (text.toInt() > 0)
                rowsPrinted << text;
    EXPECT_EQ(rowsPrinted, QStringList({"1", "2", "3"}));
    EXPECT_LE(r.pages.size(), 5u);
}

TEST(PageBreaks, GrowingBandFitsItsTextAndCellsAtItsBottomGrowWithIt)
{
    ReportTemplate t;
    Band &b = t.bands[size_t(t.addBand(BandKind::MasterData))];
    b.dataSet = QStringLiteral("Rows");
    b.height = 5;
    b.stretch = true;
    b.objects.push_back(ReportObject::textBox(QRectF(0, 0, 30, 5), QStringLiteral("[Rows.\"n\"]")));
    b.objects.push_back(ReportObject::textBox(QRectF(30, 0, 20, 5), QStringLiteral("short")));
    b.objects.push_back(ReportObject::textBox(QRectF(50, 0, 20, 3), QStringLiteral("top")));
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")},
               {{QStringLiteral("short")}, {QStringLiteral("a long instrument name that needs several lines in thirty mm")}});
    const PreparedReport r = prepare(t, source);
    ASSERT_EQ(r.pages.size(), 1u);
    const auto &items = r.pages[0].items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].rect.height(), 5); // a short text keeps the band's height
    EXPECT_EQ(items[3].rect.top(), items[0].rect.bottom());
    const double grown = items[3].rect.height();
    EXPECT_GT(grown, 10);
    EXPECT_EQ(items[4].rect.height(), grown); // its neighbour reaches the bottom: grows too
    EXPECT_EQ(items[5].rect.height(), 3);     // does not reach the bottom: stays
}

TEST(PageBreaks, LineNumbersCountWithinEachList)
{
    ReportTemplate t;
    Band &m = t.bands[size_t(t.addBand(BandKind::MasterData))];
    m.dataSet = QStringLiteral("Rows");
    m.objects.push_back(ReportObject::textBox(QRectF(0, 0, 30, 5), QStringLiteral("[LINE#]:[Rows.n]")));
    Band &d = t.bands[size_t(t.addBand(BandKind::DetailData))];
    d.dataSet = QStringLiteral("Sub");
    d.objects.push_back(ReportObject::textBox(QRectF(0, 0, 30, 5), QStringLiteral("[LINE#]-[DATE]")));
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows(2));
    source.add(QStringLiteral("Sub"), {QStringLiteral("x")}, {{QStringLiteral("a")}, {QStringLiteral("b")}});
    const PreparedReport r = prepare(t, source);
    EXPECT_EQ(test::pageTexts(r).front(),
              QStringList({"1:1", "1-01.02.2027", "2-01.02.2027", "2:2", "1-01.02.2027", "2-01.02.2027"}));
}

TEST(PageBreaks, ABandOfHeightZeroIsHiddenWhateverItsTexts)
{
    const struct
    {
        bool stretch;
        const char *text;
    } cases[] = {
        {false, "one line"},
        {true, "one line"},
        {true, "a long instrument name that wraps over several lines in a box of thirty mm"},
        {false, "a long instrument name that wraps over several lines in a box of thirty mm"},
    };
    for (const auto &c : cases) {
        ReportTemplate t = pagedTemplate();
        Band &data = *t.band(BandKind::MasterData);
        data.height = 0;
        data.stretch = c.stretch;
        data.objects = {ReportObject::textBox(QRectF(0, 0, 30, 5), QString::fromUtf8(c.text))};
        VectorDataSource source;
        source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows(3));
        const PreparedReport r = prepare(t, source);
        for (const QStringList &page : test::pageTexts(r))
            EXPECT_FALSE(page.contains(QString::fromUtf8(c.text))) << c.text << " stretch " << c.stretch;
    }
}

// A single row 400 mm high on pages with 257 mm of body (under the 10 mm page header, a 7 mm
// repeated list header on every page): a title at its top, a note at 300 mm, a frame line
// down its whole height.
TEST(PageBreaks, ABandTallerThanThePageGoesOnOverTheNextPageAndIsNamed)
{
    test::ensureGuiApp();
    ReportTemplate t = pagedTemplate();
    Band &data = *t.band(BandKind::MasterData);
    data.height = 400;
    data.objects = {ReportObject::textBox(QRectF(0, 0, 50, 10), QStringLiteral("top [Rows.\"n\"]")),
                    ReportObject::textBox(QRectF(0, 300, 50, 10), QStringLiteral("note")),
                    ReportObject::line(QPointF(100, 0), QPointF(100, 400))};
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, rows(1));
    PreparedReport r;
    Preparer p(t, &source, QDate(2027, 2, 1));
    p.run(r);
    ASSERT_EQ(r.pages.size(), 2u) << "40 + 250 + 110 mm: the row ends on the second page, its footer after it";
    auto find = [&](size_t page, const QString &text) -> const PreparedItem * {
        for (const PreparedItem &i : r.pages[page].items)
            if (i.text == text)
                return &i;
        return nullptr;
    };
    const PreparedItem *top = find(0, QStringLiteral("top 1"));
    ASSERT_NE(top, nullptr);
    EXPECT_DOUBLE_EQ(top->rect.top(), 27); // under the page header and the list header
    const PreparedItem *note = find(1, QStringLiteral("note"));
    ASSERT_NE(note, nullptr) << "the note is past the first page's bottom: it is on the next page";
    // The first page took 277 - 27 = 250 mm of the band; the rest starts under the headers.
    EXPECT_NEAR(note->rect.top(), 27 + (300 - 250), 0.01);
    double lineLength = 0;
    for (const PreparedPage &page : r.pages)
        for (const PreparedItem &i : page.items)
            if (i.kind == ObjectKind::Line) {
                EXPECT_LE(i.rect.bottom(), 277 + 0.01);
                lineLength += i.rect.height();
            }
    EXPECT_NEAR(lineLength, 400, 0.01) << "the frame line is split, not cut";
    ASSERT_EQ(p.warnings().size(), 1);
    EXPECT_TRUE(p.warnings().front().contains(bandKindTitle(BandKind::MasterData))) << p.warnings().front().toStdString();
}

TEST(PageBreaks, AStretchedTextTallerThanThePageIsCutWithAWarning)
{
    test::ensureGuiApp();
    ReportTemplate t = pagedTemplate();
    Band &data = *t.band(BandKind::MasterData);
    data.stretch = true;
    data.objects = {ReportObject::textBox(QRectF(0, 0, 20, 10), QStringLiteral("[Rows.\"n\"]"))};
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("слово%1\n").arg(i);
    VectorDataSource source;
    source.add(QStringLiteral("Rows"), {QStringLiteral("n")}, {{longText}, {QStringLiteral("next")}});
    PreparedReport r;
    Preparer p(t, &source, QDate(2027, 2, 1));
    p.run(r);
    for (const PreparedPage &page : r.pages)
        for (const PreparedItem &i : page.items)
            if (!i.text.startsWith(QStringLiteral("page "))) { // the page footer lies below the body
                EXPECT_LE(i.rect.bottom(), 277 + 0.01) << "nothing runs past the body";
            }
    bool nextPrinted = false;
    for (const QStringList &page : test::pageTexts(r))
        nextPrinted = nextPrinted || page.contains(QStringLiteral("next"));
    EXPECT_TRUE(nextPrinted);
    EXPECT_TRUE(p.warnings().join(u'\n').contains(QStringLiteral("обрезан"))) << p.warnings().join(u'\n').toStdString();
}
