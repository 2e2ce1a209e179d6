// The demo schedule exported as the program exports its grid (.xlsx), and that workbook saved as
// CSV (and ODS) as a spreadsheet program saves it, brought into an empty folder with the demo's
// catalogues: the same schedule rows and the same serial numbers, but for the rows the export
// cannot tell apart (below).
#include "data/headlessdesktop.h"
#include "data/documentview.h"
#include "export/gridexport.h"
#include "export/schedulecolumns.h"
#include "import/cataloguematch.h"
#include "import/importapply.h"
#include "import/importplan.h"
#include "schedule/scheduledocument.h"
#include "sheet/sheetfile.h"
#include "support/testfolder.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <map>

using namespace tabulon;
using namespace tabulon::import;
using tabulon::test::TestFolder;

namespace {

// A table file's rows as texts by the schedule's key (and, for serial numbers, the number).
using Rows = std::multimap<QString, QStringList>;

Rows rowsOf(const QByteArray &file, const QStringList &keyFields)
{
    QStringDecoder decode("windows-1251");
    QStringList lines = QString(decode(file)).split(u'\n', Qt::SkipEmptyParts);
    const QStringList header = lines.takeFirst().split(u'|');
    std::vector<qsizetype> key;
    for (const QString &f : keyFields)
        key.push_back(header.indexOf(f));
    Rows rows;
    for (const QString &line : lines) {
        const QStringList values = line.split(u'|');
        QStringList k;
        for (const qsizetype i : key)
            k << values.value(i);
        rows.emplace(k.join(u'|'), values);
    }
    return rows;
}

// Saved as LibreOffice saves a sheet as CSV: the texts the cells show, ';' between them, quoted
// where a text holds ';', a quote or a line break.
QByteArray csvOf(const sheet::Sheet &sheet)
{
    QString out;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < sheet.columnCount(); ++c) {
            QString text = sheet.cell(r, c).shown;
            if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n'))
                text = u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            fields << text;
        }
        out += fields.join(u';') + u'\n';
    }
    return out.toUtf8();
}

struct ImportRoundTrip : ::testing::Test
{
    TestFolder work;
    HeadlessDesktop desktop;

    // The demo's grid, as «Экспорт» and tabulon-cli export write it.
    QString exportDemo()
    {
        ScheduleDocument demo(desktop);
        demo.setFolder(test::demoFolder());
        SilentDocumentView view;
        demo.load(view);
        const QString path = work.filePath(QStringLiteral("график.xlsx"));
        QString error;
        EXPECT_TRUE(exportGridSheet(scheduleExportSheet(demo.tables()), GridExportFormat::Xlsx, path, &error))
            << error.toStdString();
        return path;
    }

    // The demo's catalogues and config.ini, a schedule without rows.
    QString emptyFolder(const QString &name)
    {
        const QDir demo(test::demoFolder());
        const QString folder = work.filePath(name);
        QDir().mkpath(folder);
        for (const QString &f : demo.entryList(QDir::Files)) {
            QFile from(demo.filePath(f));
            EXPECT_TRUE(from.open(QIODevice::ReadOnly));
            QByteArray bytes = from.readAll();
            if (f == u"schedule.txt" || f == u"vendor_numbers.txt")
                bytes = bytes.left(bytes.indexOf('\n') + 1);
            work.writeBytes(name + u'/' + f, bytes);
        }
        return folder;
    }

    // Reads list into an empty folder and saves it; the lines left out, by their instrument.
    QStringList importInto(const QString &list, const QString &folder)
    {
        sheet::SheetFile file = sheet::readWorkbook(list);
        EXPECT_TRUE(file.ok()) << file.error().toStdString();
        const std::optional<sheet::Sheet> sheet = file.ok() ? file.readSheet(0) : std::nullopt;
        if (!sheet)
            return {QStringLiteral("not read")};
        ScheduleDocument doc(desktop);
        doc.setFolder(folder);
        SilentDocumentView view;
        doc.load(view);
        EXPECT_FALSE(doc.loadReport().hasLoss()) << doc.loadReport().text().toStdString();

        const ListHeader header = findHeader(*sheet);
        EXPECT_EQ(header.row, 0);
        EXPECT_EQ(header.rowCount, 2);
        const ImportPlan plan = planImport(*sheet, header, proposeMapping(header), CatalogueMatcher(doc.tables()));
        EXPECT_TRUE(plan.problem.isEmpty()) << plan.problem.toStdString();
        QStringList leftOut;
        for (const LineFate &f : plan.fates) {
            EXPECT_TRUE(f.note.isEmpty()) << f.note.toStdString();
            if (f.kind == LineFate::Kind::LeftOut)
                leftOut << f.instrumentName + u' ' + f.instrumentModel;
        }
        ApplyOptions options;
        options.fileName = QFileInfo(list).fileName();
        const ApplyResult applied = applyPlan(doc, plan, options);
        EXPECT_TRUE(applied.applied) << applied.refusals.join(u'\n').toStdString();
        EXPECT_TRUE(doc.save());
        return leftOut;
    }

