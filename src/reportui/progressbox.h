#pragma once
// The progress of long report work as a window: it appears only once the work has lasted a
// moment, shows the share done, and its «Отмена» stops the work.
#include "report/reporthost.h"

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

#include <QProgressDialog>
class QWidget;

namespace tabulon::report {

class ProgressBox : public ReportProgress
{
public:
    ProgressBox(const QString &text, QWidget *parent);
    ~ProgressBox() override;
    bool advance(double share) override;
    QProgressDialog *dialog() const { return dialog_; }

private:
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer sinceEvents_;
};

// What a host returns from startProgress: a box over the active window.
std::unique_ptr<ReportProgress> progressBox(const QString &text);

} // namespace tabulon::report
