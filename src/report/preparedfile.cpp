/*
 * Writes a prepared report as XML and reads it back, checking every value. preparedToXml writes a
 * root element with the format version and title, then one empty style element per style, then
 * page elements holding text and line elements whose style attribute is an index into the styles
 * in order. Reader follows the same shape, taking each attribute through text, length, boolean or
 * choice, which throw a ReportError naming the file, the problem and the XML line. An item's style
 * index is checked against the styles read so far, so styles must come before the pages that use
 * them. Read from a file, the XML is parsed as it streams in, and progress is reported after each
 * page; a false from the callback cancels the read.
 */
#include "preparedfile.h"

#include "data/safefilewriter.h"
#include "exporters.h"
#include "reporterror.h"
#include "xmlerrortext.h"

#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace tabulon::report {

namespace {

// The limit for every length attribute, coordinates and sizes alike; a value beyond it is rejected
// as invalid.
constexpr double kMaxLength = 5000; // mm
// 512 MiB, checked before parsing begins.
constexpr qint64 kMaxFileSize = 512 * 1024 * 1024;

// Shortest form that reads back to the same double: 0.1 is written as "0.1" rather than with
// seventeen digits.
QString num(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); } // reads back exactly
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// The set sides joined by spaces, left and bottom giving "left bottom"; a frame with no sides
// gives an empty string, which the reader splits into no sides.
QString frameKey(const FrameSpec &f)
{
    QStringList parts;
    if (f.left) parts << QStringLiteral("left");
    if (f.top) parts << QStringLiteral("top");
    if (f.right) parts << QStringLiteral("right");
    if (f.bottom) parts << QStringLiteral("bottom");
    return parts.join(u' ');
}

class Reader
{
public:
    Reader(const QByteArray &xml, const QString &fileName) : xml_(xml), fileName_(fileName) {}
    // Reads the file as it goes: a report of hundreds of megabytes is never held twice.
    Reader(QIODevice *file, const QString &fileName, std::function<bool(double)> progress)
        : xml_(file), fileName_(fileName), file_(file), progress_(std::move(progress))
    {}

    // The reported line is where the XML reader stands when the problem is found.
    [[noreturn]] void fail(const QString &problem)
    {
        throw ReportError(QStringLiteral("Подготовленный отчет «%1» не прочитан: %2 (строка %3)")
                              .arg(fileName_, problem)
                              .arg(xml_.lineNumber()));
    }
    // A missing attribute is an error; a present but empty one returns an empty string, which the
    // callers then judge.
    QString text(QStringView name)
    {
        if (!xml_.attributes().hasAttribute(name.toString()))
            fail(QStringLiteral("нет атрибута «%1»").arg(name));
        return xml_.attributes().value(name.toString()).toString();
    }
    // The default minimum lets coordinates be negative; callers pass 1 or 0 for sizes. Text that
    // is not a number, NaN, infinity and anything above 5000 all fail.
    double length(QStringView name, double min = -kMaxLength)
    {
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < min || v > kMaxLength)
            fail(QStringLiteral("неверное значение «%1»").arg(name));
        return v;
    }
    // Only the exact lowercase words pass; "True" or "1" fail.
    bool boolean(QStringView name)
    {
        const QString v = text(name);
        if (v != u"true" && v != u"false")
            fail(QStringLiteral("неверное значение «%1»").arg(name));
        return v == u"true";
    }
    // Returns the value paired with the first key equal to the attribute; since fail never
    // returns, no value is needed after the loop.
    template <class E>
    E choice(QStringView name, std::initializer_list<std::pair<const char16_t *, E>> values)
    {
        const QString v = text(name);
        for (const auto &[key, value] : values)
            if (v == QStringView(key))
                return value;
        fail(QStringLiteral("неверное значение «%1»").arg(name));
    }

    // The root must be tabulon-prepared, and its version is compared as text with the formatted
    // number, so only that exact spelling passes.
    PreparedReport read()
    {
        PreparedReport r;
        if (!xml_.readNextStartElement() || xml_.name() != u"tabulon-prepared")
            fail(QStringLiteral("это не подготовленный отчет"));
        if (text(u"version") != QString::number(kPreparedFormatVersion))
            fail(QStringLiteral("неизвестная версия формата"));
        // Optional: a missing title reads as an empty string.
        r.title = xml_.attributes().value(QStringLiteral("title")).toString();
        // Returns false both at the root's end tag and on a parse error; the hasError check after
        // the loop tells the two apart.
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"style")
                r.styles.push_back(style());
            else if (xml_.name() == u"page") {
                r.pages.push_back(page(r));
                tell();
            }
            else
                fail(QStringLiteral("неизвестный элемент «%1»").arg(xml_.name()));
        }
        // Without this check a truncated or broken file would end the loop quietly and come back
        // as a partial report.
        if (xml_.hasError())
            fail(russianXmlError(xml_.errorString()));
        return r;
    }

