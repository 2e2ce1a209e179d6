// Template files: what is written is read back equal; damaged or foreign files give an error
// naming the file and the problem, and leave the report as it was.
#include "reportfixture.h"
#include "report/report.h"
#include "report/preparedfile.h"
#include "report/reporterror.h"
#include "report/templatefile.h"
#include "report/xmlerrortext.h"
#include "support/testfolder.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace tabulon::report;
using tabulon::test::TestFolder;

namespace {

// Every property away from its default, so that a property the file forgets shows.
ReportTemplate everyProperty()
{
    ReportTemplate t;
    t.page.setPaper(QStringLiteral("A3"));
    t.page.orientation = Orientation::Landscape;
    t.page.leftMargin = 12.5;
    t.page.topMargin = 7;
    t.page.rightMargin = 3.25;
    t.page.bottomMargin = 9;
    // Heights of 4.5 plus the kind's index differ from band to band, and the parity and modulo-3
    // tests spread true and false over stretch and repeatOnNewPage: kind 0 gets 4.5 mm, stretch
    // true and repeat true. A swapped or dropped band attribute therefore changes the template
    // that is read back.
    for (BandKind kind : allBandKinds()) {
        Band &b = t.bands[size_t(t.addBand(kind))];
        b.height = 4.5 + int(kind);
        b.stretch = int(kind) % 2 == 0;
        b.repeatOnNewPage = int(kind) % 3 == 0;
        b.printOnFirstPage = kind != BandKind::PageHeader;
    }
    t.band(BandKind::SubDetailData)->dataSet = QStringLiteral("tVendorNumbers");
    // Leading and trailing spaces, markup-like text, an entity written out, quotes and a newline
    // all have to survive escaping and keep their whitespace exactly.
    ReportObject text = ReportObject::textBox(QRectF(1.5, 0.5, 33.3, 7.25),
                                              QStringLiteral("  <b>&amp; \"кавычки\" [Data.\"InstrumentName\"]\nвторая строка  "));
    text.font = FontSpec{QStringLiteral("DejaVu Serif"), 11.5, true, true, true};
    text.align = HAlign::Right;
    text.valign = VAlign::Bottom;
    text.wordWrap = false;
    text.frame = FrameSpec{true, false, true, false, 0.35};
    t.band(BandKind::DetailData)->objects.push_back(text);
    // An empty text with centred alignment checks that an empty string and non-default alignments
    // both come back.
    ReportObject empty = ReportObject::textBox(QRectF(0, 0, 10, 5), QString());
    empty.align = HAlign::Center;
    empty.valign = VAlign::Center;
    t.band(BandKind::DetailData)->objects.push_back(empty);
    ReportObject line = ReportObject::line(QPointF(10, 4), QPointF(2, 1)); // drawn backwards
    line.lineWidth = 0.8;
    t.band(BandKind::PageFooter)->objects.push_back(line);
    return t;
}

} // namespace

TEST(TemplateFile, WhatIsWrittenIsReadBackEqual)
{
    TestFolder dir;
    // The three templates are a fully set one, the built-in schedule list and an empty one. Each
    // is written to the same Cyrillic-named path and read back, then compared both as values and
    // as regenerated XML, so a field that operator== skips still shows up as a difference.
    for (const ReportTemplate &t : {everyProperty(), ReportTemplate::scheduleList(), ReportTemplate()}) {
        const QString path = dir.filePath(QStringLiteral("шаблон.frf"));
        writeTemplateFile(t, path);
        const ReportTemplate back = readTemplateFile(path);
        EXPECT_EQ(back, t);
        EXPECT_EQ(templateToXml(back), templateToXml(t));
    }
}

