#pragma once
// «Изменить выделенные строки»: one field and the value every selected schedule row takes — the
// last verification date (a date edit, dd.MM.yyyy), the month, the kind of work or the
// department (lists from the catalogues). The change itself is BulkEdit's.
#include "schedule/bulkedit.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QStackedWidget;

namespace tabulon {

class TableSet;

class TdlgBulkEdit : public QDialog
{
    Q_OBJECT
public:
    // The lists start at the values of the schedule's current row, the date at today.
    TdlgBulkEdit(TableSet &tables, int rows, QWidget *owner);

    BulkChange change() const;
    // Chooses the field to set (the list's entry of it).
    void setField(BulkField field);

    QComboBox *cbField;
    QDateEdit *deDate;
    QComboBox *cbMonth, *cbService, *cbBranch;

private:
    QStackedWidget *values_;
};

} // namespace tabulon
