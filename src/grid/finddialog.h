#pragma once
// The find dialog of a grid: a text, the column to look in (or all), whole-field and
// letter-case switches and the direction; "Найти далее" moves to the next matching row.
#include "findrow.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace grid {

class DataGrid;

class FindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindDialog(DataGrid *grid);
    // Looks from the row after the current one; false when nothing matches.
    bool findNext();

    QLineEdit *textEdit() const { return text_; }
    QComboBox *columnBox() const { return column_; }
    QCheckBox *wholeFieldBox() const { return whole_; }
    QCheckBox *matchCaseBox() const { return matchCase_; }
    QRadioButton *upButton() const { return up_; }

private:
    DataGrid *grid_;
    QLineEdit *text_;
    QComboBox *column_;
    QCheckBox *whole_;
    QCheckBox *matchCase_;
    QRadioButton *up_;
};

} // namespace grid
