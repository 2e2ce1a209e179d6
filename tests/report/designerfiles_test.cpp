// The designer's file commands answered through a scripted host: the question about unsaved
// changes, the file offered for a new template, a file chosen to open, and what closing hands
// back to print.
#include "scriptedreporthost.h"
#include "report/designerfiles.h"
#include "report/report.h"
#include "report/reporthost.h"
#include "report/templatefile.h"
#include "support/testfolder.h"

#include <QFile>
#include <deque>
#include <gtest/gtest.h>

using namespace tabulon;
using namespace tabulon::report;

namespace {

using test::ScriptedHost;

struct DesignerFilesTest : ::testing::Test
{
    test::TestFolder reports;
    ScriptedHost host;
    Report report;
    DesignerModel model;
    int finished = 0, saved = 0;
    // finished counts calls that DesignerFiles makes before it reads the model, and saved counts
    // the templates that it writes.
    DesignerFiles files{report, model, [this] { ++finished; }, [this] { ++saved; }};

    void SetUp() override
    {
        host.folder = reports.path();
        report.setHost(&host);
        // Starting as Untitled makes a save ask for a file through the host.
        report.SetFileName(QStringLiteral("Untitled"));
        model.reset(ReportTemplate::newReport());
    }
    void TearDown() override
    {
        // Every scripted answer and file must have been used up, so a test that scripts more
        // dialogs than the code opens fails here.
        EXPECT_TRUE(host.answers.empty());
        EXPECT_TRUE(host.files.empty());
    }
    void change() { model.addBand(BandKind::ReportTitle); }
};

TEST_F(DesignerFilesTest, UnsavedChangesAreAskedAboutAndTheAnswerKept)
{
    // With no changes, confirmDiscard returns true without asking, but it still runs the finished
    // callback once.
    EXPECT_TRUE(files.confirmDiscard()) << "nothing changed: nothing asked";
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_EQ(finished, 1) << "the text edited in place is kept before the model is read";

    const struct
    {
        const char *name;
        ReportHost::Answer answer;
        QString file; // chosen when the answer saves
        bool goesOn;
        bool written;
    } cases[] = {
        {"cancel", ReportHost::Answer::Cancel, {}, false, false},
        {"no", ReportHost::Answer::No, {}, true, false},
        {"yes, no file chosen", ReportHost::Answer::Yes, QString(), false, false},
        {"yes", ReportHost::Answer::Yes, QStringLiteral("график"), true, true},
    };
    // Each case starts from a fresh, modified model and scripts one answer; Yes also scripts one
    // file, where an empty string stands for a cancelled file dialog.
    for (const auto &c : cases) {
        model.reset(ReportTemplate::newReport());
        change();
        host.questions.clear();
        host.answers = {c.answer};
        if (c.answer == ReportHost::Answer::Yes)
            host.files = {c.file.isEmpty() ? QString() : reports.filePath(c.file)};
        // Cancel stops; No goes on without writing; Yes with no file chosen stops and stays
        // modified; Yes with a file writes it and clears the modified flag.
        EXPECT_EQ(files.confirmDiscard(), c.goesOn) << c.name;
        EXPECT_EQ(host.questions, QStringList{QStringLiteral("Сохранить изменения в отчёте?")}) << c.name;
        EXPECT_EQ(model.isModified(), !c.written) << c.name;
    }
    // A new template is offered under its Russian name in the folder the program lists, and a
    // name typed without an extension gets one.
    EXPECT_EQ(host.offered.back(), reports.filePath(QStringLiteral("Новый отчёт.frf")));
    // The name "график" was typed without an extension and got .frf added.
    EXPECT_EQ(report.FileName(), reports.filePath(QStringLiteral("график.frf")));
    EXPECT_TRUE(QFile::exists(report.FileName()));
    // Only the one case that wrote a file called the saved callback.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(files.displayName(), QStringLiteral("график.frf"));
}

TEST_F(DesignerFilesTest, OpenStartsInTheTemplatesFolderAndAFileItCannotReadChangesNothing)
{
    reports.write("сломан.frf", "не шаблон");
    host.files = {reports.filePath(QStringLiteral("сломан.frf"))};
    // A file that is not a template makes open return nothing and report one error, and the file
    // name stays as it was.
    EXPECT_FALSE(files.open());
    EXPECT_EQ(host.offered, QStringList{reports.path()});
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_EQ(report.FileName(), QStringLiteral("Untitled"));

    ReportTemplate t = ReportTemplate::newReport();
    t.page.leftMargin = 25;
    writeTemplateFile(t, reports.filePath(QStringLiteral("поля.frf")));
    host.files = {reports.filePath(QStringLiteral("поля.frf"))};
    // open returns the template it read and sets the report's file name to the file it opened.
    const std::optional<ReportTemplate> opened = files.open();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->page.leftMargin, 25);
    EXPECT_EQ(report.FileName(), reports.filePath(QStringLiteral("поля.frf")));

    // The next Open starts beside the template open now.
    host.files = {QString()};
    // An empty file name means the dialog was cancelled; the folder it offered is the one that
    // holds поля.frf.
    EXPECT_FALSE(files.open());
    EXPECT_EQ(host.offered.back(), reports.path());
}

TEST_F(DesignerFilesTest, ClosingWithoutSavingHandsBackTheTemplateSavedLast)
{
    const ReportTemplate before = report.reportTemplate();
    change();
    // While the model is modified, handBack leaves the report with the template it had before;
    // after setSaved, it hands the model's template over.
    files.handBack();
    EXPECT_EQ(report.reportTemplate(), before) << "changes not saved are not printed";
    model.setSaved();
    files.handBack();
    EXPECT_EQ(report.reportTemplate(), model.reportTemplate());
}

} // namespace
