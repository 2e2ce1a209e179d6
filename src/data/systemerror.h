#pragma once
// The operating system's error texts as the user reads them. The system and Qt give them in
// English ("Permission denied"); the user of a Russian program gets them in Russian.
#include <QString>

namespace tabulon {

// The text of an errno code: Russian for the failures files and folders meet, else the system's.
QString systemErrorText(int code);

// text with every system error text it quotes (strerror's, as Qt's errorString() gives them)
// put in Russian.
QString russianSystemErrors(QString text);

} // namespace tabulon
