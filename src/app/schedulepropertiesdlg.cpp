/*
 * Builds the schedule-properties dialog around a command that supplies the current client and year
 * and counts the rows a new year would lift. The constructor takes the starting values once into
 * initial_, lays out the two fields, a message label and the buttons, and wires every edit to
 * check(). check() rebuilds the values from the fields and asks clientAndYearProblem what stands
 * in the way. It then either shows that problem in red with OK disabled, or, for changed values,
 * says how many rows the year lifts.
 */
#include "schedulepropertiesdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tabulon {

TdlgScheduleProperties::TdlgScheduleProperties(SchedulePropertiesCommand &command, QWidget *parent)
    : QDialog(parent), command_(command)
{
    setObjectName(QStringLiteral("dlgScheduleProperties"));
    setWindowTitle(QStringLiteral("Свойства графика"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    // initial_ keeps the values the dialog opened with, so check() can tell an edit from the
    // stored state; now only fills the fields.
    const ScheduleProperties now = initial_ = command.current();
    client_ = new QLineEdit(now.client, this);
    client_->setObjectName(QStringLiteral("edClient"));
    client_->setMaxLength(255);
    client_->setMinimumWidth(420);
    client_->setPlaceholderText(QStringLiteral("например, ПАО «Северный трубный завод»"));
    form->addRow(QStringLiteral("&Заказчик:"), client_);
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("edYear"));
    // Whatever config.ini held is shown as it is; the check below says when it will not do.
    year_->setRange(0, 65535);
    year_->setValue(now.year);
    form->addRow(QStringLiteral("&Год графика:"), year_);

    // Room for two lines from the start: the dialog keeps its size whatever is said there.
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two line spacings reserved up front, with the fixed-size layout below, keep the dialog from
    // jumping when a message appears, wraps or disappears.
    message_->setMinimumHeight(2 * message_->fontMetrics().lineSpacing());
    layout->addWidget(message_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons_);
    // With SetFixedSize the dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(client_, &QLineEdit::textChanged, this, &TdlgScheduleProperties::check);
    connect(year_, &QSpinBox::valueChanged, this, &TdlgScheduleProperties::check);
    // Signals fire only on later edits, so one call here sets the message and OK for the starting
    // values.
    check();
    // Selected, so the first keystroke replaces the client name.
    client_->selectAll();
}

ScheduleProperties TdlgScheduleProperties::properties() const
{
    // Trimmed, so "  Name " compares equal to a stored "Name" and no change is seen.
    return ScheduleProperties{client_->text().trimmed(), year_->value()};
}

void TdlgScheduleProperties::check()
{
    const ScheduleProperties p = properties();
    problem_ = clientAndYearProblem(p.client, p.year);
    // Values left as they are change nothing, also when rows lie below the year shown.
    const bool changed = p.year != initial_.year || p.client != initial_.client;
    // The command is asked only for a valid, changed year, so an invalid year never reaches
    // rowsLifted.
    const int lifted = problem_.isEmpty() && changed ? command_.rowsLifted(p.year) : 0;
    message_->setStyleSheet(problem_.isEmpty() ? QString() : QStringLiteral("color: #a00000"));
    // Both %1 take the year and %2 the count: year 2025 with 3 lower rows gives "Строк графика с
    // годом ниже 2025: 3 — их год станет 2025."
    message_->setText(!problem_.isEmpty() ? problem_
                      : lifted > 0        ? QStringLiteral("Строк графика с годом ниже %1: %2 — их год станет %1.").arg(p.year).arg(lifted)
                                          : QString());
    // Only a problem blocks OK; rows being lifted are a notice, not a refusal.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem_.isEmpty());
}

} // namespace tabulon
