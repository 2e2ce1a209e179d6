/*
 * Only sets the object name; everything else comes from TdlgPrint and the owner.
 */
#include "scheduleprintdlg.h"

namespace tabulon {

TdlgPrintSchedule::TdlgPrintSchedule(PrintOwner &owner) : TdlgPrint(owner)
{
    setObjectName(QStringLiteral("dlgPrintSchedule"));
}

TdlgPrintSchedule::~TdlgPrintSchedule() = default;

} // namespace tabulon
