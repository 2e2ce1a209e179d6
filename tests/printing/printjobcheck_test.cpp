// The checks around a print: which printer states stop a print, what the user is told before and
// after, and that the look at the job stays short.
#include "fakespooler.h"
#include "printing/printjobcheck.h"
#include "report/reporthost.h"

#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using Answer = report::ReportHost::Answer;

// Keeps what the check says; a question is answered as queued (Cancel when nothing is).
class AnsweringHost : public report::CollectingReportHost
{
public:
    // Every question gets this same answer; it stays Cancel unless a test sets it.
    Answer answer = Answer::Cancel;
    QStringList questions;
    Answer ask(const QString &, const QString &text) override
    {
        // The question texts are kept in the order they were asked.
        questions << text;
        return answer;
    }
};

struct CheckRun : ::testing::Test
{
    FakeSpooler spooler;
    AnsweringHost host;
    // This counts calls to the check's pause hook, which replaces the real waiting.
    int pauses = 0;

    PrintJobCheck check(const QString &printer = QStringLiteral("Бухгалтерия"))
    {
        PrintJobCheck c(spooler, host, printer, QStringLiteral("График поверки"));
        // The lambda captures the fixture, so a check built here must not outlive it.
        c.pause = [this](int) { ++pauses; };
        return c;
    }
    // The errors come first, then the informations; an empty list means the user was told nothing.
    QStringList told() const { return host.errors() + host.informations(); }
};

TEST(PrinterStateNote, NamesWhatKeepsAPrinterFromPrinting)
{
    const struct
    {
        PrinterState state;
        const char *note;
    } cases[] = {
        {PrinterState::unknown(), ""},
        {FakeSpooler::ready(), ""},
        {FakeSpooler::missing(), "не найден"},
        {FakeSpooler::rejecting(), "не принимает задания"},
        {FakeSpooler::stopped(), "остановлен"},
        // A queue both stopped and refusing is first of all refusing: nothing would reach it.
        {[] { auto s = FakeSpooler::stopped(); s.accepting = false; return s; }(), "не принимает задания"},
    };
    // The expected note is streamed with a failure so the failing case can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(printerStateNote(c.state), QString::fromUtf8(c.note)) << c.note;
}

