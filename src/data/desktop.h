#pragma once
// Every modal interaction and every call to the shell goes through a Desktop: the program uses
// one on Qt, tests a scripted one that answers from a queue and records each call.
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>

namespace tabulon {

enum class MessageIcon { None, Information, Warning, Question, Error };

enum class MessageButton { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

struct Message
{
    QString text;
    // Empty: the system's default caption.
    QString caption;
    MessageButtons buttons = MessageButton::Ok;
    MessageButton defaultButton = MessageButton::Ok;
    MessageIcon icon = MessageIcon::None;
    // Owned by the main window (true) or by no window (a failure of the operating system).
    bool owned = true;
    // Texts of buttons that say what they do instead of Yes, No, Cancel.
    std::map<MessageButton, QString> buttonTexts = {};
};

class Desktop
{
public:
    virtual ~Desktop() = default;

    // Shows a message box and returns the button chosen (Cancel or No when it is closed).
    virtual MessageButton message(const Message &m) = 0;
    // A failure of the operating system in file work: its description, no owner, no caption.
    void showSystemError(const QString &text)
    {
        message(Message{text, QString(), MessageButton::Ok, MessageButton::Ok, MessageIcon::None, false});
    }

    // A folder chosen by the user, or empty when the dialog was cancelled. With mayBeNew the user
    // may also type the name of a folder that does not exist yet (the caller creates it).
    virtual QString chooseFolder(const QString &title, const QString &startFolder, bool mayBeNew = false) = 0;
    // A file to open or to save; filters as "Описание (*.ext)"; selectedFilter in and out.
    virtual QString chooseOpenFile(const QString &title, const QString &startFolder,
                                   const QStringList &filters, int *selectedFilter) = 0;
    virtual QString chooseSaveFile(const QString &title, const QString &startPath,
                                   const QStringList &filters, int *selectedFilter) = 0;
    // Deletes a file after the user confirmed it: to the trash, or for good. True when deleted.
    virtual bool deleteFile(const QString &path, bool permanently) = 0;
    // Opens a link (a mailto link) in the user's program; false when nothing answered.
    virtual bool openUrl(const QUrl &url) = 0;
    // Whether the Ctrl key is held down at this moment.
    virtual bool isCtrlHeld() = 0;
    // The busy cursor for the whole application.
    virtual void setBusy(bool busy) = 0;
};

// Turns the busy cursor on for a scope.
class BusyCursor
{
public:
    explicit BusyCursor(Desktop &d) : d_(d) { d_.setBusy(true); }
    ~BusyCursor() { d_.setBusy(false); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    Desktop &d_;
};

} // namespace tabulon
