/*
 * Converts a report template to and from its XML file form. templateToXml writes the page and then
 * each band with its objects, leaving out most attributes that equal the reader's defaults.
 * templateFromXml runs Reader, which walks a QXmlStreamReader element by element and checks each
 * attribute's form and range. It then checks the bands' group numbering and throws TemplateError
 * with the current line on the first problem. readTemplateFile and writeTemplateFile add file
 * handling around the two conversions.
 */
#include "templatefile.h"

#include "data/safefilewriter.h"
#include "reporterror.h"
#include "xmlerrortext.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <optional>

namespace tabulon::report {

namespace {

// This is the upper bound for every length that is read, and its negative is the lower bound for
// positions and line extents.
constexpr double kMaxLength = 5000; // mm: nothing of a report is larger
// The limit is 64 MiB; readTemplateFile refuses larger files before reading them.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

QString num(double v) { return QString::number(v, 'g', 10); }
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Any value other than Center or Right is written as left, which is also the reader's default.
QString alignKey(HAlign a)
{
    return a == HAlign::Center ? QStringLiteral("center") : a == HAlign::Right ? QStringLiteral("right") : QStringLiteral("left");
}
QString valignKey(VAlign a)
{
    return a == VAlign::Center ? QStringLiteral("center") : a == VAlign::Bottom ? QStringLiteral("bottom") : QStringLiteral("top");
}

// No sides gives an empty string, which readText splits with SkipEmptyParts into no sides; left
// and bottom give "left bottom".
QString frameKey(const FrameSpec &f)
{
    QStringList sides;
    if (f.left) sides << QStringLiteral("left");
    if (f.top) sides << QStringLiteral("top");
    if (f.right) sides << QStringLiteral("right");
    if (f.bottom) sides << QStringLiteral("bottom");
    return sides.join(u' ');
}

// A line carries only its rectangle, visible-if and line width, and is closed at once. A text
// writes every style attribute and then its content as character data, which the writer escapes.
void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    w.writeStartElement(o.kind == ObjectKind::Line ? QStringLiteral("line") : QStringLiteral("text"));
    w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
    w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
    w.writeAttribute(QStringLiteral("width"), num(o.rect.width()));
    w.writeAttribute(QStringLiteral("height"), num(o.rect.height()));
    if (!o.visibleIf.isEmpty())
        w.writeAttribute(QStringLiteral("visible-if"), o.visibleIf);
    if (o.kind == ObjectKind::Line) {
        w.writeAttribute(QStringLiteral("line-width"), num(o.lineWidth));
        w.writeEndElement();
        return;
    }
    w.writeAttribute(QStringLiteral("font"), o.font.family);
    w.writeAttribute(QStringLiteral("size"), num(o.font.size));
    w.writeAttribute(QStringLiteral("bold"), flag(o.font.bold));
    w.writeAttribute(QStringLiteral("italic"), flag(o.font.italic));
    w.writeAttribute(QStringLiteral("underline"), flag(o.font.underline));
    w.writeAttribute(QStringLiteral("align"), alignKey(o.align));
    w.writeAttribute(QStringLiteral("valign"), valignKey(o.valign));
    w.writeAttribute(QStringLiteral("wrap"), flag(o.wordWrap));
    w.writeAttribute(QStringLiteral("frame"), frameKey(o.frame));
    w.writeAttribute(QStringLiteral("frame-width"), num(o.frame.width));
    // This is written only when set, because the reader defaults it to false.
    if (o.hideIfEmpty)
        w.writeAttribute(QStringLiteral("hide-if-empty"), flag(true));
    if (!o.displayFormat.isEmpty())
        w.writeAttribute(QStringLiteral("format"), o.displayFormat);
    w.writeCharacters(o.text);
    w.writeEndElement();
}

// Reads one element's attributes with checks; every failure throws with the element's line.
class Reader
{
public:
    // The reader parses the bytes held in memory; fileName only labels the errors.
    Reader(const QByteArray &xml, const QString &fileName) : xml_(xml), fileName_(fileName) {}