TEST_F(CheckRun, BeforePrintRefusesAGoneOrRefusingPrinterAndAsksAboutAStoppedOne)
{
    const struct
    {
        const char *name;
        PrinterState state;
        Answer answer;
        bool prints;
        const char *error;    // shown as an error, or ""
        const char *question; // asked, or ""
    } cases[] = {
        {"unknown", PrinterState::unknown(), Answer::Cancel, true, "", ""},
        {"ready", FakeSpooler::ready(), Answer::Cancel, true, "", ""},
        {"missing", FakeSpooler::missing(), Answer::Yes, false, "Принтер «Бухгалтерия» не найден", ""},
        {"rejecting", FakeSpooler::rejecting(), Answer::Yes, false, "Принтер «Бухгалтерия» не принимает задания", ""},
        {"rejecting with a reason", FakeSpooler::rejecting(QStringLiteral("Замена картриджа")), Answer::Yes, false,
         "Принтер «Бухгалтерия» не принимает задания\nПричина: Замена картриджа", ""},
        {"stopped, sent anyway", FakeSpooler::stopped(), Answer::Yes, true, "",
         "Принтер «Бухгалтерия» остановлен: задание будет ждать в очереди, пока принтер не запустят.\nОтправить задание?"},
        {"stopped, not sent", FakeSpooler::stopped(), Answer::No, false, "", "Принтер «Бухгалтерия» остановлен"},
        {"stopped, box closed", FakeSpooler::stopped(QStringLiteral("Нет бумаги")), Answer::Cancel, false, "",
         "пока принтер не запустят.\nПричина: Нет бумаги\nОтправить задание?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        spooler.state = c.state;
        // A fresh host for each case keeps earlier questions and errors out of the counts, while
        // the shared spooler just gets its state replaced.
        AnsweringHost fresh;
        fresh.answer = c.answer;
        PrintJobCheck check(spooler, fresh, QStringLiteral("Бухгалтерия"), QStringLiteral("График"));
        EXPECT_EQ(check.beforePrint(), c.prints);
        EXPECT_EQ(fresh.errors().join(u'|'), QString::fromUtf8(c.error));
        // The question is matched by substring, so some cases pin only part of the text, for
        // example the reason line for a stopped printer.
        if (*c.question) {
            ASSERT_EQ(fresh.questions.size(), 1);
            EXPECT_TRUE(fresh.questions[0].contains(QString::fromUtf8(c.question))) << fresh.questions[0].toStdString();
        } else {
            EXPECT_TRUE(fresh.questions.isEmpty());
        }
    }
}

TEST_F(CheckRun, AFileOrNoPrinterIsNeitherAskedAboutNorLookedFor)
{
    spooler.state = FakeSpooler::missing();
    // An empty printer name stands for printing to a file or to no printer: the check must pass
    // without any state query, job search or poll.
    PrintJobCheck c = check(QString());
    EXPECT_TRUE(c.beforePrint());
    c.afterPrint();
    EXPECT_EQ(spooler.stateQuestions + spooler.searches + spooler.polls, 0);
    EXPECT_TRUE(told().isEmpty());
}

TEST_F(CheckRun, AfterPrintLooksForThisJobByTitleSinceTheCheckStarted)
{
    spooler.state = FakeSpooler::ready();
    spooler.job = {7, JobFate::Completed};
    const QDateTime before = QDateTime::currentDateTimeUtc();
    PrintJobCheck c = check();
    ASSERT_TRUE(c.beforePrint());
    c.afterPrint();
    EXPECT_EQ(spooler.searchedPrinter, "Бухгалтерия");
    EXPECT_EQ(spooler.searchedTitle, "График поверки");
    // The spooler keeps whole seconds: a job made in the same second as the check must count.
    EXPECT_LE(spooler.searchedSince, before);
    // The search start must lie within two seconds before the check was made, not after it.
    EXPECT_GE(spooler.searchedSince, before.addSecs(-2));
    EXPECT_TRUE(told().isEmpty());
}

TEST_F(CheckRun, AfterPrintTellsWhatBecameOfTheJob)
{
    const struct
    {
        const char *name;
        SpooledJob job;
        std::deque<JobFate> fates;
        PrinterState state; // the printer's state after the print
        const char *error;
        const char *information;
    } cases[] = {
        {"printed", {3, JobFate::Completed}, {}, FakeSpooler::ready(), "", ""},
        {"printing", {3, JobFate::Processing}, {}, FakeSpooler::ready(), "", ""},
        {"refused on submission", {}, {}, FakeSpooler::rejecting(), "Принтер «Бухгалтерия» не принимает задания", ""},
        {"removed meanwhile", {}, {}, FakeSpooler::missing(), "Принтер «Бухгалтерия» не найден", ""},
        {"not found, printer fine", {}, {}, FakeSpooler::ready(), "", ""},
        {"waits on a stopped printer", {3, JobFate::Pending}, {}, FakeSpooler::stopped(), "",
         "Принтер «Бухгалтерия» остановлен: задание ждёт в очереди"},
        {"cancelled", {3, JobFate::Cancelled}, {}, FakeSpooler::ready(),
         "Задание «График поверки» на принтере «Бухгалтерия» отменено", ""},
        {"aborted while waiting", {3, JobFate::Pending}, {JobFate::Pending, JobFate::Aborted},
         [] { auto s = FakeSpooler::ready(); s.reason = QStringLiteral("Unable to write print data"); return s; }(),
         "Принтер «Бухгалтерия» не смог напечатать задание «График поверки»\nПричина: Unable to write print data", ""},
        {"held", {3, JobFate::Held}, {}, FakeSpooler::ready(),
         "Задание «График поверки» задержано в очереди принтера «Бухгалтерия»", ""},
        {"job stopped", {3, JobFate::Stopped}, {}, FakeSpooler::ready(),
         "Задание «График поверки» на принтере «Бухгалтерия» остановлено", ""},
        {"waits, then prints", {3, JobFate::Pending}, {JobFate::Pending, JobFate::Completed}, FakeSpooler::ready(), "",
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own spooler and host. An empty job means none was found, so the
        // outcome then depends only on the printer's state: a rejecting or missing printer gives
        // an error, a ready one gives nothing.
        FakeSpooler queue;
        queue.state = FakeSpooler::ready();
        queue.job = c.job;
        queue.fates = c.fates;
        report::CollectingReportHost seen;
        PrintJobCheck check(queue, seen, QStringLiteral("Бухгалтерия"), QStringLiteral("График поверки"));
        check.pause = [](int) {};
        ASSERT_TRUE(check.beforePrint());
        // The state is switched only after beforePrint, so beforePrint always sees a ready printer
        // and only afterPrint sees the case's state.
        queue.state = c.state;
        check.afterPrint();
        EXPECT_EQ(seen.errors().join(u'|'), QString::fromUtf8(c.error));
        EXPECT_EQ(seen.informations().join(u'|'), QString::fromUtf8(c.information));
    }
}

TEST_F(CheckRun, AStoppedPrinterTheUserChoseToSendToIsNotReportedTwice)
{
    spooler.state = FakeSpooler::stopped();
    spooler.job = {5, JobFate::Pending};
    // The user agreed to send to the stopped printer. Compare the case "waits on a stopped
    // printer", where the same pending job draws an information: here nothing beyond the one
    // question may be said.
    host.answer = Answer::Yes;
    PrintJobCheck c = check();
    ASSERT_TRUE(c.beforePrint());
    c.afterPrint();
    EXPECT_EQ(host.questions.size(), 1);
    EXPECT_TRUE(told().isEmpty());
}

TEST_F(CheckRun, AJobThatKeepsWaitingOnARunningPrinterIsWatchedOnlyBriefly)
{
    spooler.state = FakeSpooler::ready();
    spooler.job = {9, JobFate::Pending};
    PrintJobCheck c = check();
    // With 8 polls allowed and a job that stays Pending on a ready printer, the check pauses 7
    // times and queries the spooler 7 times, then stops watching without telling the user
    // anything.
    c.polls = 8;
    ASSERT_TRUE(c.beforePrint());
    c.afterPrint();
    EXPECT_EQ(pauses, 7);
    EXPECT_EQ(spooler.polls, 7);
    EXPECT_TRUE(told().isEmpty());
}

TEST_F(CheckRun, ASpoolerThatKnowsNothingCostsNoWaiting)
{
    UnknownSpooler nothing;
    report::CollectingReportHost seen;
    PrintJobCheck c(nothing, seen, QStringLiteral("Бухгалтерия"), QStringLiteral("График"));
    int waited = 0;
    // The pause hook counts waits, and with a spooler that knows nothing it must never be called.
    c.pause = [&](int) { ++waited; };
    EXPECT_TRUE(c.beforePrint());
    c.afterPrint();
    EXPECT_EQ(waited, 0);
    EXPECT_TRUE(seen.errors().isEmpty());
    EXPECT_TRUE(seen.informations().isEmpty());
}

} // namespace
} // namespace tabulon::test
