// The program's entry: the application titled "Графики", the main window as its only window, no
// folder opened. The command line is not used: tabulon-cli is the door for scripts.
#include "data/machine.h"
#include "data/recoverycopy.h"
#include "data/registry.h"
#include "helpcommands.h"
#include "mainform.h"
#include "qtdesktop.h"
#include "terminationwatch.h"
#include "translations.h"
#include "report/reportfonts.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <exception>

namespace {

void showStartError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Графики"), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    tabulon::tuneMemoryAllocator();
    QApplication app(argc, argv);
    // The title "Графики" is given by each window itself: a display name would be appended to every
    // caption by the platform, and the main window's caption is "Графики <folder>" exactly.
    QApplication::setApplicationName(QStringLiteral("Tabulon"));
    QApplication::setOrganizationName(QStringLiteral("ORVEX"));
    QApplication::setWindowIcon(tabulon::applicationIcon());
    // Russian only: Qt's dialogs and buttons, their numbers and paper units, whatever the system's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const std::unique_ptr<QTranslator> qtRussian = tabulon::installQtTranslations(QCoreApplication::applicationDirPath());
    tabulon::installRussianFileDialogs();
    tabulon::report::registerReportFonts();
    try {
        tabulon::Registry registry;
        tabulon::QtDesktop desktop;
        tabulon::TfmMain window(desktop, registry, QCoreApplication::applicationDirPath());
        desktop.setOwner(&window);
        // Ended from outside (a logout, a shutdown, kill): nobody is there to answer a question,
        // so the unsaved changes go into a recovery copy, the folder's lock is given up, and
        // the program ends at once, whatever window or question is open.
        tabulon::RecoveryCopies recovery(tabulon::RecoveryCopies::defaultRoot());
        tabulon::TerminationWatch termination;
        QObject::connect(&termination, &tabulon::TerminationWatch::requested, [&](int signal) {
            recovery.keepAndRelease(window.document(), window.commands(), QDateTime::currentDateTimeUtc());
            tabulon::TerminationWatch::endAsSignalled(signal);
        });
        window.show();
        QTimer::singleShot(0, &window, [&] { window.offerRecovery(recovery); });
        app.exec();
    } catch (const tabulon::RegistryError &e) {
        showStartError(e.text());
    } catch (const std::exception &e) {
        showStartError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showStartError(QString());
    }
    return 0;
}