    ReportTemplate read()
    {
        ReportTemplate t;
        if (!nextElement())
            fail(QStringLiteral("файл пуст или не является XML"));
        if (xml_.name() != u"tabulon-report")
            fail(QStringLiteral("это не шаблон отчёта программы (корневой элемент «%1»)").arg(xml_.name().toString()));
        // A missing or non-numeric version leaves ok false and stops reading. A version above
        // kTemplateFormatVersion is refused rather than read in part.
        const QString version = attrs().value(QStringLiteral("version")).toString();
        bool ok = false;
        const int v = version.toInt(&ok);
        if (!ok || v < 1)
            fail(QStringLiteral("не указана версия формата"));
        if (v > kTemplateFormatVersion)
            fail(QStringLiteral("версия формата %1 новее, чем понимает программа (%2)").arg(v).arg(kTemplateFormatVersion));
        // At most one page element is allowed; without one, t.page keeps the value a fresh
        // ReportTemplate gives it.
        bool pageSeen = false;
        while (nextChild()) {
            if (xml_.name() == u"page") {
                if (pageSeen)
                    fail(QStringLiteral("элемент «page» повторяется"));
                pageSeen = true;
                t.page = readPage();
            } else if (xml_.name() == u"band") {
                ReadBand b = readBand(v);
                if (b.kind == BandKind::GroupHeader) {
                    // A header without a group attribute takes t.groupCount() as its number. A
                    // footer must name its group, since it could not be paired otherwise. A second
                    // band for the same group, or a second band of any other kind, is refused.
                    if (!b.group.has_value())
                        b.band.group = t.groupCount();
                    if (t.groupHeaderIndex(b.band.group) >= 0)
                        fail(QStringLiteral("заголовок группы %1 повторяется").arg(b.band.group));
                } else if (b.kind == BandKind::GroupFooter) {
                    if (!b.group.has_value())
                        fail(QStringLiteral("у итога группы не указана группа"));
                    if (t.groupFooterIndex(b.band.group) >= 0)
                        fail(QStringLiteral("итог группы %1 повторяется").arg(b.band.group));
                } else if (t.band(b.kind)) {
                    fail(QStringLiteral("полоса «%1» повторяется").arg(bandKindKey(b.kind)));
                }
                t.insertBand(std::move(b.band));
            } else {
                fail(QStringLiteral("неизвестный элемент «%1»").arg(xml_.name().toString()));
            }
        }
        // Anything after the root element is an error too.
        while (!xml_.atEnd()) {
            xml_.readNext();
            // After the root, tokens other than a start element are passed over; a parse error
            // ends this loop and is left to checkXml.
            if (xml_.isStartElement())
                fail(QStringLiteral("после конца шаблона есть лишние данные"));
        }
        // QXmlStreamReader reports atEnd once it meets an error, so the loops above can stop on an
        // error that only this check turns into a TemplateError.
        checkXml();
        t.sortBands(); // a footer read before its header is placed by the header's list
        // Groups are numbered from the outermost without gaps and every footer has its header.
        for (int g = 0; g < t.groupCount(); ++g)
            if (t.groupHeaderIndex(g) < 0)
                fail(QStringLiteral("группы пронумерованы с пропуском: нет группы %1").arg(g));
        // The duplicate checks while reading cannot catch a footer whose group never gets a
        // header, so that case is checked here, after all bands are in.
        for (const Band &b : t.bands)
            if (b.kind == BandKind::GroupFooter && t.groupHeaderIndex(b.group) < 0)
                fail(QStringLiteral("у итога группы %1 нет заголовка группы").arg(b.group));
        return t;
    }

private:
    struct ReadBand
    {
        Band band;
        BandKind kind;
        std::optional<int> group;
    };

    // Marked noreturn so that callers such as boolean() and nextChild() need no return after it.
    // The line is where the reader stands, usually the start tag being checked.
    [[noreturn]] void fail(const QString &problem)
    {
        throw TemplateError(fileName_, QStringLiteral("строка %1: %2").arg(xml_.lineNumber()).arg(problem));
    }

    void checkXml()
    {
        if (xml_.hasError())
            throw TemplateError(fileName_, QStringLiteral("строка %1, позиция %2: ошибка XML: %3")
                                               .arg(xml_.lineNumber()).arg(xml_.columnNumber()).arg(russianXmlError(xml_.errorString())));
    }

    QXmlStreamAttributes attrs() const { return xml_.attributes(); }

    // Moves to the next start element at any depth (the root).
    bool nextElement()
    {
        // Used only for the root: it passes over the prolog, comments and processing instructions.
        // It returns false only when the input has no element at all and no parse error.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement())
                return true;
        }
        checkXml();
        return false;
    }

