#pragma once
// A Desktop without a screen, for the command-line tool, benchmarks and fuzzing: every question
// takes its default answer, every dialog is cancelled, and the texts shown are kept.
#include "desktop.h"

namespace tabulon {

class HeadlessDesktop : public Desktop
{
public:
    MessageButton message(const Message &m) override
    {
        shown << m.text;
        return m.defaultButton;
    }
    QString chooseFolder(const QString &, const QString &, bool) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QStringList &, int *) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QStringList &, int *) override { return {}; }
    bool deleteFile(const QString &, bool) override { return false; }
    bool openUrl(const QUrl &) override { return false; }
    bool isCtrlHeld() override { return false; }
    void setBusy(bool) override {}

    // Texts of the messages shown, oldest first.
    QStringList shown;
};

} // namespace tabulon
