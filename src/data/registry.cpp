#include "registry.h"

#include <QSettings>

namespace tabulon {

RegistryError::RegistryError(const QString &valueName)
    : std::runtime_error(QStringLiteral("Invalid data type for '%1'").arg(valueName).toStdString()),
      text_(QStringLiteral("Invalid data type for '%1'").arg(valueName))
{
}

Registry::Registry() : settings_(std::make_unique<QSettings>(QStringLiteral("ORVEX"), QStringLiteral("Tabulon"))) {}

Registry::Registry(const QString &iniFile) : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

Registry::~Registry() = default;

QString Registry::formsKey(const QString &windowClass) { return QStringLiteral("Forms/") + windowClass; }

bool Registry::keyExists(const QString &key) const
{
    settings_->beginGroup(key);
    const bool exists = !settings_->childKeys().isEmpty() || !settings_->childGroups().isEmpty();
    settings_->endGroup();
    return exists;
}

bool Registry::valueExists(const QString &key, const QString &name) const
{
    return settings_->contains(key + u'/' + name);
}

QString Registry::readString(const QString &key, const QString &name) const
{
    const QVariant v = settings_->value(key + u'/' + name);
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QString)
        throw RegistryError(name);
    // A string is read up to its first zero character.
    const QString s = v.toString();
    const qsizetype zero = s.indexOf(QChar(u'\0'));
    return zero < 0 ? s : s.left(zero);
}

std::optional<QByteArray> Registry::readBinary(const QString &key, const QString &name, int maxSize) const
{
    const QVariant v = settings_->value(key + u'/' + name);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() != QMetaType::QByteArray || v.toByteArray().size() > maxSize)
        throw RegistryError(name);
    return v.toByteArray();
}

void Registry::writeString(const QString &key, const QString &name, const QString &value)
{
    settings_->setValue(key + u'/' + name, value);
}

void Registry::writeBinary(const QString &key, const QString &name, const QByteArray &value)
{
    settings_->setValue(key + u'/' + name, value);
}

bool Registry::flush()
{
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

} // namespace tabulon
