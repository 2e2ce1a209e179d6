#pragma once
// What the report engine reads: named data sets, each a cursor over rows with named fields.
// Our tables implement it (tabledatasource.h); tests may implement it with anything.
#include <QString>
#include <QStringList>

namespace tabulon::report {

class ReportDataSet
{
public:
    virtual ~ReportDataSet() = default;
    // What the user calls the data set («График»); empty when it has no caption of its own.
    virtual QString label() const { return {}; }
    virtual QStringList fieldNames() const = 0;
    // The caption a field chooser shows next to the name (may be empty).
    virtual QString fieldLabel(int field) const { return {}; }
    virtual int fieldIndex(QStringView name) const = 0; // letter case ignored; -1 when unknown
    // The current row's value as printed (dates dd.MM.yyyy, numbers in decimal).
    virtual QString text(int field) = 0;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() = 0;

    // The cursor, to be put back after preparing (for a master, before its details are).
    virtual qint64 saveCursor() = 0;
    virtual void restoreCursor(qint64 cursor) = 0;
    // Around a preparation: views attached to the data need not follow every move.
    virtual void beginReading() {}
    virtual void endReading() {}
};

class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;
    // nullptr when no data set has that name (letter case ignored).
    virtual ReportDataSet *dataSet(QStringView name) = 0;
    virtual QStringList dataSetNames() const = 0;
};

} // namespace tabulon::report
