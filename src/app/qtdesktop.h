#pragma once
// The Desktop of the program: Qt message boxes and dialogs, the shell's trash and links.
#include "data/desktop.h"

class QWidget;

namespace tabulon {

class QtDesktop : public Desktop
{
public:
    // Message boxes that are owned by a window are shown over owner.
    explicit QtDesktop(QWidget *owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget *owner) { owner_ = owner; }

    MessageButton message(const Message &m) override;
    QString chooseFolder(const QString &title, const QString &startFolder, bool mayBeNew = false) override;
    QString chooseOpenFile(const QString &title, const QString &startFolder, const QStringList &filters,
                           int *selectedFilter) override;
    QString chooseSaveFile(const QString &title, const QString &startPath, const QStringList &filters,
                           int *selectedFilter) override;
    bool deleteFile(const QString &path, bool permanently) override;
    bool openUrl(const QUrl &url) override;
    bool isCtrlHeld() override;
    void setBusy(bool busy) override;

private:
    QWidget *owner_;
};

} // namespace tabulon
