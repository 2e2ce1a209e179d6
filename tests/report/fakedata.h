/*
 * Stands in for a report's data with rows held in memory, so layout tests need no tables.
 * VectorDataSource owns each VectorDataSet by name and hands out pointers that live as long as the
 * source. The preparer steps a set with first, next and eof, reading text by column and saving or
 * restoring the cursor. pageTexts reduces a prepared report to each page's text items.
 */
#pragma once
// Data sets held in vectors, for tests of layout that need no tables.
#include "report/dataset.h"
#include "report/prepared.h"

#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace tabulon::test {

class VectorDataSet : public report::ReportDataSet
{
public:
    VectorDataSet(QStringList fields, std::vector<QStringList> rows) : fields_(std::move(fields)), rows_(std::move(rows)) {}
    QStringList fieldNames() const override { return fields_; }
    // Names match without regard to case; with duplicate names the first wins, and -1 means not
    // found.
    int fieldIndex(QStringView name) const override
    {
        for (int i = 0; i < fields_.size(); ++i)
            if (name.compare(fields_[i], Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Past the last row, or for a field beyond the row's length, the text is empty.
    QString text(int field) override { return pos_ < rows_.size() ? rows_[pos_].value(field) : QString(); }
    void first() override { pos_ = 0; }
    void next() override { if (pos_ < rows_.size()) ++pos_; }
    bool eof() override { return pos_ >= rows_.size(); }
    qint64 saveCursor() override { return qint64(pos_); }
    void restoreCursor(qint64 c) override { pos_ = size_t(c); }
    size_t pos_ = 0;

private:
    QStringList fields_;
    std::vector<QStringList> rows_;
};

class VectorDataSource : public report::ReportDataSource
{
public:
    VectorDataSet &add(const QString &name, QStringList fields, std::vector<QStringList> rows)
    {
        // Adding a name again destroys the set already held under it.
        sets_[name] = std::make_unique<VectorDataSet>(std::move(fields), std::move(rows));
        return *sets_[name];
    }
    report::ReportDataSet *dataSet(QStringView name) override
    {
        for (auto &[n, s] : sets_)
            if (name.compare(n, Qt::CaseInsensitive) == 0)
                return s.get();
        return nullptr;
    }
    QStringList dataSetNames() const override
    {
        QStringList out;
        for (auto &[n, s] : sets_)
            out << n;
        return out;
    }

private:
    std::map<QString, std::unique_ptr<VectorDataSet>> sets_;
};

// The texts of a prepared report, page by page, in the order they were laid out.
inline std::vector<QStringList> pageTexts(const report::PreparedReport &r)
{
    std::vector<QStringList> out;
    for (const auto &p : r.pages) {
        QStringList texts;
        for (const auto &i : p.items)
            if (i.kind == report::ObjectKind::Text)
                texts << i.text;
        out.push_back(texts);
    }
    return out;
}

} // namespace tabulon::test
