// The settings in the Windows registry, HKEY_CURRENT_USER\Software\ORVEX\Tabulon. QSettings is not
// used here: it stores a QByteArray as an "@ByteArray(...)" string, where a binary record must be
// REG_BINARY holding the record's own bytes.
#include "registrystore.h"

#include <vector>
#include <windows.h>

namespace tabulon {
namespace {

// On Windows, wchar_t and QString's UTF-16 units share a layout. The temporary from keyPath lives
// until the end of the Reg call's full expression, which is long enough.
const wchar_t *wide(const QString &s) { return reinterpret_cast<const wchar_t *>(s.utf16()); }

QString keyPath(const QString &key)
{
    QString path = QStringLiteral("Software\\ORVEX\\Tabulon");
    // "Forms/TfmMain" becomes the program's root key followed by "\Forms\TfmMain", and an empty
    // key is the root itself.
    if (!key.isEmpty())
        path += u'\\' + QString(key).replace(u'/', u'\\');
    return path;
}

// Holds one open handle and closes it on destruction, so each store call opens and closes its own
// key. open asks only for reading; create asks for writing and makes any missing keys.
class Key
{
public:
    ~Key()
    {
        if (key_)
            RegCloseKey(key_);
    }
    bool open(const QString &key)
    {
        return RegOpenKeyExW(HKEY_CURRENT_USER, wide(keyPath(key)), 0, KEY_READ, &key_) == ERROR_SUCCESS;
    }
    bool create(const QString &key)
    {
        return RegCreateKeyExW(HKEY_CURRENT_USER, wide(keyPath(key)), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                               nullptr, &key_, nullptr)
            == ERROR_SUCCESS;
    }
    HKEY handle() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class WindowsRegistryStore final : public RegistryStore
{
public:
    // A key that exists but cannot be opened for reading is also reported as missing.
    bool keyExists(const QString &key) override { return Key().open(key); }

    RegistryValue value(const QString &key, const QString &name) override
    {
        RegistryValue out;
        Key k;
        if (!k.open(key))
            return out;
        DWORD type = 0, size = 0;
        // The first query asks only for the size. The second fills the buffer and sets size to the
        // bytes returned, which the resize then trims to.
        if (RegQueryValueExW(k.handle(), wide(name), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return out;
        std::vector<BYTE> data(size);
        if (RegQueryValueExW(k.handle(), wide(name), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            return out;
        data.resize(size);
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            out.type = RegistryValue::Type::String;
            // size counts bytes, so it is halved for UTF-16 units. A stored terminating zero stays
            // in the text until readString cuts it.
            out.text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.data()), qsizetype(size / 2));
        } else if (type == REG_BINARY) {
            out.type = RegistryValue::Type::Binary;
            out.bytes = QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(size));
        } else {
            out.type = RegistryValue::Type::Other;
        }
        return out;
    }

    void writeString(const QString &key, const QString &name, const QString &value) override
    {
        // With its terminating zero, as the registry's strings are kept.
        write(key, name, REG_SZ, reinterpret_cast<const BYTE *>(value.utf16()), DWORD((value.size() + 1) * 2));
    }

    void writeBinary(const QString &key, const QString &name, const QByteArray &value) override
    {
        write(key, name, REG_BINARY, reinterpret_cast<const BYTE *>(value.constData()), DWORD(value.size()));
    }

    bool flush() override
    {
        // This reports whether every write since the last flush succeeded, then starts afresh.
        // Writes reach the registry as they are made, so nothing is stored here.
        const bool ok = ok_;
        ok_ = true;
        return ok;
    }

private:
    void write(const QString &key, const QString &name, DWORD type, const BYTE *data, DWORD size)
    {
        Key k;
        // ok_ is and-ed in last, so one failed write keeps flush false even when later writes
        // succeed.
        ok_ = k.create(key) && RegSetValueExW(k.handle(), wide(name), 0, type, data, size) == ERROR_SUCCESS && ok_;
    }

    bool ok_ = true;
};

} // namespace

std::unique_ptr<RegistryStore> nativeRegistryStore() { return std::make_unique<WindowsRegistryStore>(); }

} // namespace tabulon