    // Moves to the next child start element of the current element; false at its end.
    bool nextChild()
    {
        // Returning false consumes the current element's end tag, so once a child's reader
        // finishes, the parent's loop resumes in its own content. Non-blank text between elements
        // is refused, quoting at most 40 characters. If the input runs out, a parse error is
        // reported first if there is one; otherwise the file is reported as cut short.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement())
                return true;
            if (xml_.isEndElement())
                return false;
            if (xml_.isCharacters() && !xml_.isWhitespace())
                fail(QStringLiteral("лишний текст «%1»").arg(xml_.text().left(40).toString()));
        }
        checkXml();
        fail(QStringLiteral("файл обрывается"));
    }

    // For elements that must stay empty: any child fails, with current_ naming the parent;
    // otherwise the end tag is consumed.
    void skipToEnd()
    {
        if (nextChild())
            fail(QStringLiteral("неожиданный элемент «%1» внутри «%2»").arg(xml_.name().toString(), current_));
    }

    // A missing attribute gives fallback; one that is present but empty gives the empty string.
    QString text(const QString &name, const QString &fallback = {}) const
    {
        const QXmlStreamAttributes a = attrs();
        return a.hasAttribute(name) ? a.value(name).toString() : fallback;
    }

    double length(const QString &name, double fallback, double min = 0, double max = kMaxLength)
    {
        const QXmlStreamAttributes a = attrs();
        if (!a.hasAttribute(name))
            return fallback;
        bool ok = false;
        const double v = a.value(name).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("значение «%1» атрибута «%2» не число").arg(a.value(name).toString(), name));
        if (v < min || v > max)
            fail(QStringLiteral("значение %1 атрибута «%2» вне допустимых пределов (%3…%4)").arg(num(v), name, num(min), num(max)));
        return v;
    }

    // Only the exact lowercase words count, so "True" or "1" fail; an absent or empty attribute
    // gives fallback.
    bool boolean(const QString &name, bool fallback)
    {
        const QString v = text(name);
        if (v.isEmpty())
            return fallback;
        if (v == u"true")
            return true;
        if (v == u"false")
            return false;
        fail(QStringLiteral("значение «%1» атрибута «%2» должно быть true или false").arg(v, name));
    }

    // Each value falls back to the PageSetup default. Paper sides must be at least 10 mm, and
    // margins must lie between 0 and kMaxLength.
    PageSetup readPage()
    {
        current_ = QStringLiteral("page");
        PageSetup p;
        p.paper = text(QStringLiteral("paper"), p.paper);
        p.paperWidth = length(QStringLiteral("width"), p.paperWidth, 10);
        p.paperHeight = length(QStringLiteral("height"), p.paperHeight, 10);
        const QString o = text(QStringLiteral("orientation"), QStringLiteral("portrait"));
        if (o == u"portrait")
            p.orientation = Orientation::Portrait;
        else if (o == u"landscape")
            p.orientation = Orientation::Landscape;
        else
            fail(QStringLiteral("неизвестная ориентация страницы «%1»").arg(o));
        p.leftMargin = length(QStringLiteral("left"), p.leftMargin);
        p.topMargin = length(QStringLiteral("top"), p.topMargin);
        p.rightMargin = length(QStringLiteral("right"), p.rightMargin);
        p.bottomMargin = length(QStringLiteral("bottom"), p.bottomMargin);
        // The margins on each axis must leave more than 5 mm; with p.width() of 30, margins of 13
        // and 13 sum to 26, which is at least 25, so reading fails.
        if (p.leftMargin + p.rightMargin >= p.width() - 5 || p.topMargin + p.bottomMargin >= p.height() - 5)
            fail(QStringLiteral("поля не оставляют места на странице"));
        skipToEnd();
        return p;
    }

    ReadBand readBand(int version)
    {
        current_ = QStringLiteral("band");
        Band b;
        const QString key = text(QStringLiteral("kind"));
        const auto kind = bandKindFromKey(key);
        // bandKindFromKey gives nothing for an unknown or missing kind, and group kinds count as
        // unknown in version 1 files.
        if (!kind || (version < 2 && isGroupBand(*kind)))
            fail(QStringLiteral("неизвестный вид полосы «%1»").arg(key));
        b.kind = *kind;
        b.height = length(QStringLiteral("height"), b.height);
        b.dataSet = text(QStringLiteral("dataset"));
        // The dataset attribute, and the order attribute below, are accepted only on bands that
        // iterate rows.
        if (!b.dataSet.isEmpty() && !isDataBand(b.kind))
            fail(QStringLiteral("набор данных указан у полосы «%1», которая не перебирает строки").arg(key));
        b.stretch = boolean(QStringLiteral("stretch"), false);
        b.repeatOnNewPage = boolean(QStringLiteral("repeat"), false);
        b.printOnFirstPage = boolean(QStringLiteral("first-page"), true);
        std::optional<int> group;
        if (isGroupBand(b.kind)) {
            // The group is read through length(), so it must lie in 0…99, and a fraction such as
            // "1.5" becomes 1. Without the attribute the band keeps 0 here and read() decides its
            // number.
            if (attrs().hasAttribute(QStringLiteral("group")))
                group = int(length(QStringLiteral("group"), 0, 0, 99));
            b.group = group.value_or(0);
            b.condition = text(QStringLiteral("condition"));
            // The list attribute applies to group headers only and ranges from 0 to 2.
            if (b.kind == BandKind::GroupHeader)
                b.list = int(length(QStringLiteral("list"), 0, 0, 2));
            b.keepTogether = boolean(QStringLiteral("keep-together"), false);
            b.startNewPage = boolean(QStringLiteral("new-page"), false);
        }
        b.visibleIf = text(QStringLiteral("visible-if"));
        b.order = text(QStringLiteral("order"));
        if (!b.order.isEmpty() && !isDataBand(b.kind))
            fail(QStringLiteral("порядок строк указан у полосы «%1», которая не перебирает строки").arg(key));
        // Any number of text and line children is allowed, kept in file order; readText and
        // readLine each consume their element's end tag.
        while (nextChild()) {
            if (xml_.name() == u"text")
                b.objects.push_back(readText());
            else if (xml_.name() == u"line")
                b.objects.push_back(readLine());
            else
                fail(QStringLiteral("неизвестный элемент «%1» в полосе").arg(xml_.name().toString()));
            current_ = QStringLiteral("band");
        }
        return {std::move(b), *kind, group};
    }

    QRectF readRect(bool line)
    {
        // Text boxes need a size of at least zero and default to 20 by 5. A line's width and
        // height may be negative, down to -kMaxLength, and default to 0. Both kinds may have
        // negative positions.
        const double lo = line ? -kMaxLength : 0;
        return QRectF(length(QStringLiteral("x"), 0, -kMaxLength), length(QStringLiteral("y"), 0, -kMaxLength),
                      length(QStringLiteral("width"), line ? 0 : 20, lo), length(QStringLiteral("height"), line ? 0 : 5, lo));
    }

    ReportObject readText()
    {
        current_ = QStringLiteral("text");
        ReportObject o;
        o.kind = ObjectKind::Text;
        o.rect = readRect(false);
        o.font.family = text(QStringLiteral("font"), o.font.family);
        o.font.size = length(QStringLiteral("size"), o.font.size, 1, 200);
        o.font.bold = boolean(QStringLiteral("bold"), false);
        o.font.italic = boolean(QStringLiteral("italic"), false);
        o.font.underline = boolean(QStringLiteral("underline"), false);
        const QString a = text(QStringLiteral("align"), QStringLiteral("left"));
        if (a == u"left") o.align = HAlign::Left;
        else if (a == u"center") o.align = HAlign::Center;
        else if (a == u"right") o.align = HAlign::Right;
        else fail(QStringLiteral("неизвестное выравнивание «%1»").arg(a));
        const QString v = text(QStringLiteral("valign"), QStringLiteral("top"));
        if (v == u"top") o.valign = VAlign::Top;
        else if (v == u"center") o.valign = VAlign::Center;
        else if (v == u"bottom") o.valign = VAlign::Bottom;
        else fail(QStringLiteral("неизвестное вертикальное выравнивание «%1»").arg(v));
        o.wordWrap = boolean(QStringLiteral("wrap"), true);
        // Sides may come in any order and may repeat; an unknown word fails.
        for (const QString &side : text(QStringLiteral("frame")).split(u' ', Qt::SkipEmptyParts)) {
            if (side == u"left") o.frame.left = true;
            else if (side == u"top") o.frame.top = true;
            else if (side == u"right") o.frame.right = true;
            else if (side == u"bottom") o.frame.bottom = true;
            else fail(QStringLiteral("неизвестная сторона рамки «%1»").arg(side));
        }
        o.frame.width = length(QStringLiteral("frame-width"), o.frame.width, 0, 10);
        o.visibleIf = text(QStringLiteral("visible-if"));
        o.hideIfEmpty = boolean(QStringLiteral("hide-if-empty"), false);
        o.displayFormat = text(QStringLiteral("format"));
        // The text is the element's content; child elements are not allowed.
        o.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // readElementText above reads through the end tag and flags an error on a child element;
        // this check turns that error into a TemplateError.
        checkXml();
        return o;
    }

    ReportObject readLine()
    {
        current_ = QStringLiteral("line");
        ReportObject o;
        o.kind = ObjectKind::Line;
        o.rect = readRect(true);
        // A line's width must lie between 0 and 10; it falls back to the ReportObject default.
        o.lineWidth = length(QStringLiteral("line-width"), o.lineWidth, 0, 10);
        o.visibleIf = text(QStringLiteral("visible-if"));
        skipToEnd();
        return o;
    }

    QXmlStreamReader xml_;
    QString fileName_;
    QString current_;
};

} // namespace

