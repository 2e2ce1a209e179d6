#pragma once
// «Файл» → «Новый график...»: the client's name, the year, where the catalogues come from and the
// new folder. What stands in the way is said under the fields as the user types; OK is offered
// only when nothing does.
#include "schedule/newschedulecommand.h"

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tabulon {

class Desktop;

class TdlgNewSchedule : public QDialog
{
public:
    // loadedFolder: the open folder (empty when none); shipped: the catalogues that come with the
    // program (empty when not found).
    TdlgNewSchedule(Desktop &desktop, const QString &loadedFolder, const QString &shipped, int year, QWidget *parent);

    NewSchedule request() const;
    QString problem() const { return problem_; }

    QLineEdit *clientEdit() const { return client_; }
    QSpinBox *yearBox() const { return year_; }
    QLineEdit *targetEdit() const { return target_; }
    QLineEdit *otherCataloguesEdit() const { return otherFolder_; }
    QRadioButton *fromOpen() const { return fromOpen_; }
    QRadioButton *fromShipped() const { return fromShipped_; }
    QRadioButton *fromOther() const { return fromOther_; }
    QDialogButtonBox *buttons() const { return buttons_; }

    // The catalogues shipped with the program: the demo folder installed beside it.
    static QString shippedCatalogues();

private:
    void check();
    QString chooseInto(QLineEdit *edit, const QString &title);

    Desktop &desktop_;
    QString loadedFolder_, shipped_;
    QLineEdit *client_, *target_, *otherFolder_;
    QSpinBox *year_;
    QRadioButton *fromOpen_, *fromShipped_, *fromOther_;
    QLabel *problemLabel_;
    QDialogButtonBox *buttons_;
    QString problem_;
};

} // namespace tabulon
