#pragma once
// The application's default error handling: how an error that no one caught reaches the user.
#include <QString>
#include <functional>

namespace tabulon {

class Desktop;

// The text as the user sees it: a full stop is added when the last character sorts after ".".
QString errorText(const QString &text);

// Shows text in a message box captioned "Графики" with the error icon and OK.
void showApplicationError(Desktop &desktop, const QString &text);

// Runs work; a database or other error is shown as above, a silent abort shows nothing.
// Returns false when work ended by an error or an abort.
bool runGuarded(Desktop &desktop, const std::function<void()> &work);

// The delete confirmation of the record grids: "Хотите удалить запись?". Any answer but Yes
// ends the deletion with a silent abort.
void confirmDelete(Desktop &desktop);

} // namespace tabulon