TEST(TemplateFile, FileIsReadableXmlWithNamedValuesInMm)
{
    const QString xml = QString::fromUtf8(templateToXml(ReportTemplate::scheduleList()));
    EXPECT_TRUE(xml.contains(QStringLiteral("<tabulon-report version=\"1\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<page paper=\"A4\" width=\"210\" height=\"297\" orientation=\"portrait\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<band kind=\"detailData\" height=\"6\" dataset=\"Data\" stretch=\"true\">")));
    // Either form of the quote is accepted, escaped as &quot; or written literally, since both are
    // valid in element text.
    EXPECT_TRUE(xml.contains(QStringLiteral("[Data.&quot;InstrumentName&quot;]")) || xml.contains(QStringLiteral("[Data.\"InstrumentName\"]")));
}

TEST(TemplateFile, SampleTemplatesRead)
{
    // Each example template in the source tree must parse, with Data on the detail band and
    // Measure on the master band.
    for (const char *name : {"График поверки СИ.frf", "Перечень СИ по графику.frf"}) {
        const QString path = QStringLiteral(TABULON_SOURCE_DIR "/examples/reports/") + QString::fromUtf8(name);
        const ReportTemplate t = readTemplateFile(path);
        EXPECT_TRUE(t.band(BandKind::DetailData)) << name;
        EXPECT_EQ(t.band(BandKind::DetailData)->dataSet, QStringLiteral("Data")) << name;
        EXPECT_EQ(t.band(BandKind::MasterData)->dataSet, QStringLiteral("Measure")) << name;
    }
}

TEST(TemplateFile, DamagedOrForeignFilesNameTheFileAndTheProblem)
{
    // The valid prologue and version-1 root that most cases extend, so each of them breaks only
    // one thing after a good start.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<tabulon-report version=\"1\">\n";
    struct Case
    {
        const char *what;
        QByteArray content;
        const char *problem; // a part of the error text
    };
    // The binary case gives its length, 12, so the leading zero byte and the ones after it are
    // kept; a QByteArray built from a char pointer alone stops at the first zero byte. Malformed
    // XML is expected to mention «XML», while well-formed files meet the reader's own checks:
    // root, version, band kinds and duplicates, numbers and their ranges, flags, alignments, frame
    // sides, margins (150 + 100 = 250 mm), orientation, stray text and unknown elements.
    const Case cases[] = {
        {"empty file", "", "XML"},
        {"binary bytes", QByteArray("\x00\x01\xff\xfe\x80garbage", 12), "XML"},
        {"foreign XML", "<?xml version=\"1.0\"?><report><band/></report>", "корневой элемент «report»"},
        {"foreign binary report", "FRF\x02\x00\x10\x00", "XML"},
        {"no version", "<tabulon-report></tabulon-report>", "версия"},
        {"newer version", "<tabulon-report version=\"7\"></tabulon-report>", "версия формата 7"},
        {"cut off", head + "<band kind=\"detailData\" height=\"5\">", "строка"},
        {"unknown band", head + "<band kind=\"script\" height=\"5\"/></tabulon-report>", "неизвестный вид полосы «script»"},
        {"twice the same band", head + "<band kind=\"pageHeader\"/><band kind=\"pageHeader\"/></tabulon-report>", "повторяется"},
        {"not a number", head + "<band kind=\"pageHeader\" height=\"abc\"/></tabulon-report>", "«abc» атрибута «height» не число"},
        {"infinite", head + "<band kind=\"pageHeader\" height=\"inf\"/></tabulon-report>", "height"},
        {"negative size", head + "<band kind=\"pageHeader\"><text width=\"-5\">x</text></band></tabulon-report>", "width"},
        {"huge size", head + "<band kind=\"pageHeader\" height=\"1e300\"/></tabulon-report>", "вне допустимых пределов"},
        {"bad flag", head + "<band kind=\"pageHeader\" stretch=\"yes\"/></tabulon-report>", "true или false"},
        {"bad alignment", head + "<band kind=\"pageHeader\"><text align=\"justify\">x</text></band></tabulon-report>", "выравнивание «justify»"},
        {"bad frame side", head + "<band kind=\"pageHeader\"><text frame=\"left middle\">x</text></band></tabulon-report>", "«middle»"},
        {"code in a text", head + "<band kind=\"pageHeader\"><text><script>run()</script></text></band></tabulon-report>", "строка"},
        {"unknown element", head + "<script>begin end</script></tabulon-report>", "неизвестный элемент «script»"},
        {"data set on a title", head + "<band kind=\"reportTitle\" dataset=\"Data\"/></tabulon-report>", "набор данных"},
        {"margins fill the page", head + "<page left=\"150\" right=\"100\"/></tabulon-report>", "поля"},
        {"bad orientation", head + "<page orientation=\"diagonal\"/></tabulon-report>", "ориентация"},
        {"stray text", head + "hello</tabulon-report>", "лишний текст"},
        {"a second root", head + "</tabulon-report><tabulon-report version=\"1\"/>", "строка"},
    };
    TestFolder dir;
    // Each case loads into a report that already holds the schedule list and a file name; after
    // the TemplateError, both must be unchanged, so a failed read leaves the report as it was.
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("повреждён.frf"));
        // The same file name is overwritten for each case, and the error must quote that full
        // path.
        dir.writeBytes(QStringLiteral("повреждён.frf"), c.content);
        Report report;
        report.setReportTemplate(ReportTemplate::scheduleList());
        report.SetFileName(QStringLiteral("прежний.frf"));
        try {
            report.LoadFromFile(path);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TemplateError &e) {
            EXPECT_TRUE(e.text().contains(path)) << c.what << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.problem))) << c.what << ": " << e.text().toStdString();
        }
        EXPECT_EQ(report.reportTemplate(), ReportTemplate::scheduleList()) << c.what;
        EXPECT_EQ(report.FileName(), QStringLiteral("прежний.frf")) << c.what;
    }
}

