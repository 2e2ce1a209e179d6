#pragma once
// Small data folders written by tests: files given as UTF-8 text, stored as Windows-1251.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace tabulon::test {

class TestFolder
{
public:
    TestFolder();
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    // Writes text (UTF-8 in the test source) as Windows-1251 bytes.
    void write(const QString &name, const QString &text) const;
    void writeBytes(const QString &name, const QByteArray &bytes) const;
    QByteArray readBytes(const QString &name) const;
    // Copies every file of folder into this one.
    void copyFrom(const QString &folder) const;
    // Every entry of the folder, hidden ones included, with its bytes (a folder: empty bytes).
    std::map<QString, QByteArray> snapshot() const;
    // The same text as Windows-1251 bytes.
    static QByteArray cp1251(const QString &text);

private:
    QTemporaryDir dir_;
};

// The demo folder shipped with the program.
QString demoFolder();

} // namespace tabulon::test
