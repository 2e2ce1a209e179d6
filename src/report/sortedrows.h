#pragma once
// A data set's rows in the order a band asks for: the rows of the set as it stands (a detail
// list follows its master) are read once per pass, keyed, and visited sorted. Equal keys keep
// the set's own order, so a template that sorts by name alone still prints the same rows in the
// same order every time. Texts compare as Russian readers sort them (letter case aside, digits
// as numbers: «ШЦ-2» before «ШЦ-10»); numbers and dates by value; empty values first.
#include "dataset.h"
#include "exprvalue.h"

#include <QCollatorSortKey>
#include <QHash>
#include <functional>
#include <optional>
#include <vector>

namespace tabulon::report {

class SortedRows : public ReportDataSet
{
public:
    // keysOfRow fills the keys of the row the underlying set stands on.
    using KeyReader = std::function<void(std::vector<Value> &keys)>;
    SortedRows(ReportDataSet &rows, KeyReader keysOfRow);

    ReportDataSet &rows() const { return rows_; }

    QString label() const override { return rows_.label(); }
    QStringList fieldNames() const override { return rows_.fieldNames(); }
    QString fieldLabel(int field) const override { return rows_.fieldLabel(field); }
    int fieldIndex(QStringView name) const override { return rows_.fieldIndex(name); }
    QString text(int field) override { return rows_.text(field); }

    // Reads and sorts the rows anew: the master may have moved since the last pass.
    void first() override;
    void next() override;
    bool eof() override { return pos_ >= order_.size(); }
    // A position in the sorted order.
    qint64 saveCursor() override { return qint64(pos_); }
    void restoreCursor(qint64 cursor) override;

private:
    struct Key
    {
        Value value;
        std::optional<QCollatorSortKey> text; // for texts that are neither numbers nor dates
    };
    static int compare(const Key &a, const Key &b);
    void land();
    const QCollatorSortKey &sortKey(const QString &text);

    ReportDataSet &rows_;
    KeyReader keysOfRow_;
    std::vector<qint64> order_; // the underlying set's cursors, sorted
    // Names and departments repeat down a schedule: each text is keyed once.
    QHash<QString, QCollatorSortKey> sortKeys_;
    size_t pos_ = 0;
};

} // namespace tabulon::report
