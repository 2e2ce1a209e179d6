#include "duewindow.h"

#include "data/machine.h"
#include "data/registry.h"

namespace tabulon {

namespace {

// Beside the main window's other settings (its recent folders).
const QString kKey = QStringLiteral("Forms/TfmMain");
const QString kName = QStringLiteral("DueSoonDays");

} // namespace

DueWindow::DueWindow(Machine &machine, int days, QObject *parent)
    : QObject(parent), machine_(&machine), days_(validDays(days) ? days : kDefaultDays)
{
}

QDate DueWindow::today() const { return machine_->today(); }

void DueWindow::setDays(int days)
{
    if (!validDays(days) || days == days_)
        return;
    days_ = days;
    Q_EMIT changed();
}

void DueWindow::setMachine(Machine &machine)
{
    machine_ = &machine;
    Q_EMIT changed();
}

int DueWindow::storedDays(const Registry &registry)
{
    bool ok = false;
    int days = 0;
    try {
        days = registry.readString(kKey, kName).trimmed().toInt(&ok);
    } catch (const RegistryError &) {
        // Not a string: as garbled as a text that is no number, and as harmless.
    }
    return ok && validDays(days) ? days : kDefaultDays;
}

void DueWindow::storeDays(Registry &registry, int days)
{
    if (!validDays(days))
        return;
    registry.writeString(kKey, kName, QString::number(days));
    registry.flush();
}

} // namespace tabulon
