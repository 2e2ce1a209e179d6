#pragma once
// The fonts reports are laid out with. Templates name "Arial", "Times New Roman" and "Courier
// New"; where a machine has none of them, each would fall back to whatever that machine's (and
// Qt platform's) fallback is, and the same template would break its pages at other rows. The
// program therefore carries metric-compatible free fonts (the Liberation family: the same
// advance widths) and uses them for those names when the system lacks the original.
#include <QString>
#include <QStringList>

namespace tabulon::report {

// Registers the carried fonts as application fonts and the substitutions for the families the
// system lacks. Call once after the application object exists, in the program and in the
// command line alike; later calls do nothing. Returns the families registered.
QStringList registerReportFonts();

// Where the carried fonts are looked for: next to the program ("fonts"), in the installed
// share folder, then where the build found them.
QStringList reportFontFolders();

// The family a template's family is drawn with on this machine (the substitute when it has one).
QString resolvedFontFamily(const QString &family);

} // namespace tabulon::report
