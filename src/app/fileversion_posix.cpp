// The project's version, compiled in: a Linux executable has no version resource.
#include "helpcommands.h"

namespace tabulon {

QString fileVersion() { return QStringLiteral(TABULON_VERSION); }

} // namespace tabulon
