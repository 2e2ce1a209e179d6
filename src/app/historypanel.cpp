/*
 * Shows a ChangeHistory as a list. HistoryModel maps row 0 to the state as opened and row k to
 * step k−1, and it resets whenever the history changes. HistoryPanel puts the list in a dock,
 * keeps the current step selected and moves the history when a row is clicked or activated. The
 * model connects to changed in its constructor, before the panel does, so its reset runs before
 * showIndex reselects.
 */
#include "historypanel.h"

#include "data/changehistory.h"
#include "data/errorhandling.h"
#include "icons/mainimages.h"

#include <QFont>
#include <QListView>
#include <QPalette>

namespace tabulon {

HistoryModel::HistoryModel(ChangeHistory &history, QObject *parent) : QAbstractListModel(parent), history_(history)
{
    connect(&history_, &ChangeHistory::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// One row more than there are steps: with 3 steps there are 4 rows, 0 to 3.
int HistoryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : history_.count() + 1; }

QString HistoryModel::text(int row) const
{
    return row == 0 ? QStringLiteral("Папка как открыта") : history_.step(row - 1).text();
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Rows past count() have no data.
    if (!index.isValid() || row > history_.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(row);
    case Qt::ToolTipRole:
        // The whole text: a long instrument name does not fit the panel.
        if (row == history_.index())
            return QString(text(row) + QStringLiteral("\nТекущее состояние"));
        return QString(text(row) + (row < history_.index() ? QStringLiteral("\nЩелчок отменит шаги после этого")
                                                   : QStringLiteral("\nЩелчок повторит шаги до этого")));
    case Qt::DecorationRole:
        // The state the files hold.
        if (row == history_.cleanIndex())
            return mainImage(18);
        return {};
    case Qt::ForegroundRole:
        // Rows after the current index are undone steps and get the disabled text colour.
        if (row > history_.index())
            return QPalette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (row == history_.index()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

HistoryPanel::HistoryPanel(ChangeHistory &history, Desktop &desktop, QWidget *parent)
    : QDockWidget(QStringLiteral("Журнал изменений"), parent), history_(history), desktop_(desktop),
      model_(new HistoryModel(history, this)), list_(new QListView(this))
{
    setObjectName(QStringLiteral("dkHistory"));
    list_->setObjectName(QStringLiteral("lvHistory"));
    list_->setModel(model_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    // Wide enough for a step's title and most instrument names beside the grid.
    list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(QStringLiteral("Изменение строки: Манометр показывающий МП-100, ")));
    setWidget(list_);
    connect(&history_, &ChangeHistory::changed, this, &HistoryPanel::showIndex);
    connect(list_, &QListView::clicked, this, &HistoryPanel::moveTo);
    // Both signals can fire for one row; the second finds that row already current and does
    // nothing.
    connect(list_, &QListView::activated, this, &HistoryPanel::moveTo);
    showIndex();
}

void HistoryPanel::showIndex()
{
    // The history's index is the row to select, because row 0 is the state as opened.
    const QModelIndex current = model_->index(history_.index());
    list_->setCurrentIndex(current);
    list_->scrollTo(current);
}

void HistoryPanel::moveTo(const QModelIndex &index)
{
    if (!index.isValid() || index.row() == history_.index())
        return;
    runGuarded(desktop_, [&] { history_.moveTo(index.row()); });
    // A move that stopped part way leaves the list at the step reached.
    showIndex();
}

} // namespace tabulon
