/*
 * Reads an Office Open XML workbook from a ZIP archive. open parses the archive and follows the
 * package relationships to the workbook part. From it, open collects the sheet names and part
 * paths, the 1904 date flag, the shared string table and the number format of each cell style.
 * readSheet then parses one sheet's part on demand and uses those tables to turn each <c> element
 * into a typed SheetCell with its shown text. Before open succeeds, names_ is empty, so readSheet
 * refuses every index.
 */
#include "xlsxreader.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace tabulon::sheet {

namespace {

bool isTrue(QStringView v)
{
    // Accepts "1" and "true"; anything else, including an absent attribute, counts as false.
    return v == u"1" || v == u"true";
}

// The attribute of a relationship's namespace ("r:id"), whichever its prefix.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    // Matches the local name id in any non-empty namespace, so r:id and any other prefix work. An
    // unqualified id is skipped, and empty is returned when no match is found.
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// Where a relationship's target lies, seen from the part that names it.
QString resolve(const QString &fromPart, const QString &target)
{
    // An absolute target drops its leading slash to become an archive entry name.
    if (target.startsWith(u'/'))
        return target.mid(1);
    // Resolves from the directory of fromPart. For xl/workbook.xml and worksheets/sheet1.xml, the
    // path is [xl] and becomes xl/worksheets/sheet1.xml. A ".." above the root is ignored. For the
    // package, fromPart is empty: the split gives one empty element, which removeLast drops.
    QStringList path = fromPart.split(u'/');
    path.removeLast();
    for (const QString &step : target.split(u'/')) {
        if (step == u"..") {
            if (!path.isEmpty())
                path.removeLast();
        } else if (step != u"." && !step.isEmpty()) {
            path << step;
        }
    }
    return path.join(u'/');
}

QString relationshipsOf(const QString &part)
{
    // For xl/workbook.xml this gives xl/_rels/workbook.xml.rels. For the empty package part, slash
    // is -1, which gives _rels/.rels.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Characters XML cannot carry are written as _xHHHH_ in a workbook's text.
void unescapeOoxml(QString &text)
{
    // Text without "_x" is left alone, with no regular-expression pass.
    if (!text.contains(u"_x"))
        return;
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto it = escaped.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        // Each _xHHHH_ becomes the one UTF-16 unit with that hex value, so _x0041_ becomes 'A'. A
        // sequence that is not exactly four hex digits stays as written.
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    text = out;
}

// The text of an <si> or <is>: its <t>, or the <t> of its runs; phonetic hints left out.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    // Counts how deep the reader is inside <rPh> elements. A <t> inside one is skipped, so only
    // the base text is collected.
    int phonetic = 0;
    // The element's own name is kept so the loop stops at its matching end tag. On a parse error,
    // readNext yields Invalid and the text read so far is returned.
    const QString element = xml.name().toString();
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && !phonetic)
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    unescapeOoxml(text);
    return text;
}

} // namespace

XlsxReader::XlsxReader(QByteArray archive, const SheetLimits &limits)
    : archive_(std::move(archive)), limits_(limits), zip_(limits)
{
}

std::optional<QByteArray> XlsxReader::part(const QString &name, QString &error)
{
    // A failed read copies the archive's message into error; callers test the optional.
    auto bytes = zip_.read(name);
    if (!bytes)
        error = zip_.error();
    return bytes;
}

QHash<QString, QString> XlsxReader::relationships(const QString &partPath, QString &error)
{
    QHash<QString, QString> out;
    const QString path = relationshipsOf(partPath);
    // A part without a relationships entry gives an empty map and no error.
    if (!zip_.find(path))
        return out;
    const auto bytes = part(path, error);
    if (!bytes)
        return out;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // A DTD empties the whole result, so no relationship of that part is used.
        if (refuseDtd(xml, path, error))
            return {};
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            // External targets point outside the archive and get no entry.
            if (a.value(QLatin1String("TargetMode")) == u"External")
                continue;
            // Each Id maps to an archive path resolved against partPath.
            out.insert(a.value(QLatin1String("Id")).toString(), resolve(partPath, a.value(QLatin1String("Target")).toString()));
            // The type picks the main part among the package's relationships.
            if (a.value(QLatin1String("Type")).endsWith(u"/officeDocument"))
                out.insert(QStringLiteral("officeDocument"), resolve(partPath, a.value(QLatin1String("Target")).toString()));
        }
    }
    // A parse error sets error but still returns the entries read before it, so callers test
    // error, not the map.
    if (xml.hasError())
        error = xmlProblem(xml, path);
    return out;
}

