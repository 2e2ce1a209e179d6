#pragma once
// Lays a template out over its data into prepared pages.
//
// Bands print in this order: the report title (first page), for each row of the master data set
// the master data band and then, for that row, the detail list (header, each detail row with its
// sub-detail list, footer), the master footer and the report summary. Every page starts with the
// page header and ends with the page footer at its bottom; a band that does not fit moves to a
// new page, and headers marked to repeat are printed again under the page header there. A list
// header and its first row are kept together. A list with no rows prints neither header nor
// footer. A band of height 0 is hidden, and so is a band or object whose visible-if condition
// is false. A band taller than a page goes on over the next pages and is named in the warnings.
// The data sets' cursors are where they were once preparing ends.
//
// Groups split a list (the master list unless a group names another): before a row whose group condition's value differs from
// the previous row's, the footers of that group and the groups inside it print (still reading
// the previous row, so they may name the group's fields), then the headers of the new groups.
// Aggregates (SUM, COUNT, ...) add up the printed rows of the list their argument reads: a group
// band's over its group, a page band's over the page, a list footer's over its list, any other
// band's over the report so far.
#include "dataset.h"
#include "expreval.h"
#include "prepared.h"
#include "sortedrows.h"
#include "textmeasure.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <memory>

namespace tabulon::report {

class Preparer : private ExprContext
{
public:
    Preparer(const ReportTemplate &templ, ReportDataSource *source, QDate today);
    ~Preparer() override;
    // Builds the pages into out (cleared first). Warnings name unknown data sets and fields,
    // expressions that cannot be read or computed, bands that did not fit on a page, and cells
    // too narrow for their numbers or dates (printed smaller).
    void run(PreparedReport &out);
    const QStringList &warnings() const { return warnings_; }

private:
    struct CompiledSegment
    {
        Segment::Kind kind;
        QString text;
        std::shared_ptr<ExprNode> expr;
    };
    struct CompiledObject
    {
        const ReportObject *object;
        int style;
        std::vector<CompiledSegment> segments;
        std::unique_ptr<ExprNode> visibleIf;
        bool needsTotal = false;
        QString where; // "band, text «…»" for warnings
        bool saidTooNarrow = false;
    };
    struct CompiledBand
    {
        const Band *band = nullptr;
        int level = -1;
        std::vector<CompiledObject> objects;
        std::unique_ptr<ExprNode> visibleIf;
        std::unique_ptr<ExprNode> condition; // group headers
        std::vector<std::shared_ptr<ExprNode>> order; // data bands: the keys their rows sort by
        QString where;
    };
    struct Level
    {
        CompiledBand *header = nullptr, *data = nullptr, *footer = nullptr;
        ReportDataSet *set = nullptr;
        bool once = false; // a data band without a data set prints once
        int line = 0;      // rows printed in the current list
        int row = 0;       // rows printed at this level in the whole report
    };
    // What resets an aggregate's running value.
    enum class Scope { Report, Page, Group, List };
    struct Aggregate
    {
        ExprNode *call;
        Accumulator acc;
        Scope scope;
        int scopeIndex; // the group or the list level
        int level;      // the list whose printed rows feed it
        bool broken;    // reads a field that does not exist: prints empty
        ReportDataSet *ahead; // in a row band, the detail rows of that row it reads when printed
    };
    struct Group
    {
        CompiledBand *header = nullptr, *footer = nullptr;
        size_t level = 0; // the list it splits
        Value value;
        int count = 0;    // groups printed so far
    };

    // ExprContext
    Value variable(ExprVariable v) override;
    Value aggregate(const ExprNode &call) override;
    void error(const QString &text) override;

    void compile();
    std::unique_ptr<ExprNode> compileCondition(const QString &text, const QString &where, int band);
    void compileOrder(CompiledBand &b, int band);
    void resolve(ExprNode &root, const QString &where, int band);
    int bandScopeLevel(const Band &b) const;
    CompiledBand *compiled(BandKind kind);
    CompiledBand *compiledAt(int bandIndex);
    ReportDataSet *findSet(const QString &name, const QString &where);
    int styleFor(const ReportObject &o);
    // The object's style for a text; a number or a date wider than its box gets a smaller font
    // (a style of its own), and the box is named once in the warnings.
    int fittedStyle(CompiledObject &o, const QString &text);
    Value evaluateNode(const ExprNode &e, const QString &where);
    bool isTrue(const ExprNode *condition, const QString &where);
    QString evaluate(const CompiledObject &o, int level);
    double bandHeight(const CompiledBand &b, std::vector<QString> &texts, std::vector<double> &heights);
    double nominalHeight(const CompiledBand *b) const;
    int levelIndexFor(const CompiledBand &b) const;
    // False when the band is hidden (height 0, missing, or its condition is false).
    bool printBand(CompiledBand *b, double reserve = 0, bool mayBreak = true);
    struct LaidItem
    {
        PreparedItem item;
        bool needsTotal = false;
    };
    // The band's items with the band's top at 0; hidden objects are left out.
    std::vector<LaidItem> layBand(CompiledBand &b, double height, const std::vector<QString> &texts,
                                  const std::vector<double> &heights);
    void place(std::vector<LaidItem> &items, double y);
    void continueBand(CompiledBand &b, std::vector<LaidItem> items, double height);
    void warn(const QString &text);
    void runLevel(size_t i);
    void printRow(size_t i);
    void feed(int level);
    void reset(Scope scope, int index);
    // The groups of one list, outermost first, as indexes into groups_.
    std::vector<size_t> groupsOf(size_t level) const;
    void openGroups(const std::vector<size_t> &groups, size_t from);
    void closeGroups(const std::vector<size_t> &groups, size_t from);
    double groupHeight(const std::vector<size_t> &groups, size_t g);
    size_t firstChangedGroup(const std::vector<size_t> &groups, size_t upTo);
    void startPage();
    void endPage();
    void newPage();
    double bodyBottom() const;

    const ReportTemplate &templ_;
    ReportDataSource *source_;
    QDate today_;
    QStringList warnings_;
    QSet<QString> warned_;
    QHash<std::pair<int, int>, int> shrunkStyles_; // (style, size in 0.1 pt) → style
    std::vector<double> widestNumberChar_;         // by style, mm; -1 until measured
    TextMeasure measure_;

    std::vector<std::unique_ptr<CompiledBand>> bands_;
    std::vector<Level> levels_;
    std::vector<std::unique_ptr<SortedRows>> sortedRows_; // the levels whose band orders its rows
    std::vector<Group> groups_;
    std::vector<Aggregate> aggregates_;
    std::vector<CompiledBand *> repeatHeaders_;
    std::vector<ReportDataSet *> usedSets_;
    const QString *where_ = nullptr; // what an evaluation error names
    int currentLevel_ = -1;          // the list whose band is being evaluated (for [LINE#])

    PreparedReport *out_ = nullptr;
    PreparedPage *page_ = nullptr;
    int pageNo_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
    std::vector<std::pair<size_t, size_t>> totals_; // page, item holding the page count
};

} // namespace tabulon::report
