// Elsewhere than on Windows the settings are QSettings' own file of the user (an INI file).
#include "registrystore.h"

#include <QSettings>

namespace tabulon {

std::unique_ptr<RegistryStore> nativeRegistryStore()
{
    return std::make_unique<SettingsStore>(std::make_unique<QSettings>(QStringLiteral("ORVEX"), QStringLiteral("Tabulon")));
}

} // namespace tabulon