bool XlsxReader::open(QString &error)
{
    if (!zip_.open(archive_)) {
        error = zip_.error();
        return false;
    }
    // Once zip_ has opened the archive, archive_ is cleared and every later read goes through
    // zip_.
    archive_.clear();
    // The package's relationships are read from the empty part name, which relationshipsOf turns
    // into _rels/.rels.
    const auto package = relationships(QStringLiteral(""), error);
    if (!error.isEmpty())
        return false;
    // Without a package relationship to the main part, the usual xl/workbook.xml is tried.
    const QString workbook = package.value(QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
    if (!zip_.find(workbook)) {
        error = QStringLiteral("в архиве нет книги (%1) — это не файл Excel").arg(workbook);
        return false;
    }
    return readWorkbook(workbook, error);
}

bool XlsxReader::readWorkbook(const QString &path, QString &error)
{
    const auto rels = relationships(path, error);
    if (!error.isEmpty())
        return false;
    const auto bytes = part(path, error);
    if (!bytes)
        return false;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDtd(xml, path, error))
            return false;
        if (!xml.isStartElement())
            continue;
        // This flag later decides how the serial numbers of date cells become dates.
        if (xml.name() == u"workbookPr") {
            date1904_ = isTrue(xml.attributes().value(QLatin1String("date1904")));
        } else if (xml.name() == u"sheet") {
            // names_ and paths_ grow together, so one index fits both. A sheet whose id has no
            // relationship gets an empty path and fails only when it is read.
            names_ << xml.attributes().value(QLatin1String("name")).toString();
            paths_ << rels.value(relationshipId(xml.attributes()));
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, path);
        return false;
    }
    // A workbook that parses but has no sheet element is refused.
    if (names_.isEmpty()) {
        error = QStringLiteral("в книге нет ни одного листа");
        return false;
    }
    // Shared strings and styles are found by their relationships' types; the usual names when
    // a writer left those out.
    QString strings = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
    // The targets are matched by how their paths end, ignoring case. A target ending in
    // sharedStrings.xml or styles.xml replaces the default path.
    for (auto it = rels.begin(); it != rels.end(); ++it) {
        if (it.value().endsWith(u"sharedStrings.xml", Qt::CaseInsensitive))
            strings = it.value();
        else if (it.value().endsWith(u"styles.xml", Qt::CaseInsensitive))
            styles = it.value();
    }
    // Both tables are optional. Without shared strings, every "s" cell later fails its index
    // check; without styles, every number gets the default format.
    if (zip_.find(strings) && !readSharedStrings(strings, error))
        return false;
    if (zip_.find(styles) && !readStyles(styles, error))
        return false;
    return true;
}

bool XlsxReader::readSharedStrings(const QString &path, QString &error)
{
    const auto bytes = part(path, error);
    if (!bytes)
        return false;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDtd(xml, path, error))
            return false;
        if (xml.isStartElement() && xml.name() == u"si") {
            // fullLength keeps the length before cutting, so readCell can warn for each cell that
            // uses a cut string. The table itself stores at most maxCellChars characters per
            // string.
            SharedString s{readRichText(xml), 0};
            s.fullLength = int(s.text.size());
            if (s.text.size() > limits_.maxCellChars)
                s.text.truncate(limits_.maxCellChars);
            strings_.push_back(std::move(s));
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, path);
        return false;
    }
    return true;
}

bool XlsxReader::readStyles(const QString &path, QString &error)
{
    const auto bytes = part(path, error);
    if (!bytes)
        return false;
    QHash<int, NumberFormat> custom;
    bool inCellFormats = false;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDtd(xml, path, error))
            return false;
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == u"numFmt") {
                // Only a custom format read before an xf can replace, for that xf, the built-in
                // format with the same id.
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(), NumberFormat::fromCode(a.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellFormats = true;
            } else if (xml.name() == u"xf" && inCellFormats) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                styles_.push_back(custom.contains(id) ? custom.value(id) : NumberFormat::builtin(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, path);
        return false;
    }
    return true;
}

