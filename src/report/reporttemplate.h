#pragma once
// The template of a banded report: the page, its bands and their objects. Plain values, all
// lengths in millimetres; an object's position is relative to its band's top left corner (the
// left page margin). Nothing in a template is executed: texts only refer to data.
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tabulon::report {

// Band kinds in the order the designer shows them.
enum class BandKind {
    ReportTitle,
    PageHeader,
    MasterHeader,
    MasterData,
    DetailHeader,
    DetailData,
    SubDetailHeader,
    SubDetailData,
    SubDetailFooter,
    DetailFooter,
    MasterFooter,
    ReportSummary,
    PageFooter,
};
constexpr int kBandKindCount = 13;

QString bandKindKey(BandKind kind);                 // the name used in template files
std::optional<BandKind> bandKindFromKey(QStringView key);
QString bandKindTitle(BandKind kind);               // the name the user sees
bool isDataBand(BandKind kind);
// 0 for master, 1 for detail, 2 for sub-detail bands; -1 for the others.
int bandLevel(BandKind kind);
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

    Band *band(BandKind kind);
    const Band *band(BandKind kind) const;
    int bandIndex(BandKind kind) const; // -1 when absent
    // Adds a band of a kind not yet present at its place; returns its index, -1 if present.
    int addBand(BandKind kind);
    bool isEmpty() const { return bands.empty(); }

    // What a new report starts with: a title with the client and the year, a page footer with
    // page numbers, and a list of the schedule rows under column titles.
    static ReportTemplate newReport();
};

} // namespace tabulon::report
