#pragma once
// The spooler of Linux: asks the CUPS server libcups finds (CUPS_SERVER, client.conf, the local
// socket), so a test can point it at a server of its own.
#include "printspooler.h"

namespace tabulon {

class CupsSpooler : public PrintSpooler
{
public:
    PrinterState printerState(const QString &printer) override;
    SpooledJob findJob(const QString &printer, const QString &title, const QDateTime &since) override;
    JobFate jobFate(const QString &printer, int jobId) override;
};

} // namespace tabulon
