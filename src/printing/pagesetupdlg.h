#pragma once
// "Выбор принтера": paper, orientation, margins and the printer for the printouts of this run.
// Qt's own page-setup dialog offers no printer on Linux, so the program has its own. The
// dialog edits a choice; applying it to the printer of the run is left to the caller.
#include <QDialog>
#include <QHash>
#include <QPageLayout>
#include <QStringList>

class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QRadioButton;

namespace tabulon {

struct PageChoice
{
    QString printer; // empty: keep the printer as it is (no printer installed)
    QPageLayout layout;
};

// The choice a printer holds now.
PageChoice pageChoiceOf(const QPrinter &printer);
// Sets printer to the choice: the printer first (it brings its own paper list), then the layout.
void applyPageChoice(QPrinter &printer, const PageChoice &choice);

class TdlgPageSetup : public QDialog
{
    Q_OBJECT
public:
    // printers: the installed printers; the printer's own one is preselected, else the default.
    // notes: a printer's state in a word or two («остановлен»), shown beside its name.
    TdlgPageSetup(const PageChoice &current, const QStringList &printers, const QString &defaultPrinter,
                  QWidget *owner, const QHash<QString, QString> &notes = {});

    QComboBox *cbPrinter;
    QComboBox *cbPaper;
    QRadioButton *rbPortrait, *rbLandscape;
    QDoubleSpinBox *edLeft, *edTop, *edRight, *edBottom;

    // What the controls hold.
    PageChoice choice() const;

private:
    void limitMargins();
};

} // namespace tabulon
