#include "vendornumbersdlg.h"

#include "data/desktop.h"
#include "data/errorhandling.h"
#include "memtable/table.h"
#include "storageform.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace tabulon {

using memtable::Table;
using memtable::TableState;

const QRect &TdlgVendorNumbers::designBounds()
{
    static const QRect r(318, 193, 320, 240);
    return r;
}

TdlgVendorNumbers::TdlgVendorNumbers(TfmStorage &owner, Table &vendorNumbers, Desktop &desktop)
    : QWidget(&owner, Qt::Tool), owner_(owner), table_(vendorNumbers), desktop_(desktop)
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
    layout->addWidget(DBGridEh1);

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
