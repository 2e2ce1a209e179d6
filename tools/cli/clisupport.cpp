/*
 * Implements what the tabulon-cli commands share: output streams, the help, version and usage
 * printers, failure reporting, an argument splitter and the guard for a folder being written. Exit
 * codes follow one scheme: 0 after help or version, 2 from usage() for a wrong command line, and 1
 * from fail() for work that could not be done. A command passes its arguments to parseArguments
 * and hands any error text to usage(), so the problem and the command list land on standard error.
 * A writing command keeps a FolderWrite alive for the whole write; begin() makes the folder and
 * takes its lock, and the destructor gives both up.
 */
#include "clisupport.h"

#include <QDir>

namespace tabulon::cli {

// One stream for the whole process, made on first use, so every command writes through the same
// buffer; text shows only after a flush or endl, which is why each printer here ends with one.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Kept apart from out() so that help and version leave standard error empty and errors leave
// standard output empty.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

namespace {

// Printed by help() on standard output and by usage() on standard error, so its first line appears
// on whichever stream the exit code selects.
const char *const kUsage =
    "Использование: tabulon-cli КОМАНДА [АРГУМЕНТЫ]\n"
    "Команды для папок данных «Графиков» без окна программы.\n"
    "\n"
    "Команды:\n"
    "  tabulon-cli check FOLDER\n"
    "      загрузить папку данных и перечислить пропущенные строки (файл, строка, причина);\n"
    "      код выхода 0 — ничего не пропущено, 1 — есть пропуски\n"
    "  tabulon-cli resave FOLDER --to OUT [--accept-loss] [--ignore-lock]\n"
    "      загрузить папку и записать все её таблицы в папку OUT, как «Сохранить как...»;\n"
    "      если при загрузке что-то пропущено, ничего не записывается (код 1), пока не указан\n"
    "      --accept-loss: тогда пропущенное при загрузке в OUT не попадёт; в папку, открытую\n"
    "      в программе другим пользователем или записываемую другой командой, ничего не\n"
    "      записывается без --ignore-lock\n"
    "  tabulon-cli report TEMPLATE FOLDER --format pdf|rtf|csv|html|txt|xls|xlsx|frp -o FILE\n"
    "                     [--within N]\n"
    "      загрузить папку и напечатать шаблон отчёта (.frf) в файл; графики группируются\n"
    "      по видам измерений, как при печати из главного окна; приборы со сроком поверки\n"
    "      (набор Due) — в ближайшие N дней, без --within — столько, сколько задано в программе\n"
    "  tabulon-cli export FOLDER --format rtf|xls|xlsx|html|txt -o FILE\n"
    "      загрузить папку и выгрузить таблицу графика (столбцы и все строки главного окна) в файл\n"
    "  tabulon-cli due FOLDER [--within N] [--format text|csv]\n"
    "      перечислить строки графика не в порядке (состояние, прибор, подразделение, месяц,\n"
    "      срок поверки); код выхода 1, если есть просроченные. С --within N — строки со сроком\n"
    "      поверки в ближайшие N дней от сегодняшнего и с истёкшим сроком (состояние, прибор, тип,\n"
    "      подразделение, месяц, срок, дней до срока); код выхода 1, если срок где-то истёк.\n"
    "      csv — через точку с запятой, UTF-8, для Excel и LibreOffice\n"
    "  tabulon-cli next-year FOLDER --to OUT [--accept-loss]\n"
    "      записать в пустую папку OUT график на следующий год и вывести отчёт о планировании;\n"
    "      папка FOLDER не меняется; после пропусков при загрузке — только с --accept-loss\n"
    "  tabulon-cli new FOLDER --client NAME --year Y --catalogues DIR\n"
    "      создать пустую папку графика заказчика NAME на год Y со справочниками папки DIR,\n"
    "      как «Файл» → «Новый график...»\n"
    "  tabulon-cli import FILE --into FOLDER [--sheet N] [--map MAPPING] [--month M]\n"
    "                    [--department NAME] [--kind NAME] [--category NAME] [--place NAME]\n"
    "                    [--maintenance NAME] [--dry-run] [--accept-loss]\n"
    "      добавить в график папки FOLDER список приборов заказчика (.xlsx, .ods, .csv; лист N,\n"
    "      с 1) и вывести, что стало с каждой строкой списка; всё записывается одним сохранением\n"
    "      или не записывается ничего. Столбцы находятся по заголовкам; MAPPING задаёт их так:\n"
    "      \"0=name;1=model;2=serial\" (столбцы с 0; поля name, model, class, low, high, serial,\n"
    "      count, defective, department, month, lastdate, work, category, place, maintenance,\n"
    "      notes). --month и остальные — для строк, где столбца нет или ячейка пуста (справочник\n"
    "      из одной записи подставляется сам). Если строки списка пропущены (прибор не найден,\n"
    "      строка уже есть в графике...), ничего не записывается (код 1), пока не указан\n"
    "      --accept-loss; --dry-run только выводит отчёт\n"
    "  tabulon-cli merge BASE MINE THEIRS --to OUT [--prefer mine|theirs] [--accept-loss]\n"
    "      объединить изменения двух пользователей: MINE и THEIRS — две копии папки BASE, изменённые\n"
    "      каждая по-своему; строки графика и заводские номера сводятся построчно, справочники и\n"
    "      config.ini — целыми файлами. Каждый конфликт (обе стороны изменили одно и то же\n"
    "      по-разному) выводится строкой; если они есть, ничего не записывается (код 1), пока\n"
    "      --prefer не решит все в пользу одной стороны. OUT — новая или пустая папка\n";

// Only --help prints these: after an error the list of commands is what helps.
const char *const kHelpEnd =
    "\n"
    "Параметры:\n"
    "  -h, --help     показать эту справку\n"
    "      --version  показать версию программы\n"
    "\n"
    "Код выхода 2 — ошибка в командной строке (неизвестная команда, лишний или недостающий\n"
    "аргумент): что не так и список команд выводятся в стандартный поток ошибок.\n";

} // namespace

int help()
{
    // A flush rather than endl, since both texts already end in a newline.
    out() << QString::fromUtf8(kUsage) << QString::fromUtf8(kHelpEnd) << Qt::flush;
    return 0;
}

int version()
{
    // The form help2man reads: program (package) version.
    out() << QStringLiteral("tabulon-cli (Графики) %1").arg(QStringLiteral(TABULON_VERSION)) << Qt::endl;
    return 0;
}

// With an empty problem only the usage text is printed, without the "tabulon-cli: " line.
int usage(const QString &problem)
{
    if (!problem.isEmpty())
        err() << "tabulon-cli: " << problem << Qt::endl;
    err() << QString::fromUtf8(kUsage) << Qt::flush;
    return 2;
}

// Exit code 1 marks a failure of the work itself, kept apart from the command-line errors that
// usage() reports with 2.
int fail(const QString &text)
{
    err() << "tabulon-cli: " << text << Qt::endl;
    return 1;
}

// An option named in optionNames takes the next argument as its value, and a repeated option keeps
// its last value. Flags that stand alone must be removed by the caller first, or they are refused
// as not understood. For example, {"F", "--to", "O"} with {"--to"} and maxPositional 1 gives
// positional {"F"} and the option --to set to "O".
QString parseArguments(const QStringList &args, const QStringList &optionNames, int maxPositional, Arguments &out)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        // An option name given as the last argument has no value, so it falls through to the dash
        // check and is reported as not understood.
        if (optionNames.contains(args[i]) && i + 1 < args.size()) {
            out.options[args[i]] = args[i + 1];
            ++i;
        } else if (args[i].startsWith(u'-'))
            return QStringLiteral("непонятный аргумент «%1»").arg(args[i]);
        else if (out.positional.size() < maxPositional)
            out.positional << args[i];
        else
            return QStringLiteral("лишний аргумент «%1»").arg(args[i]);
    }
    // An empty text means the arguments were accepted.
    return {};
}