std::optional<Sheet> XlsxReader::readSheet(int index, QString &error)
{
    if (index < 0 || index >= names_.size()) {
        error = QStringLiteral("в книге нет листа номер %1").arg(index + 1);
        return std::nullopt;
    }
    const QString path = paths_[index];
    // An empty path comes from a sheet whose relationship id was not found.
    if (path.isEmpty() || !zip_.find(path)) {
        error = QStringLiteral("лист «%1» не найден в архиве").arg(names_[index]);
        return std::nullopt;
    }
    const auto bytes = part(path, error);
    if (!bytes)
        return std::nullopt;
    Sheet sheet;
    sheet.name = names_[index];
    // Hold the last position read; -1 means none yet, so a row or cell without an r attribute
    // takes the next one.
    int row = -1;
    int column = -1;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDtd(xml, path, error))
            return std::nullopt;
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        const auto a = xml.attributes();
        if (name == u"row") {
            // r counts from 1. When it is absent or unreadable, the row after the previous one is
            // used: a row without r after row index 4 becomes row index 5.
            const int r = a.value(QLatin1String("r")).toInt();
            row = r > 0 ? r - 1 : row + 1;
            column = -1;
            if (row >= limits_.maxRows) {
                error = tooManyRows(limits_);
                return std::nullopt;
            }
            if (isTrue(a.value(QLatin1String("hidden"))))
                sheet.hideRows(row, 1);
        } else if (name == u"c") {
            // Without r, a cell takes the next column of the current row: after C3 (row 2, column
            // 2) comes row 2, column 3.
            int r = row, c = column + 1;
            if (const auto ref = a.value(QLatin1String("r")); !ref.isEmpty() && !parseCellReference(ref, r, c)) {
                error = QStringLiteral("лист «%1»: непонятная ссылка на ячейку «%2»").arg(sheet.name, ref.toString());
                return std::nullopt;
            }
            // A cell without r that comes before any <row> goes to row 0.
            if (r < 0)
                r = row < 0 ? 0 : row;
            // Both limits are checked before the cell is stored, so no cell beyond them enters the
            // sheet. Four letters can reach column 475253 (ZZZZ).
            if (c >= limits_.maxColumns) {
                error = tooManyColumns(limits_);
                return std::nullopt;
            }
            if (r >= limits_.maxRows) {
                error = tooManyRows(limits_);
                return std::nullopt;
            }
            // The position follows the cell just read, so the next cell without r continues from
            // it.
            row = r;
            column = c;
            // readCell leaves error empty on a plain XML error, which is then described here with
            // the part's name.
            if (!readCell(xml, sheet, r, c, error)) {
                if (error.isEmpty())
                    error = xmlProblem(xml, path);
                return std::nullopt;
            }
            // The count covers this sheet only. It is checked after every cell, so reading stops
            // at the first cell over the limit.
            if (sheet.cellCount() > limits_.maxCells) {
                error = tooManyCells(limits_);
                return std::nullopt;
            }
        } else if (name == u"col") {
            if (isTrue(a.value(QLatin1String("hidden")))) {
                // min and max are clamped into 1..maxColumns, with last never below first. min=3,
                // max=5 hides 0-based columns 2 to 4 (C to E). An absent min becomes 1, and an
                // absent max becomes first.
                const int first = std::clamp(a.value(QLatin1String("min")).toInt(), 1, limits_.maxColumns);
                const int last = std::clamp(a.value(QLatin1String("max")).toInt(), first, limits_.maxColumns);
                sheet.hideColumns(first - 1, last - first + 1);
            }
        } else if (name == u"mergeCell") {
            const QString ref = a.value(QLatin1String("ref")).toString();
            // A ref with no colon, or with an end that cannot be parsed, is dropped without an
            // error.
            const qsizetype colon = ref.indexOf(u':');
            CellRange m;
            if (colon > 0 && parseCellReference(QStringView(ref).left(colon), m.firstRow, m.firstColumn)
                && parseCellReference(QStringView(ref).mid(colon + 1), m.lastRow, m.lastColumn))
                sheet.merges.push_back(m);
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, path);
        return std::nullopt;
    }
    // Trailing rows left with no cells are removed before the sheet is returned.
    sheet.trim();
    return sheet;
}

