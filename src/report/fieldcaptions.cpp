/*
 * Shows the data sets and fields a template names under the captions the user sees. Each name is
 * looked up in the ReportDataSource, and the name itself is used where no caption exists.
 * readableReferences finds each Set.field or Set."field" reference in a text and rewrites it with
 * the two caption functions.
 */
#include "fieldcaptions.h"

#include "dataset.h"

#include <QRegularExpression>

namespace tabulon::report {

QString dataSetCaption(ReportDataSource *source, const QString &name)
{
    const ReportDataSet *set = source ? source->dataSet(name) : nullptr;
    // A null source, an unknown set or an empty label all give back the name unchanged.
    return set && !set->label().isEmpty() ? set->label() : name;
}

QString fieldCaption(ReportDataSource *source, const QString &dataSet, const QString &field)
{
    const ReportDataSet *set = source ? source->dataSet(dataSet) : nullptr;
    // With no source or no such set the caption is empty, and readableReferences then shows the
    // bare field name.
    if (!set)
        return {};
    // Two-level grid titles ("Прибор|Наименование") read as one.
    return set->fieldLabel(set->fieldIndex(field)).replace(QLatin1Char('|'), QStringLiteral(": "));
}

QString readableReferences(ReportDataSource *source, const QString &text)
{
    // Group 1 is the set, then either a quoted field (group 2) or a plain identifier (group 3); in
    // [Data."schedule_month"] only Data."schedule_month" matches, so the brackets stay around the
    // caption.
    static const QRegularExpression reference(QStringLiteral(R"re(([A-Za-z_]\w*)\.(?:"([^"]+)"|([A-Za-z_]\w*)))re"));
    QString out;
    qsizetype done = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString set = m.captured(1), field = m.hasCaptured(2) ? m.captured(2) : m.captured(3);
        const QString caption = fieldCaption(source, set, field);
        // Copies the text between the previous match and this one unchanged.
        out += text.mid(done, m.capturedStart() - done);
        out += QStringLiteral("%1: %2").arg(dataSetCaption(source, set), caption.isEmpty() ? field : caption);
        done = m.capturedEnd();
    }
    // Adds the tail after the last match; a text with no references comes back as it was.
    return out + text.mid(done);
}

} // namespace tabulon::report
