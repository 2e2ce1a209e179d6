#pragma once
// A report host for tests: answers questions and file dialogs from queues, records what was asked
// and shown, and fails the test on a question or dialog nobody expected.
#include "report/reporthost.h"

#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

namespace tabulon::test {

struct ScriptedHost : report::ReportHost
{
    std::deque<Answer> answers;
    std::deque<QString> files;
    QStringList questions, errors, offered; // offered: where each file dialog opened
    QString folder;

    void showError(const QString &text) override { errors << text; }
    void showInformation(const QString &, const QString &) override {}
    Answer ask(const QString &, const QString &text) override
    {
        questions << text;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Answer::Cancel;
        }
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString choose(const QString &start)
    {
        offered << start;
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog at " << start.toStdString();
            return {};
        }
        const QString f = files.front();
        files.pop_front();
        return f;
    }
    QString chooseOpenFile(const QString &, const QString &start, const QStringList &, int *) override { return choose(start); }
    QString chooseSaveFile(const QString &, const QString &start, const QStringList &, int *) override { return choose(start); }
    void showWarnings(const QString &, const QStringList &, QObject *) override {}
    QString templateFolder() const override { return folder; }
};

} // namespace tabulon::test
