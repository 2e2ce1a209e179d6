#pragma once
// What a text may refer to, as a tree: each data set with its fields, «Переменные» (page number,
// page count, date, row number, the schedule's year and client) and «Функции». The user reads
// Russian captions; what a text gets (the name a template writer types, a function's syntax)
// stands in the second column. FieldTree is the designer's side panel; FieldChooser the same
// tree as a dialog. A field gives [Data."InstrumentName"], a function its pattern in brackets.
#include <QDialog>
#include <QTreeWidget>

namespace tabulon::report {

class ReportDataSource;

class FieldTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FieldTree(ReportDataSource *source, QWidget *parent = nullptr);
    // The text the current item inserts; empty for a heading.
    QString reference() const;
    // The item that inserts reference (for tests and for opening the tree at it).
    QTreeWidgetItem *itemFor(const QString &reference) const;
    // Dragged onto the drawing, an item carries what it inserts as text.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;

Q_SIGNALS:
    // Double click or Enter on an item that inserts something.
    void chosen(const QString &reference);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class FieldChooser : public QDialog
{
    Q_OBJECT
public:
    FieldChooser(ReportDataSource *source, QWidget *parent = nullptr);
    QString reference() const { return tree_->reference(); } // empty when nothing is chosen
    FieldTree *tree() const { return tree_; }

private:
    FieldTree *tree_;
};

} // namespace tabulon::report