bool XlsxReader::readCell(QXmlStreamReader &xml, Sheet &sheet, int row, int column, QString &error)
{
    const auto a = xml.attributes();
    // t selects how the value is read. s indexes styles_ and is 0 when absent.
    const QString type = a.value(QLatin1String("t")).toString();
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;
    bool hasValue = false;
    // Reads up to the cell's own end tag. The last <v> or <is> seen is the one kept.
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement() && xml.name() == u"c")
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"v") {
            value = xml.readElementText(QXmlStreamReader::SkipChildElements);
            hasValue = true;
        } else if (xml.name() == u"is") {
            value = readRichText(xml);
            hasValue = true;
        } else {
            xml.skipCurrentElement(); // the formula: its result is in <v>
        }
    }
    // A cell with no value, such as one with only a style, stores nothing and succeeds. A parse
    // error returns false and leaves error empty for the caller to fill.
    if (xml.hasError() || !hasValue)
        return !xml.hasError();

    SheetCell cell;
    // The value is an index into strings_. The cut warning is repeated for each cell that uses a
    // cut string.
    if (type == u"s") {
        bool ok = false;
        const int i = value.toInt(&ok);
        if (!ok || i < 0 || size_t(i) >= strings_.size()) {
            error = QStringLiteral("лист «%1», ячейка %2%3: нет строки номер %4 в общем списке строк")
                        .arg(sheet.name, columnName(column))
                        .arg(row + 1)
                        .arg(value);
            return false;
        }
        const SharedString &s = strings_[size_t(i)];
        cell.kind = SheetCell::Kind::Text;
        cell.shown = s.text;
        if (s.fullLength > s.text.size())
            sheet.warnings << QStringLiteral("Ячейка %1%2: текст длиной %3 знаков обрезан до %4 знаков.")
                                  .arg(columnName(column))
                                  .arg(row + 1)
                                  .arg(s.fullLength)
                                  .arg(limits_.maxCellChars);
    } else if (type == u"str" || type == u"inlineStr" || type == u"e") {
        // A formula's text, a text written in the cell, an error value (#ДЕЛ/0!) as the file has it.
        if (type != u"e")
            unescapeOoxml(value);
        // Unlike shared strings, these texts are cut here, one cell at a time.
        capCellText(value, limits_, row, column, sheet.warnings);
        cell.kind = SheetCell::Kind::Text;
        cell.shown = value;
    } else if (type == u"b") {
        cell.kind = SheetCell::Kind::Bool;
        // Any value other than "1", after trimming, is false.
        cell.number = value.trimmed() == u"1" ? 1 : 0;
        cell.shown = cell.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    } else if (type == u"d") {
        // When parseIsoDateTime fails, the cell is left out and reading continues.
        if (!parseIsoDateTime(value.trimmed(), cell.date, cell.time))
            return true;
        cell.kind = SheetCell::Kind::Date;
        cell.number = dateToSerial(cell.date, cell.time);
        // The cell's own format is used only if it is a date format. Otherwise a built-in format
        // is chosen by whether a time is present.
        const NumberFormat f = size_t(style) < styles_.size() ? styles_[size_t(style)] : NumberFormat();
        cell.shown = (f.isDate() ? f : NumberFormat::builtin(cell.time.isValid() ? 22 : 14)).showDate(cell.date, cell.time);
    } else {
        bool ok = false;
        // Every other type, including an absent t, is parsed as a number. A value that is not a
        // number fails the sheet, and the message quotes at most 40 characters of it.
        const double number = value.trimmed().toDouble(&ok);
        if (!ok) {
            error = QStringLiteral("лист «%1», ячейка %2%3: «%4» — не число")
                        .arg(sheet.name, columnName(column))
                        .arg(row + 1)
                        .arg(value.left(40));
            return false;
        }
        const NumberFormat f = style >= 0 && size_t(style) < styles_.size() ? styles_[size_t(style)] : NumberFormat();
        cell.number = number;
        // A date format turns the serial into a day and time, using date1904_. A serial that
        // serialToDate rejects falls back to a plain number.
        if (f.isDate() && serialToDate(number, date1904_, cell.date, cell.time)) {
            cell.kind = SheetCell::Kind::Date;
            // A time of day alone is a fraction of the day zero.
            if (number < 1 && !date1904_)
                cell.date = QDate();
            cell.shown = f.showDate(cell.date, cell.time);
            // number is derived again from the day and time, so it follows the counting SheetCell
            // documents whatever system the file used. A time of day alone keeps the file's
            // fraction.
            if (cell.date.isValid())
                cell.number = dateToSerial(cell.date, cell.time);
        } else {
            cell.kind = SheetCell::Kind::Number;
            cell.shown = f.show(number);
        }
    }
    // Every branch that reaches here sets a kind other than Empty, so the cell always counts
    // toward cellCount.
    sheet.setCell(row, column, std::move(cell));
    return true;
}

} // namespace tabulon::sheet
