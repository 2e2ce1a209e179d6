// The month form: the shipped template is the one the drawing steps give, and its figures are
// the data's own.
#include "monthform.h"
#include "reportfixture.h"
#include "fakedata.h"
#include "report/designermodel.h"
#include "report/report.h"
#include "report/templatefile.h"
#include "report/tabledatasource.h"
#include "schedule/scheduledocument.h"
#include "schedule/schedulereportsource.h"

#include <QFile>
#include <map>

using namespace tabulon;
using namespace tabulon::report;
using tabulon::test::ReportFixture;

namespace {
// File names of the two shipped samples; test::sampleTemplate turns each into the path the tests
// read or write.
const QString kMonthForm = QStringLiteral("График поверки СИ (по месяцам).frf");
const QString kMonthFormWithCertificates = QStringLiteral("График поверки СИ (по месяцам) с номерами свидетельств.frf");
}

// Each variant is drawn into a template and must equal the shipped file, so a change to
// drawMonthForm that is not written out fails here.
TEST(MonthForm, ShippedTemplatesAreTheDrawnOnes)
{
    // false checks the plain form, true checks the variant with certificate numbers; each is drawn
    // with the same flag that picks its file name.
    for (const bool certificates : {false, true}) {
        const QString name = certificates ? kMonthFormWithCertificates : kMonthForm;
        const ReportTemplate drawn = test::monthFormTemplate(certificates);
        // TABULON_WRITE_SAMPLES=1 writes the samples anew after the drawing changed.
        if (qEnvironmentVariableIsSet("TABULON_WRITE_SAMPLES"))
            writeTemplateFile(drawn, test::sampleTemplate(name));
        // With TABULON_WRITE_SAMPLES set, the file was just written from drawn, so this then tests
        // that writing and reading the file gives the same template back.
        EXPECT_EQ(readTemplateFile(test::sampleTemplate(name)), drawn) << name.toStdString();
    }
}

TEST_F(ReportFixture, TheVariantWithCertificatesPrintsEachUnitsLastCertificateAndTerm)
{
    // A1 verified twice (the newer counts), A2 found unfit; C1 has no record.
    auto record = [](const char *number, const char *day, const char *certificate, const char *until,
                     const char *result) -> QString {
        // Builds one line of verifications.txt in the header's field order: seven ids and the
        // schedule month, then serial, date, certificate, term, result and empty notes, joined by
        // '|' and closed by a trailing '|' as the header is.
        return QStringList{test::gid(61), test::gid(31), test::gid(41), test::gid(21), QStringLiteral("3"), test::gid(71),
                           test::gid(51), QString::fromUtf8(number), QString::fromUtf8(day), QString::fromUtf8(certificate),
                           QString::fromUtf8(until), QString::fromUtf8(result), QString()}
                   .join(u'|')
               + QStringLiteral("|\n");
    };
    // The file must be written before doc.load, which reads the folder; A1 gets two records so the
    // test can see that only the newer one is printed.
    folder.write("verifications.txt",
                 QStringLiteral("client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|"
                                "service_id|si_category_id|vendor_number|verification_date|certificate_number|"
                                "valid_until|result|notes|\n")
                     + record("A1", "15.03.2025", "С-0", "14.03.2026", "годен")
                     + record("A1", "15.03.2026", "С-ВЯ/15-03-2026/1", "14.03.2027", "годен")
                     + record("A2", "01.12.2026", "И-7", "", "не годен"));
    SilentDocumentView view;
    doc.load(view);
    // An empty load report means the rows above were read without errors; otherwise its text is
    // shown.
    ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    Report report;
    report.setDataSource(&source);
    // The template comes from the shipped file, not from drawing, so the file itself is what gets
    // checked.
    ASSERT_TRUE(report.LoadFromFile(test::sampleTemplate(kMonthFormWithCertificates)));
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
    const std::vector<QStringList> pages = test::pageTexts(report.prepared());
    ASSERT_EQ(pages.size(), 1u);
    const QStringList &t = pages[0];
    // Traced through kSerialsWithCertificates: A1 prints its newer certificate and term. A2's
    // empty valid_until drops the " до " part, and its result "не годен" adds " — не годен". JOIN
    // puts "; " between the two units.
    EXPECT_TRUE(t.contains(QStringLiteral("A1 — св. № С-ВЯ/15-03-2026/1 до 14.03.2027; A2 — св. № И-7 — не годен")))
        << t.join(u'|').toStdString();
    // C1 has no record, so every IIF gives '' and only the serial number is left.
    EXPECT_TRUE(t.contains(QStringLiteral("C1"))) << "a unit without a record: its number alone";
    EXPECT_TRUE(t.contains(QStringLiteral("Заводские номера, свидетельства о поверке, действительны до")));

    // Every record is a list of its own under the serial numbers, for a template of its own.
    auto *records = static_cast<TableDataSet *>(source.dataSet(u"Verifications"));
    ASSERT_TRUE(records);
    // A master cursor of VendorNumbers makes the records follow the current serial number.
    EXPECT_EQ(records->cursor().master(), &static_cast<TableDataSet *>(source.dataSet(u"VendorNumbers"))->cursor());
    EXPECT_EQ(records->label(), QStringLiteral("Поверки экземпляров"));
}

