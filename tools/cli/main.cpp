// tabulon-cli: what the program does with a data folder, without a screen.
//   check FOLDER               load the folder and list every skipped row
//   resave FOLDER --to OUT [--accept-loss] [--ignore-lock]
//                              load the folder and write all its tables into OUT; refused when
//                              loading skipped anything, unless the loss is accepted, and into a
//                              folder open in the program elsewhere, unless the lock is ignored
//   report TEMPLATE FOLDER --format pdf|rtf|csv|html|txt|xls|xlsx|frp -o FILE [--within N]
//                              print a report template over the folder into a file; its rows
//                              falling due look N days ahead (else as far as the program does)
//   export FOLDER --format rtf|xls|xlsx|html|txt -o FILE
//                              write the schedule grid (its columns and every row) into a file
//   due FOLDER [--within N] [--format text|csv]
//                              list the schedule rows that are not in order, or that fall due
//                              within N days from today or have passed it (plancommands.cpp)
//   next-year FOLDER --to OUT [--accept-loss]
//                              write next year's schedule into an empty folder, with the report
//   new FOLDER --client NAME --year Y --catalogues DIR
//                              a new client's empty schedule with another folder's catalogues
//   import FILE --into FOLDER [...]
//                              a client's instrument list into the folder's schedule, with a line
//                              of the report for every line of the list (importcommand.cpp)
//   merge BASE MINE THEIRS --to OUT [--prefer mine|theirs]
//                              two users' changes since BASE put together into OUT (mergecommand.cpp)
// Loading applies the same rules as the program: years below the folder's are lifted, the
// instrument's values fill the row's empty copies, a repeated key keeps the first row.
#include "clisupport.h"
#include "data/document.h"
#include "data/machine.h"
#include "data/registry.h"
#include "data/documentview.h"
#include "grid/gridmodel.h"
#include "grid/gridsheet.h"
#include "export/gridexport.h"
#include "export/reportworkbook.h"
#include "export/schedulecolumns.h"
#include "report/exportfilters.h"
#include "report/report.h"
#include "report/reportfonts.h"
#include "report/reporterror.h"
#include "schedule/duewindow.h"
#include "schedule/schedulereportsource.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QTextStream>
#include <map>
#include <memory>

using namespace tabulon;
using namespace tabulon::cli;

