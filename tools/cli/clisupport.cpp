#include "clisupport.h"

#include <QDir>

namespace tabulon::cli {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

namespace {

const char *const kUsage =
    "Использование:\n"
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
    "      загрузить папку и напечатать шаблон отчёта (.frf) в файл; графики группируются\n"
    "      по видам измерений, как при печати из главного окна\n"
    "  tabulon-cli export FOLDER --format rtf|xls|xlsx|html|txt -o FILE\n"
    "      загрузить папку и выгрузить таблицу графика (столбцы и все строки главного окна) в файл\n"
    "  tabulon-cli due FOLDER\n"
    "      перечислить строки графика не в порядке (состояние, прибор, подразделение, месяц,\n"
    "      срок поверки); код выхода 1, если есть просроченные\n"
    "  tabulon-cli next-year FOLDER --to OUT [--accept-loss]\n"
    "      записать в пустую папку OUT график на следующий год и вывести отчёт о планировании;\n"
    "      папка FOLDER не меняется; после пропусков при загрузке — только с --accept-loss\n";

} // namespace

int usage(const QString &problem)
{
    if (!problem.isEmpty())
        err() << "tabulon-cli: " << problem << Qt::endl;
    err() << QString::fromUtf8(kUsage) << Qt::flush;
    return 2;
}

int fail(const QString &text)
{
    err() << "tabulon-cli: " << text << Qt::endl;
    return 1;
}

QString parseArguments(const QStringList &args, const QStringList &optionNames, int maxPositional, Arguments &out)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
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
    return {};
}

FolderWrite::~FolderWrite()
{
    lock_.release();
    if (!made_.isEmpty())
        QDir().rmdir(made_); // only while empty
}

QString FolderWrite::begin(const QString &folder, const QString &ignoreOption, bool ignored)
{
    const QString path = QFileInfo(folder).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        if (!QDir().mkpath(path))
            return QStringLiteral("не удалось создать папку «%1»").arg(folder);
        made_ = path;
    }
    auto held = [&](const LockInfo &info) {
        QString text = QStringLiteral("папка «%1» открыта %2; ничего не записано").arg(folder, FolderLock::describe(info));
        if (!ignoreOption.isEmpty())
            text += QStringLiteral(". Чтобы записать её всё равно, добавьте %1").arg(ignoreOption);
        return text;
    };
    const LockInfo info = lock_.inspect(path);
    if (info.state == LockInfo::State::Held) {
        if (ignored)
            return {};
        return held(info);
    }
    if (!lock_.acquire(path, true)) {
        // Most likely another writer that started at the same moment.
        const LockInfo now = lock_.inspect(path);
        if (now.state == LockInfo::State::Held && !ignored)
            return held(now);
        return QStringLiteral("папку «%1» не удалось заблокировать для записи (%2); ничего не записано")
            .arg(folder, lock_.error());
    }
    if (info.state == LockInfo::State::Stale)
        err() << QStringLiteral("tabulon-cli: снята устаревшая блокировка папки «%1» (она была открыта %2)")
                     .arg(folder, FolderLock::describe(info))
              << Qt::endl;
    return {};
}

} // namespace tabulon::cli
