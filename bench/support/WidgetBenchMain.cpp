#include <QApplication>
#include <benchmark/benchmark.h>

// The widgets render off-screen unless QT_QPA_PLATFORM says otherwise, so the figures come the
// same on a desktop, over SSH and on the build machine.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
