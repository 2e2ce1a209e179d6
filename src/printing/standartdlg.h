#pragma once
// TdlgStandart: the base of the program's dialogs. A fixed-border window centred on its owner,
// with a bottom panel holding "ОК" (the default button) and "Отмена" (Esc) at its right edge.
#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tabulon {

class TdlgStandart : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgStandart(QWidget *owner);

    QWidget *pnBottom;
    QHBoxLayout *pnBottomLayout; // the buttons sit at its right end; a derived dialog adds at the left
    QPushButton *bOk;
    QPushButton *bCancel;

protected:
    // The area above the bottom panel, where a derived dialog puts its controls.
    QWidget *clientArea() const { return client_; }
    void showEvent(QShowEvent *e) override;

private:
    QWidget *client_;
};

} // namespace tabulon
