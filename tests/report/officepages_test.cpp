// The report's RTF, workbook and HTML print in LibreOffice on as many pages as our own PDF: every
// shipped template on the demo folder. Skips where LibreOffice is not installed.
#include "reportfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The pages of a PDF LibreOffice wrote: its page objects (it writes them uncompressed).
int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    int n = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++n;
    return n;
}

struct Export
{
    QString templateName, format, file;
    int pages = -1; // as the command line prepared them: the pages of our PDF
};

TEST(OfficePages, RtfWorkbookAndHtmlOfEveryShippedTemplateTakeAsManyPagesInLibreOfficeAsOurPdf)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir templates(QStringLiteral(TABULON_SOURCE_DIR "/examples/reports"));
    const QStringList names = templates.entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());

    static const QRegularExpression pagesLine(QStringLiteral("Страниц: (\\d+)"));
    std::vector<Export> exports;
    for (qsizetype t = 0; t < names.size(); ++t)
        for (const QString &format : {QStringLiteral("rtf"), QStringLiteral("xls"), QStringLiteral("html")}) {
            // Plain names: each converts to NAME.pdf beside the others.
            Export e{names[t], format, QStringLiteral("t%1-%2.%2").arg(t).arg(format)};
            QProcess cli;
            cli.start(QStringLiteral(TABULON_CLI), {QStringLiteral("report"), templates.filePath(names[t]),
                                                    tabulon::test::demoFolder(), QStringLiteral("--format"), format,
                                                    QStringLiteral("-o"), dir.filePath(e.file)});
            ASSERT_TRUE(cli.waitForFinished(120000));
            ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
            const QRegularExpressionMatch m = pagesLine.match(QString::fromUtf8(cli.readAllStandardOutput()));
            ASSERT_TRUE(m.hasMatch()) << e.file.toStdString();
            e.pages = m.captured(1).toInt();
            exports.push_back(e);
        }

    // One start of LibreOffice for all files: a start costs seconds. The HTML opens as LibreOffice
    // opens it when a user does, as a web page; its pages then are the document's @page.
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                     QStringLiteral("--outdir"), dir.path()};
    for (const Export &e : exports)
        args << e.file;
    QProcess office;
    office.setWorkingDirectory(dir.path());
    office.start(soffice, args);
    ASSERT_TRUE(office.waitForFinished(300000));

    for (const Export &e : exports) {
        SCOPED_TRACE(QString(e.templateName + u' ' + e.format).toStdString());
        QFile pdf(dir.filePath(QFileInfo(e.file).completeBaseName() + QStringLiteral(".pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "LibreOffice made no PDF of " << e.file.toStdString();
        EXPECT_EQ(pdfPageCount(pdf.readAll()), e.pages);
    }
}

} // namespace
