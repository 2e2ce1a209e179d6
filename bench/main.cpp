// tabulon-bench: Google Benchmark's main inside an application object, as the program has; the
// report cases lay out text, which needs the GUI application (offscreen unless told otherwise).
// The data folders are generated into a temp dir on first use and removed at exit.
#include "data/machine.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    tabulon::tuneMemoryAllocator(); // as the programs run
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
