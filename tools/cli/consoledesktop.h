#pragma once
// The desktop of the command-line tool: messages go to stderr, questions take their default
// answer, dialogs are cancelled.
#include "data/headlessdesktop.h"

#include <QTextStream>

namespace tabulon {

class ConsoleDesktop : public HeadlessDesktop
{
public:
    MessageButton message(const Message &m) override
    {
        QTextStream err(stderr);
        err << (m.caption.isEmpty() ? QString() : m.caption + QStringLiteral(": "))
            << QString(m.text).replace(u'\n', u' ') << Qt::endl;
        return HeadlessDesktop::message(m);
    }
};

} // namespace tabulon
