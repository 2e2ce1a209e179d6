// The print checks against a real CUPS server of the test's own (see CupsServer), with queues in
// each state a user meets: ready, refusing jobs, stopped, removed after it was chosen, failing.
// Prints go through Qt as the program's do. Skipped where CUPS is not installed.
#include "cupsserver.h"
#include "printing/printjobcheck.h"
#include "printing/printspooler.h"
#include "report/reporthost.h"
#include "reportui/checkedprint.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

class AnsweringHost : public report::CollectingReportHost
{
public:
    Answer answer = Answer::No;
    QStringList questions;
    Answer ask(const QString &, const QString &text) override
    {
        questions << text;
        return answer;
    }
};

class CupsQueues : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (dynamic_cast<UnknownSpooler *>(&PrintSpooler::native())) {
            whyNot() = QStringLiteral("built without libcups");
            return;
        }
        // The application first: a platform that fails to load ends the process, and must not
        // leave the server behind.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "cups_tests";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        server() = CupsServer::start(&whyNot());
        if (!server())
            return;
        // Before the first question libcups or Qt's printing asks: both then use this server.
        qputenv("CUPS_SERVER", server()->socket().toLocal8Bit());
    }
    static void TearDownTestSuite() { server().reset(); }

    void SetUp() override
    {
        if (!server())
            GTEST_SKIP() << whyNot().toStdString();
    }

    static std::unique_ptr<CupsServer> &server()
    {
        static std::unique_ptr<CupsServer> s;
        return s;
    }
    static QString &whyNot()
    {
        static QString text;
        return text;
    }

    void addQueue(const QString &name, const QString &device = QStringLiteral("file:///dev/null"),
                  const QStringList &extra = {})
    {
        QString error;
        ASSERT_TRUE(server()->addQueue(name, device, extra, &error)) << error.toStdString();
    }

    // A QPrinter on the queue, as «Выбор принтера» leaves it.
    static std::unique_ptr<QPrinter> printerOn(const QString &queue)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(queue);
        return printer;
    }
    static bool printPage(QPrinter &printer, const QString &title)
    {
        printer.setDocName(title);
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        painter.drawText(QPointF(100, 100), title);
        return painter.end();
    }
};

