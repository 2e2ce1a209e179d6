/*
 * Builds the dialog that enters or corrects one verification record from an entry, filling each
 * control from it, or from today's date when the entry has no date. A valid-until date is offered
 * from the verification date and the interval until that field is changed, and only a fit result
 * can have one. OK passes the gathered entry to onAccept, and the dialog closes only if that
 * accepts it; entry() reads the controls back.
 */
#include "verificationdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// Both date fields share this setup: day.month.year display, a calendar popup, and a range from
// 1900 to 2999.
QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    e->setMinimumDate(QDate(1900, 1, 1));
    e->setMaximumDate(QDate(2999, 12, 31));
    return e;
}

// The combo box lists its items in this order, so an item's index picks its result here;
// resultChanged relies on index 0 being Fit.
const VerificationResult kResults[] = {VerificationResult::Fit, VerificationResult::Unfit, VerificationResult::Withdrawn};

} // namespace

TdlgVerification::TdlgVerification(const QString &vendorNumber, const VerificationEntry &e, int intervalMonths,
                                   bool correcting, QWidget *parent)
    : QDialog(parent), interval_(intervalMonths)
{
    setObjectName(QStringLiteral("dlgVerification"));
    setWindowTitle(correcting ? QStringLiteral("Поверка заводского номера %1: исправление").arg(vendorNumber)
                              : QStringLiteral("Поверка заводского номера %1").arg(vendorNumber));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    edDate = dateEdit(this, QStringLiteral("edDate"));
    edDate->setDate(e.date.isValid() ? e.date : QDate::currentDate());
    form->addRow(QStringLiteral("Дата поверки:"), edDate);

    cbResult = new QComboBox(this);
    cbResult->setObjectName(QStringLiteral("cbResult"));
    for (VerificationResult r : kResults)
        cbResult->addItem(resultWord(r));
    // The position of the entry's result in kResults becomes the selected item.
    cbResult->setCurrentIndex(int(std::find(std::begin(kResults), std::end(kResults), e.result) - std::begin(kResults)));
    form->addRow(QStringLiteral("Результат:"), cbResult);

    edCertificate = new QLineEdit(e.certificate, this);
    edCertificate->setObjectName(QStringLiteral("edCertificate"));
    edCertificate->setMaxLength(60);
    edCertificate->setPlaceholderText(QStringLiteral("свидетельство или извещение о непригодности"));
    edCertificate->setMinimumWidth(360);
    form->addRow(QStringLiteral("Номер документа:"), edCertificate);

    cbValidUntil = new QCheckBox(QStringLiteral("Действительно до:"), this);
    cbValidUntil->setObjectName(QStringLiteral("cbValidUntil"));
    edValidUntil = dateEdit(this, QStringLiteral("edValidUntil"));
    cbValidUntil->setChecked(e.validUntil.isValid());
    // An entry without a valid-until date gets one offered from the date shown and the interval,
    // but the field starts disabled and unchecked.
    edValidUntil->setDate(e.validUntil.isValid() ? e.validUntil
                                                 : UnitVerifications::validUntilFor(edDate->date(), interval_));
    edValidUntil->setEnabled(e.validUntil.isValid());
    form->addRow(cbValidUntil, edValidUntil);
    // A record being corrected keeps its date as it is; a new one follows the date typed.
    validUntilTouched_ = correcting;

    edNotes = new QLineEdit(e.notes, this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setMaxLength(128);
    form->addRow(QStringLiteral("Примечание:"), edNotes);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("bCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(edDate, &QDateEdit::dateChanged, this, &TdlgVerification::dateChanged);
    // Any change to the valid-until date marks it as touched, after which dateChanged leaves it
    // alone.
    connect(edValidUntil, &QDateEdit::dateChanged, this, [this] { validUntilTouched_ = true; });
    connect(cbValidUntil, &QCheckBox::toggled, edValidUntil, &QWidget::setEnabled);
    connect(cbResult, &QComboBox::currentIndexChanged, this, &TdlgVerification::resultChanged);
    // Run once here so the check box and field match the starting result, e.g. a new Fit record
    // with a 12-month interval gets the box checked.
    resultChanged();
    // Today's date stands already: what is typed first is the document's number.
    edCertificate->setFocus();
}

void TdlgVerification::dateChanged()
{
    if (validUntilTouched_)
        return;
    // Blocking signals keeps this setDate from reaching the lambda that marks the date as touched,
    // which would stop every later update.
    const QSignalBlocker quiet(edValidUntil);
    edValidUntil->setDate(UnitVerifications::validUntilFor(edDate->date(), interval_));
}

void TdlgVerification::resultChanged()
{
    // Only a fit instrument gets a certificate with a term.
    const bool fit = cbResult->currentIndex() == 0;
    cbValidUntil->setEnabled(fit);
    // Leaving Fit clears the term; returning to Fit checks the box again only for an untouched
    // date with a positive interval.
    if (!fit)
        cbValidUntil->setChecked(false);
    else if (!validUntilTouched_ && interval_ > 0)
        cbValidUntil->setChecked(true);
    edValidUntil->setEnabled(fit && cbValidUntil->isChecked());
}

void TdlgVerification::accept()
{
    // With no onAccept set, OK closes at once; a false from it keeps the dialog open with
    // everything typed.
    if (!onAccept || onAccept(entry()))
        QDialog::accept();
}

VerificationEntry TdlgVerification::entry() const
{
    VerificationEntry e;
    e.date = edDate->date();
    e.certificate = edCertificate->text().trimmed();
    // An unchecked box gives a null date, meaning the record has no term.
    e.validUntil = cbValidUntil->isChecked() ? edValidUntil->date() : QDate();
    // The clamp maps an index outside 0..2 into the table; for example, -1 becomes Fit.
    e.result = kResults[std::clamp(cbResult->currentIndex(), 0, 2)];
    e.notes = edNotes->text().trimmed();
    return e;
}

} // namespace tabulon
