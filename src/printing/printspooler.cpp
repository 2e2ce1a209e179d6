/*
 * Returns the spooler that a test set through setPrintSpooler, or else the native one, which is
 * built on first use.
 */
#include "printspooler.h"

#ifdef TABULON_HAVE_CUPS
#include "cupsspooler.h"
#endif

namespace tabulon {

namespace {
// Null until setPrintSpooler stores a spooler.
PrintSpooler *&chosen()
{
    static PrintSpooler *spooler = nullptr;
    return spooler;
}
} // namespace

PrintSpooler &PrintSpooler::native()
{
#ifdef TABULON_HAVE_CUPS
    static CupsSpooler spooler;
#else
    static UnknownSpooler spooler;
#endif
    return spooler;
}

PrintSpooler &printSpooler() { return chosen() ? *chosen() : PrintSpooler::native(); }

void setPrintSpooler(PrintSpooler *spooler) { chosen() = spooler; }

} // namespace tabulon
