/*
 * Holds the fixed tables behind band kinds and paper sizes, and the rules that keep a template's
 * bands in order. Insertion goes through bandOrder, which turns a band into a sortable key pair.
 * insertBand places a band before the first one with a greater key, and sortBands reorders them
 * all after keys change. addBand and removeBand keep group numbers dense from 0 outward, which the
 * group lookups and bandOrder depend on. The two factories build their starting templates through
 * addBand.
 */
#include "reporttemplate.h"

#include <algorithm>

namespace tabulon::report {

namespace {

struct KindInfo
{
    BandKind kind;
    const char *key;
    const char *title;
};

// bandKindKey and bandKindTitle index this by int(kind), so the rows must stay in BandKind order
// and number exactly kBandKindCount.
const KindInfo kKinds[kBandKindCount] = {
    {BandKind::ReportTitle, "reportTitle", "Заголовок отчёта"},
    {BandKind::PageHeader, "pageHeader", "Верх страницы"},
    {BandKind::MasterHeader, "masterHeader", "Шапка списка 1-го уровня"},
    {BandKind::GroupHeader, "groupHeader", "Заголовок группы"},
    {BandKind::MasterData, "masterData", "Строки 1-го уровня"},
    {BandKind::DetailHeader, "detailHeader", "Шапка списка 2-го уровня"},
    {BandKind::DetailData, "detailData", "Строки 2-го уровня"},
    {BandKind::SubDetailHeader, "subDetailHeader", "Шапка списка 3-го уровня"},
    {BandKind::SubDetailData, "subDetailData", "Строки 3-го уровня"},
    {BandKind::SubDetailFooter, "subDetailFooter", "Итог списка 3-го уровня"},
    {BandKind::DetailFooter, "detailFooter", "Итог списка 2-го уровня"},
    {BandKind::GroupFooter, "groupFooter", "Итог группы"},
    {BandKind::MasterFooter, "masterFooter", "Итог списка 1-го уровня"},
    {BandKind::ReportSummary, "reportSummary", "Итог отчёта"},
    {BandKind::PageFooter, "pageFooter", "Низ страницы"},
};

struct Paper
{
    const char *name;
    double w, h;
};
// Millimetres, width then height of the sheet held upright.
const Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}};

} // namespace

QString bandKindKey(BandKind kind) { return QString::fromLatin1(kKinds[int(kind)].key); }

// Exact, case-sensitive match against the file keys; an unknown key gives nullopt.
std::optional<BandKind> bandKindFromKey(QStringView key)
{
    for (const KindInfo &k : kKinds)
        if (key == QLatin1String(k.key))
            return k.kind;
    return std::nullopt;
}

QString bandKindTitle(BandKind kind) { return QString::fromUtf8(kKinds[int(kind)].title); }

bool isDataBand(BandKind kind)
{
    return kind == BandKind::MasterData || kind == BandKind::DetailData || kind == BandKind::SubDetailData;
}

int bandLevel(BandKind kind)
{
    switch (kind) {
    case BandKind::MasterHeader: case BandKind::MasterData: case BandKind::MasterFooter: return 0;
    case BandKind::DetailHeader: case BandKind::DetailData: case BandKind::DetailFooter: return 1;
    case BandKind::SubDetailHeader: case BandKind::SubDetailData: case BandKind::SubDetailFooter: return 2;
    default: return -1;
    }
}

bool isGroupBand(BandKind kind) { return kind == BandKind::GroupHeader || kind == BandKind::GroupFooter; }

// In the table's order, which is BandKind's.
QList<BandKind> allBandKinds()
{
    QList<BandKind> out;
    for (const KindInfo &k : kKinds)
        out << k.kind;
    return out;
}

ReportObject ReportObject::textBox(const QRectF &rect, const QString &text)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = rect;
    o.text = text;
    return o;
}

ReportObject ReportObject::line(const QPointF &from, const QPointF &to)
{
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.rect = QRectF(from, to);
    return o;
}

bool PageSetup::setPaper(const QString &name)
{
    for (const Paper &p : kPapers)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
            // Stores the table's spelling, so "a4" is kept as "A4".
            paper = QString::fromLatin1(p.name);
            paperWidth = p.w;
            paperHeight = p.h;
            return true;
        }
    // Custom leaves paperWidth and paperHeight as they were set before.
    if (name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
        paper = QStringLiteral("Custom");
        return true;
    }
    return false;
}

QStringList PageSetup::paperNames()
{
    QStringList out;
    for (const Paper &p : kPapers)
        out << QString::fromLatin1(p.name);
    out << QStringLiteral("Custom");
    return out;
}

Band *ReportTemplate::band(BandKind kind)
{
    const int i = bandIndex(kind);
    // The first band of the kind, or null when there is none; for group bands only the first one
    // found.
    return i < 0 ? nullptr : &bands[size_t(i)];
}

