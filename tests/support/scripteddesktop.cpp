/*
 * Stands in for the desktop in tests: every message, dialog and deletion is first recorded, then
 * answered from a queue the test filled in advance, first in first out. A call with no queued
 * answer fails the test and returns a neutral value so the code under test can go on. verifyDone,
 * called at the end of a test, checks that every queue was used up and that busy calls balanced.
 */
#include "scripteddesktop.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tabulon::test {

ScriptedDesktop::~ScriptedDesktop() = default;

void ScriptedDesktop::verifyDone()
{
    EXPECT_TRUE(messageAnswers_.empty()) << messageAnswers_.size() << " message answer(s) never used";
    EXPECT_TRUE(folderAnswers_.empty()) << folderAnswers_.size() << " folder answer(s) never used";
    EXPECT_TRUE(openAnswers_.empty()) << openAnswers_.size() << " open-file answer(s) never used";
    EXPECT_TRUE(saveAnswers_.empty()) << saveAnswers_.size() << " save-file answer(s) never used";
    EXPECT_TRUE(deleteAnswers_.empty()) << deleteAnswers_.size() << " deletion answer(s) never used";
    // Each setBusy(true) must be matched by a setBusy(false).
    EXPECT_EQ(busy_, 0) << "busy cursor left on";
}

MessageButton ScriptedDesktop::message(const Message &m)
{
    messages_.push_back(m);
    // Messages not owned by the program, such as system errors, get OK when allowed and nothing is
    // queued; queued answers still come first.
    if (!m.owned && allowSystemErrors_ && messageAnswers_.empty())
        return MessageButton::Ok;
    if (messageAnswers_.empty()) {
        ADD_FAILURE() << "unexpected message: «" << m.text.toStdString() << "» caption «"
                      << m.caption.toStdString() << "»";
        // The message's own default lets the code under test continue after the failure.
        return m.defaultButton;
    }
    const MessageButton answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

QString ScriptedDesktop::chooseFolder(const QString &title, const QString &startFolder, bool)
{
    folderDialogs_.emplace_back(title, startFolder);
    if (folderAnswers_.empty()) {
        ADD_FAILURE() << "unexpected folder dialog: " << title.toStdString();
        return {};
    }
    QString answer = folderAnswers_.front();
    folderAnswers_.pop_front();
    return answer;
}

QString ScriptedDesktop::chooseOpenFile(const QString &title, const QString &, const QStringList &filters,
                                       int *selected)
{
    // Records the filter selected when the dialog opened, or -1 without a pointer.
    fileDialogs_.push_back(FileDialog{title, filters, selected ? *selected : -1});
    if (openAnswers_.empty()) {
        ADD_FAILURE() << "unexpected open-file dialog: " << title.toStdString();
        return {};
    }
    QString answer = openAnswers_.front();
    openAnswers_.pop_front();
    return answer;
}

QString ScriptedDesktop::chooseSaveFile(const QString &title, const QString &, const QStringList &filters,
                                       int *selected)
{
    fileDialogs_.push_back(FileDialog{title, filters, selected ? *selected : -1});
    if (saveAnswers_.empty()) {
        ADD_FAILURE() << "unexpected save-file dialog: " << title.toStdString();
        return {};
    }
    auto [path, filter] = saveAnswers_.front();
    saveAnswers_.pop_front();
    // The filter queued with the answer is reported back as the user's choice.
    if (selected)
        *selected = filter;
    return path;
}

bool ScriptedDesktop::deleteFile(const QString &path, bool permanently)
{
    deletions_.emplace_back(path, permanently);
    if (deleteAnswers_.empty()) {
        ADD_FAILURE() << "unexpected file deletion: " << path.toStdString();
        return false;
    }
    const bool answer = deleteAnswers_.front();
    deleteAnswers_.pop_front();
    // The file is removed only on a true answer, and the result is false if that removal fails.
    return answer && QFile::remove(path);
}

bool ScriptedDesktop::openUrl(const QUrl &url)
{
    openedUrls.push_back(url);
    return true;
}

void ScriptedDesktop::setBusy(bool busy)
{
    // Counts both turning on and turning off.
    ++busyCalls_;
    busy_ += busy ? 1 : -1;
}

} // namespace tabulon::test