TEST_F(ReportFixture, MonthFormTotalsAreTheSumsOfTheRowsCountsByMonth)
{
    Report report;
    report.setDataSource(&source);
    ASSERT_TRUE(report.LoadFromFile(test::sampleTemplate(kMonthForm)));
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
    const std::vector<QStringList> pages = test::pageTexts(report.prepared());
    ASSERT_EQ(pages.size(), 1u);
    const QStringList &t = pages[0];
    // Rows: Манометр 2 in March (serials A1, A2), Вакуумметр 1 in July (C1) of «Давление»;
    // Термометр 1 in May of «Температура»; «Электрические» has no rows and prints nothing.
    auto after = [&](const QString &label, int n) {
        const qsizetype i = t.indexOf(label);
        return i < 0 ? QStringList() : t.mid(i + 1, n);
    };
    // The month cells use the display format "#", and the test expects a zero to print as an empty
    // cell.
    const QString e;
    // Thirteen cells: twelve months, then the total. «Давление» has 2 in March (third cell) and 1
    // in July (seventh), and 2 + 1 = 3.
    EXPECT_EQ(after(QStringLiteral("Итого по виду измерений «Давление»"), 13),
              QStringList({e, e, "2", e, e, e, "1", e, e, e, e, e, "3"}));
    EXPECT_EQ(after(QStringLiteral("Итого по виду измерений «Температура»"), 13),
              QStringList({e, e, e, e, "1", e, e, e, e, e, e, e, "1"}));
    // The year adds both kinds: March 2, May 1, July 1, total 4.
    EXPECT_EQ(after(QStringLiteral("ВСЕГО средств измерений"), 13),
              QStringList({e, e, "2", e, "1", e, "1", e, e, e, e, e, "4"}));
    EXPECT_TRUE(t.contains(QStringLiteral("A1, A2")));
    EXPECT_TRUE(t.contains(QStringLiteral("1. Давление")));
    // The whole page is joined so that the name would also be found inside a longer text, such as
    // a group header.
    EXPECT_FALSE(t.join(u'|').contains(QStringLiteral("Электрические")));
    EXPECT_TRUE(t.contains(QStringLiteral("Лист 1 из 1")));
}

TEST_F(ReportFixture, MonthFormRowsStandByNameWithTheirOwnSerialsDepartmentAndRange)
{
    // «Давление» holds Манометр (Цех 1, A1 A2) before Вакуумметр (Цех 1, C1) in the file; the
    // form lists them by name, numbered straight through into «Температура». The thermometer's
    // range is cleared: no unit prints alone.
    memtable::Table &s = tables.tSchedule;
    // Each row is opened with edit and stored with post; a field set without post would not reach
    // the report.
    for (s.first(); !s.eof(); s.next()) {
        const QString name = s.fieldByName(u"InstrumentName").asString();
        s.edit();
        if (name == QStringLiteral("Манометр"))
            s.fieldByName(u"count_defective").setAsInteger(1);
        if (name == QStringLiteral("Термометр")) {
            s.fieldByName(u"CustomLowRange").setAsString(QString());
            s.fieldByName(u"CustomHighRange").setAsString(QString());
        }
        s.post();
    }

    Report report;
    report.setDataSource(&source);
    ASSERT_TRUE(report.LoadFromFile(test::sampleTemplate(kMonthForm)));
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
    // at(0) throws when there is no page at all.
    const QStringList t = test::pageTexts(report.prepared()).at(0);
    // Takes the row number before the name and seven cells after it, matching the first eight
    // columns of the plain form; an index below 1 means the name is missing.
    auto row = [&](const QString &name) {
        const qsizetype i = t.indexOf(name);
        return i < 1 ? QStringList() : t.mid(i - 1, 8);
    };
    // The band's order puts Вакуумметр before Манометр, although the file has them the other way.
    // The range reads low, " – ", high, a space, then the unit.
    EXPECT_EQ(row(QStringLiteral("Вакуумметр")), QStringList({"1", "Вакуумметр", "ВП-4", "C1", "Цех 1", "2,5", "-1 – 0 МПа", "12"}));
    EXPECT_EQ(row(QStringLiteral("Манометр")), QStringList({"2", "Манометр", "МП-100", "A1, A2", "Цех 1", "1,5", "0 – 1,6 МПа", "12"}));
    // Both range fields are cleared, so every part of the range text is empty: the unit prints
    // only when CustomHighRange is set. Numbering goes on to 3 in the next kind.
    EXPECT_EQ(row(QStringLiteral("Термометр")), QStringList({"3", "Термометр", "ТСП-8053", "", "Цех 2", "B", "", "24"}));
    EXPECT_LT(t.indexOf(QStringLiteral("1. Давление")), t.indexOf(QStringLiteral("Вакуумметр")));
    // Defective units stand beside the working ones, in the row and in both totals.
    const qsizetype kindTotal = t.indexOf(QStringLiteral("Итого по виду измерений «Давление»"));
    ASSERT_GE(kindTotal, 0);
    // After the label come twelve month cells (+1 to +12), the total at +13 and the defective
    // count at +14, which here holds the Манометр row's 1.
    EXPECT_EQ(t.mid(kindTotal + 13, 2), QStringList({"3", "1"}));
    const qsizetype yearTotal = t.indexOf(QStringLiteral("ВСЕГО средств измерений"));
    ASSERT_GE(yearTotal, 0);
    EXPECT_EQ(t.mid(yearTotal + 13, 2), QStringList({"4", "1"}));
}

