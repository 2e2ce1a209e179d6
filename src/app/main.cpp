// The program's entry: the application titled "Графики", the main window as its only window, and
// the data folder the command line names opened in it (startcommandline.h). tabulon-cli is the
// door for scripts.
#include "data/machine.h"
#include "data/recoverycopy.h"
#include "data/registry.h"
#include "helpcommands.h"
#include "mainform.h"
#include "qtdesktop.h"
#include "startcommandline.h"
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

void nameApplication()
{
    // The title "Графики" is given by each window itself: a display name would be appended to every
    // caption by the platform, and the main window's caption is "Графики <folder>" exactly.
    QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
    QCoreApplication::setOrganizationName(QStringLiteral("ORVEX"));
    QCoreApplication::setApplicationVersion(tabulon::fileVersion());
}

} // namespace

int main(int argc, char *argv[])
{
    tabulon::tuneMemoryAllocator();
    // Help and the version need no screen (a terminal over ssh, help2man at a package build).
    if (tabulon::asksForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        const std::unique_ptr<QTranslator> qtRussian = tabulon::installQtTranslations(QCoreApplication::applicationDirPath());
        return tabulon::answer(tabulon::readStartCommandLine(app.arguments(), tabulon::fileVersion()));
    }
    QApplication app(argc, argv);
    nameApplication();
    // The desktop entry's name: the window belongs to the menu's «Графики» and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.orvex.tabulon"));
    QApplication::setWindowIcon(tabulon::applicationIcon());
    // Russian only: Qt's dialogs and buttons, their numbers and paper units, whatever the system's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const std::unique_ptr<QTranslator> qtRussian = tabulon::installQtTranslations(QCoreApplication::applicationDirPath());
    const tabulon::StartRequest start = tabulon::readStartCommandLine(app.arguments(), tabulon::fileVersion());
    if (start.action != tabulon::StartRequest::Action::Run)
        return tabulon::answer(start);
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
        QTimer::singleShot(0, &window, [&] {
            // The folder asked for first: a recovery copy, offered next, is the newer work.
            if (!start.folder.isEmpty())
                window.mruListClick(start.folder);
            window.offerRecovery(recovery);
        });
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
