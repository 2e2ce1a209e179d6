/*
 * Shows a non-modal list of schedule rows for one DueListKind, taken from ScheduleDue through
 * DueList::of, in a tree widget whose items sort by numbers or dates where a column has them and
 * by collated text elsewhere. Changes of the schedule, of verification records and of the
 * DueWindow restart a zero-interval single-shot timer, so a burst of changes leads to one
 * refresh(). refresh() rebuilds list_ and every item; each item keeps its index into
 * list_.entries, so goToEntry() and copyAll() work from list_, not from the tree's sorted order.
 * The dialog deletes itself on close.
 */
#include "duelistdlg.h"

#include "data/errorhandling.h"
#include "data/registry.h"
#include "data/tableset.h"
#include "duemarks.h"
#include "grid/datagrid.h"
#include "memtable/collation.h"
#include "memtable/rowstore.h"
#include "printing/desktopreporthost.h"
#include "printing/printerchoice.h"
#include "report/report.h"
#include "reportui/reportui.h"
#include "schedule/duewindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace tabulon {

const QString TdlgDueList::kReportName = QStringLiteral("Приборы со сроком поверки в ближайшие N дней");

namespace {

// In the order of the header labels set by fillHeader().
enum Column { State, Instrument, Model, Branch, Month, DueDate, When, Why, ColumnCount };

// The entry an item shows, whatever order the list is sorted in; and what a column sorts by
// where its text would sort wrongly (numbers, dates).
constexpr int kEntryRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;

class DueItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // When either item has a sort value in the column, the two compare as numbers; a missing value
    // counts as 0. Otherwise the texts compare by the table collation.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(c, kSortRole), b = other.data(c, kSortRole);
        if (a.isValid() || b.isValid())
            return a.toLongLong() < b.toLongLong();
        return memtable::Collation::compare(text(c), other.text(c)) < 0;
    }
};

// Rows without a due date after every dated one, in either direction of the sort the rows with
// dates stay together.
constexpr qint64 kNoDate = std::numeric_limits<qint32>::max();

} // namespace

