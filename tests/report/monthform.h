#pragma once
// The yearly schedule form by months, as the shipped sample «График поверки СИ (по месяцам)» is
// drawn: kept here so that a test can draw it again and compare it with the shipped file.
#include "report/reporttemplate.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace tabulon::test {

// The steps of drawing the form, given as calls a designer makes: add a band, set its
// properties, put a text box or a line on it.
struct FormSteps
{
    std::function<int(report::BandKind)> addBand;                    // returns the band's index
    // Height, data set, options; returns where the band stands then (a group header moves next to
    // the list it splits).
    std::function<int(int band, const report::Band &props)> setBand;
    std::function<void(int band, const report::ReportObject &)> addObject;
};

struct MonthColumn
{
    double width;
    const char *title;
    const char *text;
};

// The serial numbers of a row, each with its last certificate and its term (the form's variant
// «с номерами свидетельств»): «0245157 — св. № С-ВЯ/15-03-2026/1 до 14.03.2027».
inline const char *kSerialsWithCertificates =
    "[JOIN(VendorNumbers.\"vendor_number\""
    " + IIF(VendorNumbers.\"certificate_number\" = ''; ''; ' — св. № ' + VendorNumbers.\"certificate_number\")"
    " + IIF(VendorNumbers.\"valid_until\" = ''; ''; ' до ' + FORMATDATETIME('dd.mm.yyyy'; VendorNumbers.\"valid_until\"))"
    " + IIF(VendorNumbers.\"result\" = 'не годен'; ' — не годен'; '')"
    " + IIF(VendorNumbers.\"result\" = 'изъят'; ' — изъят'; ''); '; ')]";

