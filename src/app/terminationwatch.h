#pragma once
// Turns the signals that end a program from outside (SIGTERM: a shutdown, kill; SIGHUP: the
// session or terminal went away) into a call on the main thread, where the program can keep its
// unsaved changes and give up its lock before it ends. The signal handler itself only writes a
// byte into a pipe; the event loop reads it. On Windows a program with windows is told of a
// logout or a shutdown by its windows, so nothing is watched there.
#include <QObject>

class QSocketNotifier;

namespace tabulon {

class TerminationWatch : public QObject
{
    Q_OBJECT
public:
    explicit TerminationWatch(QObject *parent = nullptr);
    // Puts the default handling of the signals back.
    ~TerminationWatch() override;

    // Ends the process as signal would have by its default action.
    [[noreturn]] static void endAsSignalled(int signal);

Q_SIGNALS:
    void requested(int signal);

private:
    void readSignal();

    QSocketNotifier *notifier_ = nullptr;
};

} // namespace tabulon
