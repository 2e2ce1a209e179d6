/*
 * Shows long report work as a window-modal progress dialog that appears only after the work has
 * run for a moment. advance maps the share done onto a fixed scale, keeps events flowing so
 * «Отмена» can be clicked, and reports whether the work should go on.
 */
#include "progressbox.h"

#include <QApplication>
#include <QProgressDialog>
#include <cmath>

namespace tabulon::report {

namespace {
constexpr int kSteps = 1000;
constexpr int kShowAfterMs = 400; // quicker work shows no window at all
}

ProgressBox::ProgressBox(const QString &text, QWidget *parent)
    : dialog_(new QProgressDialog(text, QStringLiteral("Отмена"), 0, kSteps, parent))
{
    dialog_->setWindowTitle(QStringLiteral("Графики"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(kShowAfterMs);
    dialog_->setAutoClose(false);
    // Neither reaching the maximum nor a cancel hides or resets the box.
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
    sinceEvents_.start();
}

ProgressBox::~ProgressBox()
{
    delete dialog_.data();
}

bool ProgressBox::advance(double share)
{
    // The QPointer is null once the dialog is gone, and the work is then told to stop.
    if (!dialog_)
        return false;
    // The share is clamped to 0..1 and scaled to 1000 steps, so 0.4567 gives 457.
    const int value = int(std::lround(std::clamp(share, 0.0, 1.0) * kSteps));
    if (value != dialog_->value())
        dialog_->setValue(value); // a window-modal box lets its own events through here
    else if (sinceEvents_.elapsed() > 50)
        QCoreApplication::processEvents(); // a click on «Отмена» between steps
    if (sinceEvents_.elapsed() > 50)
        sinceEvents_.restart();
    return !dialog_->wasCanceled();
}

std::unique_ptr<ReportProgress> progressBox(const QString &text)
{
    return std::make_unique<ProgressBox>(text, QApplication::activeWindow());
}

} // namespace tabulon::report