FolderWrite::~FolderWrite()
{
    // The lock is released first; rmdir removes only an empty directory, so a folder that received
    // any file stays in place.
    lock_.release();
    if (!made_.isEmpty())
        QDir().rmdir(made_); // only while empty
}

QString FolderWrite::begin(const QString &folder, const QString &ignoreOption, bool ignored)
{
    // Works on the absolute path, so the inspection, the acquire and the later rmdir all name the
    // same directory.
    const QString path = QFileInfo(folder).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        // mkpath also makes missing parents, but only the innermost path is kept in made_, so only
        // that folder can be removed by the destructor.
        if (!QDir().mkpath(path))
            return QStringLiteral("не удалось создать папку «%1»").arg(folder);
        made_ = path;
    }
    // Builds the refusal; the hint about ignoreOption is added only when the caller names such an
    // option, so import, which calls begin(folder), gets no hint.
    auto held = [&](const LockInfo &info) {
        QString text = QStringLiteral("папка «%1» открыта %2; ничего не записано").arg(folder, FolderLock::describe(info));
        if (!ignoreOption.isEmpty())
            text += QStringLiteral(". Чтобы записать её всё равно, добавьте %1").arg(ignoreOption);
        return text;
    };
    const LockInfo info = lock_.inspect(path);
    if (info.state == LockInfo::State::Held) {
        // A held lock that is ignored returns success without acquiring, so the folder is written
        // while the other holder keeps its lock.
        if (ignored)
            return {};
        return held(info);
    }
    // Inspection and acquire are separate steps, so another writer can take the lock between them;
    // the lock is inspected again to tell that case apart from other failures.
    if (!lock_.acquire(path, true)) {
        // Most likely another writer that started at the same moment.
        const LockInfo now = lock_.inspect(path);
        // Here, unlike in the check above, a lock that is held and ignored does not succeed: it
        // ends in the error text with lock_.error().
        if (now.state == LockInfo::State::Held && !ignored)
            return held(now);
        return QStringLiteral("папку «%1» не удалось заблокировать для записи (%2); ничего не записано")
            .arg(folder, lock_.error());
    }
    // A stale lock is reported only after the acquire succeeded, that is, once it has been taken
    // over; the note goes to standard error and stays out of the command's output.
    if (info.state == LockInfo::State::Stale)
        err() << QStringLiteral("tabulon-cli: снята устаревшая блокировка папки «%1» (она была открыта %2)")
                     .arg(folder, FolderLock::describe(info))
              << Qt::endl;
    return {};
}

} // namespace tabulon::cli
