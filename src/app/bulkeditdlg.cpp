/*
 * Builds the bulk-edit dialog: a list of the fields from bulkFields() and a stacked widget holding
 * one value editor per field. Choosing a field shows the stack page at the same index, and
 * change() reads the chosen field's editor into a BulkChange. The editors start at the values of
 * the schedule's current row when there is one, the date at today. The editors must be added to
 * the stack in the order of bulkFields(), because the field list's index is passed to the stack
 * unchanged.
 */
#include "bulkeditdlg.h"

#include "data/counttext.h"
#include "data/monthnames.h"
#include "data/tableset.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// A catalogue's rows as a list: the name shown, the id as the entry's data.
QComboBox *catalogueList(QWidget *parent, Table &table, QStringView idField, QStringView nameField, const QVariant &current)
{
    // Returns a new list parented to parent, holding every record of an active table in record
    // order; an inactive table gives an empty list.
    auto *box = new QComboBox(parent);
    const memtable::Field &id = table.fieldByName(idField);
    const memtable::Field &name = table.fieldByName(nameField);
    for (int pos = 0; table.isActive() && pos < table.recordCount(); ++pos)
        box->addItem(table.valueAt(pos, name).toString(), table.valueAt(pos, id));
    // When current is not among the ids, or is an invalid QVariant, the list keeps the selection
    // it got from the first addItem.
    if (const int i = box->findData(current); i >= 0)
        box->setCurrentIndex(i);
    return box;
}

} // namespace

TdlgBulkEdit::TdlgBulkEdit(TableSet &tables, int rows, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgBulkEdit"));
    setWindowTitle(QStringLiteral("Изменить выделенные строки"));
    Table &s = tables.tSchedule;
    // Without an active schedule holding a record, no field of the current row is read.
    const bool onRow = s.isActive() && s.recordCount() > 0;

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Выделено: %1. Во всех них выбранное поле получит одно значение; "
                                              "каждую строку проверят правила графика.")
                                   .arg(rowCountText(rows)),
                               this);
    heading->setObjectName(QStringLiteral("lbHeading"));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto *form = new QFormLayout;
    cbField = new QComboBox(this);
    cbField->setObjectName(QStringLiteral("cbField"));
    for (BulkField f : bulkFields())
        cbField->addItem(bulkFieldCaption(f), int(f));
    form->addRow(QStringLiteral("Поле:"), cbField);

    values_ = new QStackedWidget(this);
    deDate = new QDateEdit(QDate::currentDate(), values_);
    deDate->setObjectName(QStringLiteral("deDate"));
    deDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    deDate->setCalendarPopup(true);
    cbMonth = new QComboBox(values_);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(QStringLiteral("%1 — %2").arg(m).arg(monthName(m)), m);
    // A month outside 1..12 gives findData -1, which max(0, …) turns into the first entry,
    // January.
    if (onRow)
        cbMonth->setCurrentIndex(std::max(0, cbMonth->findData(int(s.fieldByName(u"schedule_month").asInteger()))));
    // With no current row this yields an invalid QVariant, which leaves each catalogue list at its
    // first entry.
    const auto current = [&](const char16_t *field) { return onRow ? s.fieldByName(field).value() : QVariant(); };
    cbService = catalogueList(values_, tables.tServices, u"service_id", u"service_name", current(u"service_id"));
    cbService->setObjectName(QStringLiteral("cbService"));
    cbBranch = catalogueList(values_, tables.tClientsBranchs, u"client_branch_id", u"client_branch_name",
                             current(u"client_branch_id"));
    cbBranch->setObjectName(QStringLiteral("cbBranch"));
    // In the order of bulkFields(); each as high as a list, whichever is shown.
    for (QWidget *w : std::initializer_list<QWidget *>{deDate, cbMonth, cbService, cbBranch}) {
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        values_->addWidget(w);
    }
    values_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form->addRow(QStringLiteral("Значение:"), values_);
    layout->addLayout(form);
    // Index to index: entry i of cbField shows page i of the stack, which holds only because both
    // follow bulkFields().
    connect(cbField, &QComboBox::currentIndexChanged, values_, &QStackedWidget::setCurrentIndex);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Изменить"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

// A field not in the list falls back to the first entry rather than to no selection.
void TdlgBulkEdit::setField(BulkField field) { cbField->setCurrentIndex(std::max(0, cbField->findData(int(field)))); }

BulkChange TdlgBulkEdit::change() const
{
    BulkChange c;
    // The switch has no default, so a field id outside these four cases returns with c.value left
    // as BulkChange sets it.
    c.field = BulkField(cbField->currentData().toInt());
    switch (c.field) {
    case BulkField::LastVerificationDate: c.value = deDate->date(); break;
    case BulkField::Month: c.value = cbMonth->currentData(); break;
    case BulkField::KindOfWork: c.value = cbService->currentData(); break;
    case BulkField::Department: c.value = cbBranch->currentData(); break;
    }
    return c;
}

} // namespace tabulon
