#pragma once
// Where the settings are kept, behind Registry: the Windows registry itself (registry_windows.cpp),
// or QSettings (an INI file) elsewhere and in tests. Keys are '/'-separated below the program's
// root key; a value is a string, a binary record or something else.
#include <QByteArray>
#include <QString>
#include <memory>

class QSettings;

namespace tabulon {

struct RegistryValue
{
    enum class Type { Missing, String, Binary, Other };
    Type type = Type::Missing;
    QString text;
    QByteArray bytes;
};

class RegistryStore
{
public:
    virtual ~RegistryStore() = default;
    virtual bool keyExists(const QString &key) = 0;
    virtual RegistryValue value(const QString &key, const QString &name) = 0;
    virtual void writeString(const QString &key, const QString &name, const QString &value) = 0;
    virtual void writeBinary(const QString &key, const QString &name, const QByteArray &value) = 0;
    // False when something written could not be stored.
    virtual bool flush() = 0;
};

// The settings of the program "Tabulon" of "ORVEX" for this user, where the platform keeps them.
std::unique_ptr<RegistryStore> nativeRegistryStore();

class SettingsStore final : public RegistryStore
{
public:
    explicit SettingsStore(std::unique_ptr<QSettings> settings);
    ~SettingsStore() override;
    bool keyExists(const QString &key) override;
    RegistryValue value(const QString &key, const QString &name) override;
    void writeString(const QString &key, const QString &name, const QString &value) override;
    void writeBinary(const QString &key, const QString &name, const QByteArray &value) override;
    bool flush() override;
    QSettings &settings() { return *settings_; }

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace tabulon
