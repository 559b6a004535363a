#include "platform/os/FaultPoint.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// One application object for every test executable; widgets render off-screen
// so the suites run the same on a desktop, in CI and over SSH.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // PCR1_FAULT_POINT=<name> stops a test's process (or a child it forks) dead at that point.
    pcr1::os::setFaultHook([](const char* point) {
        const QByteArray wanted = qgetenv("PCR1_FAULT_POINT");
        if (!wanted.isEmpty() && wanted == point)
            std::_Exit(86);
    });
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
