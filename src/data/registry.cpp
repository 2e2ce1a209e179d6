/*
 * Puts typed reads over a RegistryStore, which is either the platform store or a QSettings INI
 * file wrapped in SettingsStore. SettingsStore maps a key and a name onto the QSettings path
 * "key/name" and sorts each stored QVariant into string, binary or other. Registry reads a missing
 * value as an empty result and throws RegistryError for a value of the wrong type.
 */
#include "registry.h"
#include "registrystore.h"

#include <QSettings>

namespace tabulon {

// The same text goes into both what() and text(), which gives callers a QString to show.
RegistryError::RegistryError(const QString &valueName)
    : std::runtime_error(QStringLiteral("Invalid data type for '%1'").arg(valueName).toStdString()),
      text_(QStringLiteral("Invalid data type for '%1'").arg(valueName))
{
}

// ---------------------------------------------------------------- QSettings

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::keyExists(const QString &key)
{
    settings_->beginGroup(key);
    // A key exists only when its group holds a value or a subgroup. endGroup must follow, or later
    // paths would resolve below this key.
    const bool exists = !settings_->childKeys().isEmpty() || !settings_->childGroups().isEmpty();
    settings_->endGroup();
    return exists;
}

RegistryValue SettingsStore::value(const QString &key, const QString &name)
{
    const QVariant v = settings_->value(key + u'/' + name);
    RegistryValue out;
    if (!v.isValid())
        return out;
    // A number written through settings() is neither QString nor QByteArray, so it becomes Other
    // and makes both typed reads throw.
    if (v.typeId() == QMetaType::QString) {
        out.type = RegistryValue::Type::String;
        out.text = v.toString();
    } else if (v.typeId() == QMetaType::QByteArray) {
        out.type = RegistryValue::Type::Binary;
        out.bytes = v.toByteArray();
    } else {
        out.type = RegistryValue::Type::Other;
    }
    return out;
}

void SettingsStore::writeString(const QString &key, const QString &name, const QString &value)
{
    settings_->setValue(key + u'/' + name, value);
}

void SettingsStore::writeBinary(const QString &key, const QString &name, const QByteArray &value)
{
    settings_->setValue(key + u'/' + name, value);
}

bool SettingsStore::flush()
{
    settings_->sync();
    // sync writes pending changes, and status then tells whether that failed.
    return settings_->status() == QSettings::NoError;
}

// ---------------------------------------------------------------- Registry

Registry::Registry() : store_(nativeRegistryStore()) {}

Registry::Registry(const QString &iniFile)
    : store_(std::make_unique<SettingsStore>(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)))
{
}

Registry::~Registry() = default;

QString Registry::formsKey(const QString &windowClass) { return QStringLiteral("Forms/") + windowClass; }

QSettings &Registry::settings()
{
    // This works only when the store is a SettingsStore. Otherwise the cast yields null and the
    // assertion fires in debug builds.
    auto *ini = dynamic_cast<SettingsStore *>(store_.get());
    Q_ASSERT(ini);
    return ini->settings();
}

bool Registry::keyExists(const QString &key) const { return store_->keyExists(key); }

bool Registry::valueExists(const QString &key, const QString &name) const
{
    // Any stored type counts, Other included, so this can be true where readString throws.
    return store_->value(key, name).type != RegistryValue::Type::Missing;
}

QString Registry::readString(const QString &key, const QString &name) const
{
    const RegistryValue v = store_->value(key, name);
    if (v.type == RegistryValue::Type::Missing)
        return {};
    if (v.type != RegistryValue::Type::String)
        throw RegistryError(name);
    // A string is read up to its first zero character.
    const qsizetype zero = v.text.indexOf(QChar(u'\0'));
    // A value of "abc\0def" reads as "abc". This also drops the terminating zero that the Windows
    // store keeps in its text.
    return zero < 0 ? v.text : v.text.left(zero);
}

std::optional<QByteArray> Registry::readBinary(const QString &key, const QString &name, int maxSize) const
{
    const RegistryValue v = store_->value(key, name);
    if (v.type == RegistryValue::Type::Missing)
        return std::nullopt;
    // An oversized record is refused like one of the wrong type: 40 bytes with maxSize 32 throws
    // rather than being cut.
    if (v.type != RegistryValue::Type::Binary || v.bytes.size() > maxSize)
        throw RegistryError(name);
    return v.bytes;
}

void Registry::writeString(const QString &key, const QString &name, const QString &value)
{
    store_->writeString(key, name, value);
}

void Registry::writeBinary(const QString &key, const QString &name, const QByteArray &value)
{
    store_->writeBinary(key, name, value);
}

bool Registry::flush() { return store_->flush(); }

} // namespace tabulon
