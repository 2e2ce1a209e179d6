#pragma once
// Lays a template out over its data into prepared pages.
//
// Bands print in this order: the report title (first page), for each row of the master data set
// the master data band and then, for that row, the detail list (header, each detail row with its
// sub-detail list, footer), the master footer and the report summary. Every page starts with the
// page header and ends with the page footer at its bottom; a band that does not fit moves to a
// new page, and headers marked to repeat are printed again under the page header there. A list
// header and its first row are kept together. A list with no rows prints neither header nor
// footer. A band of height 0 is hidden. A band taller than a page goes on over the next pages
// and is named in the warnings. The data sets' cursors are where they were once preparing ends.
#include "dataset.h"
#include "expression.h"
#include "prepared.h"
#include "textmeasure.h"

#include <QDate>
#include <QStringList>
#include <memory>

namespace tabulon::report {

class Preparer
{
public:
    Preparer(const ReportTemplate &templ, ReportDataSource *source, QDate today);
    ~Preparer();
    // Builds the pages into out (cleared first). Warnings name unknown data sets and fields and
    // bands that did not fit on a page.
    void run(PreparedReport &out);
    const QStringList &warnings() const { return warnings_; }

private:
    struct CompiledSegment
    {
        Segment::Kind kind;
        QString text;
        ReportDataSet *set = nullptr;
        int field = -1;
    };
    struct CompiledObject
    {
        const ReportObject *object;
        int style;
        std::vector<CompiledSegment> segments;
        bool needsTotal = false;
    };
    struct CompiledBand
    {
        const Band *band = nullptr;
        int level = -1;
        std::vector<CompiledObject> objects;
    };
    struct Level
    {
        CompiledBand *header = nullptr, *data = nullptr, *footer = nullptr;
        ReportDataSet *set = nullptr;
        bool once = false; // a data band without a data set prints once
        int line = 0;
    };

    void compile();
    CompiledBand *compiled(BandKind kind);
    ReportDataSet *findSet(const QString &name, const QString &where);
    int styleFor(const ReportObject &o);
    QString evaluate(const CompiledObject &o, int level);
    double bandHeight(const CompiledBand &b, std::vector<QString> &texts, std::vector<double> &heights);
    double nominalHeight(const CompiledBand *b) const;
    int levelIndexFor(const CompiledBand &b) const;
    void printBand(CompiledBand *b, double reserve = 0, bool mayBreak = true);
    struct LaidItem
    {
        PreparedItem item;
        bool needsTotal = false;
    };
    // The band's items with the band's top at 0.
    std::vector<LaidItem> layBand(CompiledBand &b, double height, const std::vector<QString> &texts,
                                  const std::vector<double> &heights);
    void place(std::vector<LaidItem> &items, double y);
    void continueBand(CompiledBand &b, std::vector<LaidItem> items, double height);
    void warn(const QString &text);
    void runLevel(size_t i);
    void startPage();
    void endPage();
    void newPage();
    double bodyBottom() const;

    const ReportTemplate &templ_;
    ReportDataSource *source_;
    QDate today_;
    QStringList warnings_;
    TextMeasure measure_;

    std::vector<std::unique_ptr<CompiledBand>> bands_;
    std::vector<Level> levels_;
    std::vector<CompiledBand *> repeatHeaders_;
    std::vector<ReportDataSet *> usedSets_;

    PreparedReport *out_ = nullptr;
    PreparedPage *page_ = nullptr;
    int pageNo_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
    std::vector<std::pair<size_t, size_t>> totals_; // page, item holding the page count
};

} // namespace tabulon::report
