#pragma once
// A print queue for tests: the printer's state and the jobs' states are set by the test, and every
// question is counted.
#include "printing/printspooler.h"

#include <deque>

namespace tabulon::test {

class FakeSpooler : public PrintSpooler
{
public:
    PrinterState state;
    // The job a search finds (id 0: none); later polls answer from fates in order, the last
    // one repeating.
    SpooledJob job;
    std::deque<JobFate> fates;

    int stateQuestions = 0, searches = 0, polls = 0;
    QString searchedPrinter, searchedTitle;
    QDateTime searchedSince;

    PrinterState printerState(const QString &) override
    {
        ++stateQuestions;
        return state;
    }
    SpooledJob findJob(const QString &printer, const QString &title, const QDateTime &since) override
    {
        ++searches;
        searchedPrinter = printer;
        searchedTitle = title;
        searchedSince = since;
        return job;
    }
    JobFate jobFate(const QString &, int) override
    {
        ++polls;
        if (fates.size() > 1) {
            const JobFate f = fates.front();
            fates.pop_front();
            return f;
        }
        return fates.empty() ? job.fate : fates.front();
    }

    static PrinterState ready()
    {
        PrinterState s;
        s.presence = PrinterState::Presence::Present;
        return s;
    }
    static PrinterState missing()
    {
        PrinterState s;
        s.presence = PrinterState::Presence::Missing;
        s.accepting = false;
        return s;
    }
    static PrinterState rejecting(const QString &reason = {})
    {
        PrinterState s = ready();
        s.accepting = false;
        s.reason = reason;
        return s;
    }
    static PrinterState stopped(const QString &reason = {})
    {
        PrinterState s = ready();
        s.stopped = true;
        s.reason = reason;
        return s;
    }
};

} // namespace tabulon::test
