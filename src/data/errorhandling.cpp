/*
 * Turns errors into what the user sees. errorText ends a message with a full stop, and
 * showApplicationError shows it in an error box. runGuarded runs work and sends what it throws to
 * that box. confirmDelete asks before a deletion and, on any answer but Yes, throws the silent
 * abort that runGuarded ignores.
 */
#include "errorhandling.h"

#include "desktop.h"
#include "systemerror.h"
#include "memtable/cp1251.h"
#include "memtable/errors.h"

namespace tabulon {

QString errorText(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Characters compare by their code in the program's code page.
    const char16_t last = text.back().unicode();
    const int code = memtable::cp1251::fromUnicode(last);
    const int order = code >= 0 ? code : int(last);
    // A character outside the code page keeps its UTF-16 code. Example: a text ending in ')'
    // (0x29, below '.' at 0x2E) is left as it is, while one ending in '2' (0x32) gets a full stop.
    return order > '.' ? text + u'.' : text;
}

void showApplicationError(Desktop &desktop, const QString &text)
{
    // The system's own words in a message (a file's errorString()) are put in Russian here.
    desktop.message(Message{errorText(russianSystemErrors(text)), QStringLiteral("Графики"), MessageButton::Ok, MessageButton::Ok,
                            MessageIcon::Error, true});
}

bool runGuarded(Desktop &desktop, const std::function<void()> &work)
{
    // Only these three kinds are caught; anything else that work throws passes out of runGuarded.
    try {
        work();
        return true;
    } catch (const memtable::Abort &) {
    } catch (const memtable::DbError &e) {
        showApplicationError(desktop, e.text());
    } catch (const std::exception &e) {
        showApplicationError(desktop, QString::fromUtf8(e.what()));
    }
    return false;
}

void confirmDelete(Desktop &desktop)
{
    const MessageButton answer = desktop.message(
        Message{QStringLiteral("Хотите удалить запись?"), QStringLiteral("Внимание"),
                MessageButton::Yes | MessageButton::No, MessageButton::No, MessageIcon::Question, true});
    if (answer != MessageButton::Yes)
        throw memtable::Abort();
}

} // namespace tabulon
