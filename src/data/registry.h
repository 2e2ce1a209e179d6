#pragma once
// The program's settings: HKEY_CURRENT_USER\Software\ORVEX\Tabulon on Windows, an INI file of
// QSettings elsewhere. Keys below "Forms\<window class>" hold typed values: strings (REG_SZ) and
// binary records (REG_BINARY). Every key is opened, used and closed within one call.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace tabulon {

class RegistryStore;

// A stored value of the wrong type: "Invalid data type for '<name>'".
class RegistryError : public std::runtime_error
{
public:
    explicit RegistryError(const QString &valueName);
    const QString &text() const { return text_; }

private:
    QString text_;
};

class Registry
{
public:
    // The user's settings of the program.
    Registry();
    // Settings kept in an INI file of one's own (tests, portable use).
    explicit Registry(const QString &iniFile);
    ~Registry();

    // The key of a window class: "Forms/TfmMain".
    static QString formsKey(const QString &windowClass);

    bool keyExists(const QString &key) const;
    bool valueExists(const QString &key, const QString &name) const;
    // A string value; empty when the key or the value is missing. Reading creates nothing.
    QString readString(const QString &key, const QString &name) const;
    // A binary record of at most maxSize bytes, or nothing when missing.
    std::optional<QByteArray> readBinary(const QString &key, const QString &name, int maxSize) const;
    void writeString(const QString &key, const QString &name, const QString &value);
    void writeBinary(const QString &key, const QString &name, const QByteArray &value);
    // Writes pending changes; false when the settings could not be stored.
    bool flush();
    // The INI file of a Registry made from one (tests write values of any type through it).
    QSettings &settings();

private:
    std::unique_ptr<RegistryStore> store_;
};

} // namespace tabulon