private:
    // Progress is the share of the file's bytes read so far, capped at 1. It is skipped when there
    // is no callback, when reading from memory, or when the file's size is not positive.
    void tell()
    {
        if (!progress_ || !file_ || file_->size() <= 0)
            return;
        if (!progress_(std::min(1.0, double(file_->pos()) / double(file_->size()))))
            throw ReportCancelled();
    }
    PreparedStyle style()
    {
        PreparedStyle s;
        s.font.family = text(u"font");
        s.font.size = length(u"size", 1);
        s.font.bold = boolean(u"bold");
        s.font.italic = boolean(u"italic");
        s.font.underline = boolean(u"underline");
        s.align = choice<HAlign>(u"align", {{u"left", HAlign::Left}, {u"center", HAlign::Center}, {u"right", HAlign::Right}});
        s.valign = choice<VAlign>(u"valign", {{u"top", VAlign::Top}, {u"center", VAlign::Center}, {u"bottom", VAlign::Bottom}});
        s.wordWrap = boolean(u"wrap");
        // The frame attribute must be present but may be empty; empty parts are skipped, so
        // repeated spaces do no harm, and a side named twice is simply set again.
        for (const QString &side : text(u"frame").split(u' ', Qt::SkipEmptyParts)) {
            if (side == u"left") s.frame.left = true;
            else if (side == u"top") s.frame.top = true;
            else if (side == u"right") s.frame.right = true;
            else if (side == u"bottom") s.frame.bottom = true;
            else fail(QStringLiteral("неверное значение «frame»"));
        }
        // Zero widths are allowed here, while the font size above must be at least 1.
        s.frame.width = length(u"frame-width", 0);
        s.lineWidth = length(u"line-width", 0);
        // A style element has no content; skipping to its end tag lets the next
        // readNextStartElement move on to the following element.
        xml_.skipCurrentElement();
        return s;
    }
    PreparedPage page(const PreparedReport &r)
    {
        PreparedPage p;
        // Both sides of the sheet must be at least 1 mm.
        p.size = QSizeF(length(u"width", 1), length(u"height", 1));
        while (xml_.readNextStartElement()) {
            PreparedItem item;
            if (xml_.name() == u"text")
                item.kind = ObjectKind::Text;
            else if (xml_.name() == u"line")
                item.kind = ObjectKind::Line;
            else
                fail(QStringLiteral("неизвестный элемент «%1»").arg(xml_.name()));
            // Width and height keep the negative default minimum, so a line, whose rect runs from
            // its start to its end, may run up or to the left.
            item.rect = QRectF(length(u"x"), length(u"y"), length(u"width"), length(u"height"));
            bool ok = false;
            // The index must name a style already read; a style that appears after this page is
            // not counted.
            item.style = text(u"style").toInt(&ok);
            if (!ok || item.style < 0 || size_t(item.style) >= r.styles.size())
                fail(QStringLiteral("неверное значение «style»"));
            // Optional: files of earlier versions mark no page parts.
            const QString part = xml_.attributes().value(QStringLiteral("part")).toString();
            if (part == u"header")
                item.part = PagePart::Header;
            else if (part == u"footer")
                item.part = PagePart::Footer;
            else if (!part.isEmpty())
                fail(QStringLiteral("неверное значение «part»"));
            // Reads the text up to the end tag, and any child element inside it is an error; a
            // line's element is skipped whole.
            if (item.kind == ObjectKind::Text)
                item.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            else
                xml_.skipCurrentElement();
            // Checked per item, so the reported line stays near the broken item.
            if (xml_.hasError())
                fail(russianXmlError(xml_.errorString()));
            p.items.push_back(std::move(item));
        }
        return p;
    }

    QXmlStreamReader xml_;
    QString fileName_;
    QIODevice *file_ = nullptr;
    std::function<bool(double)> progress_;
};

} // namespace

