#pragma once
// Qt's XML reader says what is wrong with a file in English unless Qt's Russian catalogue is
// installed (the program installs it, the command line does not). Templates and prepared reports
// name their XML errors through here, so every caller gets the program's Russian words.
#include <QString>

namespace tabulon::report {

// The Russian text of a QXmlStreamReader::errorString(); a text it does not know (already in
// Russian, or the reader's newer words) as it is.
QString russianXmlError(const QString &text);

} // namespace tabulon::report
