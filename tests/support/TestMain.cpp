#include <QApplication>
#include <gtest/gtest.h>

// One application object for every test executable; widgets render off-screen
// so the suites run the same on a desktop, in CI and over SSH.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