// The reader's XML errors reach the user in the program's Russian words, also where no Qt
// catalogue is installed (the command line, these tests).
TEST(TemplateFile, XmlErrorsAreSaidInRussianWithoutQtsCatalogue)
{
    // Without any catalogue, Qt returns its English text, so the Russian texts expected below come
    // from the program itself.
    ASSERT_EQ(QCoreApplication::translate("QXmlStream", "Premature end of document."), QStringLiteral("Premature end of document."));
    const QByteArray head = "<?xml version=\"1.0\"?>\n<tabulon-report version=\"2\">\n";
    // Each entity repeats the previous one ten times, so &e; stands for ten thousand copies of a;
    // the reader gives up with the error listed for it.
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                              "<tabulon-report version=\"2\"><band kind=\"pageHeader\"><text>&e;</text></band></tabulon-report>";
    // Each input is paired with the Russian text that must end the error, after the «ошибка XML: »
    // prefix.
    const std::pair<QByteArray, const char *> cases[] = {
        {head + "<band kind=\"detailData\" height=\"5\">", "Неожиданный конец документа."},
        {"", "Неожиданный конец документа."},
        {laughs, "При разворачивании объекта число символов превысило предел."},
        {head + "<band kind=\"pageHeader\"></page></tabulon-report>", "Открывающий тег не совпадает с закрывающим."},
        {head + "<band kind=\"pageHeader\"><text>&nbsp;</text></band></tabulon-report>", "Объект «nbsp» не объявлен."},
        {head + "<band kind=\"pageHeader\" height=5/></tabulon-report>", "Требуется «'» или «\"», а получено «[0-9]»."},
        {head + "<band kind=\"pageHeader\" height=\"1\" height=\"2\"/></tabulon-report>", "Атрибут «height» переопределён."},
        {head + "<band kind=\"pageHeader\"><<text/></band></tabulon-report>", "Неожиданный «<»."},
        {head + "<band kind=\"pageHeader\"><text>]]></text></band></tabulon-report>", "Последовательность «]]>» недопустима в содержимом."},
        {head + "</tabulon-report><tabulon-report/>", "Лишние данные в конце документа."},
        {QByteArray("\x00\x01\xff\xfe\x80garbage", 12), "Обнаружено некорректно закодированное содержимое."},
    };
    for (const auto &[xml, russian] : cases) {
        try {
            templateFromXml(xml, QStringLiteral("x.frf"));
            ADD_FAILURE() << russian << ": no error";
        } catch (const TemplateError &e) {
            EXPECT_TRUE(e.text().endsWith(QStringLiteral("ошибка XML: ") + QString::fromUtf8(russian))) << e.text().toStdString();
        }
    }
    try {
        // Prepared reports pass their XML errors through the same translation.
        preparedFromXml("<tabulon-prepared version=\"1\"><page", QStringLiteral("x.frp"));
        ADD_FAILURE() << "prepared: no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Неожиданный конец документа."))) << e.text().toStdString();
    }
    // A text already in Russian (the program's catalogue) or unknown stays as it is.
    for (const char *text : {"Неожиданный конец документа.", "Something new.", ""})
        EXPECT_EQ(russianXmlError(QString::fromUtf8(text)), QString::fromUtf8(text));
}