// Checks the form against sums worked out apart from the report code, from the demo's raw schedule
// file.
TEST(MonthForm, DemoFolderTotalsMatchTheScheduleFile)
{
    // The demo's schedule read straight from its file: count_perfect summed by month.
    QFile f(test::demoFolder() + QStringLiteral("/schedule.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::map<int, int> byMonth;
    int total = 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> c = lines[i].split('|');
        if (c.size() < 7)
            continue;
        // Field 4 is read as the month and field 6 as the count; toInt gives 0 for a field that is
        // not a number.
        byMonth[c[4].toInt()] += c[6].toInt();
        total += c[6].toInt();
    }

    test::ensureGuiApp();
    test::ScriptedDesktop desktop;
    ScheduleDocument doc{desktop};
    doc.setFolder(test::demoFolder());
    SilentDocumentView view;
    doc.load(view);
    ScheduleReportSource source(doc.tables());

    Report report;
    report.setDataSource(&source);
    ASSERT_TRUE(report.LoadFromFile(test::sampleTemplate(kMonthForm)));
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
    QStringList all;
    for (const QStringList &page : test::pageTexts(report.prepared()))
        all += page;
    const qsizetype i = all.indexOf(QStringLiteral("ВСЕГО средств измерений"));
    ASSERT_GE(i, 0);
    QStringList expected;
    for (int m = 1; m <= 12; ++m)
        expected << (byMonth[m] ? QString::number(byMonth[m]) : QString());
    expected << QString::number(total);
    EXPECT_EQ(all.mid(i + 1, 13), expected);
    // Every kind's footer adds up to the year's total.
    int kinds = 0;
    // Each kind footer's total lies 13 cells after its label. value() gives an empty string past
    // the end, which counts as 0.
    for (qsizetype k = 0; k < all.size(); ++k)
        if (all[k].startsWith(QStringLiteral("Итого по виду измерений")))
            kinds += all.value(k + 13).toInt();
    EXPECT_EQ(kinds, total);
}

TEST(MonthForm, DrawnWithTheDesignersCommandsFromAnEmptyReport)
{
    test::ensureGuiApp();
    DesignerModel model;
    model.reset(ReportTemplate());
    ASSERT_TRUE(model.setPage(test::monthFormPage()));
    test::FormSteps steps;
    steps.addBand = [&](BandKind kind) { return model.addBand(kind); };
    // props carry no group and no objects, so the group the model gave the band and its objects
    // are kept. The index is looked up again after the change because the bands may have been
    // reordered.
    steps.setBand = [&](int index, const Band &props) {
        const int group = model.band(index)->group;
        EXPECT_TRUE(model.changeBand(index, [&](Band &b) {
            // The objects are moved out before b is overwritten, so the assignment cannot drop
            // them.
            auto objects = std::move(b.objects);
            b = props;
            b.group = group;
            b.objects = std::move(objects);
        }, QStringLiteral("Свойства полосы")));
        const ReportTemplate &t = model.reportTemplate();
        return isGroupBand(props.kind) ? (props.kind == BandKind::GroupHeader ? t.groupHeaderIndex(group) : t.groupFooterIndex(group))
                                       : t.bandIndex(props.kind);
    };
    // ASSERT is allowed here because the lambda returns void; a negative index means the model
    // refused the object.
    steps.addObject = [&](int band, const ReportObject &o) { ASSERT_GE(model.addObject(band, o), 0); };
    test::drawMonthForm(steps);
    // Drawing through the designer must give the same plain form as the shipped file.
    EXPECT_EQ(model.reportTemplate(), readTemplateFile(test::sampleTemplate(kMonthForm)));

    // Every step undoes back to the empty page and redoes to the form.
    QUndoStack &undo = *model.undoStack();
    const ReportTemplate form = model.reportTemplate();
    // Each designer command is one undo step, so undoing everything must leave a template with no
    // bands.
    while (undo.canUndo())
        undo.undo();
    EXPECT_TRUE(model.reportTemplate().bands.empty());
    while (undo.canRedo())
        undo.redo();
    EXPECT_EQ(model.reportTemplate(), form);
}
