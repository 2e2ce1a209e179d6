#include "loadreport.h"

namespace tabulon {

QString LoadReport::text() const
{
    QString out;
    for (const LoadProblem &p : problems_) {
        out += p.file;
        if (p.line > 0)
            out += QStringLiteral(", строка %1").arg(p.line);
        out += QStringLiteral(": ") + p.reason + u'\n';
    }
    return out;
}

} // namespace tabulon
