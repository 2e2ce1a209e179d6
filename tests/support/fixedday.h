#pragma once
// This computer and process, on a day of the test's choosing: what due dates count from.
#include "data/machine.h"

namespace tabulon::test {

struct FixedDayMachine : Machine
{
    QDate day;

    explicit FixedDayMachine(QDate d) : day(d) {}
    LockOwner self() override { return Machine::native().self(); }
    bool processRunning(qint64 process) override { return Machine::native().processRunning(process); }
    QDateTime now() override { return QDateTime(day, QTime(12, 0)).toUTC(); }
    QDate today() override { return day; }
};

} // namespace tabulon::test