// Writes the page first and then the bands in t.bands order, indented by two spaces. The group
// attribute is written for every group band, and dataset for every data band even when empty; for
// those bands an empty dataset reads back as the same empty string.
QByteArray templateToXml(const ReportTemplate &t)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("tabulon-report"));
    // The version comes from the template, and read() refuses it only when it is above
    // kTemplateFormatVersion.
    w.writeAttribute(QStringLiteral("version"), QString::number(t.formatVersion()));
    const PageSetup &p = t.page;
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), p.paper);
    w.writeAttribute(QStringLiteral("width"), num(p.paperWidth));
    w.writeAttribute(QStringLiteral("height"), num(p.paperHeight));
    w.writeAttribute(QStringLiteral("orientation"), p.orientation == Orientation::Portrait ? QStringLiteral("portrait") : QStringLiteral("landscape"));
    w.writeAttribute(QStringLiteral("left"), num(p.leftMargin));
    w.writeAttribute(QStringLiteral("top"), num(p.topMargin));
    w.writeAttribute(QStringLiteral("right"), num(p.rightMargin));
    w.writeAttribute(QStringLiteral("bottom"), num(p.bottomMargin));
    w.writeEndElement();
    for (const Band &b : t.bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("kind"), bandKindKey(b.kind));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (isDataBand(b.kind))
            w.writeAttribute(QStringLiteral("dataset"), b.dataSet);
        if (b.stretch)
            w.writeAttribute(QStringLiteral("stretch"), flag(true));
        if (b.repeatOnNewPage)
            w.writeAttribute(QStringLiteral("repeat"), flag(true));
        if (!b.printOnFirstPage)
            w.writeAttribute(QStringLiteral("first-page"), flag(false));
        if (isGroupBand(b.kind))
            w.writeAttribute(QStringLiteral("group"), QString::number(b.group));
        if (b.kind == BandKind::GroupHeader) {
            w.writeAttribute(QStringLiteral("condition"), b.condition);
            if (b.list != 0)
                w.writeAttribute(QStringLiteral("list"), QString::number(b.list));
            if (b.keepTogether)
                w.writeAttribute(QStringLiteral("keep-together"), flag(true));
            if (b.startNewPage)
                w.writeAttribute(QStringLiteral("new-page"), flag(true));
        }
        if (!b.visibleIf.isEmpty())
            w.writeAttribute(QStringLiteral("visible-if"), b.visibleIf);
        if (!b.order.isEmpty())
            w.writeAttribute(QStringLiteral("order"), b.order);
        for (const ReportObject &o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The whole parse runs in one Reader, so any problem comes out as a thrown TemplateError and never
// as a partly filled template.
ReportTemplate templateFromXml(const QByteArray &xml, const QString &fileName)
{
    return Reader(xml, fileName).read();
}

ReportTemplate readTemplateFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError(path, f.errorString());
    // The size is checked after opening but before readAll, so an oversized file is never loaded.
    if (f.size() > kMaxFileSize)
        throw TemplateError(path, QStringLiteral("файл слишком велик для шаблона (%1 байт)").arg(f.size()));
    return templateFromXml(f.readAll(), path);
}

void writeTemplateFile(const ReportTemplate &t, const QString &path, FileSystem &fs)
{
    QString error;
    // SafeFileWriter signals failure through its return value and error text, which becomes the
    // ReportError message naming the path.
    if (!SafeFileWriter::save(path, templateToXml(t), &error, fs))
        throw ReportError(QStringLiteral("Шаблон отчёта «%1» не записан: %2").arg(path, error));
}

} // namespace tabulon::report