// The same element and attribute names the Reader expects, indented by one space per level.
QByteArray preparedToXml(const PreparedReport &report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("tabulon-prepared"));
    w.writeAttribute(QStringLiteral("version"), QString::number(kPreparedFormatVersion));
    w.writeAttribute(QStringLiteral("title"), report.title);
    for (const PreparedStyle &s : report.styles) {
        // The attributes written next attach to this element, which closes when the next element
        // starts.
        w.writeEmptyElement(QStringLiteral("style"));
        w.writeAttribute(QStringLiteral("font"), s.font.family);
        w.writeAttribute(QStringLiteral("size"), num(s.font.size));
        w.writeAttribute(QStringLiteral("bold"), flag(s.font.bold));
        w.writeAttribute(QStringLiteral("italic"), flag(s.font.italic));
        w.writeAttribute(QStringLiteral("underline"), flag(s.font.underline));
        // Any value other than Center or Right is written as left, matching the reader's three
        // words.
        w.writeAttribute(QStringLiteral("align"), s.align == HAlign::Center ? QStringLiteral("center")
                                                  : s.align == HAlign::Right ? QStringLiteral("right")
                                                                             : QStringLiteral("left"));
        w.writeAttribute(QStringLiteral("valign"), s.valign == VAlign::Center ? QStringLiteral("center")
                                                   : s.valign == VAlign::Bottom ? QStringLiteral("bottom")
                                                                                : QStringLiteral("top"));
        w.writeAttribute(QStringLiteral("wrap"), flag(s.wordWrap));
        w.writeAttribute(QStringLiteral("frame"), frameKey(s.frame));
        w.writeAttribute(QStringLiteral("frame-width"), num(s.frame.width));
        w.writeAttribute(QStringLiteral("line-width"), num(s.lineWidth));
    }
    for (const PreparedPage &p : report.pages) {
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("width"), num(p.size.width()));
        w.writeAttribute(QStringLiteral("height"), num(p.size.height()));
        for (const PreparedItem &i : p.items) {
            const bool text = i.kind == ObjectKind::Text;
            if (text)
                w.writeStartElement(QStringLiteral("text"));
            else
                w.writeEmptyElement(QStringLiteral("line"));
            w.writeAttribute(QStringLiteral("x"), num(i.rect.x()));
            w.writeAttribute(QStringLiteral("y"), num(i.rect.y()));
            w.writeAttribute(QStringLiteral("width"), num(i.rect.width()));
            w.writeAttribute(QStringLiteral("height"), num(i.rect.height()));
            w.writeAttribute(QStringLiteral("style"), QString::number(i.style));
            // Body items carry no part attribute, which the reader takes as Body.
            if (i.part != PagePart::Body)
                w.writeAttribute(QStringLiteral("part"), i.part == PagePart::Header ? QStringLiteral("header") : QStringLiteral("footer"));
            if (text) {
                // Characters special to XML are escaped by the writer, and readElementText
                // restores them on reading.
                w.writeCharacters(i.text);
                w.writeEndElement();
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void PreparedExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    // writeAll throws a ReportError with the device's message if not every byte is taken.
    writeAll(out, preparedToXml(report));
}

// Parses from memory without progress; fileName only appears in error messages.
PreparedReport preparedFromXml(const QByteArray &xml, const QString &fileName) { return Reader(xml, fileName).read(); }

void writePreparedFile(const PreparedReport &report, const QString &path, FileSystem &fs)
{
    QString error;
    // An error that SafeFileWriter reports is passed on in the message together with the path.
    if (!SafeFileWriter::save(path, preparedToXml(report), &error, fs))
        throw ReportError(QStringLiteral("Файл «%1» не записан: %2").arg(path, error));
}

PreparedReport readPreparedFile(const QString &path, const std::function<bool(double)> &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Подготовленный отчет «%1» не прочитан: %2").arg(path, file.errorString()));
    // A file over the limit is turned away before any parsing; otherwise the open file is streamed
    // to the Reader, which reads it as it goes.
    if (file.size() > kMaxFileSize)
        throw ReportError(QStringLiteral("Подготовленный отчет «%1» не прочитан: файл слишком велик").arg(path));
    return Reader(&file, path, progress).read();
}

} // namespace tabulon::report
