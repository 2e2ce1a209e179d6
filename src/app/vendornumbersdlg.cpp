#include "vendornumbersdlg.h"

#include "data/desktop.h"
#include "data/errorhandling.h"
#include "data/tableset.h"
#include "grid/datagrid.h"
#include "memtable/table.h"
#include "storageform.h"
#include "verificationdlg.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tabulon {

using memtable::Table;
using memtable::TableState;

const QRect &TdlgVendorNumbers::designBounds()
{
    // Wide enough for the last verification's columns and the history below the numbers.
    static const QRect r(318, 193, 820, 460);
    return r;
}

TdlgVendorNumbers::TdlgVendorNumbers(TfmStorage &owner, TableSet &tables, Desktop &desktop)
    : QWidget(&owner, Qt::Tool), owner_(owner), tables_(tables), table_(tables.tVendorNumbers), desktop_(desktop),
      units_(tables)
{
    setObjectName(QStringLiteral("dlgVendorNumbers"));
    setWindowTitle(QStringLiteral("Заводские номера"));
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(designBounds());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TBToolbar1 = new QToolBar(QStringLiteral("Записи"), this);
    TBToolbar1->setObjectName(QStringLiteral("TBToolbar1"));
    TBToolbar1->setIconSize(QSize(16, 16));
    TBToolbar1->setFixedHeight(26);
    layout->addWidget(TBToolbar1);

    // The main window's record commands, run on this window's grid whichever grid has the focus:
    // the buttons stand for them with the same caption, hint and image. Their shortcuts are the
    // main window's too, and reach this window while it is the active one; they act on the focused
    // grid, this window's when the focus is here.
    const std::vector<QAction *> commands = owner.recordCommands();
    for (size_t i = 0; i < commands.size(); ++i) {
        QAction *action = commands[i];
        auto *shown = new QAction(action->icon(), action->text(), this);
        shown->setToolTip(action->toolTip());
        shown->setObjectName(action->objectName());
        TBToolbar1->addAction(shown);
        if (i == 3 || i == 6)
            TBToolbar1->addSeparator();
        buttons_.push_back(Button{shown, action});
        connect(shown, &QAction::triggered, this, [this, action] {
            owner_.runRecordCommand(action, DBGridEh1);
            updateButtons();
        });
        QWidget::addAction(action);
    }

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The grid's defaults: its own delete question, the find dialog, no filter row.
    grid::DataGridOptions o;
    o.highlightRequired = true;
    DBGridEh1->setOptions(o);
    DBGridEh1->setErrorHandler([this](const std::function<void()> &work) { return runGuarded(desktop_, work); });
    DBGridEh1->deleteQuestion = [this] {
        return desktop_.message(Message{QStringLiteral("Удалить запись?"), QStringLiteral("Подтверждение"),
                                        MessageButton::Ok | MessageButton::Cancel, MessageButton::Cancel,
                                        MessageIcon::Question, true})
            == MessageButton::Ok;
    };
    DBGridEh1->onKeyDown = [this](QKeyEvent *e) { return DBGridEh1KeyDown(e); };
    DBGridEh1->setTable(&table_);
    // The last verification is the records' to say: its columns are read only.
    std::vector<grid::GridColumn> columns = DBGridEh1->columns();
    const QFontMetrics metrics(DBGridEh1->font());
    for (grid::GridColumn &c : columns) {
        const memtable::Field &f = table_.fieldByName(c.fieldName);
        if (!f.isCalculated())
            continue;
        c.readOnly = true;
        // A date whole, a certificate number as the service writes them.
        const QString sample = f.type() == memtable::FieldType::Date ? QStringLiteral("00.00.00000")
                               : c.fieldName == u"certificate_number" ? QStringLiteral("С-ВЯ/00-00-0000/000000000")
                                                                       : QStringLiteral("Результат");
        c.width = metrics.horizontalAdvance(sample) + 12;
    }
    DBGridEh1->setColumns(columns);
    layout->addWidget(DBGridEh1, 3);

    // The verifications of the current serial number.
    auto *below = new QVBoxLayout;
    below->setContentsMargins(6, 4, 6, 6);
    lHistory = new QLabel(this);
    lHistory->setObjectName(QStringLiteral("lHistory"));
    below->addWidget(lHistory);
    twHistory = new QTreeWidget(this);
    twHistory->setObjectName(QStringLiteral("twHistory"));
    twHistory->setRootIsDecorated(false);
    twHistory->setUniformRowHeights(true);
    twHistory->setAlternatingRowColors(true);
    twHistory->setHeaderLabels({QStringLiteral("Дата поверки"), QStringLiteral("Результат"),
                                QStringLiteral("Номер документа"), QStringLiteral("Действительно до"),
                                QStringLiteral("Примечание")});
    twHistory->header()->setStretchLastSection(true);
    below->addWidget(twHistory, 2);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text, void (TdlgVendorNumbers::*click)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, click);
        buttons->addWidget(b);
        return b;
    };
    bAddVerification = button("bAddVerification", QStringLiteral("Добавить &поверку..."), &TdlgVendorNumbers::bAddVerificationClick);
    bEditVerification = button("bEditVerification", QStringLiteral("&Исправить..."), &TdlgVendorNumbers::bEditVerificationClick);
    bDeleteVerification = button("bDeleteVerification", QStringLiteral("&Удалить поверку"), &TdlgVendorNumbers::bDeleteVerificationClick);
    buttons->addStretch(1);
    below->addLayout(buttons);
    layout->addLayout(below, 2);
    connect(twHistory, &QTreeWidget::itemActivated, this, [this] { bEditVerificationClick(); });
    connect(twHistory, &QTreeWidget::currentItemChanged, this, &TdlgVendorNumbers::updateRecordButtons);

    // The history follows the serial number and every change of the records (undo too), once
    // the events settle.
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &TdlgVendorNumbers::refreshHistory);
    for (Table *t : {&table_, &tables_.tVerifications})
        for (auto signal : {&Table::rowsChanged, &Table::currentChanged, &Table::stateChanged, &Table::activeChanged})
            connect(t, signal, &pending_, qOverload<>(&QTimer::start));
    refreshHistory();

    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TdlgVendorNumbers::updateButtons);
    updateButtons();
}

