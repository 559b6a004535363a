/*
 * Checks port-name resolution, saved port settings and live serial traffic, with a pseudo-terminal
 * in place of real hardware. A PtyPeer supplies the path that a SerialPort opens, and bytes sent
 * on the peer come out as dataReceived signals or, with a PacketFramer attached, as whole packets.
 * Incoming data and device loss are noticed through the Qt event loop, so tests wait with qWait or
 * qWaitFor before they check. The port mapping is shared state outside the port objects, so a
 * guard installs it and clears it again.
 */
#include "platform/serial/SerialPort.h"
#include "PtyPeer.h"
#include "platform/serial/PacketFramer.h"
#include "platform/serial/PortNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace pcr1::serial;
using pcr1::test::PtyPeer;

namespace {

struct NameCase {
    const char* name;
    QString expected;
};

// Clears the mapping in its destructor, so a test that leaves early still cannot pass its mapping
// on to the next one.
class MappingGuard {
public:
    explicit MappingGuard(PortMapping m) { setPortMapping(std::move(m)); }
    ~MappingGuard() { setPortMapping({}); }
};

} // namespace

TEST(PortNames, Resolution) {
    // An empty answer means "not mapped": COM1 then falls back to the built-in rule and still
    // gives /dev/ttyS0.
    MappingGuard guard([](const QString& n) {
        return n.compare(QLatin1String("COM3"), Qt::CaseInsensitive) == 0 ? QStringLiteral("/dev/ttyUSB7")
                                                                          : QString();
    });
    // Without a mapping, COMn becomes ttyS(n-1): COM12 gives ttyS11, so the whole number counts
    // and not just its first digit. Letter case and surrounding blanks don't matter, and a name
    // that climbs directories resolves to nothing.
    const NameCase cases[] = {
        {"/dev/ttyUSB0", QStringLiteral("/dev/ttyUSB0")},
        {"COM1", QStringLiteral("/dev/ttyS0")},
        {"com2", QStringLiteral("/dev/ttyS1")},
        {"COM3", QStringLiteral("/dev/ttyUSB7")}, // mapped
        {"com3", QStringLiteral("/dev/ttyUSB7")},
        {"COM12", QStringLiteral("/dev/ttyS11")},
        {"  COM1 ", QStringLiteral("/dev/ttyS0")},
        {"", QString()},
        {"../etc/passwd", QString()},
        {"..", QString()},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(resolvePortName(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(PortNames, UpperCasedDevicePathFindsTheDevice) {
    // The peer lives through the lookup so that its device node exists while the upper-cased name
    // is matched against it.
    PtyPeer peer;
    EXPECT_EQ(resolvePortName(peer.path().toUpper()), peer.path());
    EXPECT_EQ(resolvePortName(QStringLiteral("/DEV/NULL")), QStringLiteral("/dev/null"));
}

TEST(SerialPort, DefaultsAndIniRoundTrip) {
    SerialPort fresh;
    EXPECT_EQ(fresh.port(), QStringLiteral("COM1"));
    EXPECT_EQ(fresh.baudRate(), 9600);
    EXPECT_EQ(fresh.dataBits(), 8);
    EXPECT_EQ(fresh.stopBits(), StopBits::One);
    EXPECT_EQ(fresh.parity(), Parity::None);
    EXPECT_EQ(fresh.flowControl(), FlowControl::None);

    struct Settings {
        const char* port;
        int baud;
        int dataBits;
        StopBits stop;
        Parity parity;
        FlowControl flow;
    };
    // Each row differs from the defaults in several fields, so a load that did nothing would fail.
    const Settings cases[] = {
        {"COM2", 19200, 7, StopBits::Two, Parity::Even, FlowControl::Hardware},
        {"/dev/ttyUSB0", 115200, 8, StopBits::OneAndHalf, Parity::Mark, FlowControl::Software},
        {"COM4", 250000, 5, StopBits::One, Parity::Space, FlowControl::None}, // custom rate
        {"COM1", 2400, 6, StopBits::Two, Parity::Odd, FlowControl::None},
    };
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("PORT.INI"));
    for (const Settings& s : cases) {
        SCOPED_TRACE(s.port);
        SerialPort a;
        // The object name picks the INI section, so the storing and the loading port must carry
        // the same one.
        a.setObjectName(QStringLiteral("ComPortRFID"));
        a.setPort(QString::fromLatin1(s.port));
        a.setBaudRate(s.baud);
        a.setDataBits(s.dataBits);
        a.setStopBits(s.stop);
        a.setParity(s.parity);
        a.setFlowControl(s.flow);
        ASSERT_TRUE(a.storeSettings(ini));

        SerialPort b;
        b.setObjectName(QStringLiteral("ComPortRFID"));
        ASSERT_TRUE(b.loadSettings(ini));
        EXPECT_EQ(b.port(), a.port());
        EXPECT_EQ(b.baudRate(), s.baud);
        EXPECT_EQ(b.dataBits(), s.dataBits);
        EXPECT_EQ(b.stopBits(), s.stop);
        EXPECT_EQ(b.parity(), s.parity);
        EXPECT_EQ(b.flowControl(), s.flow);

        // Looks at the file itself: 19200 is written as BaudRate=19200 alone, 250000 as
        // BaudRate=Custom plus a CustomBaudRate key. All rows share one file, so the 2400 row also
        // proves that the key left by 250000 is removed.
        QSettings raw(ini, QSettings::IniFormat);
        const bool custom = !SerialPort::isStandardBaudRate(s.baud);
        EXPECT_EQ(raw.contains(QStringLiteral("ComPortRFID/CustomBaudRate")), custom);
        EXPECT_EQ(raw.value(QStringLiteral("ComPortRFID/BaudRate")).toString(),
                  custom ? QStringLiteral("Custom") : QString::number(s.baud));
    }
}

TEST(SerialPort, SectionsOfTwoPortsLiveSideBySide) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("PORT.INI"));
    SerialPort bar, rfid;
    bar.setObjectName(QStringLiteral("ComPort"));
    rfid.setObjectName(QStringLiteral("ComPortRFID"));
    bar.setPort(QStringLiteral("COM5"));
    rfid.setPort(QStringLiteral("COM6"));
    bar.storeSettings(ini);
    rfid.storeSettings(ini);
    // Reads the section written first, which the second store must have left alone.
    SerialPort back;
    back.setObjectName(QStringLiteral("ComPort"));
    back.loadSettings(ini);
    EXPECT_EQ(back.port(), QStringLiteral("COM5"));
}

TEST(SerialPort, CorruptOrUnreadableIniKeepsSettings) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("PORT.INI"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray junk;
    // 73 is odd, so 256 steps hit each byte value once (11, 84, 157 and so on) and 4096 bytes make
    // 16 rounds. The junk is the same on each run.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 73 + 11) & 0xff));
    f.write(junk);
    // Values that are empty, not numeric, out of range or unknown. Whether the parser gives up on
    // the junk or gets as far as this section, the port must keep its defaults.
    f.write("\n[ComPort]\nPort=\nBaudRate=fast\nDataBits=12\nStopBits=3\nParity=Purple\nFlowControl=\n");
    f.close();

    SerialPort p;
    p.setObjectName(QStringLiteral("ComPort"));
    p.loadSettings(ini);
    EXPECT_EQ(p.port(), QStringLiteral("COM1"));
    EXPECT_EQ(p.baudRate(), 9600);
    EXPECT_EQ(p.dataBits(), 8);
    EXPECT_EQ(p.stopBits(), StopBits::One);
    EXPECT_EQ(p.parity(), Parity::None);

    // A folder where the file should be: nothing read, nothing written, no crash.
    const QString asDir = dir.filePath(QStringLiteral("DIR.INI"));
    QDir().mkpath(asDir);
    EXPECT_FALSE(p.loadSettings(asDir));
    EXPECT_FALSE(p.storeSettings(asDir));
}

TEST(SerialPort, ReceivesFramedPacketsFromAPseudoTerminal) {
    PtyPeer peer;
    SerialPort port;
    port.setPort(peer.path());
    PacketFramer framer;
    framer.setComPort(&port);
    framer.setStartString(QStringLiteral("\x02"));
    framer.setEndString(QStringLiteral("\x03"));
    QSignalSpy opened(&port, &SerialPort::openChanged);
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    EXPECT_EQ(opened.count(), 1);
    QStringList got;
    QObject::connect(&framer, &PacketFramer::packet, [&](const QString& p) { got << p; });

    // The literal is split because a hex escape swallows all hex digits after it: "\x021234" would
    // be one oversized character. The same goes for the A and B below.
    ASSERT_TRUE(peer.send("junk\x02"
                          "1234"));
    // Lets the first piece be read alone, so "123456" has to be joined from two reads. The second
    // piece then ends that packet and brings two more, while "junk" before the start mark is
    // dropped.
    QTest::qWait(30);
    ASSERT_TRUE(peer.send("56\x03\x02"
                          "A\x03\x02"
                          "B\x03"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() >= 3; }, 5000));
    EXPECT_EQ(got, (QStringList{QStringLiteral("123456"), QStringLiteral("A"), QStringLiteral("B")}));
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST(SerialPort, ClearBuffersDropsWhatWaits) {
    PtyPeer peer;
    SerialPort port;
    port.setPort(peer.path());
    ASSERT_TRUE(port.open());
    QSignalSpy data(&port, &SerialPort::dataReceived);
    ASSERT_TRUE(peer.send("stale"));
    QThread::msleep(50); // in the driver, not yet read: no event loop ran
    EXPECT_TRUE(port.clearBuffers());
    ASSERT_TRUE(peer.send("fresh"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() > 0; }, 5000));
    QByteArray all;
    // Data may arrive in several signals, so the pieces are joined; a failed clear would show up
    // as "stale" in front.
    for (const auto& args : data)
        all += args.at(0).toByteArray();
    EXPECT_EQ(all, QByteArray("fresh"));
}

