#pragma once
// The report data sets of the rows falling due, beside the schedule's tables in
// ScheduleReportSource:
//  - "Due" («Сроки поверки»): every schedule row whose due date lies within the window or has
//    passed, as of today, ordered by branch (department), due date and instrument, each with its
//    serial numbers joined;
//  - "DueWindow" («Окно сроков»): one row, the day the rows are counted from ("today") and how many
//    days ahead they are looked for ("days", and in words: "period", «30 дней»).
// Both read the window when a report starts reading them: a report prepared again after the
// days or the schedule changed prints the new rows.
#include "memtable/types.h"
#include "report/dataset.h"
#include "report/tabledatasource.h"

#include <vector>

namespace tabulon {

class DueWindow;
class TableSet;

class DueRowsDataSet : public report::ReportDataSet
{
public:
    DueRowsDataSet(TableSet &tables, const DueWindow &window);

    QString label() const override;
    QStringList fieldNames() const override;
    QString fieldLabel(int field) const override;
    int fieldIndex(QStringView name) const override;
    QString text(int field) override;
    void first() override;
    void next() override;
    bool eof() override;
    qint64 saveCursor() override { return pos_; }
    void restoreCursor(qint64 cursor) override { pos_ = cursor; }
    void beginReading() override;

    int rowCount() const { return int(rows_.size()); }

private:
    void load();
    QString serialsOf(memtable::RowId row);

    TableSet &tables_;
    const DueWindow &window_;
    // Cursors of their own over the schedule and its serial numbers, linked as the tables are:
    // a row's serial numbers are an equal range of the numbers' index.
    report::TableDataSource links_;
    std::vector<QStringList> rows_;
    qint64 pos_ = 0;
    bool loaded_ = false;
};

class DueWindowDataSet : public report::ReportDataSet
{
public:
    explicit DueWindowDataSet(const DueWindow &window) : window_(window) {}

    QString label() const override;
    QStringList fieldNames() const override;
    QString fieldLabel(int field) const override;
    int fieldIndex(QStringView name) const override;
    QString text(int field) override;
    void first() override { pos_ = 0; }
    void next() override { ++pos_; }
    bool eof() override { return pos_ > 0; }
    qint64 saveCursor() override { return pos_; }
    void restoreCursor(qint64 cursor) override { pos_ = cursor; }

private:
    const DueWindow &window_;
    qint64 pos_ = 0;
};

} // namespace tabulon
