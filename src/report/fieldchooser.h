#pragma once
// Lists the data sets and their fields, and the page number, page count, date and row number,
// and gives the reference to insert into a text ("[Data."InstrumentName"]").
#include <QDialog>

class QTreeWidget;

namespace tabulon::report {

class ReportDataSource;

class FieldChooser : public QDialog
{
    Q_OBJECT
public:
    FieldChooser(ReportDataSource *source, QWidget *parent = nullptr);
    QString reference() const; // empty when nothing is chosen
    QTreeWidget *tree() const { return tree_; }

private:
    QTreeWidget *tree_;
};

} // namespace tabulon::report