void TdlgVendorNumbers::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The window opens for typing serial numbers: the keys go to its grid, not the schedule's.
    activateWindow();
    DBGridEh1->setFocus(Qt::ActiveWindowFocusReason);
}

bool TdlgVendorNumbers::DBGridEh1KeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Insert && e->modifiers().testFlag(Qt::ControlModifier)) {
        if (table_.isActive()) {
            runGuarded(desktop_, [&] { table_.insert(); });
            if (table_.state() != TableState::Insert)
                DBGridEh1->holdTyping(); // a full list: the digits typed next are no edit
        }
        updateButtons();
        return true;
    }
    return false;
}

void TdlgVendorNumbers::updateButtons()
{
    for (const Button &b : buttons_)
        b.shown->setEnabled(owner_.recordCommandEnabled(b.action, DBGridEh1));
    updateRecordButtons();
}

// ------------------------------------------------------------------ the verifications

void TdlgVendorNumbers::refreshHistory()
{
    const bool unit = table_.isActive() && table_.recordCount() > 0 && table_.state() != TableState::Insert;
    const memtable::RowId kept = selectAfter_ != memtable::kNoRow ? std::exchange(selectAfter_, memtable::kNoRow)
                                                                    : selectedRecord();
    records_ = units_.currentUnitRecords();
    lHistory->setText(unit ? QStringLiteral("Поверки заводского номера %1:").arg(table_.fieldByName(u"vendor_number").asString())
                           : QStringLiteral("Поверки заводского номера:"));
    twHistory->clear();
    const QString dateFormat = QStringLiteral("dd.MM.yyyy");
    for (const VerificationRecord &r : records_) {
        auto *item = new QTreeWidgetItem(twHistory, QStringList{r.date.toString(dateFormat), resultWord(r.result),
                                                                r.certificate, r.validUntil.toString(dateFormat), r.notes});
        if (r.result != VerificationResult::Fit)
            item->setForeground(1, QColor(180, 30, 30));
        if (r.row == kept)
            twHistory->setCurrentItem(item);
    }
    if (!twHistory->currentItem() && twHistory->topLevelItemCount() > 0)
        twHistory->setCurrentItem(twHistory->topLevelItem(0));
    for (int c = 0; c < 4; ++c)
        twHistory->resizeColumnToContents(c);
    // The last verification's columns of the grid read the records anew.
    DBGridEh1->viewport()->update();
    updateRecordButtons();
}