// certificates: the variant that prints each unit's certificate number and term in a wider
// column of serial numbers (the other columns narrower).
inline void drawMonthForm(const FormSteps &s, bool certificates = false)
{
    using namespace report;
    const double W = 272; // landscape A4 less 15 and 10 mm margins
    auto text = [](double x, double y, double w, double h, const QString &t, double size = 7, bool bold = false,
                   HAlign align = HAlign::Left, bool frame = false) {
        ReportObject o = ReportObject::textBox(QRectF(x, y, w, h), t);
        o.font.size = size;
        o.font.bold = bold;
        o.align = align;
        o.valign = frame ? VAlign::Center : VAlign::Top;
        if (frame)
            o.frame.setAll(true);
        return o;
    };
    auto band = [&](BandKind kind, double height, auto &&options) {
        const int i = s.addBand(kind);
        Band b;
        b.kind = kind;
        b.height = height;
        options(b);
        return s.setBand(i, b);
    };
    auto none = [](Band &) {};

    // Title with the approval block.
    const int title = band(BandKind::ReportTitle, 42, none);
    const char *approval[] = {"УТВЕРЖДАЮ", "Главный метролог", "________________ / ________________ /",
                              "«____» ________________ 20___ г."};
    for (int i = 0; i < 4; ++i)
        s.addObject(title, text(182, i * 5.5, 90, 5, QString::fromUtf8(approval[i]), 10, i == 0));
    s.addObject(title, text(0, 24, W, 7, QStringLiteral("ГРАФИК"), 14, true, HAlign::Center));
    s.addObject(title, text(0, 30, W, 6, QStringLiteral("поверки (калибровки) средств измерений на [tSetup.\"year\"] год"), 11, false, HAlign::Center));
    s.addObject(title, text(0, 35.5, W, 6, QStringLiteral("[tSetup.\"client_name\"]"), 11, true, HAlign::Center));

    // Column titles on every page; the twelve months under one common title.
    const char *range = "[Data.\"CustomLowRange\"][IIF(Data.\"CustomHighRange\" = ''; ''; ' – ')][Data.\"CustomHighRange\"]"
                        "[IIF(Data.\"CustomHighRange\" = ''; ''; ' ')][IIF(Data.\"CustomHighRange\" = ''; ''; Data.\"Unit\")]";
    const std::vector<MonthColumn> plain = {
        {8, "№ п/п", "[ROW#]"},
        {31, "Наименование средства измерений", "[Data.\"InstrumentName\"]"},
        {23, "Тип (модель)", "[Data.\"CustomInstrumentModel\"]"},
        {26, "Заводские номера", "[JOIN(VendorNumbers.\"vendor_number\"; ', ')]"},
        {28, "Подразделение", "[Data.\"ClientBranchName\"]"},
        {12, "Класс точности", "[Data.\"CustomPrecisionClass\"]"},
        {22, "Диапазон измерений", range},
        {11, "МПИ, мес.", "[Data.\"CheckPeriod\"]"},
        {15, "Дата последней поверки", "[FORMATDATETIME('dd.mm.yyyy'; Data.\"verification_last_date\")]"},
    };
    const std::vector<MonthColumn> withCertificates = {
        {8, "№ п/п", "[ROW#]"},
        {26, "Наименование средства измерений", "[Data.\"InstrumentName\"]"},
        {20, "Тип (модель)", "[Data.\"CustomInstrumentModel\"]"},
        {50, "Заводские номера, свидетельства о поверке, действительны до", kSerialsWithCertificates},
        {22, "Подразделение", "[Data.\"ClientBranchName\"]"},
        {12, "Класс точности", "[Data.\"CustomPrecisionClass\"]"},
        {16, "Диапазон измерений", range},
        {8, "МПИ, мес.", "[Data.\"CheckPeriod\"]"},
        {14, "Дата последней поверки", "[FORMATDATETIME('dd.mm.yyyy'; Data.\"verification_last_date\")]"},
    };
    const std::vector<MonthColumn> &cols = certificates ? withCertificates : plain;
    const double monthWidth = 6.5, totalWidth = 8, defectiveWidth = 10;
    const int header = band(BandKind::PageHeader, 16, none);
    double x = 0;
    for (const MonthColumn &c : cols) {
        s.addObject(header, text(x, 0, c.width, 16, QString::fromUtf8(c.title), 6.5, true, HAlign::Center, true));
        x += c.width;
    }
    const double monthsLeft = x;
    s.addObject(header, text(x, 0, 12 * monthWidth, 6, QStringLiteral("Количество СИ по месяцам"), 6.5, true, HAlign::Center, true));
    for (int m = 1; m <= 12; ++m) {
        const QString roman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
        s.addObject(header, text(x, 6, monthWidth, 10, roman[m - 1], 6.5, true, HAlign::Center, true));
        x += monthWidth;
    }
    s.addObject(header, text(x, 0, totalWidth, 16, QStringLiteral("Всего"), 6, true, HAlign::Center, true));
    // The form plans the working instruments; defective ones are counted beside them.
    s.addObject(header, text(x + totalWidth, 0, defectiveWidth, 16, QStringLiteral("Неиспр."), 6, true, HAlign::Center, true));
    const double width = x + totalWidth + defectiveWidth;

    // Kinds of measurement, each a group of its schedule rows (the kinds' own band is hidden:
    // a kind without rows prints nothing).
    band(BandKind::MasterData, 0, [](Band &b) { b.dataSet = QStringLiteral("Measure"); });
    const int kind = band(BandKind::GroupHeader, 6, [](Band &b) {
        b.condition = QStringLiteral("[Data.\"mt_id\"]");
        b.list = 1;
        b.repeatOnNewPage = true; // a kind continued on the next page is named there again
    });
    s.addObject(kind, text(0, 0, width, 6, QStringLiteral("[Measure.\"measure_number\"]. [Measure.\"measure_type_name\"]"), 8, true, HAlign::Left, true));

    auto monthCells = [&](int b, double height, const QString &pattern, bool bold) {
        double mx = monthsLeft;
        for (int m = 1; m <= 12; ++m) {
            ReportObject o = text(mx, 0, monthWidth, height, pattern.arg(m), 7, bold, HAlign::Center, true);
            o.valign = VAlign::Top;
            o.displayFormat = QStringLiteral("#");
            s.addObject(b, o);
            mx += monthWidth;
        }
        return mx;
    };
    // Within a kind, the same instrument's rows stand together.
    const int rows = band(BandKind::DetailData, 5, [](Band &b) {
        b.dataSet = QStringLiteral("Data");
        b.stretch = true;
        b.order = QStringLiteral("[Data.\"InstrumentName\"] [Data.\"CustomInstrumentModel\"] [Data.\"ClientBranchName\"]");
    });
    x = 0;
    for (const MonthColumn &c : cols) {
        ReportObject o = text(x, 0, c.width, 5, QString::fromUtf8(c.text), 7, false, c.width < 13 ? HAlign::Center : HAlign::Left, true);
        o.valign = VAlign::Top;
        s.addObject(rows, o);
        x += c.width;
    }
    x = monthCells(rows, 5, QStringLiteral("[IIF(Data.\"schedule_month\" = %1; Data.\"count_perfect\"; 0)]"), false);
    ReportObject rowTotal = text(x, 0, totalWidth, 5, QStringLiteral("[Data.\"count_perfect\"]"), 7, false, HAlign::Center, true);
    rowTotal.valign = VAlign::Top;
    s.addObject(rows, rowTotal);
    auto defective = [&](int b, double height, const QString &t, bool bold) {
        ReportObject o = text(x + totalWidth, 0, defectiveWidth, height, t, 7, bold, HAlign::Center, true);
        o.valign = height > 5 ? VAlign::Center : VAlign::Top;
        o.displayFormat = QStringLiteral("#");
        s.addObject(b, o);
    };
    defective(rows, 5, QStringLiteral("[Data.\"count_defective\"]"), false);

    const QString monthSum = QStringLiteral("[SUM(IIF(Data.\"schedule_month\" = %1; Data.\"count_perfect\"; 0))]");
    const int kindTotal = band(BandKind::GroupFooter, 5, none);
    s.addObject(kindTotal, text(0, 0, monthsLeft, 5, QStringLiteral("Итого по виду измерений «[Measure.\"measure_type_name\"]»"), 7, true, HAlign::Right, true));
    x = monthCells(kindTotal, 5, monthSum, true);
    s.addObject(kindTotal, text(x, 0, totalWidth, 5, QStringLiteral("[SUM(Data.\"count_perfect\")]"), 7, true, HAlign::Center, true));
    defective(kindTotal, 5, QStringLiteral("[SUM(Data.\"count_defective\")]"), true);

    // Totals of the year, the signatures and the date.
    const int summary = band(BandKind::ReportSummary, 36, none);
    s.addObject(summary, text(0, 0, monthsLeft, 6, QStringLiteral("ВСЕГО средств измерений"), 8, true, HAlign::Right, true));
    double mx = monthsLeft;
    for (int m = 1; m <= 12; ++m) {
        ReportObject o = text(mx, 0, monthWidth, 6, monthSum.arg(m), 7, true, HAlign::Center, true);
        o.displayFormat = QStringLiteral("#");
        s.addObject(summary, o);
        mx += monthWidth;
    }
    s.addObject(summary, text(mx, 0, totalWidth, 6, QStringLiteral("[SUM(Data.\"count_perfect\")]"), 7, true, HAlign::Center, true));
    defective(summary, 6, QStringLiteral("[SUM(Data.\"count_defective\")]"), true);
    const char *signatures[] = {"Главный метролог", "Начальник службы метрологии", "Составил"};
    for (int i = 0; i < 3; ++i) {
        s.addObject(summary, text(0, 12 + i * 7, 70, 5, QString::fromUtf8(signatures[i]), 9));
        s.addObject(summary, text(70, 12 + i * 7, 110, 5, QStringLiteral("________________ / ________________ /"), 9));
    }
    s.addObject(summary, text(190, 12, 82, 5, QStringLiteral("Дата составления: [DATE]"), 9, false, HAlign::Right));

    const int footer = band(BandKind::PageFooter, 6, none);
    s.addObject(footer, text(0, 1, 150, 4, QStringLiteral("График поверки (калибровки) СИ на [tSetup.\"year\"] год"), 7));
    s.addObject(footer, text(W - 40, 1, 40, 4, QStringLiteral("Лист [PAGE#] из [TOTALPAGES]"), 7, false, HAlign::Right));
}

