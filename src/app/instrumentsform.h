#pragma once
// TfmInstruments, "Приборы": the instrument picker. Groups above (with their filter row), the
// instruments of the current group below, OK and Отмена at the bottom. The main window makes one
// on first use and keeps it; it is shown modally and hidden again on closing.
#include "storageform.h"

class QEventLoop;
class QPushButton;
class QSplitter;

namespace tabulon {

class TableSet;

class TfmInstruments : public TfmStorage
{
    Q_OBJECT
public:
    TfmInstruments(Desktop &desktop, Registry &registry, TableSet &tables, QWidget *owner);

    enum class ModalResult { None, Ok, Cancel };

    QSplitter *Splitter1;
    grid::DataGrid *dbgInstruments;
    QWidget *Panel1;
    QPushButton *bOk;
    QPushButton *bCancel;

    // Shows the window modally and returns how it was closed (the close box and Esc: Cancel).
    ModalResult showModal();
    ModalResult modalResult() const { return modalResult_; }
    // The instrument current in the lower list, or null when the group has none.
    QVariant chosenInstrumentId();
    // Makes an instrument current: its group in the upper list, the instrument in the lower one.
    void showInstrument(const QVariant &id);
    // Pick-one: the picker opened for what a client's list names («Манометр МП-999», in the
    // caption), at start when given; the instrument chosen, or null when cancelled. The groups'
    // filters are cleared afterwards, as after a choice for a schedule row.
    QVariant pickOne(const QString &what, const QVariant &start);

    void FormClose(CloseAction &action) override;
    void acPrintUpdate(QAction *sender) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void closeWith(ModalResult result);

    TableSet &tables_;
    ModalResult modalResult_ = ModalResult::None;
    QEventLoop *loop_ = nullptr;
};

} // namespace tabulon
