#pragma once
// A writer of a file a user keeps (a template, an export, a workbook) over a disk that fails: each
// call of the save (create, every write, sync, close, rename, folder sync) failing in turn, and the
// disk filling up part way. Each failure must say so with the system's text, and leave the old
// file byte for byte with nothing beside it; a file that was not there stays absent.
#include "support/faultyfilesystem.h"

#include <functional>

namespace tabulon::test {

// Writes the file at path through fs; false with the message the user would read in *message.
using FileWriter = std::function<bool(FileSystem &fs, const QString &path, QString *message)>;

// Runs the writer once without faults (it must succeed, keep the old file's permissions and leave
// nothing else), then under every fault. messageNamesFile: the message must also name the file.
void expectEveryWriteFaultKeepsTheOldFile(const FileWriter &write, const QString &fileName, bool messageNamesFile = true);

// A writer that throws Error (with text()) on failure.
template <class Error, class Write>
FileWriter throwingWriter(Write write)
{
    return [write](FileSystem &fs, const QString &path, QString *message) {
        try {
            write(fs, path);
            return true;
        } catch (const Error &e) {
            *message = e.text();
            return false;
        }
    };
}

} // namespace tabulon::test
