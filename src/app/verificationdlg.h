#pragma once
// TdlgVerification, «Поверка экземпляра»: one verification record of a unit to enter or correct
// (date, certificate, valid until, result, notes). It only gathers the values; the serial-number
// window stores them through UnitVerifications, whose rules check them.
#include "schedule/unitverifications.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace tabulon {

class TdlgVerification : public QDialog
{
    Q_OBJECT
public:
    // interval: the instrument's interval in months, from which a valid-until date is offered
    // as long as the user has not set one.
    TdlgVerification(const QString &vendorNumber, const VerificationEntry &entry, int intervalMonths, bool correcting,
                     QWidget *parent);

    VerificationEntry entry() const;
    // Stores what OK gives; the dialog closes only when it returns true (a record the rules
    // refuse keeps what was typed).
    std::function<bool(const VerificationEntry &)> onAccept;
    void accept() override;

    QDateEdit *edDate;
    QLineEdit *edCertificate;
    QCheckBox *cbValidUntil;
    QDateEdit *edValidUntil;
    QComboBox *cbResult;
    QLineEdit *edNotes;

private:
    void dateChanged();
    void resultChanged();

    int interval_;
    bool validUntilTouched_ = false;
};

} // namespace tabulon
