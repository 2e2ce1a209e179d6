#pragma once
// «Выбрать приборы...» of the import window: each instrument the catalogue could not decide on,
// once per text with the count of its lines («Манометр МП-999 — 3 строки») and, under it, the
// candidates when there are several. The user picks the instrument in the program's picker or leaves those
// lines out; every choice goes into the import at once.
#include "import/importsession.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace tabulon {

// Opens the instrument picker for a question at start (a candidate's id, or empty); the id
// chosen, or empty when the user cancelled.
using InstrumentPicker = std::function<QString(const import::InstrumentQuestion &, const QString &start)>;

class TdlgImportInstruments : public QDialog
{
    Q_OBJECT
public:
    TdlgImportInstruments(import::ImportSession &session, InstrumentPicker picker, QWidget *owner);

    QTreeWidget *list;
    QPushButton *bPick, *bLeaveOut, *bForget;

    // The instrument for the i-th text, in the picker (opened at the candidate selected, else at
    // the first); leaving its lines out; asking again.
    void pick(int i);
    void leaveOut(int i);
    void forget(int i);
    // «Манометр МП-999 — 3 строки».
    static QString questionText(const import::InstrumentQuestion &q);

Q_SIGNALS:
    // A choice went into the import: the window behind plans again.
    void choicesChanged();

private:
    void refresh();
    // The question of the selected line (a candidate's line: its question), or -1.
    int current() const;

    import::ImportSession &session_;
    InstrumentPicker picker_;
    std::vector<import::InstrumentQuestion> questions_;
};

} // namespace tabulon
