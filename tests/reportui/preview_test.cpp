// The preview window over prepared pages: navigation, zoom, find, and a page that paints.
#include "fakedata.h"
#include "reportfixture.h"
#include "reportui/previewwindow.h"
#include "reportui/progressbox.h"
#include "report/preparedfile.h"
#include "report/report.h"

#include <QImage>
#include <QProgressDialog>
#include <QTemporaryDir>

using namespace tabulon;
using namespace tabulon::report;
using test::VectorDataSource;

namespace {

// Twenty rows, each in a 40-high band, are prepared into more than two pages, and the preview is
// then driven through its page, find and zoom calls before its view is grabbed.
TEST(Preview, PagesAreBrowsedFoundAndPainted)
{
    test::ensureGuiApp();
    ReportTemplate t;
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    data.height = 40;
    data.dataSet = QStringLiteral("Rows");
    // Each printed line joins fixed lowercase text to the row's n field, so the uppercase search
    // below passes only if the find ignores case.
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
    // The checks below need at least three pages: one for the clamp in showPage(1000) and one for
    // the find moving past page 0.
    ASSERT_GT(report.prepared().pages.size(), 2u);

    PreviewWindow preview(report);
    EXPECT_EQ(preview.pageCount(), int(report.prepared().pages.size()));
    EXPECT_EQ(preview.currentPage(), 0);
    preview.showPage(1000);
    EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1) << "past the end stays on the last page";
    // The find starts from page 0, so a current page above 0 afterwards shows that the find moved
    // forward.
    preview.showPage(0);
    EXPECT_TRUE(preview.findNext(QStringLiteral("СТРОКА 9")));
    EXPECT_GT(preview.currentPage(), 0) << "the find moved to the page holding the text";
    EXPECT_FALSE(preview.findNext(QStringLiteral("нет такого текста")));

    preview.setZoomPercent(50);
    const double half = preview.pageView()->zoom();
    preview.setZoomPercent(100);
    // The zoom factor must scale linearly with the percent: 100 gives exactly twice the factor of
    // 50, within 1e-9.
    EXPECT_NEAR(preview.pageView()->zoom(), 2 * half, 1e-9);
    const QImage page = preview.pageView()->grab().toImage();
    ASSERT_FALSE(page.isNull());
    bool inked = false;
    // Stepping by 2 in both directions still meets glyph strokes. A grey level under 128 counts as
    // ink, so a blank white page fails.
    for (int y = 0; y < page.height() && !inked; y += 2)
        for (int x = 0; x < page.width() && !inked; x += 2)
            inked = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(inked) << "the page's text is painted";
}

// Opening a large saved report: the progress box's «Отмена» stops the reading, and the preview
// keeps the pages it showed without an error message.
TEST(Preview, OpeningASavedReportCanBeStoppedFromItsProgressBox)
{
    test::ensureGuiApp();
    ProgressBox box(QStringLiteral("Чтение"), nullptr);
    // A fraction of 0.1 shows as 100 on the dialog, a scale of 1000 per whole.
    EXPECT_TRUE(box.advance(0.1));
    EXPECT_EQ(box.dialog()->value(), 100);
    box.dialog()->cancel();
    // Once the dialog is cancelled, advance returns false, and that is how the reading learns to
    // stop.
    EXPECT_FALSE(box.advance(0.2));

    // Every progress box this host hands out is already cancelled before its first advance.
    struct CancellingHost : CollectingReportHost
    {
        std::unique_ptr<ReportProgress> startProgress(const QString &text) override
        {
            auto box = std::make_unique<ProgressBox>(text, nullptr);
            box->dialog()->cancel(); // as if «Отмена» was pressed at once
            return box;
        }
    } host;
    PreparedReport shown;
    shown.styles = {PreparedStyle{}};
    shown.pages = {PreparedPage{QSizeF(210, 297), {}}, PreparedPage{QSizeF(210, 297), {}}};
    PreparedReport saved = shown;
    // The saved file grows the shown report to five pages, so a load that finished would change
    // the page count.
    saved.pages.resize(5, PreparedPage{QSizeF(210, 297), {}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.frp")), before = dir.filePath(QStringLiteral("shown.frp"));
    writePreparedFile(saved, path);
    writePreparedFile(shown, before);

    Report report;
    // The shown report is loaded before the cancelling host is set, so only loadFrom below meets
    // the cancelled box.
    report.LoadPreparedReport(before);
    report.setHost(&host);
    PreviewWindow preview(report);
    ASSERT_EQ(preview.pageCount(), 2);
    // A cancelled load returns false and leaves the two pages already shown.
    EXPECT_FALSE(preview.loadFrom(path));
    EXPECT_EQ(preview.pageCount(), 2);
    EXPECT_TRUE(host.errors().isEmpty()) << host.errors().join(u'\n').toStdString();
}

} // namespace
