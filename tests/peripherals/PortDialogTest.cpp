/*
 * Tests the port settings dialog by itself and inside the close, edit, store and reopen cycle,
 * along with the modal warning box. The fixture puts PORT.INI and the library settings in a
 * temporary directory, so a test starts without stored values. Where a call blocks in a modal
 * window, a zero-delay timer is queued first; its callback runs in that window's event loop,
 * inspects the widget and accepts it, which lets the call return. A pseudo-terminal plays the
 * device when the port must really open.
 */
#include "PtyPeer.h"
#include "dialogs/WidgetDoor.h"
#include "library/LibrarySettings.h"
#include "peripherals/U_Rotinas7.h"
#include "peripherals/ui/PortSettingsDialog.h"
#include "platform/serial/PacketFramer.h"
#include "platform/serial/SerialPort.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pcr1;
using pcr1::serial::SerialPort;
using pcr1::test::PtyPeer;

namespace {

class PortSetup : public ::testing::Test {
protected:
    void SetUp() override {
        SetTempFolderOverride(tmp.path());
        LibrarySettings::setFilePathOverride(tmp.filePath(QStringLiteral("pcr1.ini")));
        // The object name becomes the section in PORT.INI, which is why the tests read keys such
        // as ComPort/Port.
        port.setObjectName(QStringLiteral("ComPort"));
    }
    void TearDown() override {
        port.close();
        // Both overrides are set without an object to own them, so they would outlast the fixture
        // and point later tests at a deleted directory.
        SetTempFolderOverride(QString());
        LibrarySettings::setFilePathOverride(QString());
    }
    QString portIni() const { return tmp.path() + QStringLiteral("/MORVELLE/PORT.INI"); }

    QTemporaryDir tmp;
    SerialPort port;
};

// Looks the combo up by object name and gives null if there is none; callers use the result at
// once, so the name must be one the dialog defines.
QComboBox* comboOf(QWidget* dialog, const char* name) {
    return dialog->findChild<QComboBox*>(QLatin1String(name));
}

} // namespace

TEST_F(PortSetup, DialogShowsAndAppliesEverySetting) {
    port.setPort(QStringLiteral("COM2"));
    port.setBaudRate(4800);
    port.setStopBits(serial::StopBits::OneAndHalf);
    port.setParity(serial::Parity::Mark);
    PortSettingsDialog dialog;
    dialog.loadFrom(port);
    // The texts are the Portuguese ones: one and a half stop bits appear with a decimal comma,
    // mark parity as "Marca".
    EXPECT_EQ(comboOf(&dialog, "cbPort")->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(comboOf(&dialog, "cbBaudRate")->currentText(), QStringLiteral("4800"));
    EXPECT_EQ(comboOf(&dialog, "cbStopBits")->currentText(), QStringLiteral("1,5"));
    EXPECT_EQ(comboOf(&dialog, "cbParity")->currentText(), QStringLiteral("Marca"));

    comboOf(&dialog, "cbPort")->setCurrentText(QStringLiteral("/dev/ttyUSB0"));
    comboOf(&dialog, "cbBaudRate")->setCurrentText(QStringLiteral("57600"));
    comboOf(&dialog, "cbDataBits")->setCurrentText(QStringLiteral("7"));
    comboOf(&dialog, "cbStopBits")->setCurrentText(QStringLiteral("2"));
    comboOf(&dialog, "cbParity")->setCurrentText(QStringLiteral("Par"));
    // Picked by position, not by text: index 2 must stay the software entry.
    comboOf(&dialog, "cbFlowControl")->setCurrentIndex(2);
    EXPECT_TRUE(dialog.applyTo(port));
    EXPECT_EQ(port.port(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(port.baudRate(), 57600);
    EXPECT_EQ(port.dataBits(), 7);
    EXPECT_EQ(port.stopBits(), serial::StopBits::Two);
    EXPECT_EQ(port.parity(), serial::Parity::Even);
    EXPECT_EQ(port.flowControl(), serial::FlowControl::Software);

    // Nonsense typed in keeps the port's value.
    comboOf(&dialog, "cbBaudRate")->setCurrentText(QString());
    EXPECT_FALSE(dialog.applyTo(port));
    EXPECT_EQ(port.baudRate(), 57600);
}

// The toolbar buttons: close, configure, store in PORT.INI, open again.
TEST_F(PortSetup, ButtonClosesConfiguresStoresAndReopens) {
    PtyPeer reader;
    serial::PacketFramer framer;
    framer.setComPort(&port);
    framer.setStartString(QStringLiteral("\x02"));
    framer.setEndString(QStringLiteral("\x03"));
    port.setPort(reader.path());
    ASSERT_TRUE(port.open());

    // Starts as true so that the check below also fails if the callback never ran.
    bool wasOpenInDialog = true;
    QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        wasOpenInDialog = port.isOpen();
        comboOf(d, "cbBaudRate")->setCurrentText(QStringLiteral("38400"));
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_TRUE(ConfigureReaderPort(&port));
    EXPECT_FALSE(wasOpenInDialog);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.baudRate(), 38400);
    // Opened only after the call returns, so it reads what was stored.
    QSettings ini(portIni(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/BaudRate")).toString(), QStringLiteral("38400"));
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/Port")).toString(), reader.path());

    // Packets flow again through the same framer.
    QStringList got;
    QObject::connect(&framer, &serial::PacketFramer::packet, [&](const QString& p) { got << p; });
    // The literal is split because a hex escape takes in all the hex digits after it; "\x02123"
    // would be one escape.
    reader.send("\x02"
                "123\x03");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 5000));
    EXPECT_EQ(got, QStringList{QStringLiteral("123")});
}

TEST_F(PortSetup, CancelStillStoresAndReopensAndErrorsStayQuiet) {
    // A port name that leads nowhere: the dialog is cancelled, the file is written, the port
    // stays closed, nothing is thrown.
    port.setPort(QStringLiteral("/dev/pcr1-no-such-reader"));
    // The first callback throws and the call must absorb it; the second changes nothing. Both
    // return false.
    EXPECT_FALSE(ReconfigurePort(&port, [](SerialPort&) { throw std::runtime_error("dialog failed"); }));
    EXPECT_FALSE(ReconfigurePort(&port, [](SerialPort&) {}));
    QSettings ini(portIni(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/Port")).toString(),
              QStringLiteral("/dev/pcr1-no-such-reader"));
    // An object that is not a serial port is refused with false, not an exception.
    QObject notAPort;
    EXPECT_FALSE(ReconfigurePort(&notAPort, [](SerialPort&) {}));
}

TEST(PeripheralWarnings, ModalWarningBox) {
    // Makes the warning a real message box, which the callback looks up as the active modal
    // widget.
    modal::ScopedDoor onScreen(dialogs::screenDoor());
    QString title, text;
    bool warningIcon = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        warningIcon = box->icon() == QMessageBox::Warning;
        box->accept();
    });
    ShowPeripheralWarning(
        QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
    EXPECT_EQ(title, QStringLiteral(".:: Advertência ::."));
    // The carriage return passed in comes out as a line feed in the box.
    EXPECT_EQ(text, QStringLiteral("Dispositivo desconhecido.\nEntre em contato com o suporte técnico!"));
    EXPECT_TRUE(warningIcon);
}
