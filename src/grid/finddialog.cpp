/*
 * Builds a DataGrid's find dialog and runs each search over its rows. The column box lists the
 * visible columns in visual order, each carrying its logical column index, with -1 for all
 * columns. findNext() reads the widgets into FindOptions, collects the columns to look in, and
 * calls findRow with a test that runs textMatches on each cell's display text. On a match the
 * grid's current index moves to the matching cell; a failed search beeps.
 */
#include "finddialog.h"

#include "datagrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace grid {

FindDialog::FindDialog(DataGrid *grid) : QDialog(grid), grid_(grid)
{
    setWindowTitle(QStringLiteral("Поиск"));
    auto *form = new QFormLayout(this);
    text_ = new QLineEdit(this);
    form->addRow(QStringLiteral("&Текст:"), text_);
    column_ = new QComboBox(this);
    column_->addItem(QStringLiteral("Все столбцы"), -1);
    for (int v = 0; v < int(grid->visualOrder().size()); ++v) {
        const int col = grid->visualOrder()[size_t(v)];
        const GridColumn &c = grid->columns()[size_t(col)];
        if (c.visible)
            column_->addItem(QString(c.title).replace(u'|', u' '), col);
    }
    if (const int cur = grid->currentIndex().column(); cur >= 0)
        column_->setCurrentIndex(std::max(0, column_->findData(cur)));
    form->addRow(QStringLiteral("&Столбец:"), column_);
    whole_ = new QCheckBox(QStringLiteral("&Значение целиком"), this);
    matchCase_ = new QCheckBox(QStringLiteral("С учётом &регистра"), this);
    form->addRow(whole_);
    form->addRow(matchCase_);
    auto *dir = new QHBoxLayout;
    up_ = new QRadioButton(QStringLiteral("&Вверх"), this);
    auto *down = new QRadioButton(QStringLiteral("В&низ"), this);
    down->setChecked(true);
    dir->addWidget(up_);
    dir->addWidget(down);
    form->addRow(QStringLiteral("Направление:"), dir);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next = buttons->addButton(QStringLiteral("Найти &далее"), QDialogButtonBox::AcceptRole);
    next->setDefault(true);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(next, &QPushButton::clicked, this, [this] {
        if (!findNext())
            QApplication::beep();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool FindDialog::findNext()
{
    const QString what = text_->text();
    // An empty search text finds nothing, so pressing the button beeps.
    if (what.isEmpty())
        return false;
    FindOptions o;
    o.mode = whole_->isChecked() ? MatchMode::WholeField : MatchMode::Anywhere;
    o.matchCase = matchCase_->isChecked();
    o.forward = !up_->isChecked();
    GridModel *m = grid_->gridModel();
    const int only = column_->currentData().toInt();
    std::vector<int> cols;
    // Columns are tried in visual order, so within a row the leftmost shown match wins.
    for (int col : grid_->visualOrder())
        if ((only < 0 || col == only) && grid_->columns()[size_t(col)].visible)
            cols.push_back(col);
    const int cur = grid_->currentIndex().row();
    // The search starts one row past the current one. At the last row going down, from equals
    // rowCount, and findRow starts again at row 0; because wrap is on by default, the current row
    // itself is tried last.
    const int from = cur < 0 ? 0 : cur + (o.forward ? 1 : -1);
    int foundCol = -1;
    // foundCol is set by the test and is valid only when a row is returned.
    const int row = findRow(m->rowCount(), from, o, [&](int r) {
        for (int col : cols)
            if (textMatches(m->displayText(r, col), what, o)) {
                foundCol = col;
                return true;
            }
        return false;
    });
    if (row < 0)
        return false;
    grid_->setCurrentIndex(m->index(row, foundCol));
    return true;
}

} // namespace grid
