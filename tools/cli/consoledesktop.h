#pragma once
// The desktop of the command-line tool: messages go to stderr, questions take their default
// answer, dialogs are cancelled.
#include "data/desktop.h"

#include <QTextStream>

namespace tabulon {

class ConsoleDesktop : public Desktop
{
public:
    MessageButton message(const Message &m) override
    {
        QTextStream err(stderr);
        err << (m.caption.isEmpty() ? QString() : m.caption + QStringLiteral(": "))
            << QString(m.text).replace(u'\n', u' ') << Qt::endl;
        return m.defaultButton;
    }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QStringList &, int *) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QStringList &, int *) override { return {}; }
    bool deleteFile(const QString &, bool) override { return false; }
    bool openUrl(const QUrl &) override { return false; }
    bool isCtrlHeld() override { return false; }
    void setBusy(bool) override {}
};

} // namespace tabulon