memtable::RowId TdlgVendorNumbers::selectedRecord() const
{
    const int i = twHistory->indexOfTopLevelItem(twHistory->currentItem());
    return i >= 0 && size_t(i) < records_.size() ? records_[size_t(i)].row : memtable::kNoRow;
}

void TdlgVendorNumbers::updateRecordButtons()
{
    // Records are entered for a stored serial number, in a folder that may be written.
    const Table &records = tables_.tVerifications;
    const bool writable = records.isActive() && !records.readOnly() && !table_.readOnly();
    const bool unit = table_.isActive() && table_.recordCount() > 0 && table_.state() == TableState::Browse;
    bAddVerification->setEnabled(writable && unit && !dialog_);
    bEditVerification->setEnabled(writable && selectedRecord() != memtable::kNoRow && !dialog_);
    bDeleteVerification->setEnabled(writable && selectedRecord() != memtable::kNoRow && !dialog_);
}

void TdlgVendorNumbers::openDialog(memtable::RowId record)
{
    if (dialog_ || !DBGridEh1->commitEditor())
        return;
    // The serial number being typed is stored first: its records take its key.
    if (!runGuarded(desktop_, [&] { table_.checkBrowseMode(); }) || table_.recordCount() == 0)
        return;
    const bool correcting = record != memtable::kNoRow;
    VerificationEntry entry = units_.suggestedEntry(QDate::currentDate());
    if (correcting) {
        const VerificationRecord r = units_.record(record);
        entry = VerificationEntry{r.date, r.certificate, r.validUntil, r.result, r.notes};
    }
    const int interval = tables_.tSchedule.isActive() && tables_.tSchedule.recordCount() > 0
                             ? int(tables_.tSchedule.fieldByName(u"CheckPeriod").asInteger())
                             : 0;
    dialog_ = new TdlgVerification(table_.fieldByName(u"vendor_number").asString(), entry, interval, correcting, this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::WindowModal);
    // OK stores the record; a record the rules refuse keeps the dialog open with what was typed.
    // The record is the serial number's the dialog was opened for, whatever row is current by then.
    dialog_->onAccept = [this, record, correcting, unit = units_.currentUnit()](const VerificationEntry &e) {
        return runGuarded(desktop_, [&] { selectAfter_ = correcting ? units_.update(record, e) : units_.add(unit, e); });
    };
    // Closed, the dialog gives the keys back to this window (the window manager would activate the
    // main window), on the record it stored.
    connect(dialog_, &QObject::destroyed, this, [this] {
        dialog_ = nullptr;
        refreshHistory();
        activateWindow();
        twHistory->setFocus(Qt::ActiveWindowFocusReason);
    });
    dialog_->open();
    updateRecordButtons();
}

void TdlgVendorNumbers::bAddVerificationClick() { openDialog(memtable::kNoRow); }

void TdlgVendorNumbers::bEditVerificationClick()
{
    if (const memtable::RowId r = selectedRecord(); r != memtable::kNoRow)
        openDialog(r);
}

void TdlgVendorNumbers::bDeleteVerificationClick()
{
    const memtable::RowId r = selectedRecord();
    if (r == memtable::kNoRow || dialog_)
        return;
    // The rules ask «Хотите удалить запись?»; the history keeps the step.
    runGuarded(desktop_, [&] { units_.remove(r); });
    refreshHistory();
}

void TdlgVendorNumbers::closeEvent(QCloseEvent *e)
{
    if (!DBGridEh1->commitEditor()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace tabulon
