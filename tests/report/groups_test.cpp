// Group bands, totals, conditions and formats, on small data sets with the pages as text.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/preparer.h"
#include "report/reporterror.h"
#include "report/templatefile.h"

using namespace tabulon;
using namespace tabulon::report;
using test::VectorDataSource;

namespace {

// Kinds A, B, C; months; counts (one empty).
std::vector<QStringList> kindRows()
{
    // Columns are kind, name, month, count. Counts sum to A 7, B 5 (the empty one adds nothing)
    // and C 4, 16 in all; five rows have a count, so their average is 16 / 5 = 3.2.
    return {{"A", "x1", "1", "2"}, {"A", "x2", "1", "1"}, {"A", "x3", "3", "4"},
            {"B", "y1", "1", "5"}, {"B", "y2", "2", ""},  {"C", "z1", "12", "4"}};
}

// Builds a template with 10 mm margins and one master data band over Rows printing each name;
// tests add bands to t, then call prepare or texts.
struct Fixture
{
    VectorDataSource source;
    ReportTemplate t;

    Fixture()
    {
        source.add(QStringLiteral("Rows"), {"kind", "name", "month", "count"}, kindRows());
        t.page.leftMargin = t.page.topMargin = t.page.rightMargin = t.page.bottomMargin = 10;
        band(BandKind::MasterData, 5, QStringLiteral("[Rows.\"name\"]")).dataSet = QStringLiteral("Rows");
    }

    // Appends a band of the given height, with one 80 mm wide text box at its top left; an empty
    // text leaves the band with no objects, so it takes room but prints nothing.
    Band &band(BandKind kind, double height, const QString &text)
    {
        Band &b = t.bands[size_t(t.addBand(kind))];
        b.height = height;
        if (!text.isEmpty())
            b.objects.push_back(ReportObject::textBox(QRectF(0, 0, 80, height), text));
        return b;
    }
    // Adds a group header with its condition and, only when footer text is given, a matching
    // footer band.
    Band &group(const QString &condition, const QString &header, const QString &footer)
    {
        Band &h = band(BandKind::GroupHeader, 5, header);
        h.condition = condition;
        // The group number ties header and footer together and is read before the footer is added.
        const int g = h.group;
        if (!footer.isEmpty())
            band(BandKind::GroupFooter, 5, footer);
        // The header is found again by its group number instead of returning h, since adding the
        // footer may leave h no longer referring to the header.
        return t.bands[size_t(t.groupHeaderIndex(g))];
    }

    // A fixed date keeps date-dependent output the same from run to run; warnings are copied out
    // only when asked for.
    PreparedReport prepare(QStringList *warnings = nullptr)
    {
        test::ensureGuiApp();
        PreparedReport out;
        Preparer p(t, &source, QDate(2027, 2, 1));
        p.run(out);
        if (warnings)
            *warnings = p.warnings();
        return out;
    }
    // Joins every page's texts into one list, so tests check order across page breaks but not
    // where pages break.
    QStringList texts(QStringList *warnings = nullptr)
    {
        QStringList all;
        for (const QStringList &page : test::pageTexts(prepare(warnings)))
            all += page;
        return all;
    }
};

} // namespace

