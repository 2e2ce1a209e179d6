/*
 * Runs a private cupsd for tests and drives it with the system's CUPS tools. start() finds cupsd
 * and lpadmin, builds a temporary tree with spool, cache, state and log folders, and writes
 * cupsd.conf and cups-files.conf pointing into that tree and at a Unix socket inside it. It then
 * launches cupsd in the foreground and polls until lpstat answers through that socket. Every queue
 * helper goes through run(), which passes -h with the socket path, so each command reaches this
 * server and not the system's. Ownership, ServerBin and the failing device all depend on whether
 * the process runs as root.
 */
#include "cupsserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tabulon::test {

namespace {

// Searched only when PATH has no match for the name, so these folders are a fallback and never
// override PATH.
const QStringList kSbin{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")};

// Returns an empty string when neither PATH nor kSbin holds the program; start() treats that as
// CUPS not being installed.
QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, kSbin) : found;
}

// Truncates any existing file, and succeeds only when the file opens and every UTF-8 byte of text
// is written, so a short write counts as failure.
bool write(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// Each early return drops server, which stops cupsd if it has started and lets the temporary
// directory go with it. *whyNot is written on every failure, so the caller must pass a valid
// pointer.
std::unique_ptr<CupsServer> CupsServer::start(QString *whyNot)
{
    const QString cupsd = tool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty() || tool(QStringLiteral("lpadmin")).isEmpty()) {
        *whyNot = QStringLiteral("CUPS is not installed (cupsd, lpadmin)");
        return nullptr;
    }
    // The constructor is private, so start() is the only way to get a server; dir_ exists from
    // this point on.
    std::unique_ptr<CupsServer> server(new CupsServer);
    const QString d = server->dir_.path();
    for (const char *sub : {"spool", "spool/tmp", "cache", "state", "log"})
        QDir(d).mkpath(QString::fromLatin1(sub));
    // cupsd run by root hands the jobs to filters and backends as an unprivileged user, which
    // must reach the spool; run by anyone else it stays that user.
    const bool root = geteuid() == 0;
    const struct passwd *me = getpwuid(geteuid());
    const struct group *myGroup = getgrgid(getegid());
    // Root runs the server as lp:lp and needs no names, so a nameless user or group is fatal only
    // for non-root.
    if (!root && (!me || !myGroup)) {
        *whyNot = QStringLiteral("this process's user or group has no name");
        return nullptr;
    }
    const QString user = root ? QStringLiteral("lp") : QString::fromLocal8Bit(me->pw_name);
    const QString group = root ? QStringLiteral("lp") : QString::fromLocal8Bit(myGroup->gr_name);
    if (root) {
        // Root-owned with only traverse rights for group and others, so the lp user can reach the
        // spool by path without listing the tree.
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                     | QFile::ExeOther);
        const struct group *lp = getgrnam("lp");
        // Both spool folders go to root:lp; a missing lp group fails the same way as a failed
        // chown.
        for (const char *sub : {"/spool", "/spool/tmp"})
            if (!lp || chown(QFile::encodeName(d + QLatin1String(sub)).constData(), 0, lp->gr_gid) != 0) {
                *whyNot = QStringLiteral("cannot hand the spool to the group lp");
                return nullptr;
            }
        // The group may only enter spool, but may read, write and enter spool/tmp, where filters
        // running as lp need to write.
        QFile::setPermissions(d + QStringLiteral("/spool"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                | QFile::ExeGroup);
        QFile::setPermissions(d + QStringLiteral("/spool/tmp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                    | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    }
    // Run by anyone but root, the system's backends that fail cleanly (serial) are not ours to run:
    // the server's programs are the system's, with a backend of our own that always fails.
    QString serverBin = QStringLiteral("/usr/lib/cups");
    // For non-root, ServerBin is a private folder of symlinks: one to each subfolder of
    // /usr/lib/cups except backend, and a backend folder holding links to each system backend file
    // plus the failing script.
    if (!root) {
        serverBin = d + QStringLiteral("/bin");
        QDir(d).mkpath(QStringLiteral("bin/backend"));
        for (const QFileInfo &sub : QDir(QStringLiteral("/usr/lib/cups")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (sub.fileName() != u"backend")
                QFile::link(sub.absoluteFilePath(), serverBin + u'/' + sub.fileName());
        for (const QFileInfo &b : QDir(QStringLiteral("/usr/lib/cups/backend")).entryInfoList(QDir::Files))
            QFile::link(b.absoluteFilePath(), serverBin + QStringLiteral("/backend/") + b.fileName());
        const QString failing = serverBin + QStringLiteral("/backend/failing");
        // Called with no arguments, which is how CUPS lists devices, the script reports one direct
        // device with the failing scheme; called for a job, it prints an error and exits 1.
        if (!write(failing, QStringLiteral("#!/bin/sh\n"
                                            "[ $# -eq 0 ] && { echo 'direct failing \"Unknown\" \"Failing port\"'; exit 0; }\n"
                                            "echo 'ERROR: Unable to open the port' >&2\n"
                                            "exit 1\n"))
            || !QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            *whyNot = QStringLiteral("cannot write a backend in %1").arg(serverBin);
            return nullptr;
        }
    }
    // Root uses the system serial backend on a port that does not exist; everyone else uses the
    // private failing backend written above.
    server->failingDevice_ = root ? QStringLiteral("serial:/dev/nonexistent-port") : QStringLiteral("failing:/");
    // The server listens only on the socket in d, lets every client use every location without
    // authentication, and keeps finished jobs in its history.
    const QString conf = QStringLiteral("Listen %1/cups.sock\n"
                                        "LogLevel info\n"
                                        "Browsing No\n"
                                        "WebInterface No\n"
                                        "DefaultAuthType None\n"
                                        "PreserveJobHistory Yes\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(d);
    // Every path stays under d. FileDevice Yes lets queues use file: device URIs, and SystemGroup
    // is root for root and the process's own group otherwise.
    const QString files = QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\nStateDir %1/state\n"
                                         "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                         "PageLog %1/log/page_log\n"
                                         "FileDevice Yes\nUser %2\nGroup %3\nSystemGroup %4\nServerBin %5\n")
                              .arg(d, user, group, root ? QStringLiteral("root") : group, serverBin);
    if (!write(d + QStringLiteral("/cupsd.conf"), conf) || !write(d + QStringLiteral("/cups-files.conf"), files)) {
        *whyNot = QStringLiteral("cannot write the configuration in %1").arg(d);
        return nullptr;
    }
    // Merged channels let a single readAll() return whatever cupsd printed when it exits early.
    server->cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that is killed (a timeout, a crash) takes its server with it.
    server->cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground as the child QProcess tracks, while -c and -s select the
    // two files written above.
    server->cupsd_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                                 QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
    if (!server->cupsd_.waitForStarted(5000)) {
        *whyNot = QStringLiteral("cupsd did not start: %1").arg(server->cupsd_.errorString());
        return nullptr;
    }
    // Ready once its socket takes a question.
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms for up to 10 s. An exiting cupsd fails at once with its output and error
    // log; success needs both the socket file and a zero exit from lpstat -r.
    while (waited.elapsed() < 10000) {
        if (server->cupsd_.state() != QProcess::Running) {
            *whyNot = QStringLiteral("cupsd stopped: %1 %2")
                          .arg(QString::fromLocal8Bit(server->cupsd_.readAll()), server->errorLog());
            return nullptr;
        }
        if (QFileInfo::exists(server->socket())
            && server->run(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
            return server;
        QThread::msleep(50);
    }
    *whyNot = QStringLiteral("cupsd did not answer: %1").arg(server->errorLog());
    return nullptr;
}

// Sends SIGTERM, waits up to 5 s, then kills the process and waits up to another 2 s, so cupsd is
// gone before dir_ is removed.
CupsServer::~CupsServer()
{
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(5000))
        cupsd_.kill();
    cupsd_.waitForFinished(2000);
}

QString CupsServer::socket() const { return dir_.path() + QStringLiteral("/cups.sock"); }

// Returns an empty string when the log cannot be opened, for example before cupsd has written it.
QString CupsServer::errorLog() const
{
    QFile f(dir_.path() + QStringLiteral("/log/error_log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The tool is invoked as "name -h socket args…". It succeeds only on a normal exit with code 0
// within 10 s; otherwise *error, when given, gets the tool's name and its merged output.
bool CupsServer::run(const QString &name, const QStringList &args, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool(name), QStringList{QStringLiteral("-h"), socket()} + args);
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = name + u": " + QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool CupsServer::addQueue(const QString &name, const QString &device, const QStringList &extra, QString *error)
{
    QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), device};
    if (!extra.contains(QStringLiteral("-P")))
        args << QStringLiteral("-m") << QStringLiteral("raw");
    return run(QStringLiteral("lpadmin"), args + extra, error);
}

// Without a reason the arguments are just the queue name; with one, "-r reason" comes before it.
bool CupsServer::reject(const QString &name, const QString &reason)
{
    return run(QStringLiteral("cupsreject"),
               reason.isEmpty() ? QStringList{name} : QStringList{QStringLiteral("-r"), reason, name});
}

bool CupsServer::stop(const QString &name, const QString &reason)
{
    return run(QStringLiteral("cupsdisable"),
               reason.isEmpty() ? QStringList{name} : QStringList{QStringLiteral("-r"), reason, name});
}

// Passes no error pointer, so a failure shows only as false.
bool CupsServer::remove(const QString &name) { return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }

// True only when all three hold: the backend is executable, the process is root, and the cups-pdf
// PPD is present.
bool CupsServer::havePdfBackend()
{
    return access("/usr/lib/cups/backend/cups-pdf", X_OK) == 0 && geteuid() == 0
        && QFileInfo::exists(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
}

} // namespace tabulon::test