TdlgDueList::TdlgDueList(TableSet &tables, grid::DataGrid &grid, Desktop &desktop, DueWindow &window,
                         Registry &registry, report::ReportDataSource *source, QWidget *owner)
    : QDialog(owner), due_(tables), schedule_(tables.tSchedule), grid_(grid), desktop_(desktop), window_(window),
      registry_(registry), source_(source)
{
    setObjectName(QStringLiteral("dlgDueList"));
    setWindowTitle(QStringLiteral("Проверка графика"));
    // Closing deletes the dialog, so a pointer to it kept elsewhere must not be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(1440, 460);
    auto *layout = new QVBoxLayout(this);

    auto *choice = new QHBoxLayout;
    choice->addWidget(new QLabel(QStringLiteral("Показать:"), this));
    rbNotInOrder = new QRadioButton(QStringLiteral("Не по графику"), this);
    rbNotInOrder->setObjectName(QStringLiteral("rbNotInOrder"));
    rbSoon = new QRadioButton(this);
    rbSoon->setObjectName(QStringLiteral("rbSoon"));
    rbExpired = new QRadioButton(QStringLiteral("Срок истёк"), this);
    rbExpired->setObjectName(QStringLiteral("rbExpired"));
    // Checked before the toggled signals are connected, so construction calls no setKind(); kind_
    // already defaults to NotInOrder.
    rbNotInOrder->setChecked(true);
    for (QRadioButton *b : {rbNotInOrder, rbSoon, rbExpired})
        choice->addWidget(b);
    choice->addStretch();
    auto *daysLabel = new QLabel(QStringLiteral("&Ближайшие дни:"), this);
    seDays = new QSpinBox(this);
    seDays->setObjectName(QStringLiteral("seDays"));
    seDays->setRange(0, DueWindow::kMaxDays);
    seDays->setSuffix(QStringLiteral(" дн."));
    // Set before valueChanged is connected, so construction writes nothing to the registry.
    seDays->setValue(window_.days());
    seDays->setToolTip(QStringLiteral("На сколько дней вперёд от сегодняшнего искать строки со сроком поверки "
                                      "(«Скоро срок» в таблице)"));
    daysLabel->setBuddy(seDays);
    choice->addWidget(daysLabel);
    choice->addWidget(seDays);
    layout->addLayout(choice);

    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("lbHeading"));
    heading_->setWordWrap(true);
    layout->addWidget(heading_);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("lvRows"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setColumnCount(ColumnCount);
    list->header()->setStretchLastSection(true);
    // A click on a title sorts by it; the state's column keeps the list's own order (what needs
    // doing first), which the list starts in.
    list->setSortingEnabled(true);
    // The State column's sort value is the entry index, so ascending on State is exactly list_'s
    // own order.
    list->sortByColumn(State, Qt::AscendingOrder);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    QPushButton *print = buttons->addButton(QStringLiteral("Печать..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("bPrint"));
    print->setToolTip(QStringLiteral("Отчёт «Приборы со сроком поверки в ближайшие дни» по подразделениям"));
    QPushButton *copy = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("bCopy"));
    connect(copy, &QPushButton::clicked, this, &TdlgDueList::copyAll);
    connect(print, &QPushButton::clicked, this, &TdlgDueList::printDueReport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // toggled fires for the button turned off as well as the one turned on; only the one turned on
    // changes the kind.
    connect(rbNotInOrder, &QRadioButton::toggled, this, [this](bool on) { if (on) setKind(DueListKind::NotInOrder); });
    connect(rbSoon, &QRadioButton::toggled, this, [this](bool on) { if (on) setKind(DueListKind::Soon); });
    connect(rbExpired, &QRadioButton::toggled, this, [this](bool on) { if (on) setKind(DueListKind::Expired); });
    connect(seDays, &QSpinBox::valueChanged, this, [this](int days) {
        window_.setDays(days);
        DueWindow::storeDays(registry_, days);
    });
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        goToEntry(item->data(0, kEntryRole).toInt());
    });
    // A zero interval runs refresh() once the event loop is reached; starting it again while
    // pending only restarts it, so many signals give one refresh.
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
    connect(&window_, &DueWindow::changed, this, [this] {
        // Blocking stops valueChanged from writing the days back to the window and the registry
        // while the box only follows them.
        const QSignalBlocker quiet(seDays);
        seDays->setValue(window_.days());
        pending_.start();
    });
    // Fills the list and heading at once rather than waiting for the timer.
    refresh();
}

void TdlgDueList::setKind(DueListKind kind)
{
    // A call from code checks the matching button; its toggled signal calls here again with the
    // button checked, and that call refreshes, so this one returns at once to avoid refreshing
    // twice.
    QRadioButton *button = kind == DueListKind::Soon ? rbSoon : kind == DueListKind::Expired ? rbExpired : rbNotInOrder;
    if (!button->isChecked()) {
        button->setChecked(true); // which comes back here
        return;
    }
    if (kind_ == kind)
        return;
    kind_ = kind;
    refresh();
}

void TdlgDueList::fillHeader()
{
    // Only the last column's title depends on the kind: a reason for rows not in order, the
    // schedule otherwise.
    const bool year = kind_ == DueListKind::NotInOrder;
    list->setHeaderLabels({QStringLiteral("Состояние"), QStringLiteral("Прибор"), QStringLiteral("Тип"),
                           QStringLiteral("Подразделение"), QStringLiteral("М-ц"), QStringLiteral("Срок поверки"),
                           QStringLiteral("Когда"), year ? QStringLiteral("Причина") : QStringLiteral("По графику")});
}