TEST_F(CupsQueues, TheSpoolerReadsEachQueuesState)
{
    addQueue(QStringLiteral("ready"));
    addQueue(QStringLiteral("refusing"));
    addQueue(QStringLiteral("refusing_why"));
    addQueue(QStringLiteral("stopped"));
    addQueue(QStringLiteral("stopped_why"));
    addQueue(QStringLiteral("removed"));
    ASSERT_TRUE(server()->reject(QStringLiteral("refusing")));
    ASSERT_TRUE(server()->reject(QStringLiteral("refusing_why"), QStringLiteral("Замена картриджа")));
    ASSERT_TRUE(server()->stop(QStringLiteral("stopped")));
    ASSERT_TRUE(server()->stop(QStringLiteral("stopped_why"), QStringLiteral("Нет бумаги")));
    ASSERT_TRUE(server()->remove(QStringLiteral("removed")));

    using P = PrinterState::Presence;
    const struct
    {
        const char *queue;
        P presence;
        bool accepting, stopped;
        const char *reason;
        const char *note;
    } cases[] = {
        {"ready", P::Present, true, false, "", ""},
        {"refusing", P::Present, false, false, "", "не принимает задания"},
        {"refusing_why", P::Present, false, false, "Замена картриджа", "не принимает задания"},
        {"stopped", P::Present, true, true, "", "остановлен"},
        {"stopped_why", P::Present, true, true, "Нет бумаги", "остановлен"},
        {"removed", P::Missing, false, false, "", "не найден"},
        {"never_was", P::Missing, false, false, "", "не найден"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.queue);
        const PrinterState s = PrintSpooler::native().printerState(QString::fromUtf8(c.queue));
        EXPECT_EQ(s.presence, c.presence);
        EXPECT_EQ(s.accepting, c.accepting);
        EXPECT_EQ(s.stopped, c.stopped);
        EXPECT_EQ(s.reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(printerStateNote(s), QString::fromUtf8(c.note));
    }
}

// The user's case: the printer was chosen while it worked, and changed before the print.
TEST_F(CupsQueues, APrintToAQueueThatChangedSinceItWasChosenIsReportedAndNotSent)
{
    const struct
    {
        const char *queue;
        const char *change; // reject, stop, remove
        report::ReportHost::Answer answer;
        reportui::PrintOutcome outcome;
        const char *error;
        int jobsLeft; // jobs of the queue not completed afterwards
    } cases[] = {
        {"q_refusing", "reject", report::ReportHost::Answer::Yes, reportui::PrintOutcome::Refused,
         "Принтер «q_refusing» не принимает задания", 0},
        {"q_removed", "remove", report::ReportHost::Answer::Yes, reportui::PrintOutcome::Refused,
         "Принтер «q_removed» не найден", 0},
        {"q_stopped_kept", "stop", report::ReportHost::Answer::No, reportui::PrintOutcome::Refused, "", 0},
        {"q_stopped_sent", "stop", report::ReportHost::Answer::Yes, reportui::PrintOutcome::Printed, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.queue);
        const QString queue = QString::fromUtf8(c.queue);
        addQueue(queue);
        const std::unique_ptr<QPrinter> printer = printerOn(queue);
        ASSERT_EQ(reportui::queueOf(*printer), queue);
        const QString change = QString::fromUtf8(c.change);
        ASSERT_TRUE(change == u"reject" ? server()->reject(queue)
                    : change == u"stop"  ? server()->stop(queue)
                                         : server()->remove(queue));
        AnsweringHost host;
        host.answer = c.answer;
        bool printed = false;
        const reportui::PrintOutcome outcome = reportui::printChecked(*printer, host, QStringLiteral("Отчет"), [&] {
            printed = true;
            return printPage(*printer, QStringLiteral("Отчет"));
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(printed, c.outcome == reportui::PrintOutcome::Printed);
        EXPECT_EQ(host.errors().join(u'|'), QString::fromUtf8(c.error));
        // Sent to a stopped queue by the user's choice: it waits there, and nothing more is said.
        EXPECT_TRUE(host.informations().isEmpty());
        EXPECT_EQ(host.questions.size(), change == u"stop" ? 1 : 0);
        const SpooledJob job = PrintSpooler::native().findJob(queue, QStringLiteral("Отчет"),
                                                              QDateTime::currentDateTimeUtc().addSecs(-60));
        EXPECT_EQ(job.id != 0 && job.fate == JobFate::Pending ? 1 : 0, c.jobsLeft);
    }
}

// Qt hands the job over and QPainter::end() succeeds whatever the spooler did with it: only the
// look afterwards can tell.
TEST_F(CupsQueues, WhatBecameOfAJobIsToldAfterThePrint)
{
    addQueue(QStringLiteral("a_ready"));
    addQueue(QStringLiteral("a_refusing"));
    addQueue(QStringLiteral("a_stopped"));
    // A port that is not there, and a queue that gives the job up on an error.
    addQueue(QStringLiteral("a_failing"), server()->failingDevice(),
             {QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")});
    const struct
    {
        const char *queue;
        const char *change; // between the check and the print
        const char *error;
        const char *information;
    } cases[] = {
        {"a_ready", "", "", ""},
        {"a_refusing", "reject", "Принтер «a_refusing» не принимает задания", ""},
        {"a_stopped", "stop", "", "Принтер «a_stopped» остановлен: задание ждёт в очереди"},
        {"a_failing", "", "Принтер «a_failing» не смог напечатать задание «Список»", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.queue);
        const QString queue = QString::fromUtf8(c.queue);
        const std::unique_ptr<QPrinter> printer = printerOn(queue);
        AnsweringHost host;
        PrintJobCheck check(PrintSpooler::native(), host, queue, QStringLiteral("Список"));
        check.polls = 40; // a failing backend may take a few seconds here; the program looks for one
        ASSERT_TRUE(check.beforePrint());
        if (QString::fromUtf8(c.change) == u"reject") {
            ASSERT_TRUE(server()->reject(queue));
        } else if (QString::fromUtf8(c.change) == u"stop") {
            ASSERT_TRUE(server()->stop(queue));
        }
        EXPECT_TRUE(printPage(*printer, QStringLiteral("Список")));
        check.afterPrint();
        // The failing queue's reason is CUPS's own words, after the first line.
        EXPECT_EQ(host.errors().join(u'|').section(u'\n', 0, 0), QString::fromUtf8(c.error))
            << host.errors().join(u'|').toStdString() << server()->errorLog().right(2000).toStdString();
        EXPECT_EQ(host.informations().join(u'|'), QString::fromUtf8(c.information));
    }
}

TEST_F(CupsQueues, APdfQueueThatWorksPrintsWithoutAWord)
{
    if (!CupsServer::havePdfBackend())
        GTEST_SKIP() << "the cups-pdf backend is missing or runs only as root";
    addQueue(QStringLiteral("pdf"), QStringLiteral("cups-pdf:/"),
             {QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QStringLiteral("pdf")));
    const std::unique_ptr<QPrinter> printer = printerOn(QStringLiteral("pdf"));
    AnsweringHost host;
    EXPECT_EQ(reportui::printChecked(*printer, host, QStringLiteral("Проба cups-pdf"),
                                     [&] { return printPage(*printer, QStringLiteral("Проба cups-pdf")); }),
              reportui::PrintOutcome::Printed);
    EXPECT_TRUE(host.errors().isEmpty()) << host.errors().join(u'|').toStdString();
    EXPECT_TRUE(host.informations().isEmpty());
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_NE(PrintSpooler::native()
                  .findJob(QStringLiteral("pdf"), QStringLiteral("Проба cups-pdf"), QDateTime::currentDateTimeUtc().addSecs(-60))
                  .id,
              0);
}

} // namespace
} // namespace tabulon::test