// Where Qt's Russian catalogue is installed (the program installs it), the engine's words are the
// catalogue's, so that the program and the command line say the same.
TEST(TemplateFile, XmlErrorsReadAsQtsRussianCatalogueSaysThem)
{
    const QByteArray documents[] = {
        "<a><b>", "<a></b>", "<a b=5/>", "<a b='1' b='2'/>", "<a>&x;</a>", "<a><<b/></a>", "<a>]]></a>", "<a/><b/>",
        "<?xml version='1.0' encoding='x-nothing'?><a/>", "<?xml version='2.0'?><a/>", "<?xml version='1.0' standalone='maybe'?><a/>",
        "<a><?xml version='1.0'?></a>", "<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>", "<a>&#1;</a>", "<a:b/>", "",
    };
    // Reads to the end and returns the reader's error text, or an empty string if there was no
    // error.
    auto errorOf = [](const QByteArray &xml) {
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            r.readNext();
        return r.errorString();
    };
    // The English texts are collected before any translator is installed; after qtbase_ru is
    // installed, the same documents give Qt's Russian texts.
    QStringList english;
    for (const QByteArray &xml : documents)
        english << errorOf(xml);
    tabulon::test::ensureGuiApp(); // translators are installed in an application
    QTranslator catalogue;
    // The test is skipped where qtbase_ru is not in Qt's translations folder.
    if (!catalogue.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Russian catalogue is not installed";
    QCoreApplication::installTranslator(&catalogue);
    for (size_t i = 0; i < std::size(documents); ++i) {
        // Each document must produce an error; otherwise the comparison would pass on two empty
        // strings.
        ASSERT_FALSE(english[qsizetype(i)].isEmpty()) << documents[i].toStdString();
        // russianXmlError of the English text must match Qt's own Russian word for word.
        EXPECT_EQ(russianXmlError(english[qsizetype(i)]).toStdString(), errorOf(documents[i]).toStdString());
    }
    // The translator is removed so that tests run later in the same process see Qt's untranslated
    // messages, which the previous test's first assertion relies on.
    QCoreApplication::removeTranslator(&catalogue);
}

TEST(TemplateFile, MissingFileYieldsFalseAndChangesNothing)
{
    TestFolder dir;
    Report report;
    report.setReportTemplate(ReportTemplate::scheduleList());
    report.SetFileName(QStringLiteral("Untitled"));
    // A missing path and a folder both make LoadFromFile return false rather than throw, and
    // neither changes the name or the template.
    EXPECT_FALSE(report.LoadFromFile(dir.filePath(QStringLiteral("нет такого.frf"))));
    EXPECT_FALSE(report.LoadFromFile(dir.path())); // a folder is no template
    EXPECT_EQ(report.FileName(), QStringLiteral("Untitled"));
    EXPECT_EQ(report.reportTemplate(), ReportTemplate::scheduleList());
}

TEST(TemplateFile, LoadSetsFileNameAndClearEmptiesTheReport)
{
    TestFolder dir;
    const QString path = dir.filePath(QStringLiteral("a.frf"));
    writeTemplateFile(everyProperty(), path);
    Report report;
    ASSERT_TRUE(report.LoadFromFile(path));
    EXPECT_EQ(report.FileName(), path);
    EXPECT_EQ(report.reportTemplate(), everyProperty());
    // Clear empties the template but keeps the file name it was loaded from.
    report.Clear();
    EXPECT_TRUE(report.reportTemplate().isEmpty());
    EXPECT_EQ(report.FileName(), path);
}

TEST(TemplateFile, WritingIntoAMissingFolderFailsWithTheFileName)
{
    TestFolder dir;
    const QString path = dir.filePath(QStringLiteral("нет/папки/a.frf"));
    try {
        // The folders in the path do not exist, so the write fails with a ReportError quoting the
        // full path.
        writeTemplateFile(ReportTemplate::scheduleList(), path);
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
    }
}

// Elements nested a hundred thousand deep in a template or a prepared report: the readers go through
// them without recursion and name the problem (or skip them where anything may stand).
TEST(TemplateFile, DeeplyNestedElementsAreReadWithoutRecursion)
{
    const int n = 100000;
    // Each string is 100,000 elements long, deep enough that a recursive reader could exhaust the
    // stack.
    const QByteArray open = QByteArray("<a>").repeated(n), close = QByteArray("</a>").repeated(n);
    const QByteArray head = "<tabulon-report version=\"2\">";
    // The nesting is placed at every point the template reader reaches: as the root, under the
    // root, in a band, in a text, in a page, and left unclosed. Each case must end in a
    // TemplateError naming x.frf.
    for (const QByteArray &xml : QByteArrayList{open + close, head + open + close + "</tabulon-report>",
                                  head + "<band kind=\"pageHeader\">" + open + close + "</band></tabulon-report>",
                                  head + "<band kind=\"pageHeader\"><text>" + open + close + "</text></band></tabulon-report>",
                                  head + "<page>" + open + close + "</page></tabulon-report>", head + open}) {
        try {
            templateFromXml(xml, QStringLiteral("x.frf"));
            ADD_FAILURE() << xml.left(60).toStdString();
        } catch (const TemplateError &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("x.frf"))) << e.text().toStdString();
        }
    }
    // The prepared cases put the nesting at the root, in a page, in a text, and unclosed after a
    // style; each must end in a ReportError naming x.frp.
    const QByteArray prepared = "<tabulon-prepared version=\"1\">";
    // A style with all its attributes is accepted as style 0, so the page and text cases get past
    // style checking and reach the nesting.
    const QByteArray style = "<style font=\"Arial\" size=\"10\" bold=\"false\" italic=\"false\" underline=\"false\" align=\"left\" "
                             "valign=\"top\" wrap=\"true\" frame=\"\" frame-width=\"0\" line-width=\"0\">";
    for (const QByteArray &xml : QByteArrayList{prepared + open + close + "</tabulon-prepared>",
                                  prepared + style + "</style><page width=\"210\" height=\"297\">" + open + close + "</page></tabulon-prepared>",
                                  prepared + style + "</style><page width=\"210\" height=\"297\"><text x=\"0\" y=\"0\" width=\"1\" height=\"1\" style=\"0\">"
                                      + open + close + "</text></page></tabulon-prepared>",
                                  prepared + style + open}) {
        try {
            preparedFromXml(xml, QStringLiteral("x.frp"));
            ADD_FAILURE() << xml.left(60).toStdString();
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("x.frp"))) << e.text().toStdString();
        }
    }
    // Anything inside a style is passed over, however deep.
    EXPECT_EQ(preparedFromXml(prepared + style + open + close + "</style></tabulon-prepared>", QStringLiteral("x.frp")).styles.size(), 1u);
}