void TdlgDueList::refresh()
{
    const QDate today = window_.today();
    rbSoon->setText(QStringLiteral("Срок в ближайшие %1 дн.").arg(window_.days()));
    // Replaces list_, so the entry indices in the old items are stale until the items are rebuilt
    // below.
    list_ = DueList::of(due_, kind_, today, window_.days());
    // Rows not in order are told how far their date is from today too.
    if (kind_ == DueListKind::NotInOrder)
        for (DueEntry &e : list_.entries)
            e.near = checkDueNear(e.check.due, today, window_.days());
    fillHeader();
    // clear() deletes the old items.
    list->clear();
    QList<QTreeWidgetItem *> items;
    const bool year = kind_ == DueListKind::NotInOrder;
    for (size_t i = 0; i < list_.entries.size(); ++i) {
        const DueEntry &e = list_.entries[i];
        const bool dated = e.check.due.isValid();
        auto *item = new DueItem(QStringList{
            year ? dueStateName(e.check.state) : dueNearName(e.near.state), e.instrument, e.model, e.branch,
            QString::number(e.check.month), dated ? e.check.due.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
            e.near.daysText(), year ? e.check.explanation() : dueToolTip(e.check)});
        // The entry index lives in column 0 under its own role, so a double click finds the entry
        // whatever the sort.
        item->setData(0, kEntryRole, int(i));
        item->setData(State, kSortRole, qint64(i));
        item->setData(Month, kSortRole, qint64(e.check.month));
        // For example, a row due on 2000-01-01 sorts by Julian day 2451545, while an undated row
        // sorts by kNoDate.
        item->setData(DueDate, kSortRole, dated ? e.check.due.toJulianDay() : kNoDate);
        item->setData(When, kSortRole, dated ? qint64(e.near.days) : kNoDate);
        item->setIcon(State, year ? dueStateIcon(e.check.state) : dueNearIcon(e.near.state));
        for (int c : {Month, When})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        const QString tip = (e.branch.isEmpty() ? e.instrument : e.instrument + QStringLiteral(", ") + e.branch)
                            + u'\n' + dueToolTip(e.check, e.near);
        for (int c = 0; c < ColumnCount; ++c)
            item->setToolTip(c, tip);
        items << item;
    }
    // With sorting enabled, the added items are placed by the current sort column and direction.
    list->addTopLevelItems(items); // sorted as the titles say
    // Long names and departments are cut (the tooltip has the row whole), so that the reason
    // stays in sight.
    for (int c = 0; c < ColumnCount - 1; ++c) {
        list->resizeColumnToContents(c);
        // Fitted to contents first, then capped at 300 pixels.
        list->setColumnWidth(c, std::min(list->columnWidth(c), 300));
    }
    updateHeading();
}

void TdlgDueList::updateHeading()
{
    const QString day = window_.today().toString(QStringLiteral("dd.MM.yyyy"));
    const QString go = QStringLiteral(" Двойной щелчок — перейти к строке, щелчок по заголовку — упорядочить.");
    const size_t n = list_.entries.size();
    const int total = schedule_.totalRowCount();
    // An inactive schedule takes precedence over the list, whatever it holds.
    if (!schedule_.isActive()) {
        heading_->setText(QStringLiteral("Папка графика не открыта."));
        return;
    }
    switch (kind_) {
    case DueListKind::NotInOrder:
        heading_->setText(
            n == 0 ? QStringLiteral("Все строки графика в порядке: срок поверки каждой — в её месяце.")
                   : QStringLiteral("Строк не в порядке: %1 из %2 (просрочено: %3, другой месяц: %4, не в этом году: %5, "
                                    "нет данных: %6).")
                             .arg(n)
                             .arg(total)
                             .arg(list_.count(DueState::Overdue))
                             .arg(list_.count(DueState::OtherMonth))
                             .arg(list_.count(DueState::NotThisYear))
                             .arg(list_.count(DueState::NoData))
                         + go);
        break;
    case DueListKind::Soon:
        heading_->setText(n == 0 ? QStringLiteral("На %1 ни у одной строки срок поверки не наступает в ближайшие %2 дн.")
                                       .arg(day)
                                       .arg(window_.days())
                                 : QStringLiteral("На %1 срок поверки в ближайшие %2 дн. (сегодня включительно) — у строк: "
                                                  "%3 из %4.")
                                           .arg(day)
                                           .arg(window_.days())
                                           .arg(n)
                                           .arg(total)
                                       + go);
        break;
    case DueListKind::Expired:
        heading_->setText(n == 0 ? QStringLiteral("На %1 ни у одной строки срок поверки не истёк.").arg(day)
                                 : QStringLiteral("На %1 срок поверки истёк у строк: %2 из %3.").arg(day).arg(n).arg(total)
                                       + go);
        break;
    // No heading text of its own; the previous text stays.
    case DueListKind::SoonOrExpired:
        break;
    }
}

