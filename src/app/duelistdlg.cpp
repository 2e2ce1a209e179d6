#include "duelistdlg.h"

#include "data/errorhandling.h"
#include "data/tableset.h"
#include "duemarks.h"
#include "grid/datagrid.h"
#include "memtable/rowstore.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tabulon {

TdlgDueList::TdlgDueList(TableSet &tables, grid::DataGrid &grid, Desktop &desktop, QWidget *owner)
    : QDialog(owner), due_(tables), schedule_(tables.tSchedule), grid_(grid), desktop_(desktop)
{
    setObjectName(QStringLiteral("dlgDueList"));
    setWindowTitle(QStringLiteral("Проверка графика"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(1120, 380);
    auto *layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setWordWrap(true);
    layout->addWidget(heading_);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("lvRows"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels({QStringLiteral("Состояние"), QStringLiteral("Прибор"), QStringLiteral("Подразделение"),
                           QStringLiteral("М-ц"), QStringLiteral("Срок поверки"), QStringLiteral("Причина")});
    list->header()->setStretchLastSection(true);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    QPushButton *copy = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("bCopy"));
    connect(copy, &QPushButton::clicked, this, &TdlgDueList::copyAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        goToEntry(list->indexOfTopLevelItem(item));
    });
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &TdlgDueList::refresh);
    for (auto signal : {&memtable::Table::rowsChanged, &memtable::Table::activeChanged})
        connect(&schedule_, signal, &pending_, qOverload<>(&QTimer::start));
    // A unit's verification record changes its row's state too.
    connect(&tables.tVerifications, &memtable::Table::rowsChanged, &pending_, qOverload<>(&QTimer::start));
    // A row posted or cancelled; a row only being edited changes nothing stored yet.
    connect(&schedule_, &memtable::Table::stateChanged, this, [this] {
        if (!schedule_.isEditing())
            pending_.start();
    });
    refresh();
}

void TdlgDueList::refresh()
{
    entries_ = due_.rowsNotInOrder();
    int count[5] = {};
    list->clear();
    QList<QTreeWidgetItem *> items;
    for (const DueEntry &e : entries_) {
        ++count[int(e.check.state)];
        auto *item = new QTreeWidgetItem(QStringList{
            dueStateName(e.check.state), e.instrument, e.branch, QString::number(e.check.month),
            e.check.due.isValid() ? e.check.due.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
            e.check.explanation()});
        item->setIcon(0, dueStateIcon(e.check.state));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        for (int c = 0; c < 6; ++c)
            item->setToolTip(c, dueToolTip(e.check));
        items << item;
    }
    list->addTopLevelItems(items);
    for (int c = 0; c < 5; ++c)
        list->resizeColumnToContents(c);
    if (!schedule_.isActive())
        heading_->setText(QStringLiteral("Папка графика не открыта."));
    else if (entries_.empty())
        heading_->setText(QStringLiteral("Все строки графика в порядке: срок поверки каждой — в её месяце."));
    else
        heading_->setText(QStringLiteral("Строк не в порядке: %1 из %2 (просрочено: %3, другой месяц: %4, не в этом году: %5, "
                                         "нет данных: %6). Двойной щелчок — перейти к строке.")
                              .arg(entries_.size())
                              .arg(schedule_.totalRowCount())
                              .arg(count[int(DueState::Overdue)])
                              .arg(count[int(DueState::OtherMonth)])
                              .arg(count[int(DueState::NotThisYear)])
                              .arg(count[int(DueState::NoData)]));
}

void TdlgDueList::copyAll() { QApplication::clipboard()->setText(ScheduleDue::listText(entries_)); }

bool TdlgDueList::goToEntry(int i)
{
    if (i < 0 || i >= int(entries_.size()) || !grid_.commitEditor())
        return false;
    const memtable::RowId row = entries_[size_t(i)].row;
    bool found = false;
    runGuarded(desktop_, [&] {
        schedule_.checkBrowseMode();
        if (schedule_.isActive() && schedule_.store().isLive(row) && !schedule_.bookmarkValid(row))
            grid_.clearFilters(); // the grid's filter hides the row
        if ((found = schedule_.bookmarkValid(row)))
            schedule_.gotoBookmark(row);
    });
    if (found) {
        // In the middle, so that this window, beside or over the grid, does not hide it.
        grid_.scrollTo(grid_.currentIndex(), QAbstractItemView::PositionAtCenter);
        keepRowInSight();
        grid_.window()->activateWindow();
        grid_.setFocus();
    }
    return found;
}

void TdlgDueList::keepRowInSight()
{
    const QRect cell = grid_.visualRect(grid_.currentIndex());
    if (!isVisible() || !cell.isValid())
        return;
    QWidget *view = grid_.viewport();
    const QRect row(view->mapToGlobal(QPoint(0, cell.top())), QSize(view->width(), cell.height()));
    QRect me = frameGeometry();
    if (!me.intersects(row))
        return;
    // Below the row when there is room for the list there, else above it, at most as high as
    // the room; the frame around the window is kept out of the row too.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : me.adjusted(0, -2000, 0, 2000);
    const int frame = me.height() - height();
    const int below = screen.bottom() - row.bottom() - 4, above = row.top() - 4 - screen.top();
    const int least = std::min(me.height(), 200);
    int top;
    if (below >= me.height() || (below >= least && below >= above)) {
        top = row.bottom() + 5;
        me.setHeight(std::min(me.height(), below));
    } else {
        me.setHeight(std::min(me.height(), std::max(above, least)));
        top = row.top() - 4 - me.height();
    }
    resize(width(), std::max(me.height() - frame, minimumSizeHint().height()));
    move(pos().x(), top); // a window's position is its frame's
}

} // namespace tabulon
