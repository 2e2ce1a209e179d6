#include "importsettings.h"

#include "data/registry.h"

#include <QCryptographicHash>

namespace tabulon::import {

namespace {

const QString kKey = QStringLiteral("Import");
const QString kMappingsKey = QStringLiteral("Import/Mappings");

// A shape key holds any titles a client wrote, slashes and brackets included: the settings keep
// the mapping under a name made of its digest, which every store takes.
QString valueName(const QString &shape)
{
    return QString::fromLatin1(QCryptographicHash::hash(shape.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

ImportSettings::ImportSettings(Registry &registry) : registry_(registry) {}

std::optional<ImportMapping> ImportSettings::mapping(const QString &shape) const
{
    if (shape.isEmpty())
        return std::nullopt;
    QString text;
    try {
        if (!registry_.valueExists(kMappingsKey, valueName(shape)))
            return std::nullopt;
        text = registry_.readString(kMappingsKey, valueName(shape));
    } catch (const RegistryError &) {
        return std::nullopt; // a value of another type: as if none were kept
    }
    return mappingFromString(text);
}

void ImportSettings::rememberMapping(const QString &shape, const ImportMapping &mapping)
{
    if (shape.isEmpty())
        return;
    registry_.writeString(kMappingsKey, valueName(shape), mappingToString(mapping));
    registry_.flush();
}

QString ImportSettings::lastFolder() const
{
    try {
        return registry_.readString(kKey, QStringLiteral("Folder"));
    } catch (const RegistryError &) {
        return {};
    }
}

void ImportSettings::setLastFolder(const QString &folder)
{
    registry_.writeString(kKey, QStringLiteral("Folder"), folder);
}

} // namespace tabulon::import
