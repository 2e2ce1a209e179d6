#include "vendornumbersdlg.h"

#include "data/desktop.h"
#include "data/errorhandling.h"
#include "memtable/table.h"
#include "storageform.h"

#include <QAbstractEventDispatcher>
#include <QAction>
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
    : QWidget(&owner, Qt::Tool | Qt::WindowStaysOnTopHint), table_(vendorNumbers), desktop_(desktop)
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

    // The main window's record commands, run on this window's grid: its shortcuts belong to the
    // main window, so the buttons here stand for them with the same caption, hint and image.
    auto add = [&](QAction *action, std::function<void(Table &)> run) {
        auto *shown = new QAction(action->icon(), action->text(), this);
        shown->setToolTip(action->toolTip());
        shown->setObjectName(action->objectName());
        TBToolbar1->addAction(shown);
        buttons_.push_back(Button{shown, action, run});
        connect(shown, &QAction::triggered, this, [this, run] {
            runGuarded(desktop_, [&] { run(table_); });
            updateButtons();
        });
    };
    add(owner.acDataSetFirst, [](Table &t) { t.first(); });
    add(owner.acDataSetPrior, [](Table &t) { t.prior(); });
    add(owner.acDataSetNext, [](Table &t) { t.next(); });
    add(owner.acDataSetLast, [](Table &t) { t.last(); });
    TBToolbar1->addSeparator();
    add(owner.acDataSetInsert, [](Table &t) { t.insert(); });
    add(owner.acDataSetEdit, [](Table &t) { t.edit(); });
    add(owner.acDataSetDelete, [](Table &t) { t.remove(); });
    TBToolbar1->addSeparator();
    add(owner.acDataSetPost, [](Table &t) { t.post(); });
    add(owner.acDataSetCancel, [](Table &t) { t.cancel(); });
    add(owner.acDataSetRefresh, [](Table &t) { t.checkBrowseMode(); });

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    grid::DataGridOptions o; // the grid's defaults: its own delete question, find dialog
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

bool TdlgVendorNumbers::DBGridEh1KeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Insert && e->modifiers().testFlag(Qt::ControlModifier)) {
        if (table_.isActive())
            runGuarded(desktop_, [&] { table_.insert(); });
        updateButtons();
        return true;
    }
    return false;
}

void TdlgVendorNumbers::updateButtons()
{
    Table &t = table_;
    const bool open = t.isActive();
    const bool modifiable = open && !t.readOnly();
    const bool editing = open && t.isEditing();
    const int pos = open ? t.position() : -1;
    const int count = open ? t.recordCount() : 0;
    const bool atStart = !open || pos <= 0;
    const bool atEnd = !open || pos < 0 || pos >= count - 1;
    const bool enabled[] = {open && !atStart, open && !atStart, open && !atEnd, open && !atEnd,
                            modifiable, modifiable && !editing,
                            modifiable && (count > 0 || t.state() == TableState::Insert),
                            modifiable && editing, modifiable && editing, modifiable};
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i].shown->setEnabled(enabled[i]);
}

} // namespace tabulon
