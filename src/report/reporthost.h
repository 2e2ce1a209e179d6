#pragma once
// What the report's windows (preview, designer) and its printing ask of the program: showing an
// error, asking a question, choosing a file, showing the warnings of a preparation. The program
// answers through its Desktop; the engine itself opens no window, so without a host it collects.
#include <QString>
#include <QStringList>
#include <memory>

class QObject;

namespace tabulon::report {

// Long work the user sees going on and may stop (reading a large prepared report).
class ReportProgress
{
public:
    virtual ~ReportProgress() = default;
    // share in 0..1; false once the user asked to stop.
    virtual bool advance(double share) = 0;
};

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
    // user works in (the preview, the print dialog, the designer), a widget or none.
    virtual void showWarnings(const QString &reportName, const QStringList &warnings, QObject *near) = 0;
    // The folder the program lists templates from: a new template is saved there first.
    virtual QString templateFolder() const { return {}; }
    // Shows that work has started (a window may appear only if it lasts); the work ends when the
    // object is destroyed. Null: nothing shown, nothing to stop.
    virtual std::unique_ptr<ReportProgress> startProgress(const QString &text) { return nullptr; }
};

// The host of a report nobody gave one: no window opens. Errors, information and warnings are
// kept to be read; a question is answered Cancel and a file choice is empty.
class CollectingReportHost : public ReportHost
{
public:
    void showError(const QString &text) override { errors_.append(text); }
    void showInformation(const QString &caption, const QString &text) override { informations_.append(text); }
    Answer ask(const QString &caption, const QString &text) override { return Answer::Cancel; }
    QString chooseOpenFile(const QString &, const QString &, const QStringList &, int *) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QStringList &, int *) override { return {}; }
    void showWarnings(const QString &reportName, const QStringList &warnings, QObject *near) override
    {
        warnings_ = warnings;
    }

    const QStringList &errors() const { return errors_; }
    const QStringList &informations() const { return informations_; }
    // The warnings shown last.
    const QStringList &warnings() const { return warnings_; }

private:
    QStringList errors_, informations_, warnings_;
};

} // namespace tabulon::report