TEST(SerialPort, UnpluggedDeviceClosesThePort) {
    auto peer = std::make_unique<PtyPeer>();
    SerialPort port;
    port.setPort(peer->path());
    PacketFramer framer;
    framer.setComPort(&port);
    framer.setStartString(QStringLiteral("\x02"));
    framer.setEndString(QStringLiteral("\x03"));
    QSignalSpy packets(&framer, &PacketFramer::packet);
    ASSERT_TRUE(port.open());
    // Both spies start after open(), so the single openChanged counted below is the one with false
    // from the loss.
    QSignalSpy lost(&port, &SerialPort::deviceLost);
    QSignalSpy openState(&port, &SerialPort::openChanged);
    ASSERT_TRUE(peer->send("\x02"
                           "half a packet"));
    QTest::qWait(30);
    peer->unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, 5000));
    EXPECT_FALSE(port.isOpen());
    ASSERT_EQ(openState.count(), 1);
    EXPECT_FALSE(openState.at(0).at(0).toBool());
    // The half packet is neither delivered nor kept; left pending, it would run into the first
    // data after a reopen.
    EXPECT_EQ(packets.count(), 0);
    EXPECT_EQ(framer.pendingSize(), 0);
    port.close(); // a second close is harmless
}

TEST(SerialPort, BusyPortIsUnavailable) {
    PtyPeer peer;
    EXPECT_TRUE(portAvailable(peer.path()));
    SerialPort port;
    port.setPort(peer.path());
    ASSERT_TRUE(port.open());
    // An open port holds the device exclusively: the probe and a second open() both fail until
    // close().
    EXPECT_FALSE(portAvailable(peer.path()));
    SerialPort second;
    second.setPort(peer.path());
    EXPECT_FALSE(second.open());
    port.close();
    EXPECT_TRUE(portAvailable(peer.path()));
    EXPECT_FALSE(portAvailable(QStringLiteral("/dev/pcr1-no-such-port")));
}
