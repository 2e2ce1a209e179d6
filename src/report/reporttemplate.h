#pragma once
// The template of a banded report: the page, its bands and their objects. Plain values, all
// lengths in millimetres; an object's position is relative to its band's top left corner (the
// left page margin). Nothing in a template is executed: texts only refer to data.
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace tabulon::report {

// Band kinds in the order the designer shows them.
enum class BandKind {
    ReportTitle,
    PageHeader,
    MasterHeader,
    GroupHeader,
    MasterData,
    DetailHeader,
    DetailData,
    SubDetailHeader,
    SubDetailData,
    SubDetailFooter,
    DetailFooter,
    GroupFooter,
    MasterFooter,
    ReportSummary,
    PageFooter,
};
constexpr int kBandKindCount = 15;

QString bandKindKey(BandKind kind);                 // the name used in template files
std::optional<BandKind> bandKindFromKey(QStringView key);
QString bandKindTitle(BandKind kind);               // the name the user sees
bool isDataBand(BandKind kind);
// 0 for master, 1 for detail, 2 for sub-detail bands; -1 for the others (group bands belong
// to the master list but are not counted as its level).
int bandLevel(BandKind kind);
bool isGroupBand(BandKind kind);
QList<BandKind> allBandKinds();

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec &) const = default;
};

struct FrameSpec
{
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    bool any() const { return left || top || right || bottom; }
    void setAll(bool on) { left = top = right = bottom = on; }
    bool operator==(const FrameSpec &) const = default;
};

enum class ObjectKind { Text, Line };

struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    // A text box's box; a line runs from the top left to the bottom right corner (a zero height
    // gives a horizontal line, a zero width a vertical one).
    QRectF rect;
    QString text;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    FrameSpec frame;
    double lineWidth = 0.3; // lines only, mm
    // Printed only where this expression is true (empty: always).
    QString visibleIf;
    // Text boxes: left out, frame and all, when the text comes out empty.
    bool hideIfEmpty = false;
    // Text boxes whose text is one [expression]: the value's format ("dd.mm.yyyy", "0.00").
    QString displayFormat;
    bool operator==(const ReportObject &) const = default;

    static ReportObject textBox(const QRectF &rect, const QString &text);
    static ReportObject line(const QPointF &from, const QPointF &to);
};

struct Band
{
    BandKind kind = BandKind::MasterData;
    double height = 8;
    QString dataSet;              // data bands only
    bool stretch = false;         // grows to fit wrapped texts; objects reaching its bottom grow too
    bool repeatOnNewPage = false; // headers: printed again at the top of a continued page
    bool printOnFirstPage = true; // page header and footer
    // Group bands: the group's nesting, 0 for the outermost group; a footer closes the group of
    // the header with the same number.
    int group = 0;
    QString condition;            // group header: a new group starts when its value changes
    int list = 0;                 // group header: the list it splits (0 master, 1 detail, 2 sub-detail)
    bool keepTogether = false;    // group header: a group that fits on a page is not split
    bool startNewPage = false;    // group header: every group after the first starts a page
    QString visibleIf;            // printed only where this expression is true (empty: always)
    // Data bands: the rows print sorted by these keys, each in brackets, the first key first
    // ("[Data.\"InstrumentName\"] [Data.\"CustomInstrumentModel\"]"); empty: the data set's order.
    QString order;
    std::vector<ReportObject> objects;
    bool operator==(const Band &) const = default;
};

enum class Orientation { Portrait, Landscape };

struct PageSetup
{
    QString paper = QStringLiteral("A4"); // A3, A4, A5, Letter or Custom
    double paperWidth = 210;  // of the sheet held upright
    double paperHeight = 297;
    Orientation orientation = Orientation::Portrait;
    double leftMargin = 20, topMargin = 10, rightMargin = 10, bottomMargin = 10;

    double width() const { return orientation == Orientation::Portrait ? paperWidth : paperHeight; }
    double height() const { return orientation == Orientation::Portrait ? paperHeight : paperWidth; }
    double contentWidth() const { return width() - leftMargin - rightMargin; }
    // Sets the sheet size of a named paper; false for an unknown name.
    bool setPaper(const QString &name);
    static QStringList paperNames();
    bool operator==(const PageSetup &) const = default;
};

class ReportTemplate
{
public:
    PageSetup page;
    std::vector<Band> bands; // at most one of each kind, kept in BandKind order

    bool operator==(const ReportTemplate &) const = default;

    // Bands are kept in BandKind order, except that a group's header stands just before the rows
    // of the list it splits (outermost first) and its footer just before that list's footer
    // (innermost first). Every kind but the group bands appears at most once.
    Band *band(BandKind kind);
    const Band *band(BandKind kind) const;
    int bandIndex(BandKind kind) const; // the first of the kind; -1 when absent
    // Adds a band of a kind not yet present at its place; returns its index, -1 if present. A
    // group header opens a new innermost group; a group footer closes the innermost group that
    // has none yet (-1 when every group has one).
    int addBand(BandKind kind);
    // Inserts b (of any kind) at its place; returns its index. For group bands b.group decides.
    int insertBand(Band b);
    // Puts the bands back in their order after a group header changed the list it splits.
    void sortBands();
    // Removes the band at index; removing a group header removes its footer and renumbers the
    // groups inside it.
    void removeBand(int index);
    int groupCount() const;
    int groupHeaderIndex(int group) const;
    int groupFooterIndex(int group) const;
    bool isEmpty() const { return bands.empty(); }
    // The oldest template format that holds everything this template uses.
    int formatVersion() const;
    // Where a band stands among the others (see bands).
    std::pair<int, int> bandOrder(const Band &b) const;

    // What a new report starts with: a page header, a list of the schedule rows and a page
    // footer, all empty.
    static ReportTemplate newReport();
    // The list of the schedule rows by kind of measurement with column titles, the client and
    // the year, and page numbers: a start for a report that is not drawn from scratch.
    static ReportTemplate scheduleList();
};

} // namespace tabulon::report