    // The saved folder against the demo: every row and serial number the same, but those of the
    // instruments left out.
    void expectTheDemo(const QString &folder, const QStringList &leftOut)
    {
        // A row's own type, class or range the catalogue's instruments do not have: the export
        // shows the row's, and the instrument it stands for cannot be told (two would fit, or
        // none has that type).
        EXPECT_EQ(leftOut, (QStringList{"Мановакуумметр показывающий МВП-100", "Манометр показывающий МП-160М",
                                        "Манометр электроконтактный ЭКМ-1У", "Газоанализатор кислорода АКВТ-01М"}));
        const QDir demo(test::demoFolder());
        const auto bytes = [](const QString &path) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            return f.readAll();
        };
        QStringList key = TableSet::scheduleKeyFields();
        const Rows expected = rowsOf(bytes(demo.filePath("schedule.txt")), key);
        const Rows imported = rowsOf(bytes(folder + QStringLiteral("/schedule.txt")), key);
        key << QStringLiteral("vendor_number");
        const Rows expectedSerials = rowsOf(bytes(demo.filePath("vendor_numbers.txt")), key);
        const Rows importedSerials = rowsOf(bytes(folder + QStringLiteral("/vendor_numbers.txt")), key);

        EXPECT_EQ(imported.size() + 4, expected.size());
        int lostRows = 0, lostSerials = 0;
        for (const auto &[k, values] : expected) {
            const auto it = imported.find(k);
            if (it == imported.end()) {
                ++lostRows;
                continue;
            }
            EXPECT_EQ(it->second, values) << k.toStdString();
        }
        EXPECT_EQ(lostRows, 4);
        for (const auto &[k, values] : expectedSerials) {
            const auto it = importedSerials.find(k);
            if (it == importedSerials.end()) {
                // Only under a row left out.
                EXPECT_EQ(imported.count(k.section(u'|', 0, 6)), 0u) << k.toStdString();
                ++lostSerials;
                continue;
            }
            // A serial number's own note (the row's last field) is not in the export.
            QStringList withoutNote = values;
            withoutNote[withoutNote.size() - 2].clear();
            EXPECT_EQ(it->second, withoutNote) << k.toStdString();
        }
        EXPECT_EQ(importedSerials.size() + size_t(lostSerials), expectedSerials.size());
        EXPECT_LT(lostSerials, 20);
    }
};

TEST_F(ImportRoundTrip, TheExportedWorkbook)
{
    const QString list = exportDemo();
    const QString folder = emptyFolder(QStringLiteral("xlsx"));
    expectTheDemo(folder, importInto(list, folder));
}

TEST_F(ImportRoundTrip, TheWorkbookSavedAsCsv)
{
    sheet::SheetFile xlsx = sheet::readWorkbook(exportDemo());
    ASSERT_TRUE(xlsx.ok());
    const std::optional<sheet::Sheet> sheet = xlsx.readSheet(0);
    ASSERT_TRUE(sheet);
    work.writeBytes(QStringLiteral("график.csv"), csvOf(*sheet));
    const QString folder = emptyFolder(QStringLiteral("csv"));
    expectTheDemo(folder, importInto(work.filePath(QStringLiteral("график.csv")), folder));
}

// LibreOffice's own CSV and ODS of the exported workbook, when it is installed.
TEST_F(ImportRoundTrip, TheWorkbookSavedByLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString list = exportDemo();
    for (const char *format : {"csv:Text - txt - csv (StarCalc):59,34,76,1,,1049", "ods"}) {
        SCOPED_TRACE(format);
        const QString out = work.filePath(QString::fromLatin1(format).left(3));
        QProcess p;
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + work.filePath("profile"),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString::fromLatin1(format),
                          QStringLiteral("--outdir"), out, list});
        ASSERT_TRUE(p.waitForFinished(180000));
        const QString converted = out + QStringLiteral("/график.") + QString::fromLatin1(format).left(3);
        ASSERT_TRUE(QFileInfo::exists(converted)) << p.readAllStandardError().toStdString();
        const QString folder = emptyFolder(QStringLiteral("lo-") + QString::fromLatin1(format).left(3));
        expectTheDemo(folder, importInto(converted, folder));
    }
}

} // namespace
