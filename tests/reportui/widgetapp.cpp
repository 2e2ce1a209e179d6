// The report's windows are widgets: their tests run under a QApplication, made before any test
// (the engine's fixture then finds it and makes none of its own).
#include "report/reportfonts.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class WidgetApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "reportui_tests";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
        tabulon::report::registerReportFonts();
    }
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

} // namespace