namespace {

int check(const QStringList &args)
{
    if (args.size() != 1)
        return usage(QStringLiteral("check ожидает одну папку"));
    LoadedFolder loaded;
    Document &doc = loaded.doc;
    QString problem;
    if (!loaded.load(args[0], problem))
        return fail(problem);
    const LoadReport &report = doc.loadReport();
    out() << report.text();
    out() << QStringLiteral("Строк графика: %1, заводских номеров: %2")
                 .arg(doc.tables().tSchedule.totalRowCount())
                 .arg(doc.tables().tVendorNumbers.totalRowCount());
    if (const int records = doc.tables().tVerifications.totalRowCount(); records > 0)
        out() << QStringLiteral(", записей о поверке: %1").arg(records);
    out() << QStringLiteral(", пропущено: %1").arg(report.lossCount());
    if (report.count() > report.lossCount())
        out() << QStringLiteral(", замечаний: %1").arg(report.count() - report.lossCount());
    out() << Qt::endl;
    return report.hasLoss() ? 1 : 0;
}

int resave(const QStringList &args)
{
    Arguments a;
    const QString acceptLoss = QStringLiteral("--accept-loss");
    QStringList rest = args;
    const bool lossAccepted = rest.removeAll(acceptLoss) > 0;
    const QString ignoreLock = QStringLiteral("--ignore-lock");
    const bool lockIgnored = rest.removeAll(ignoreLock) > 0;
    if (const QString error = parseArguments(rest, {QStringLiteral("--to")}, 1, a); !error.isEmpty())
        return usage(error);
    const QString folder = a.positional.value(0), target = a.value("--to");
    if (folder.isEmpty() || target.isEmpty())
        return usage(QStringLiteral("resave ожидает папку и --to OUT"));
    // A folder someone has open in the program, or another command writes, is not written behind
    // their back; the lock is ours from before loading (the folder may be the one written) to the
    // end of the write.
    FolderWrite write;
    if (const QString problem = write.begin(target, ignoreLock, lockIgnored); !problem.isEmpty())
        return fail(problem);
    LoadedFolder loaded;
    Document &doc = loaded.doc;
    QString problem;
    if (!loaded.load(folder, problem))
        return fail(problem);
    // Writing what was loaded would drop what loading skipped: only when the user says so.
    if (doc.loadReport().hasLoss() && !lossAccepted) {
        err() << doc.loadReport().text();
        return fail(QStringLiteral("при загрузке пропущено: %1; ничего не записано. Чтобы записать папку без "
                                   "пропущенного, добавьте %2")
                        .arg(doc.loadReport().lossCount())
                        .arg(acceptLoss));
    }
    bool ok = false;
    try {
        ok = doc.saveAs(QFileInfo(target).absoluteFilePath());
    } catch (const memtable::DbError &e) {
        return fail(e.text());
    }
    if (!ok && doc.lastSaveLeftChanges())
        return fail(QStringLiteral("папка «%1» записана не вся (что изменено и где прежние версии, сказано выше)").arg(target));
    if (!ok)
        return fail(QStringLiteral("папка «%1» не записана; файлы в ней не изменены").arg(target));
    if (doc.loadReport().hasLoss())
        err() << QStringLiteral("tabulon-cli: записано без пропущенного при загрузке (%1; подробности: "
                                "tabulon-cli check)")
                     .arg(doc.loadReport().lossCount())
              << Qt::endl;
    return 0;
}

int printReport(const QStringList &args)
{
    Arguments a;
    if (const QString error = parseArguments(args, {QStringLiteral("--format"), QStringLiteral("-o"), QStringLiteral("--within")}, 2, a);
        !error.isEmpty())
        return usage(error);
    // The rows falling due look as far ahead as the program does for this user, unless told.
    DueWindow window(Machine::native(), DueWindow::storedDays(Registry()));
    if (a.options.count(QStringLiteral("--within"))) {
        bool ok = false;
        const int days = a.value("--within").toInt(&ok);
        if (!ok || !DueWindow::validDays(days))
            return usage(QStringLiteral("--within ожидает число дней от 0 до %1").arg(DueWindow::kMaxDays));
        window.setDays(days);
    }
    const QString templatePath = a.positional.value(0), folder = a.positional.value(1);
    const QString format = a.value("--format"), output = a.value("-o");
    if (templatePath.isEmpty() || folder.isEmpty() || format.isEmpty() || output.isEmpty())
        return usage(QStringLiteral("report ожидает шаблон, папку, --format и -o FILE"));
    std::unique_ptr<report::ExportFilter> filter = createReportExportFilter(format);
    if (!filter)
        return usage(QStringLiteral("неизвестный формат «%1» (%2)").arg(format, reportExportKeys().join(u'|')));

    LoadedFolder loaded;
    Document &doc = loaded.doc;
    QString problem;
    if (!loaded.load(folder, problem))
        return fail(problem);
    // What the main window's templates read, grouped by kind as there.
    ScheduleReportSource source(doc.tables(), &window);

    report::Report engine;
    engine.setDataSource(&source);
    try {
        if (!engine.LoadFromFile(templatePath))
            return fail(QStringLiteral("шаблон «%1» не найден").arg(templatePath));
        engine.SetTitle(QFileInfo(templatePath).completeBaseName());
        engine.PrepareReport();
        engine.ExportTo(*filter, output);
    } catch (const report::ReportError &e) {
        return fail(e.text());
    }
    for (const QString &w : engine.warnings())
        err() << QStringLiteral("tabulon-cli: предупреждение: ") << w << Qt::endl;
    out() << QStringLiteral("Страниц: %1, файл: %2").arg(engine.prepared().pages.size()).arg(output) << Qt::endl;
    return 0;
}

int exportSchedule(const QStringList &args)
{
    Arguments a;
    if (const QString error = parseArguments(args, {QStringLiteral("--format"), QStringLiteral("-o")}, 1, a); !error.isEmpty())
        return usage(error);
    const QString folder = a.positional.value(0), format = a.value("--format"), output = a.value("-o");
    if (folder.isEmpty() || format.isEmpty() || output.isEmpty())
        return usage(QStringLiteral("export ожидает папку, --format и -o FILE"));
    GridExportFormat kind;
    if (!gridExportFormatFromKey(format, &kind))
        return usage(QStringLiteral("неизвестный формат «%1» (rtf|xls|xlsx|html|txt)").arg(format));

    LoadedFolder loaded;
    Document &doc = loaded.doc;
    QString problem;
    if (!loaded.load(folder, problem))
        return fail(problem);
    const grid::GridSheet sheet = scheduleExportSheet(doc.tables());
    QString error;
    if (!exportGridSheet(sheet, kind, output, &error, QStringLiteral("График")))
        return fail(error);
    out() << QStringLiteral("Строк: %1, столбцов: %2, файл: %3").arg(sheet.rows.size()).arg(sheet.columns.size()).arg(output)
          << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    tabulon::tuneMemoryAllocator();
    // Reports lay texts out with fonts, which needs the GUI application object; without a
    // screen it runs on the offscreen platform.
    const bool needsFonts = argc > 1 && qstrcmp(argv[1], "report") == 0;
    if (needsFonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (needsFonts) {
        app = std::make_unique<QGuiApplication>(argc, argv);
        report::registerReportFonts(); // the program's fonts, so that pages break where they do there
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return usage();
    if (args[0] == u"--help" || args[0] == u"-h")
        return help();
    if (args[0] == u"--version")
        return version();
    const QString command = args.takeFirst();
    try {
        if (command == u"check")
            return check(args);
        if (command == u"resave")
            return resave(args);
        if (command == u"report")
            return printReport(args);
        if (command == u"export")
            return exportSchedule(args);
        if (command == u"due")
            return listDue(args);
        if (command == u"next-year")
            return nextYear(args);
        if (command == u"new")
            return newSchedule(args);
        if (command == u"import")
            return importList(args);
        if (command == u"merge")
            return mergeFolders(args);
    } catch (const memtable::DbError &e) {
        return fail(e.text());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return usage(QStringLiteral("неизвестная команда «%1»").arg(command));
}