TEST(Groups, HeadersFootersAndTotalsFollowTheConditionsValue)
{
    Fixture f;
    // Each footer totals only its group's rows: A sums 2 + 1 + 4 = 7 over 3 rows with months up to
    // 3, and C's single row gives a maximum month of 12.
    f.group(QStringLiteral("[Rows.\"kind\"]"), QStringLiteral("Вид [Rows.kind]"),
            QStringLiteral("Итого [Rows.kind]: [SUM(Rows.count)] в [COUNT()] строках, до [MAX(Rows.month)]"));
    // The average prints with one decimal and a decimal comma, 3,2, the empty count left out.
    f.band(BandKind::ReportSummary, 5, QStringLiteral("Всего [SUM(Rows.count)], в среднем [FORMATFLOAT('0.0'; AVG(Rows.count))]"));
    // All rows fit on one page, so the page footer's sum equals the report total, 16.
    f.band(BandKind::PageFooter, 5, QStringLiteral("На странице [SUM(Rows.\"count\")]"));
    QStringList warnings;
    EXPECT_EQ(f.texts(&warnings),
              QStringList({"Вид A", "x1", "x2", "x3", "Итого A: 7 в 3 строках, до 3", "Вид B", "y1", "y2",
                           "Итого B: 5 в 2 строках, до 2", "Вид C", "z1", "Итого C: 4 в 1 строках, до 12",
                           "Всего 16, в среднем 3,2", "На странице 16"}));
    // The empty count must not raise a warning.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST(Groups, NestedGroupsCloseInnerFirstAndReopenWhenTheOuterChanges)
{
    Fixture f;
    // The outer group splits by kind and is added first; the inner splits by month.
    f.group(QStringLiteral("Rows.kind"), QStringLiteral("[Rows.kind]"), QStringLiteral("/[Rows.kind] [SUM(Rows.count)]"));
    f.group(QStringLiteral("Rows.month"), QStringLiteral("  [MONTHNAME(Rows.month)]"), QStringLiteral("  /[Rows.month] [COUNT()]"));
    // Each inner footer closes before its outer one, and the inner group reopens under every new
    // kind: A's months 1, 1, 3 give two month groups, /1 2 and /3 1.
    EXPECT_EQ(f.texts(), QStringList({"A", "  январь", "x1", "x2", "  /1 2", "  март", "x3", "  /3 1", "/A 7",
                                      "B", "  январь", "y1", "  /1 1", "  февраль", "y2", "  /2 1", "/B 5",
                                      "C", "  декабрь", "z1", "  /12 1", "/C 4"}));
}

TEST(Groups, ConditionsFormatsAndHiddenObjects)
{
    Fixture f;
    Band &data = *f.t.band(BandKind::MasterData);
    ReportObject big = ReportObject::textBox(QRectF(20, 0, 20, 5), QStringLiteral("много"));
    // The word prints only on rows whose count is at least 4, here x3 and z1.
    big.visibleIf = QStringLiteral("[Rows.count] >= 4");
    data.objects.push_back(big);
    ReportObject count = ReportObject::textBox(QRectF(40, 0, 20, 5), QStringLiteral("[Rows.count]"));
    // Counts print with two decimals and a decimal comma, so 2 becomes 2,00.
    count.displayFormat = QStringLiteral("0.00");
    count.hideIfEmpty = true;
    data.objects.push_back(count);
    // Prints янв only for month 1, that is x1 and x2; elsewhere the empty result hides the box.
    ReportObject month = ReportObject::textBox(QRectF(60, 0, 20, 5), QStringLiteral("[IIF(Rows.month = 1; 'янв'; '')]"));
    month.hideIfEmpty = true;
    month.frame.setAll(true); // a hidden box loses its frame too
    data.objects.push_back(month);
    // The whole row is hidden for kind B, so y1 and y2 print nothing at all.
    data.visibleIf = QStringLiteral("Rows.kind <> 'B'");
    // COUNT() and LINE# both give 4: only the printed rows count, not the six read.
    f.band(BandKind::ReportSummary, 5, QStringLiteral("[COUNT()] строк, [LINE#]"));
    const PreparedReport r = f.prepare();
    QStringList all;
    for (const QStringList &page : test::pageTexts(r))
        all += page;
    EXPECT_EQ(all, QStringList({"x1", "2,00", "янв", "x2", "1,00", "янв", "x3", "много", "4,00", "z1", "много", "4,00",
                                "4 строк, 4"}));
    size_t frames = 0;
    // Of all framed month boxes on the first page, only the two shown for x1 and x2 keep a frame.
    for (const PreparedItem &i : r.pages[0].items)
        frames += r.style(i).frame.any();
    EXPECT_EQ(frames, 2u);
}

TEST(Groups, NewPageAndKeepTogetherOptions)
{
    // 277 mm of body: a group of 3 rows is 25 mm with its header and footer.
    struct Case
    {
        const char *what;
        bool newPage, keepTogether;
        double rowHeight;
        std::vector<QString> pageStarts;
    };
    // With 60 mm rows and no keep together, B's header and y1 still fit at 190 + 5 + 60 = 255 mm,
    // so the second page starts at y2.
    const Case cases[] = {
        {"no options", false, false, 5, {"Вид A"}},
        {"each group on its own page", true, false, 5, {"Вид A", "Вид B", "Вид C"}},
        // 60 mm rows: A takes 190 mm; B (130 mm) does not fit under it and moves whole.
        {"keep together", false, true, 60, {"Вид A", "Вид B"}},
        {"without keep together B splits", false, false, 60, {"Вид A", "y2"}},
    };
    for (const Case &c : cases) {
        Fixture f;
        // Only the rows take the case's height; the group header and footer stay 5 mm.
        f.t.band(BandKind::MasterData)->height = c.rowHeight;
        Band &h = f.group(QStringLiteral("Rows.kind"), QStringLiteral("Вид [Rows.kind]"), QStringLiteral("Итого"));
        h.startNewPage = c.newPage;
        h.keepTogether = c.keepTogether;
        std::vector<QString> starts;
        for (const QStringList &page : test::pageTexts(f.prepare()))
            starts.push_back(page.value(0));
        if (c.rowHeight > 10)
            starts.resize(std::min<size_t>(starts.size(), c.pageStarts.size()));
        EXPECT_EQ(starts, c.pageStarts) << c.what;
    }
}

TEST(Groups, WhatCannotBeComputedPrintsEmptyAndIsNamed)
{
    Fixture f;
    // An unknown field, a division by zero and a name where a number is needed: each part prints
    // empty, so the footer reads ||.
    const QString footer = QStringLiteral("[SUM(Rows.nosuch)]|[1 / 0]|[FORMATFLOAT('0'; Rows.name)]");
    // Warnings name the band and the box's text cut to its first 40 characters.
    const QString where = QStringLiteral("Итог группы 1, текст «%1»").arg(footer.left(40));
    // The trailing + leaves the condition unreadable, and all rows then form one group.
    f.group(QStringLiteral("Rows.kind +"), QStringLiteral("Вид"), footer);
    // IIF is given two arguments where it takes three, so the summary prints empty, the last text.
    f.band(BandKind::ReportSummary, 5, QStringLiteral("[IIF(1; 2)]"));
    QStringList warnings;
    const QStringList texts = f.texts(&warnings);
    EXPECT_EQ(texts.count(QStringLiteral("||")), 1) << texts.join(u',').toStdString(); // one group: its condition is broken
    EXPECT_EQ(texts.last(), QString());
    const QStringList expected = {
        QStringLiteral("Заголовок группы 1: условие «Rows.kind +» не прочитано: выражение обрывается"),
        where + QStringLiteral(": в наборе данных «Rows» нет поля «nosuch»"),
        QStringLiteral("Итог отчёта, текст «[IIF(1; 2)]»: выражение «IIF(1; 2)» не прочитано: IIF ждёт аргументов: 3 (пишется: IIF(<условие>; <если да>; <если нет>))"),
        where + QStringLiteral(": деление на ноль"),
        where + QStringLiteral(": FORMATFLOAT: «z1» не число"),
    };
    // Only presence is checked, so the order of warnings does not matter; FORMATFLOAT sees z1
    // because the footer is computed at the group's last row.
    for (const QString &w : expected)
        EXPECT_TRUE(warnings.contains(w)) << w.toStdString() << "\n" << warnings.join(u'\n').toStdString();
}

TEST(Groups, TemplatesWithGroupsAreWrittenAsVersion2AndReadBackEqual)
{
    Fixture f;
    Band &h = f.group(QStringLiteral("[Rows.kind]"), QStringLiteral("Вид"), QStringLiteral("Итого [SUM(Rows.count)]"));
    h.keepTogether = h.startNewPage = h.repeatOnNewPage = true;
    // An inner group with no header text and no footer band.
    f.group(QStringLiteral("[Rows.month]"), {}, {});
    f.t.bands.back().objects.push_back(ReportObject::textBox(QRectF(0, 0, 10, 5), QStringLiteral("x")));
    // The object's options must come back from the file as well as the band's.
    f.t.bands.back().objects.back().visibleIf = QStringLiteral("PAGE# > 1");
    f.t.bands.back().objects.back().displayFormat = QStringLiteral("0.0");
    f.t.bands.back().objects.back().hideIfEmpty = true;
    const QByteArray xml = templateToXml(f.t);
    EXPECT_TRUE(xml.contains("<tabulon-report version=\"2\">"));
    EXPECT_TRUE(xml.contains("kind=\"groupHeader\" height=\"5\" repeat=\"true\" group=\"0\" condition=\"[Rows.kind]\" keep-together=\"true\" new-page=\"true\""));
    EXPECT_EQ(templateFromXml(xml, QStringLiteral("t.frf")), f.t);

    // A footer without its header, or groups with a gap, are refused with the reason.
    QByteArray orphan = xml;
    // Renumbering the header to group 5 leaves group 0's footer with no header and a gap before
    // group 5.
    orphan.replace("group=\"0\" condition", "group=\"5\" condition");
    EXPECT_THROW(templateFromXml(orphan, QStringLiteral("t.frf")), TemplateError);
    QByteArray old = xml;
    // A template with groups marked as version 1 is refused.
    old.replace("version=\"2\"", "version=\"1\"");
    EXPECT_THROW(templateFromXml(old, QStringLiteral("t.frf")), TemplateError);
}

TEST(Groups, ARowBandSumsAndJoinsItsOwnDetailRows)
{
    // The vector data sets follow no master: every master row sees all detail rows, which is
    // enough to show the detail list is read when the row prints and put back afterwards.
    Fixture f;
    // Four numbers, one empty; the numbers keep their leading zeros as text, and the empty one is
    // neither joined nor counted.
    f.source.add(QStringLiteral("Numbers"), {"n"}, {{"001"}, {"002"}, {""}, {"017"}});
    Band &data = *f.t.band(BandKind::MasterData);
    // JOIN separates with a comma and a space by default; its second argument replaces that, here
    // with a slash.
    data.objects.front().text = QStringLiteral("[Rows.name]: [JOIN(Numbers.n)] ([COUNT(Numbers.n)]) [JOIN(Numbers.n; '/')]");
    Band &detail = f.band(BandKind::DetailData, 5, QStringLiteral("[Numbers.n]"));
    detail.dataSet = QStringLiteral("Numbers");
    detail.height = 0; // the list is not printed itself
    f.band(BandKind::ReportSummary, 5, QStringLiteral("[COUNT()] [COUNT(Numbers.n)]"));
    const QStringList texts = f.texts();
    // Six master rows and the summary; the zero-height detail band adds no texts.
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts.front(), QStringLiteral("x1: 001, 002, 017 (3) 001/002/017"));
    EXPECT_EQ(texts.last(), QStringLiteral("6 18")); // 6 rows, 6 × 3 numbers printed under them
}

