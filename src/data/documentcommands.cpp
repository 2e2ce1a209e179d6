#include "documentcommands.h"

#include "commatext.h"
#include "desktop.h"
#include "document.h"
#include "documentview.h"
#include "errorhandling.h"
#include "registry.h"

#include <QDir>

namespace tabulon {

namespace {
const QString kMainKey = QStringLiteral("Forms/TfmMain");
}

DocumentCommands::DocumentCommands(Document &document, DocumentView &view, Registry &registry, QString programFolder)
    : doc_(document), view_(view), registry_(registry), programFolder_(std::move(programFolder))
{
}

void DocumentCommands::readRecent()
{
    recent_.setEntries(fromCommaText(registry_.readString(kMainKey, QStringLiteral("MRUList"))));
}

bool DocumentCommands::selectFolder(const QString &title, QString &folder)
{
    if (folder.isEmpty())
        folder = QDir::toNativeSeparators(programFolder_ + u'/');
    const QString chosen = doc_.desktop().chooseFolder(title, folder);
    if (chosen.isEmpty())
        return false;
    folder = QDir::toNativeSeparators(chosen);
    return true;
}

bool DocumentCommands::loadFolder(const QString &folder)
{
    // Replacing the data in memory must not lose unsaved changes without a word.
    if (!askToSave())
        return false;
    doc_.setFolder(folder);
    doc_.load(view_);
    return true;
}

bool DocumentCommands::open()
{
    QString folder = doc_.folder();
    if (folder.isEmpty())
        folder = registry_.readString(kMainKey, QStringLiteral("Path"));
    const bool chosen = selectFolder(QStringLiteral("Укажите расположение файлов"), folder);
    if (!doc_.isLoaded())
        doc_.setFolder(folder); // the next dialog starts where this one did
    if (!chosen || !loadFolder(folder))
        return false;
    recent_.add(doc_.folder());
    return true;
}

bool DocumentCommands::openRecent(const QString &folder)
{
    if (!loadFolder(folder))
        return false;
    recent_.add(folder);
    return true;
}

bool DocumentCommands::save() { return doc_.isLoaded() && doc_.save(); }

bool DocumentCommands::saveAs()
{
    if (!doc_.isLoaded())
        return false;
    QString folder = doc_.folder();
    if (!selectFolder(QStringLiteral("Укажите папку для сохранения"), folder))
        return false;
    // The chosen folder becomes the data folder only once everything was written into it.
    if (!doc_.saveAs(folder))
        return false;
    view_.setCaption(QStringLiteral("Графики ") + folder);
    recent_.add(folder);
    return true;
}

bool DocumentCommands::canSave() const { return doc_.isLoaded() && doc_.isModified(); }

bool DocumentCommands::canSaveAs() const { return doc_.isLoaded(); }

bool DocumentCommands::askToSave()
{
    Table &schedule = doc_.tables().tSchedule;
    const bool pending = schedule.isActive() && schedule.isEditing();
    if (!doc_.isModified() && !pending)
        return true;
    const MessageButton answer = doc_.desktop().message(
        Message{QStringLiteral("Данные были изменены. Сохранить?"), QStringLiteral("Внимание"),
                MessageButton::Yes | MessageButton::No | MessageButton::Cancel, MessageButton::Yes,
                MessageIcon::Warning, true});
    if (answer == MessageButton::Yes) {
        bool saved = false;
        const bool ran = runGuarded(doc_.desktop(), [&] {
            if (pending)
                schedule.post();
            saved = doc_.save();
        });
        // A row that could not be posted or a file that could not be written has been shown;
        // the data stay in memory.
        return ran && saved;
    }
    if (answer == MessageButton::No) {
        if (pending)
            schedule.cancel();
        return true;
    }
    return false;
}

bool DocumentCommands::closeQuery() { return askToSave(); }

void DocumentCommands::writeSettings()
{
    registry_.writeString(kMainKey, QStringLiteral("MRUList"), toCommaText(recent_.entries()));
    registry_.writeString(kMainKey, QStringLiteral("Path"), doc_.folder());
    registry_.flush();
}

} // namespace tabulon
