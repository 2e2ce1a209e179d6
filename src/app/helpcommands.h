#pragma once
// The help menu's commands: the version text, the About box and the support mail link.
#include <QString>
#include <QUrl>

class QIcon;
class QMessageBox;
class QWidget;

namespace tabulon {

class Desktop;

// The file version of this build ("1.0.0.9").
QString fileVersion();
// "Версия", a no-break space, a space and the file version; empty without a version.
QString versionText(const QString &version = fileVersion());
// The support mailbox this build writes to.
QString supportAddress();

// The mailto link of "Тех.поддержка": subject "Tabulon " + the version text, body the client's
// name (status panel 1) with a backslash before every double quote. Each header value is
// percent-encoded in UTF-8, so nothing in the name can end a field or start another.
QUrl supportMailUrl(const QString &statusText, const QString &address = supportAddress(),
                    const QString &version = versionText());

// "Тех.поддержка": hands the mail link to the mail program; when there is none, says so and
// shows the address for the user to copy.
void writeToSupport(Desktop &desktop, const QString &statusText, const QString &address = supportAddress());

// The About box: the application title, the version line and the program's icon; not yet shown.
QMessageBox *makeAboutBox(QWidget *owner, const QString &version = versionText());

// The program's icon, drawn.
QIcon applicationIcon();

} // namespace tabulon