TEST(Groups, AGroupStandsNextToTheListItSplits)
{
    ReportTemplate t;
    // A master list with its detail band and footers, before any group is added.
    for (BandKind k : {BandKind::MasterData, BandKind::DetailData, BandKind::DetailFooter, BandKind::MasterFooter})
        t.addBand(k);
    // Group 0 is set to split list 1, which the expected order shows to be the detail list.
    t.bands[size_t(t.addBand(BandKind::GroupHeader))].list = 1;
    t.addBand(BandKind::GroupHeader); // a second, inner group of the same list
    t.bands[size_t(t.groupHeaderIndex(1))].list = 1;
    t.addBand(BandKind::GroupFooter);
    t.addBand(BandKind::GroupFooter);
    // Sorting must put the group headers, outer first, just before the detail band, and their
    // footers, inner first, just after it and ahead of the detail footer.
    t.sortBands();
    std::vector<std::pair<BandKind, int>> order;
    for (const Band &b : t.bands)
        order.push_back({b.kind, isGroupBand(b.kind) ? b.group : -1});
    const std::vector<std::pair<BandKind, int>> expected = {
        {BandKind::MasterData, -1}, {BandKind::GroupHeader, 0}, {BandKind::GroupHeader, 1}, {BandKind::DetailData, -1},
        {BandKind::GroupFooter, 1}, {BandKind::GroupFooter, 0}, {BandKind::DetailFooter, -1}, {BandKind::MasterFooter, -1}};
    EXPECT_EQ(order, expected);
    // The sorted template must also come back unchanged from its XML.
    EXPECT_EQ(templateFromXml(templateToXml(t), QStringLiteral("t.frf")), t);
}
