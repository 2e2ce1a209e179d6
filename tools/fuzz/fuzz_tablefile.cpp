// libFuzzer target: the input's first byte selects one of the ten stored tables, the rest is read
// as that table's file (see README.md for the table each byte selects).
#include "checks.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz_tablefile: no temporary folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    const QString failure = tabulon::fuzz::checkTableFile(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), dir.path());
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "fuzz_tablefile: %s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}
