#include "exporters.h"
#include "pagepainter.h"
#include "reporterror.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace tabulon::report {

bool writeWhole(QIODevice &out, QByteArrayView data)
{
    // A file on a disk that just filled up takes part of the bytes without an error; offered the
    // rest, it fails with the system's text instead of an unknown error.
    while (!data.isEmpty()) {
        const qint64 n = out.write(data.data(), data.size());
        if (n <= 0)
            return false;
        data = data.sliced(n);
    }
    return true;
}

void writeAll(QIODevice &out, const QByteArray &data)
{
    if (!writeWhole(out, data))
        throw ReportError(QStringLiteral("Не удалось записать файл: %1").arg(out.errorString()));
}

void PdfExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    QPdfWriter pdf(&out);
    constexpr int kDpi = 600;
    pdf.setResolution(kDpi);
    pdf.setTitle(report.title);
    pdf.setCreator(QStringLiteral("Tabulon"));
    auto layoutFor = [](const PreparedPage &p) {
        return QPageLayout(QPageSize(p.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
    if (report.pages.empty()) {
        QPainter painter(&pdf); // an empty sheet, so the file still opens
        return;
    }
    pdf.setPageLayout(layoutFor(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&pdf))
        throw ReportError(QStringLiteral("Не удалось начать файл PDF"));
    PagePainter pages(report);
    const double dotsPerMm = kDpi / 25.4;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            pdf.setPageLayout(layoutFor(report.pages[i]));
            pdf.newPage();
        }
        pages.paint(painter, report.pages[i], dotsPerMm);
    }
    painter.end();
}

} // namespace tabulon::report
