#pragma once
// What the user calls the data sets and fields a template refers to: the captions the program's
// grids show, in place of the names a template is written with.
#include <QString>

namespace tabulon::report {

class ReportDataSource;

// The caption of a data set as the user knows it («График» for Data); the name when it has none.
QString dataSetCaption(ReportDataSource *source, const QString &name);
// The caption of a field («Прибор: Наименование»); empty when it has none.
QString fieldCaption(ReportDataSource *source, const QString &dataSet, const QString &field);
// text with its field references written in captions: [Data."schedule_month"] reads [График: М-ц].
QString readableReferences(ReportDataSource *source, const QString &text);

} // namespace tabulon::report