// Landscape A4 with a wider left margin for binding.
inline report::PageSetup monthFormPage()
{
    report::PageSetup p;
    p.orientation = report::Orientation::Landscape;
    p.leftMargin = 15;
    p.topMargin = 10;
    p.rightMargin = 10;
    p.bottomMargin = 8;
    return p;
}

// The form drawn straight into a template.
inline report::ReportTemplate monthFormTemplate(bool certificates = false)
{
    report::ReportTemplate t;
    t.page = monthFormPage();
    FormSteps steps;
    steps.addBand = [&](report::BandKind k) { return t.addBand(k); };
    steps.setBand = [&](int i, const report::Band &props) {
        report::Band &b = t.bands[size_t(i)];
        const int group = b.group;
        const auto objects = b.objects;
        b = props;
        b.group = group;
        b.objects = objects;
        t.sortBands();
        return report::isGroupBand(props.kind) ? (props.kind == report::BandKind::GroupHeader ? t.groupHeaderIndex(group) : t.groupFooterIndex(group))
                                               : t.bandIndex(props.kind);
    };
    steps.addObject = [&](int i, const report::ReportObject &o) { t.bands[size_t(i)].objects.push_back(o); };
    drawMonthForm(steps, certificates);
    return t;
}

} // namespace tabulon::test