const Band *ReportTemplate::band(BandKind kind) const
{
    const int i = bandIndex(kind);
    return i < 0 ? nullptr : &bands[size_t(i)];
}

int ReportTemplate::bandIndex(BandKind kind) const
{
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i].kind == kind)
            return int(i);
    return -1;
}

namespace {

// Any list number other than 1 or 2 is taken as the master list, here and in footerKindOf.
BandKind dataKindOf(int list)
{
    return list == 2 ? BandKind::SubDetailData : list == 1 ? BandKind::DetailData : BandKind::MasterData;
}

BandKind footerKindOf(int list)
{
    return list == 2 ? BandKind::SubDetailFooter : list == 1 ? BandKind::DetailFooter : BandKind::MasterFooter;
}

} // namespace

// Ordinary bands get twice their kind's value, leaving the odd slots for group bands. With
// MasterHeader 2 and MasterData 4, master group headers get {7, group}, between {4,0} and {8,0},
// ordered {7,0} then {7,1}. Master group footers get 2*12-1 = 23 with the group negated, so footer
// 1 {23,-1} comes before footer 0 {23,0}, just before MasterFooter at {24,0}.
std::pair<int, int> ReportTemplate::bandOrder(const Band &b) const
{
    // By kind; a group's header stands just before the rows of the list it splits, outermost
    // first, and its footer just before that list's footer, innermost first.
    if (b.kind == BandKind::GroupHeader)
        return {2 * int(dataKindOf(b.list)) - 1, b.group};
    if (b.kind == BandKind::GroupFooter) {
        const int h = groupHeaderIndex(b.group);
        // A footer whose header is gone is placed with the master list.
        const int list = h >= 0 ? bands[size_t(h)].list : 0;
        return {2 * int(footerKindOf(list)) - 1, -b.group};
    }
    return {2 * int(b.kind), 0};
}

int ReportTemplate::insertBand(Band b)
{
    const auto key = bandOrder(b);
    // Strictly greater, so a band whose key equals existing ones goes after them.
    const auto at = std::find_if(bands.begin(), bands.end(), [&](const Band &x) { return bandOrder(x) > key; });
    const auto it = bands.insert(at, std::move(b));
    return int(it - bands.begin());
}

void ReportTemplate::sortBands()
{
    // Keys are computed before any band is moved out, since a group footer's key reads its
    // header's list.
    std::vector<std::pair<std::pair<int, int>, size_t>> keys;
    for (size_t i = 0; i < bands.size(); ++i)
        keys.push_back({bandOrder(bands[i]), i});
    // Stable, so bands with equal keys keep their current relative order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Band> sorted;
    sorted.reserve(bands.size());
    for (const auto &k : keys)
        sorted.push_back(std::move(bands[k.second]));
    bands = std::move(sorted);
}

int ReportTemplate::addBand(BandKind kind)
{
    Band b;
    b.kind = kind;
    b.height = isDataBand(kind) ? 6 : 10;
    if (kind == BandKind::GroupHeader) {
        // Groups are numbered densely from 0, so the current count is the next, innermost number.
        b.group = groupCount();
    } else if (kind == BandKind::GroupFooter) {
        // Searches from the innermost group outward: with groups 0 to 2 and group 2 already
        // closed, the footer goes to group 1.
        int g = groupCount() - 1;
        while (g >= 0 && groupFooterIndex(g) >= 0)
            --g;
        if (g < 0)
            return -1;
        b.group = g;
    } else if (bandIndex(kind) >= 0) {
        // Every kind other than the group bands may appear only once.
        return -1;
    }
    // Default data sets per list level; callers may overwrite them, as newReport does.
    if (kind == BandKind::MasterData)
        b.dataSet = QStringLiteral("Measure");
    else if (kind == BandKind::DetailData)
        b.dataSet = QStringLiteral("Data");
    else if (kind == BandKind::SubDetailData)
        b.dataSet = QStringLiteral("VendorNumbers");
    return insertBand(std::move(b));
}

void ReportTemplate::removeBand(int index)
{
    if (index < 0 || size_t(index) >= bands.size())
        return;
    // Copied rather than referenced, because the erase below reuses its slot.
    const Band removed = bands[size_t(index)];
    bands.erase(bands.begin() + index);
    if (removed.kind != BandKind::GroupHeader)
        return;
    // Looked up after the header's erase; the search goes by group number, so the shifted indexes
    // do not matter.
    const int footer = groupFooterIndex(removed.group);
    if (footer >= 0)
        bands.erase(bands.begin() + footer);
    // Closes the gap in the numbering: removing group 1 of groups 0 to 2 turns group 2 into group
    // 1. This keeps numbers dense, as addBand's use of groupCount for the next group needs.
    for (Band &b : bands)
        if (isGroupBand(b.kind) && b.group > removed.group)
            --b.group;
}

