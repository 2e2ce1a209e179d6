#pragma once
// The main window over a settings file of the test's own and a scripted Desktop, with a copy of
// the demo folder to open, edit and save.
#include "app/mainform.h"
#include "app/vendornumbersdlg.h"
#include "data/registry.h"
#include "support/fixedday.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace tabulon::test {

inline void ensureWidgetApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "app_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Copies the demo folder into dir and returns its path.
inline QString copyDemo(const QString &dir)
{
    const QDir demo(demoFolder());
    for (const QString &name : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(name), QDir(dir).filePath(name));
    return dir;
}

// Runs work as soon as the next modal loop (a picker, a box) is waiting.
inline void whenModal(std::function<void()> work)
{
    QTimer::singleShot(0, qApp, std::move(work));
}

struct AppTest : ::testing::Test
{
    AppTest() { ensureWidgetApplication(); }
    ~AppTest() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTemporaryDir dir;
    QString ini = dir.filePath("settings.ini");
    Registry registry{ini};
    ScriptedDesktop desktop;
    QTemporaryDir dataDir;
    // Before every due date of the demo folder: no row falls due soon unless a test says so.
    FixedDayMachine clock{QDate(2025, 1, 1)};
    std::unique_ptr<TfmMain> main;

    TfmMain &window()
    {
        if (!main) {
            main = std::make_unique<TfmMain>(desktop, registry, dir.path());
            main->dueWindow().setMachine(clock);
        }
        return *main;
    }
    // Opens folder through the File menu's Open with the folder dialog answered.
    TfmMain &openFolder(const QString &folder)
    {
        TfmMain &w = window();
        desktop.expectFolder(folder);
        w.acFileOpen->trigger();
        return w;
    }
    TfmMain &openDemo() { return openFolder(copyDemo(dataDir.path())); }
    Table &schedule() { return window().tables().tSchedule; }
    // A schedule row with serial numbers and room for more; the serial-number window open on it.
    TdlgVendorNumbers *openSerials(TfmMain &w)
    {
        Table &s = schedule();
        Table &v = w.tables().tVendorNumbers;
        s.first();
        while (v.recordCount() == 0 && !s.eof())
            s.next();
        s.edit();
        s.fieldByName(u"count_perfect").setAsInteger(v.recordCount() + 5);
        s.post();
        w.dbgDataColumns12EditButtonClick();
        return w.dlgVendorNumbers();
    }
    void closeWindow()
    {
        window().close();
        QCoreApplication::processEvents();
    }
};

} // namespace tabulon::test
