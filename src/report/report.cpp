/*
 * Implements Report, which holds a template, the pages prepared last and that preparation's
 * warnings. LoadFromFile and Clear replace the template and drop the pages; PrepareReport rebuilds
 * them with a Preparer; LoadPreparedReport replaces them from a file. ExportTo writes them through
 * a filter into a SafeFileWriter that takes effect only on commit. The report title is kept apart
 * from the pages and set onto them when they are prepared or exported.
 */
#include "report.h"

#include "data/safefilewriter.h"
#include "exportfilter.h"
#include "exporters.h"
#include "preparedfile.h"
#include "preparer.h"
#include "reporterror.h"
#include "templatefile.h"

#include <QFileInfo>
#include <algorithm>
#include <set>

namespace tabulon::report {

Report::Report() = default;
Report::~Report() = default;

bool Report::LoadFromFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    template_ = readTemplateFile(path); // throws before anything changes
    fileName_ = path;
    // Pages prepared from the old template are dropped.
    prepared_.clear();
    return true;
}

void Report::SaveToFile(const QString &path)
{
    writeTemplateFile(template_, path, fileSystem());
    fileName_ = path;
}

void Report::Clear()
{
    template_ = ReportTemplate();
    prepared_.clear();
}

bool Report::PrepareReport()
{
    Preparer preparer(template_, source_, date_.isValid() ? date_ : QDate::currentDate());
    preparer.run(prepared_);
    // Set after run, because run clears the pages it fills.
    prepared_.title = title_;
    warnings_ = preparer.warnings();
    // Always true: problems found while preparing end up in warnings_ instead.
    return true;
}

void Report::showWarnings(QObject *near)
{
    if (!warnings_.isEmpty())
        host().showWarnings(title_.isEmpty() ? QFileInfo(fileName_).completeBaseName() : title_, warnings_, near);
}

FileSystem &Report::fileSystem() const { return fs_ ? *fs_ : FileSystem::native(); }

void Report::LoadPreparedReport(const QString &fileName)
{
    // A large file takes a while: the user sees it read and may stop it (nothing changes then).
    std::unique_ptr<ReportProgress> progress = host().startProgress(QStringLiteral("Чтение отчёта «%1»…").arg(QFileInfo(fileName).fileName()));
    PreparedReport loaded = progress ? readPreparedFile(fileName, [&](double share) { return progress->advance(share); })
                                     : readPreparedFile(fileName); // throws before anything changes
    prepared_ = std::move(loaded);
    title_ = prepared_.title;
    warnings_.clear();
}

void Report::ExportTo(const ExportFilter &filter, const QString &fileName)
{
    SafeFileWriter file(fileName, fileSystem());
    if (!file.open())
        throw ReportError(QStringLiteral("Файл «%1» не записан: %2").arg(fileName, file.errorString()));
    PreparedReport copy;
    const PreparedReport *pages = &prepared_;
    // The stored pages are copied only when their title differs from the report's; otherwise they
    // are written as they are.
    if (prepared_.title != title_) {
        copy = prepared_;
        copy.title = title_;
        pages = &copy;
    }
    try {
        filter.write(*pages, file);
    } catch (const ReportError &e) {
        // A failed write says what the system said; anything else what the filter did.
        throw ReportError(QStringLiteral("Файл «%1» не записан: %2").arg(fileName, file.failed() ? file.errorString() : e.text()));
    }
    // Until commit succeeds the target file is left as it was.
    if (!file.commit())
        throw ReportError(QStringLiteral("Файл «%1» не записан: %2").arg(fileName, file.errorString()));
}

// Page numbers in the text are 1-based and kept in the order given; repeats are skipped. With
// pageCount 6, "3-5,4,9" gives 3, 4, 5, skips the repeated 4 and drops 9, returning {2,3,4}.
std::vector<int> parsePageList(const QString &text, int pageCount)
{
    std::vector<int> out;
    if (text.trimmed().isEmpty()) {
        for (int i = 0; i < pageCount; ++i)
            out.push_back(i);
        return out;
    }
    std::set<int> seen;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split(u'-');
        bool ok1 = false, ok2 = false;
        const int from = range.value(0).trimmed().toInt(&ok1);
        const int to = range.size() == 2 ? range[1].trimmed().toInt(&ok2) : from;
        // Parts that are not a number or a range, such as "a", "-3" or "1-2-3", are skipped
        // without error.
        if (!ok1 || (range.size() == 2 && !ok2) || range.size() > 2)
            continue;
        // Pages below 1 are clipped and pages beyond pageCount dropped; a reversed range such as
        // "5-3" adds nothing.
        for (int p = std::max(1, from); p <= std::min(to, pageCount); ++p)
            if (seen.insert(p).second)
                out.push_back(p - 1);
    }
    return out;
}

} // namespace tabulon::report