// Counts headers only; a footer adds no group.
int ReportTemplate::groupCount() const
{
    return int(std::count_if(bands.begin(), bands.end(), [](const Band &b) { return b.kind == BandKind::GroupHeader; }));
}

int ReportTemplate::groupHeaderIndex(int group) const
{
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i].kind == BandKind::GroupHeader && bands[i].group == group)
            return int(i);
    return -1;
}

int ReportTemplate::groupFooterIndex(int group) const
{
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i].kind == BandKind::GroupFooter && bands[i].group == group)
            return int(i);
    return -1;
}

int ReportTemplate::formatVersion() const
{
    for (const Band &b : bands) {
        // Group bands, band conditions, a list other than the master, or any object condition,
        // hideIfEmpty or display format need format 2; anything else fits format 1.
        if (isGroupBand(b.kind) || !b.visibleIf.isEmpty() || b.list != 0)
            return 2;
        for (const ReportObject &o : b.objects)
            if (!o.visibleIf.isEmpty() || o.hideIfEmpty || !o.displayFormat.isEmpty())
                return 2;
    }
    return 1;
}

ReportTemplate ReportTemplate::newReport()
{
    ReportTemplate t;
    // In a fresh template each kind is added for the first time, so addBand returns a real index
    // here, never -1.
    t.bands[size_t(t.addBand(BandKind::PageHeader))].height = 15;
    Band &data = t.bands[size_t(t.addBand(BandKind::MasterData))];
    // Overrides the Measure set that addBand gives a MasterData band.
    data.dataSet = QStringLiteral("Data");
    data.height = 6;
    t.bands[size_t(t.addBand(BandKind::PageFooter))].height = 10;
    return t;
}

ReportTemplate ReportTemplate::scheduleList()
{
    ReportTemplate t;
    // On the default A4 portrait page: 210 minus the 20 and 10 mm margins gives 180 mm.
    const double w = t.page.contentWidth();
    Band &title = t.bands[size_t(t.addBand(BandKind::ReportTitle))];
    title.height = 18;
    ReportObject head = ReportObject::textBox(QRectF(0, 0, w, 8), QStringLiteral("Отчёт"));
    head.font.size = 14;
    head.font.bold = true;
    head.align = HAlign::Center;
    title.objects.push_back(head);
    ReportObject client = ReportObject::textBox(QRectF(0, 9, w, 6), QStringLiteral("[tSetup.\"client_name\"], [tSetup.\"year\"] г."));
    client.align = HAlign::Center;
    title.objects.push_back(client);

    struct Col { double width; const char *title; const char *field; };
    // The last column takes what the first three leave: 180 − 135 = 45 mm on the default page.
    const Col cols[] = {{70, "Наименование СИ", "InstrumentName"}, {45, "Тип, модель", "CustomInstrumentModel"},
                        {20, "Месяц", "schedule_month"}, {w - 135, "Подразделение", "ClientBranchName"}};
    // Every kind of measurement with its schedule rows: the schedule is linked to the kinds
    // while templates print, so a list of Data alone would show one kind only.
    Band &kind = t.bands[size_t(t.addBand(BandKind::MasterData))];
    kind.dataSet = QStringLiteral("Measure");
    kind.height = 9;
    ReportObject kindName = ReportObject::textBox(QRectF(0, 2, w, 6), QStringLiteral("[Measure.\"measure_number\"]. [Measure.\"measure_type_name\"]"));
    kindName.font.bold = true;
    kind.objects.push_back(kindName);
    Band &header = t.bands[size_t(t.addBand(BandKind::DetailHeader))];
    header.height = 8;
    header.repeatOnNewPage = true;
    Band &data = t.bands[size_t(t.addBand(BandKind::DetailData))];
    data.dataSet = QStringLiteral("Data");
    data.height = 6;
    data.stretch = true;
    // Header and data cells share each column's x, so titles line up with values at 0, 70, 115 and
    // 135 mm.
    double x = 0;
    for (const Col &c : cols) {
        ReportObject h = ReportObject::textBox(QRectF(x, 0, c.width, 8), QString::fromUtf8(c.title));
        h.font.bold = true;
        h.align = HAlign::Center;
        h.valign = VAlign::Center;
        h.frame.setAll(true);
        header.objects.push_back(h);
        ReportObject d = ReportObject::textBox(QRectF(x, 0, c.width, 6), QStringLiteral("[Data.\"%1\"]").arg(QLatin1String(c.field)));
        d.frame.setAll(true);
        data.objects.push_back(d);
        x += c.width;
    }
    Band &footer = t.bands[size_t(t.addBand(BandKind::PageFooter))];
    footer.height = 8;
    ReportObject pages = ReportObject::textBox(QRectF(0, 2, w, 5), QStringLiteral("Страница [PAGE#] из [TOTALPAGES]"));
    pages.align = HAlign::Right;
    pages.font.size = 8;
    footer.objects.push_back(pages);
    return t;
}

} // namespace tabulon::report
