#pragma once
// What the import keeps between uses in the program's settings: the mapping the user last
// imported a list of each shape with (a client sends the same list every year), and the folder
// the last list came from.
#include "importmapping.h"

#include <QString>

#include <optional>

namespace tabulon {
class Registry;
}

namespace tabulon::import {

class ImportSettings
{
public:
    explicit ImportSettings(Registry &registry);

    // The mapping kept for lists of that shape (shapeKey), or nothing when none is kept or the
    // kept one is not readable.
    std::optional<ImportMapping> mapping(const QString &shape) const;
    void rememberMapping(const QString &shape, const ImportMapping &mapping);

    QString lastFolder() const;
    void setLastFolder(const QString &folder);

private:
    Registry &registry_;
};

} // namespace tabulon::import
