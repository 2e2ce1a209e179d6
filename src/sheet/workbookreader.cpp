/*
 * Provides the checks and Russian messages the format readers share: the guard each XML loop calls
 * after every token, the wording of parse failures and exceeded limits, and the cutting of an
 * over-long cell text, which leaves a warning on the sheet.
 */
#include "workbookreader.h"

#include <QXmlStreamReader>

namespace tabulon::sheet {

bool refuseDtd(QXmlStreamReader &xml, const QString &part, QString &error)
{
    // Returns true only on a DTD token. A caller that checks after each readNext stops at the DTD,
    // before any later token of the part is handled.
    if (xml.tokenType() != QXmlStreamReader::DTD)
        return false;
    error = QStringLiteral("часть «%1» содержит объявление DTD — такие файлы не читаются из соображений безопасности").arg(part);
    return true;
}

QString xmlProblem(const QXmlStreamReader &xml, const QString &part)
{
    // A part that ends too early gets its own message; any other error quotes the reader's line,
    // column and error text.
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("часть «%1» обрывается на середине").arg(part);
    return QStringLiteral("часть «%1» повреждена: ошибка XML в строке %2, позиция %3 (%4)")
        .arg(part)
        .arg(xml.lineNumber())
        .arg(xml.columnNumber())
        .arg(xml.errorString());
}

void capCellText(QString &text, const SheetLimits &limits, int row, int column, QStringList &warnings)
{
    // A text exactly at the limit is kept whole.
    if (text.size() <= limits.maxCellChars)
        return;
    warnings << QStringLiteral("Ячейка %1%2: текст длиной %3 знаков обрезан до %4 знаков.")
                    .arg(columnName(column))
                    .arg(row + 1)
                    .arg(text.size())
                    .arg(limits.maxCellChars);
    text.truncate(limits.maxCellChars);
}

namespace {

// 1048576 → "1 048 576", as a Russian text writes a big number.
QString grouped(qint64 n)
{
    QString digits = QString::number(n);
    // Inserts a space every three digits from the right. For "5000000" the spaces go at positions
    // 4 and then 1, giving "5 000 000".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return digits;
}

} // namespace

QString tooManyCells(const SheetLimits &limits)
{
    return QStringLiteral("на листе больше %1 заполненных ячеек").arg(grouped(limits.maxCells));
}

QString tooManyColumns(const SheetLimits &limits)
{
    // The column limit is written without digit grouping, unlike the row and cell limits.
    return QStringLiteral("на листе больше %1 столбцов").arg(limits.maxColumns);
}

QString tooManyRows(const SheetLimits &limits)
{
    return QStringLiteral("на листе больше %1 строк").arg(grouped(limits.maxRows));
}

} // namespace tabulon::sheet
