/*
 * Answers the spooler's three questions from a CUPS server: a printer's state, the newest matching
 * job, and what became of a job. Every query opens its own connection with a short timeout and
 * sends one request. unique_ptr deleters free the connection and the response on every return
 * path. A failed connection or an error reply gives the unknown answers rather than an error, so a
 * silent server reads as "not known".
 */
#include "cupsspooler.h"

#include <cups/cups.h>

#include <memory>

namespace tabulon {

namespace {

// Every question waits this long at most for the server; a print that hangs on a dead server
// would hang anyway, but the check should not add to it.
constexpr int kConnectTimeoutMs = 2000;

// Deleters close the connection and free the IPP response on every return, early ones included.
struct HttpClose
{
    void operator()(http_t *http) const { httpClose(http); }
};
struct IppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

Http connectToServer()
{
    // Connects to the server libcups is set up for, on its IPP port with its encryption, over any
    // address family. Blocking mode uses the timeout above; the result is null if nothing answers
    // in time.
    return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs,
                             nullptr));
}

QString printerUri(const QString &printer)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.toUtf8().constData());
    return QString::fromUtf8(uri);
}

// What CUPS writes when nobody gave a reason: it says no more than the state itself.
bool isBoilerplate(const QString &message)
{
    // The message is compared after trimming, so «Paused » counts as boilerplate too.
    return message.isEmpty() || message == u"Rejecting Jobs" || message == u"Paused"
        || message == u"Ready to print." || message == u"Ready to print";
}

JobFate fateOf(int state)
{
    // Any state outside the seven listed IPP job states becomes Unknown.
    switch (state) {
    case IPP_JSTATE_PENDING: return JobFate::Pending;
    case IPP_JSTATE_HELD: return JobFate::Held;
    case IPP_JSTATE_PROCESSING: return JobFate::Processing;
    case IPP_JSTATE_STOPPED: return JobFate::Stopped;
    case IPP_JSTATE_CANCELED: return JobFate::Cancelled;
    case IPP_JSTATE_ABORTED: return JobFate::Aborted;
    case IPP_JSTATE_COMPLETED: return JobFate::Completed;
    default: return JobFate::Unknown;
    }
}

} // namespace

PrinterState CupsSpooler::printerState(const QString &printer)
{
    // An empty name is not looked up: the answer is unknown, not Missing.
    if (printer.isEmpty())
        return PrinterState::unknown();
    const Http http = connectToServer();
    if (!http)
        return PrinterState::unknown();
    // cupsDoRequest takes and frees the request; only the response is freed here.
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-message"};
    // Asks only for the three attributes read below.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    PrinterState state;
    // Not-found is checked before the response, since a missing queue is an answer of its own
    // rather than a failure.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        // A printer found on the network has no queue until the first job creates it; only one
        // that libcups cannot name at all is gone.
        cups_dest_t *dest = cupsGetNamedDest(http.get(), printer.toUtf8().constData(), nullptr);
        if (!dest) {
            state.presence = PrinterState::Presence::Missing;
            state.accepting = false;
            return state;
        }
        cupsFreeDests(1, dest);
        // A destination libcups still knows is not reported missing; its state stays unknown.
        return PrinterState::unknown();
    }
    // No response, or any status beyond the successful range, gives unknown.
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return PrinterState::unknown();
    // Attributes absent from the reply leave the PrinterState defaults in place.
    state.presence = PrinterState::Presence::Present;
    if (ipp_attribute_t *a = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.accepting = ippGetBoolean(a, 0);
    if (ipp_attribute_t *a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        state.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t *a = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
        const QString message = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
        // A message is kept as the reason only when it says more than the state.
        if (!isBoilerplate(message))
            state.reason = message;
    }
    return state;
}

SpooledJob CupsSpooler::findJob(const QString &printer, const QString &title, const QDateTime &since)
{
    // Of all the queue's jobs, finished ones included, this takes the one with the highest id
    // among those created at or after since and titled exactly title. With no match the default
    // SpooledJob is returned.
    const Http http = connectToServer();
    if (!http)
        return {};
    cups_job_t *jobs = nullptr;
    // The 1 limits the list to the current user's jobs. A failed call returns -1 or 0, so the loop
    // does not run.
    const int count = cupsGetJobs2(http.get(), &jobs, printer.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    SpooledJob found;
    // since is cut to whole seconds, the resolution of CUPS creation times.
    const time_t after = time_t(since.toSecsSinceEpoch());
    for (int i = 0; i < count; ++i) {
        const cups_job_t &job = jobs[i];
        if (job.id > found.id && job.creation_time >= after && QString::fromUtf8(job.title) == title)
            found = SpooledJob{job.id, fateOf(job.state)};
    }
    cupsFreeJobs(count, jobs);
    return found;
}

JobFate CupsSpooler::jobFate(const QString &printer, int jobId)
{
    const Http http = connectToServer();
    // A job id of 0 or below gives Unknown without sending a request.
    if (!http || jobId <= 0)
        return JobFate::Unknown;
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // The job is addressed by its id on the local server.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const wanted[] = {"job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!response)
        return JobFate::Unknown;
    // A reply without job-state is Unknown as well.
    if (ipp_attribute_t *a = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
        return fateOf(ippGetInteger(a, 0));
    return JobFate::Unknown;
}

} // namespace tabulon
