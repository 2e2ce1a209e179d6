#pragma once
// A Desktop for tests: answers from a queue that the test fills, records every call, and fails
// the test on a message or dialog that nobody expected.
#include "data/desktop.h"

#include <deque>
#include <vector>

namespace tabulon::test {

class ScriptedDesktop : public Desktop
{
public:
    ~ScriptedDesktop() override;

    // Queue answers in the order the calls will come.
    void expectMessage(MessageButton answer) { messageAnswers_.push_back(answer); }
    void expectFolder(QString folder) { folderAnswers_.push_back(std::move(folder)); }
    // An open-file or save-file dialog answered with path (empty: cancelled); a save dialog also
    // with the filter chosen (0-based).
    void expectOpenFile(QString path) { openAnswers_.push_back(std::move(path)); }
    void expectSaveFile(QString path, int filterIndex = 0) { saveAnswers_.emplace_back(std::move(path), filterIndex); }
    // A file deletion answered as the shell would: true when the file was deleted. The scripted
    // desktop deletes the file itself when it answers true.
    void expectDelete(bool result) { deleteAnswers_.push_back(result); }
    struct FileDialog
    {
        QString title;
        QStringList filters;
        int selectedFilter = -1; // the filter selected when the dialog opened
    };
    const std::vector<FileDialog> &fileDialogs() const { return fileDialogs_; }
    // Each deletion asked for: the path and whether for good.
    const std::vector<std::pair<QString, bool>> &deletions() const { return deletions_; }
    void setCtrlHeld(bool on) { ctrl_ = on; }
    // Show failures of the operating system without a queued answer (they only have OK).
    void allowSystemErrors(bool on) { allowSystemErrors_ = on; }

    const std::vector<Message> &messages() const { return messages_; }
    const std::vector<std::pair<QString, QString>> &folderDialogs() const { return folderDialogs_; }
    int busyDepth() const { return busy_; }
    int busyCalls() const { return busyCalls_; }
    // Fails the test when an answer queued was never used.
    void verifyDone();

    MessageButton message(const Message &m) override;
    QString chooseFolder(const QString &title, const QString &startFolder, bool mayBeNew = false) override;
    QString chooseOpenFile(const QString &title, const QString &, const QStringList &filters, int *selected) override;
    QString chooseSaveFile(const QString &title, const QString &, const QStringList &filters, int *selected) override;
    bool deleteFile(const QString &path, bool permanently) override;
    bool openUrl(const QUrl &url) override;
    bool isCtrlHeld() override { return ctrl_; }
    void setBusy(bool busy) override;

    std::vector<QUrl> openedUrls;

private:
    std::deque<MessageButton> messageAnswers_;
    std::deque<QString> folderAnswers_;
    std::deque<QString> openAnswers_;
    std::deque<std::pair<QString, int>> saveAnswers_;
    std::deque<bool> deleteAnswers_;
    std::vector<FileDialog> fileDialogs_;
    std::vector<std::pair<QString, bool>> deletions_;
    std::vector<Message> messages_;
    std::vector<std::pair<QString, QString>> folderDialogs_;
    bool ctrl_ = false;
    bool allowSystemErrors_ = false;
    int busy_ = 0;
    int busyCalls_ = 0;
};

} // namespace tabulon::test
