#pragma once
// How far ahead «Скоро срок» looks, and from which day: today by the machine's clock
// (Machine::today, so that tests fix the day and faketime moves it) and the number of days the
// user chose, kept in the settings (30 until changed). The grid's marks, «Проверка графика» and
// the report of rows falling due share one, so a change of the days shows everywhere at once.
#include "duetoday.h"

#include <QObject>

namespace tabulon {

class Machine;
class Registry;

class DueWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultDays = 30;
    static constexpr int kMaxDays = 3650;

    explicit DueWindow(Machine &machine, int days = kDefaultDays, QObject *parent = nullptr);

    QDate today() const;
    int days() const { return days_; }
    // A number of days outside 0 to kMaxDays is not taken.
    void setDays(int days);
    // The clock today comes from (tests fix the day through a machine of their own).
    void setMachine(Machine &machine);
    static bool validDays(int days) { return days >= 0 && days <= kMaxDays; }
    DueNearCheck check(const QDate &due) const { return checkDueNear(due, today(), days_); }

    // The days kept in the settings: kDefaultDays when none are or what is kept is not a
    // number of days.
    static int storedDays(const Registry &registry);
    static void storeDays(Registry &registry, int days);

Q_SIGNALS:
    // The days or the clock changed: whatever shows the window's states shows them anew.
    void changed();

private:
    Machine *machine_;
    int days_;
};

} // namespace tabulon
