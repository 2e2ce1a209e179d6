#include "scheduleprintdlg.h"

#include "memtable/table.h"
#include "printowner.h"

#include <QRadioButton>

namespace tabulon {

TdlgPrintSchedule::TdlgPrintSchedule(PrintOwner &owner) : TdlgPrint(owner)
{
    setObjectName(QStringLiteral("dlgPrintSchedule"));
    rbExtReportsClick(rbExtReports);
}

TdlgPrintSchedule::~TdlgPrintSchedule() = default;

void TdlgPrintSchedule::setMeasureLink(PrintOwner &owner, bool on)
{
    memtable::Table *schedule = owner.printTable(u"tSchedule");
    memtable::Table *kinds = owner.printTable(u"tMeasureTypes");
    if (!schedule)
        return;
    if (on && kinds)
        schedule->setMaster(kinds, {QStringLiteral("measure_type_id")}, {QStringLiteral("mt_id")});
    else if (schedule->master())
        schedule->setMaster(nullptr, {}, {});
}

void TdlgPrintSchedule::rbExtReportsClick(QObject *sender)
{
    TdlgPrint::rbExtReportsClick(sender);
    setMeasureLink(owner(), rbExtReports->isChecked());
}

void TdlgPrintSchedule::FormClose()
{
    TdlgPrint::FormClose();
    setMeasureLink(owner(), false);
}

} // namespace tabulon
