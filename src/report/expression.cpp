#include "expression.h"

namespace tabulon::report {

namespace {

void addLiteral(std::vector<Segment> &out, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!out.empty() && out.back().kind == Segment::Literal)
        out.back().text += text;
    else
        out.push_back({Segment::Literal, text, {}, {}});
}

QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

// One reference without its brackets; false when it is not one (then printed as it is).
bool parseReference(const QString &inner, Segment &seg)
{
    const QString r = inner.trimmed();
    if (r.compare(QLatin1String("PAGE#"), Qt::CaseInsensitive) == 0) { seg.kind = Segment::Page; return true; }
    if (r.compare(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive) == 0) { seg.kind = Segment::TotalPages; return true; }
    if (r.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0) { seg.kind = Segment::Date; return true; }
    if (r.compare(QLatin1String("LINE#"), Qt::CaseInsensitive) == 0) { seg.kind = Segment::Line; return true; }
    const qsizetype dot = r.indexOf(u'.');
    if (dot <= 0 || dot == r.size() - 1)
        return false;
    seg.kind = Segment::Field;
    seg.dataSet = unquote(r.left(dot));
    seg.field = unquote(r.mid(dot + 1));
    return !seg.dataSet.isEmpty() && !seg.field.isEmpty();
}

} // namespace

std::vector<Segment> parseExpressionText(const QString &text)
{
    std::vector<Segment> out;
    qsizetype i = 0;
    QString literal;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        // A field name in quotes may hold "]".
        qsizetype end = i + 1;
        bool quoted = false;
        while (end < text.size() && (quoted || text[end] != u']')) {
            if (text[end] == u'"')
                quoted = !quoted;
            ++end;
        }
        Segment seg;
        if (end >= text.size() || !parseReference(text.mid(i + 1, end - i - 1), seg)) {
            literal += c; // not a reference: print the bracket and go on
            ++i;
            continue;
        }
        addLiteral(out, literal);
        literal.clear();
        out.push_back(seg);
        i = end + 1;
    }
    addLiteral(out, literal);
    return out;
}

QString fieldReference(const QString &dataSet, const QString &field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

const std::vector<FunctionHint> &functionHints()
{
    static const std::vector<FunctionHint> hints = {
        {QStringLiteral("IIF"), QStringLiteral("IIF(<условие>; <если да>; <если нет>)"), QStringLiteral("Одно из двух значений в зависимости от условия")},
        {QStringLiteral("SUM"), QStringLiteral("SUM(<выражение>)"), QStringLiteral("Сумма по строкам списка: в итоге группы — по группе, внизу страницы — по странице, в итоге отчёта — по всему отчёту")},
        {QStringLiteral("COUNT"), QStringLiteral("COUNT()"), QStringLiteral("Число строк списка (по группе, странице или отчёту)")},
        {QStringLiteral("MIN"), QStringLiteral("MIN(<выражение>)"), QStringLiteral("Наименьшее значение по строкам списка")},
        {QStringLiteral("MAX"), QStringLiteral("MAX(<выражение>)"), QStringLiteral("Наибольшее значение по строкам списка")},
        {QStringLiteral("AVG"), QStringLiteral("AVG(<выражение>)"), QStringLiteral("Среднее значение по строкам списка")},
        {QStringLiteral("FORMATDATETIME"), QStringLiteral("FORMATDATETIME('dd.mm.yyyy'; <дата>)"), QStringLiteral("Дата в заданном формате")},
        {QStringLiteral("FORMATFLOAT"), QStringLiteral("FORMATFLOAT('0.00'; <число>)"), QStringLiteral("Число в заданном формате")},
        {QStringLiteral("MONTHNAME"), QStringLiteral("MONTHNAME(<номер месяца>)"), QStringLiteral("Название месяца по его номеру (1 — январь)")},
    };
    return hints;
}

const std::vector<FunctionHint> &variableHints()
{
    static const std::vector<FunctionHint> hints = {
        {QStringLiteral("PAGE#"), QStringLiteral("[PAGE#]"), QStringLiteral("Номер страницы")},
        {QStringLiteral("TOTALPAGES"), QStringLiteral("[TOTALPAGES]"), QStringLiteral("Число страниц")},
        {QStringLiteral("DATE"), QStringLiteral("[DATE]"), QStringLiteral("Сегодняшняя дата")},
        {QStringLiteral("LINE#"), QStringLiteral("[LINE#]"), QStringLiteral("Номер строки в списке")},
    };
    return hints;
}

} // namespace tabulon::report
