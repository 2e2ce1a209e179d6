/*
 * Runs the designer's file commands against the Report it edits and the DesignerModel on screen.
 * Before each save, the model's template is copied into the report. savedTemplate_ keeps the last
 * template that was opened or saved, so that handBack gives the engine only saved work. New and
 * Open return the template to show; afterwards startedOver takes the report's template as the
 * saved one.
 */
#include "designerfiles.h"

#include "report.h"
#include "reporterror.h"
#include "reporthost.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon::report {

namespace {

const QString kFilter = QStringLiteral("Шаблоны отчётов (*.frf)");
// The file name a report has before it is saved: the print dialog's list knows it by this name.
const QString kUntitled = QStringLiteral("Untitled");
// What the user sees and is offered for such a report.
const QString kNewReportName = QStringLiteral("Новый отчёт");

} // namespace

// The report's template at this moment counts as saved until New, Open or a save replaces it.
DesignerFiles::DesignerFiles(Report &report, DesignerModel &model, std::function<void()> finishEditing,
                             std::function<void()> saved)
    : report_(report), model_(model), savedTemplate_(report.reportTemplate()), finishEditing_(std::move(finishEditing)),
      saved_(std::move(saved))
{
}

bool DesignerFiles::isUntitled() const
{
    const QFileInfo info(report_.FileName());
    // E.g. "Untitled" or "reports/a.frf" counts as untitled; an absolute path to a.frf does not.
    return report_.FileName().isEmpty() || !info.isAbsolute() || info.fileName() == kUntitled;
}

QString DesignerFiles::displayName() const
{
    return isUntitled() ? kNewReportName : QFileInfo(report_.FileName()).fileName();
}

QString DesignerFiles::startFolder() const
{
    if (!isUntitled())
        return QFileInfo(report_.FileName()).absolutePath();
    return report_.host().templateFolder();
}

bool DesignerFiles::confirmDiscard()
{
    // Finished first so that text still being edited counts in isModified.
    if (finishEditing_)
        finishEditing_();
    if (!model_.isModified())
        return true;
    // Yes goes through save(), which may open Save As; cancelling it or a failed save returns
    // false and nothing is discarded.
    switch (report_.host().ask(QStringLiteral("Дизайнер отчётов"), QStringLiteral("Сохранить изменения в отчёте?"))) {
    case ReportHost::Answer::Yes: return save();
    case ReportHost::Answer::No: return true;
    case ReportHost::Answer::Cancel: break;
    }
    return false;
}

std::optional<ReportTemplate> DesignerFiles::newReport()
{
    if (!confirmDiscard())
        return std::nullopt;
    // The report is renamed Untitled and cleared before the caller shows the fresh template.
    report_.SetFileName(kUntitled);
    report_.Clear();
    return ReportTemplate::newReport();
}

std::optional<ReportTemplate> DesignerFiles::open()
{
    if (!confirmDiscard())
        return std::nullopt;
    const QString path = report_.host().chooseOpenFile(QStringLiteral("Открыть шаблон"), startFolder(), {kFilter}, nullptr);
    if (path.isEmpty())
        return std::nullopt;
    try {
        // A load that returns false ends quietly; a ReportError is shown to the user first. Both
        // cases return none.
        if (!report_.LoadFromFile(path))
            return std::nullopt;
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
        return std::nullopt;
    }
    // A file that held no template opens as a new report.
    return report_.reportTemplate().isEmpty() ? ReportTemplate::newReport() : report_.reportTemplate();
}

void DesignerFiles::startedOver() { savedTemplate_ = report_.reportTemplate(); }

bool DesignerFiles::saveTo(const QString &path)
{
    if (finishEditing_)
        finishEditing_();
    // The report's template is replaced before the file is written, so even a failed save leaves
    // the report holding the model's template.
    report_.setReportTemplate(model_.reportTemplate());
    try {
        report_.SaveToFile(path);
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
        return false;
    }
    // Only a written file marks the model as saved and moves savedTemplate_; on an error both stay
    // as they were.
    model_.setSaved();
    savedTemplate_ = report_.reportTemplate();
    if (saved_)
        saved_();
    return true;
}

bool DesignerFiles::save()
{
    if (isUntitled())
        return saveAs();
    return saveTo(report_.FileName());
}

bool DesignerFiles::saveAs()
{
    // In the folder the print dialog lists, so that the template is there to print.
    const QString folder = startFolder();
    // A new report is offered as "Новый отчёт.frf", any other under its own name, in startFolder
    // when there is one.
    const QString name = isUntitled() ? kNewReportName + QStringLiteral(".frf") : QFileInfo(report_.FileName()).fileName();
    QString path = report_.host().chooseSaveFile(QStringLiteral("Сохранить шаблон"), folder.isEmpty() ? name : QDir(folder).filePath(name),
                                                 {kFilter}, nullptr);
    if (path.isEmpty())
        return false;
    // E.g. a chosen "Смены" is saved as "Смены.frf"; a name with any suffix is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".frf");
    return saveTo(path);
}

// Unsaved changes give back savedTemplate_; otherwise the model's own template is handed back.
void DesignerFiles::handBack() { report_.setReportTemplate(model_.isModified() ? savedTemplate_ : model_.reportTemplate()); }

} // namespace tabulon::report
