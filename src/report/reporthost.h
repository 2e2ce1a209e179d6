#pragma once
// What the engine's windows (preview, designer) and its printing ask of the program: showing an
// error, asking a question, choosing a file, showing the warnings of a preparation. The program
// answers through its Desktop; without a host the engine uses plain Qt dialogs.
#include <QString>
#include <QStringList>

class QWidget;

namespace tabulon::report {

class ReportHost
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~ReportHost() = default;
    // The application's error message.
    virtual void showError(const QString &text) = 0;
    // A message for information only (the preview's keys), with OK.
    virtual void showInformation(const QString &caption, const QString &text) = 0;
    // A question with Yes, No and Cancel, Yes the default; closing the box is Cancel.
    virtual Answer ask(const QString &caption, const QString &text) = 0;
    // A file to open or to save, filters as "Описание (*.ext)"; start is the folder to open in
    // or, for saving, the file name offered there (empty: wherever the dialog likes);
    // selectedFilter in and out. Empty when cancelled.
    virtual QString chooseOpenFile(const QString &title, const QString &start, const QStringList &filters, int *selectedFilter) = 0;
    virtual QString chooseSaveFile(const QString &title, const QString &start, const QStringList &filters, int *selectedFilter) = 0;
    // The warnings of a preparation, in a window that does not block: near is the window the
    // user works in (the preview, the print dialog, the designer).
    virtual void showWarnings(const QString &reportName, const QStringList &warnings, QWidget *near) = 0;
    // The folder the program lists templates from: a new template is saved there first.
    virtual QString templateFolder() const { return {}; }
};

// The host used when the program gave none: message boxes, Qt's file dialogs, the warnings window.
ReportHost &plainReportHost();

} // namespace tabulon::report
