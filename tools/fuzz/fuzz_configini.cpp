// libFuzzer target: the input is a data folder's config.ini.
#include "checks.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made once and reused by every input, so each call works in the same folder.
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz_configini: no temporary folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    const QString failure = tabulon::fuzz::checkConfigIni(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), dir.path());
    // A failed check aborts, which libFuzzer reports as a crash and the replay program leaves as
    // the last input it named.
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "fuzz_configini: %s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}
