/*
 * Turns the program's arguments into a StartRequest: help, the version, an error, or a run with an
 * optional folder. readStartCommandLine does the full parsing with QCommandLineParser and its own
 * Russian options. asksForText scans the raw argv, so help and the version can be answered before
 * the screen-bound application exists. answer prints the request's text and gives the exit code.
 */
#include "startcommandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace tabulon {
namespace {

// These spellings must match the parser's options below, since asksForText compares the raw
// arguments with them before any parser exists.
const char *const kHelpNames[] = {"-h", "--help"};
const char *const kVersionNames[] = {"-v", "--version"};

} // namespace

StartRequest readStartCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Графики — годовой график поверки и калибровки средств измерений.\n"
                       "Без аргумента открывается пустое окно, а папку данных открывают командой\n"
                       "«Файл» → «Открыть». Каждый запуск — отдельное окно."));
    // Our own options rather than Qt's: their texts in the program's Russian, and no Qt options
    // in the help.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Показать эту справку."));
    const QCommandLineOption version_({QStringLiteral("v"), QStringLiteral("version")},
                                      QStringLiteral("Показать версию программы."));
    parser.addOption(help);
    parser.addOption(version_);
    parser.addPositionalArgument(QStringLiteral("ПАПКА"), QStringLiteral("Папка данных, которую открыть."),
                                 QStringLiteral("[ПАПКА]"));

    StartRequest r;
    // The parse result is only looked at after help and the version, so "tabulon --bogus --help"
    // prints help rather than an error.
    const bool parsed = parser.parse(arguments);
    // Help and the version are answered whatever else stands there.
    if (parser.isSet(help)) {
        r.action = StartRequest::Action::Help;
        r.text = parser.helpText();
        return r;
    }
    if (parser.isSet(version_)) {
        r.action = StartRequest::Action::Version;
        // The form help2man reads: program (package) version.
        r.text = QStringLiteral("tabulon (Графики) %1\n").arg(version);
        return r;
    }
    // Every error ends with this pointer to the help.
    const QString hint = QStringLiteral("\nСправка: tabulon --help\n");
    if (!parsed) {
        r.action = StartRequest::Action::Error;
        r.text = QStringLiteral("tabulon: ") + parser.errorText() + hint;
        return r;
    }
    const QStringList names = parser.positionalArguments();
    // Two folders given yield "открывается одна папка, а указано 2" and the hint.
    if (names.size() > 1) {
        r.action = StartRequest::Action::Error;
        r.text = QStringLiteral("tabulon: открывается одна папка, а указано %1").arg(names.size()) + hint;
        return r;
    }
    // No folder: the request stays Run with an empty folder, which opens an empty window.
    if (names.isEmpty())
        return r;
    const QFileInfo given(names[0]);
    // exists rather than isDir, because a file given here stands for the folder it lies in.
    if (!given.exists()) {
        r.action = StartRequest::Action::Error;
        r.text = QStringLiteral("tabulon: папка «%1» не найдена").arg(names[0]) + hint;
        return r;
    }
    // Clean, so that "data/" and "data" are one recent folder.
    r.folder = QDir::toNativeSeparators(QDir::cleanPath(given.isDir() ? given.absoluteFilePath() : given.absolutePath()));
    return r;
}

bool asksForText(int argc, const char *const *argv)
{
    // Index 0 is the program's path and is skipped.
    for (int i = 1; i < argc; ++i) {
        // Only exact spellings are matched; any other form falls through to readStartCommandLine
        // once the application exists.
        if (std::strcmp(argv[i], "--") == 0)
            return false; // what follows are names
        for (const char *name : kHelpNames)
            if (std::strcmp(argv[i], name) == 0)
                return true;
        for (const char *name : kVersionNames)
            if (std::strcmp(argv[i], name) == 0)
                return true;
    }
    return false;
}

int answer(const StartRequest &request)
{
    const QByteArray text = request.text.toUtf8();
    const bool error = request.action == StartRequest::Action::Error;
    // Flushed at once, as the caller ends the program with the returned code.
    std::fputs(text.constData(), error ? stderr : stdout);
    std::fflush(error ? stderr : stdout);
    return error ? 2 : 0;
}

} // namespace tabulon