// The text comes from list_, in its own order, not in the tree's current sort.
void TdlgDueList::copyAll() { QApplication::clipboard()->setText(list_.text()); }

bool TdlgDueList::printDueReport()
{
    const QString file = kReportName + QStringLiteral(".frf");
    QString path;
    // The user's report folder first (a template changed there is theirs), else as shipped.
    for (const QString &folder : {ReportFolder::resolve(reportPlaces), reportPlaces.shippedFolder, reportPlaces.programFolder})
        if (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(file))) {
            path = QDir(folder).filePath(file);
            break;
        }
    if (path.isEmpty()) {
        showApplicationError(desktop_, QStringLiteral("Шаблон отчёта «%1» не найден в папке отчётов «%2».")
                                           .arg(kReportName, QDir::toNativeSeparators(ReportFolder::resolve(reportPlaces))));
        return false;
    }
    // A cell edit in progress is committed first so the report reads stored values; when the grid
    // refuses it, nothing is printed.
    if (!grid_.commitEditor())
        return false;
    report::Report report;
    report.setDataSource(source_);
    DesktopReportHost host(desktop_);
    // The host is tied to the report only while this scope lives, which ends with the function.
    const ReportHostScope scope(report, host);
    bool loaded = false;
    // loaded becomes true only when LoadFromFile ran inside the guard and returned true.
    runGuarded(desktop_, [&] { loaded = report.LoadFromFile(path); });
    if (!loaded)
        return false;
    report.SetTitle(QStringLiteral("Приборы со сроком поверки в ближайшие %1").arg(daysPhrase(window_.days())));
    // A set preview hook takes the report instead of the program's preview window.
    if (preview)
        preview(report);
    else
        reportui::showReport(report, this, &currentPrinter());
    return true;
}

bool TdlgDueList::goToEntry(int i)
{
    // A stale or out-of-range index, or a cell edit the grid will not commit, ends here with
    // false.
    if (i < 0 || i >= int(list_.entries.size()) || !grid_.commitEditor())
        return false;
    const memtable::RowId row = list_.entries[size_t(i)].row;
    bool found = false;
    runGuarded(desktop_, [&] {
        schedule_.checkBrowseMode();
        // A row still live in the store but without a valid bookmark is hidden by the grid's
        // filter; clearing the filters makes it reachable again.
        if (schedule_.isActive() && schedule_.store().isLive(row) && !schedule_.bookmarkValid(row))
            grid_.clearFilters(); // the grid's filter hides the row
        // The assignment records whether the row can be reached after any filter was cleared.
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
    // Nothing moves when this window does not cover the row.
    if (!me.intersects(row))
        return;
    // Below the row when there is room for the list there, else above it, at most as high as
    // the room; the frame around the window is kept out of the row too.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : me.adjusted(0, -2000, 0, 2000);
    // Frame height minus client height gives the title bar and borders, which resize() does not
    // count but move() and frameGeometry() do.
    const int frame = me.height() - height();
    const int below = screen.bottom() - row.bottom() - 4, above = row.top() - 4 - screen.top();
    const int least = std::min(me.height(), 200);
    int top;
    // Below when the whole window fits there, or when at least least fits and below is no smaller
    // than above. For example, with a 460-pixel frame, below 300 and above 250, least is 200 and
    // the window goes below, cut to 300.
    if (below >= me.height() || (below >= least && below >= above)) {
        top = row.bottom() + 5;
        me.setHeight(std::min(me.height(), below));
    } else {
        me.setHeight(std::min(me.height(), std::max(above, least)));
        top = row.top() - 4 - me.height();
    }
    // resize() takes the client height, so the frame is taken off, though never below the minimum
    // size hint.
    resize(width(), std::max(me.height() - frame, minimumSizeHint().height()));
    // Only the vertical position changes; the window keeps its x.
    move(pos().x(), top); // a window's position is its frame's
}

} // namespace tabulon
