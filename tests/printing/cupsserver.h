#pragma once
// A CUPS server of a test's own: cupsd in the foreground with its configuration, spool, logs and
// socket in a temporary folder, no port and no system queue touched. Queues are made and put in a
// state with the system's lpadmin, cupsreject and cupsdisable pointed at its socket.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tabulon::test {

class CupsServer
{
public:
    // Starts the server; why it could not (CUPS not installed, cupsd would not start) is in
    // *whyNot and nullptr is returned.
    static std::unique_ptr<CupsServer> start(QString *whyNot);
    ~CupsServer();

    // Where libcups finds the server (CUPS_SERVER).
    QString socket() const;

    // A queue writing to device ("file:///dev/null"), accepting and running, raw unless extra
    // (more lpadmin options) gives a PPD with -P. False with the tool's words in *error.
    bool addQueue(const QString &name, const QString &device, const QStringList &extra = {}, QString *error = nullptr);
    bool reject(const QString &name, const QString &reason = {});
    bool stop(const QString &name, const QString &reason = {});
    bool remove(const QString &name);
    // A device whose backend fails at once, as a printer's port that is not there.
    QString failingDevice() const { return failingDevice_; }
    // The cups-pdf backend is there and this process may run it (it only runs as root).
    static bool havePdfBackend();
    QString errorLog() const;

private:
    CupsServer() = default;
    bool run(const QString &tool, const QStringList &args, QString *error = nullptr);

    QTemporaryDir dir_;
    QProcess cupsd_;
    QString failingDevice_;
};

} // namespace tabulon::test
