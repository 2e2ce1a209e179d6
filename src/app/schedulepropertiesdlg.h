#pragma once
// «Файл» → «Свойства графика...»: the client's name and the year of the open schedule, as its
// config.ini holds them. What stands in the way is said under the fields as the user types, and
// how many rows the year lifts; OK is offered only when nothing stands in the way.
#include "schedule/scheduleproperties.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tabulon {

class TdlgScheduleProperties : public QDialog
{
public:
    // Shows the command's current values; the command counts the rows a year lifts.
    TdlgScheduleProperties(SchedulePropertiesCommand &command, QWidget *parent);

    ScheduleProperties properties() const;
    QString problem() const { return problem_; }

    QLineEdit *clientEdit() const { return client_; }
    QSpinBox *yearBox() const { return year_; }
    // Under the fields: what stands in the way (in red), else what the year does to the rows.
    QLabel *messageLabel() const { return message_; }
    QDialogButtonBox *buttons() const { return buttons_; }

private:
    void check();

    SchedulePropertiesCommand &command_;
    QLineEdit *client_;
    QSpinBox *year_;
    QLabel *message_;
    QDialogButtonBox *buttons_;
    QString problem_;
    ScheduleProperties initial_;
};

} // namespace tabulon
