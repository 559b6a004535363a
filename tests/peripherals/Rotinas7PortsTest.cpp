/*
 * Opens and closes reader ports against pseudo-terminals that play the device, with settings from
 * a database row, from PORT.INI or from the defaults. Bytes sent by the peer go through the serial
 * port into the packet framer, and the fixture gathers the resulting packets in a list. Delivery
 * depends on the event loop, so a test has to wait before it looks at them. Warnings go to a
 * scripted door and are gathered in the same way, which lets a test check a refusal together with
 * its text.
 */
#include "PeripheralDb.h"
#include "PtyPeer.h"
#include "library/LibrarySettings.h"
#include "library/ScriptedDoor.h"
#include "peripherals/U_Rotinas7.h"
#include "platform/serial/PacketFramer.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pcr1;
using pcr1::serial::PacketFramer;
using pcr1::serial::SerialPort;
using pcr1::test::PeripheralDb;
using pcr1::test::PtyPeer;

namespace {

// The port name is quoted exactly as given, so the caller must pass it in the case the code under
// test holds: upper case when it came from a loaded row.
QString missingText(const QString& port) {
    return QStringLiteral("Porta de Comunicação parametrizada \"") + port +
           QStringLiteral("\" não existe ou está indisponível.");
}

// The two ports carry different object names, so that each has its own section in PORT.INI.
class ReaderPorts : public ::testing::Test {
protected:
    void SetUp() override {
        SetTempFolderOverride(tmp.path());
        // The warnings reach the scripted modal door as boxes.
        door.onShown = [this](const QString& text) {
            // Reads the title from the last recorded box, so the door must record a box before it
            // calls this. Captions and warnings grow together and share their indexes.
            captions << door.boxes.back().title;
            warnings << text;
        };
        // Our own library settings: no port mapping unless a test writes one.
        LibrarySettings::setFilePathOverride(tmp.filePath(QStringLiteral("pcr1.ini")));
        port.setObjectName(QStringLiteral("ComPort"));
        rfid.setObjectName(QStringLiteral("ComPortRFID"));
        // Only the fixture's own framer feeds the list; packets from a framer local to a test do
        // not show up here.
        QObject::connect(&framer, &PacketFramer::packet, [this](const QString& p) { packets << p; });
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body early but still comes through here, so the ports
        // are closed in either case.
        port.close();
        rfid.close();
        SetTempFolderOverride(QString());
        LibrarySettings::setFilePathOverride(QString());
    }

    QString portIni() const { return tmp.path() + QStringLiteral("/MORVELLE/PORT.INI"); }
    // Maps a port name to a device in the same file that SetUp names as the library settings. The
    // sync writes it out before the code under test looks for it.
    void mapPort(const QString& name, const QString& device) {
        QSettings s(tmp.filePath(QStringLiteral("pcr1.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Ports/") + name, device);
        s.sync();
    }
    // Stores a row and loads it back, so the settings pass through the same conversions as in use:
    // "par" becomes even parity and the device path becomes upper case. Each call inserts under
    // the same company and station, so call it once per test and reuse the result.
    TParametrizacaoPeriferico rowFor(const QString& device) {
        db.insert(1, QStringLiteral("EST01"),
                  {{QStringLiteral("PORTA_LEITOR"), Value(device)},
                   {QStringLiteral("TIPO_LEITOR"), Value("S")},
                   {QStringLiteral("STRING_INICIO_LEITOR"), Value("\x02")},
                   {QStringLiteral("STRING_FIM_LEITOR"), Value("\x03")},
                   {QStringLiteral("BITS_SEGUNDOS_LEITOR"), Value(19200)},
                   {QStringLiteral("BITS_DADOS_LEITOR"), Value(7)},
                   {QStringLiteral("BITS_PARADA_LEITOR"), Value(2)},
                   {QStringLiteral("PARIDADE_LEITOR"), Value("par")},
                   {QStringLiteral("CONTROLE_FLUXO_LEITOR"), Value("nenhum")}});
        return LoadPeripheralSettings(db.conn, 1, QStringLiteral("EST01"));
    }
    // Runs the event loop until at least n packets are there or five seconds pass. More than n
    // also succeeds, so tests compare the list afterwards.
    bool waitPackets(int n) {
        return QTest::qWaitFor([&] { return packets.size() >= n; }, 5000);
    }

    QTemporaryDir tmp;
    PeripheralDb db;
    SerialPort port;
    SerialPort rfid;
    PacketFramer framer;
    QStringList packets, warnings, captions;
    // Declared before the guard that refers to it: members are destroyed in reverse order, so the
    // door outlives its installation.
    modal::ScriptedDoor door;
    modal::ScopedDoor installed{door};
};

} // namespace

TEST_F(ReaderPorts, FromTheSettingsRow) {
    PtyPeer reader;
    const TParametrizacaoPeriferico s = rowFor(reader.path());
    // The loaded path is in upper case, so opening also shows that the device is found from a name
    // whose case differs from the real path.
    ASSERT_TRUE(OpenReaderPort(&port, &framer, s))
        << warnings.join(QLatin1Char('|')).toStdString() << port.errorString().toStdString();
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(port.baudRate(), 19200);
    EXPECT_EQ(port.dataBits(), 7);
    EXPECT_EQ(port.stopBits(), serial::StopBits::Two);
    EXPECT_EQ(port.parity(), serial::Parity::Even);

    // "noise" comes before the start character and must be dropped. The first packet is cut in
    // two: "0105" here and "3" in the next write, which together give "01053". That next write
    // also holds the whole second packet. The literals are split so that the digits do not become
    // part of the hex escape.
    reader.send("noise\x02"
                "0105");
    // Gives the first piece time to arrive alone, so the framer has to keep an unfinished packet
    // between reads.
    QTest::qWait(20);
    reader.send("3\x03\x02"
                "900000\x03");
    ASSERT_TRUE(waitPackets(2));
    EXPECT_EQ(packets, (QStringList{QStringLiteral("01053"), QStringLiteral("900000")}));

    // Closing rewrites the port's section of PORT.INI.
    ClosePeripheralPort(&port);
    EXPECT_FALSE(port.isOpen());
    QSettings ini(portIni(), QSettings::IniFormat);
    // The name is saved as the port held it, in the upper case of the loaded row.
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/Port")).toString(), reader.path().toUpper());
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/BaudRate")).toString(), QStringLiteral("19200"));
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/DataBits")).toString(), QStringLiteral("7"));
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/Parity")).toString(), QStringLiteral("Even"));
}

// Opening a port that is open (the screen shown again) saves and closes it first.
TEST_F(ReaderPorts, OpeningAnOpenPortSavesAndReopens) {
    PtyPeer reader;
    const TParametrizacaoPeriferico s = rowFor(reader.path());
    ASSERT_TRUE(OpenReaderPort(&port, &framer, s));
    // Attached after the first open, so it records only what the second call does: one change to
    // closed, then one to open.
    QSignalSpy lamp(&port, &SerialPort::openChanged);
    ASSERT_TRUE(OpenReaderPort(&port, &framer, s));
    ASSERT_EQ(lamp.count(), 2);
    EXPECT_FALSE(lamp.at(0).at(0).toBool());
    EXPECT_TRUE(lamp.at(1).at(0).toBool());
    // Nothing in this test closes the port explicitly, so the stored rate can only come from the
    // second open saving the section.
    EXPECT_EQ(QSettings(portIni(), QSettings::IniFormat).value(QStringLiteral("ComPort/BaudRate")).toString(),
              QStringLiteral("19200"));
    reader.send("\x02"
                "7\x03");
    ASSERT_TRUE(waitPackets(1));
    EXPECT_EQ(packets, QStringList{QStringLiteral("7")});
}

TEST_F(ReaderPorts, WithoutRowFromPortIni) {
    PtyPeer reader;
    {
        QDir().mkpath(PeripheralFolder());
        // The inner scope ends this object before the port is opened, and its destructor writes
        // the pending values to disk.
        QSettings ini(portIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ComPort/Port"), reader.path());
        ini.setValue(QStringLiteral("ComPort/BaudRate"), QStringLiteral("4800"));
        ini.setValue(QStringLiteral("ComPort/Parity"), QStringLiteral("Odd"));
    }
    // No row was inserted, so the record comes back with Parametrizado false, and the port values
    // are then taken from PORT.INI.
    const TParametrizacaoPeriferico none = LoadPeripheralSettings(db.conn, 1, QStringLiteral("EST01"));
    ASSERT_FALSE(none.Parametrizado);
    ASSERT_TRUE(OpenReaderPort(&port, &framer, none));
    // A name from PORT.INI keeps its case, unlike one loaded from a row.
    EXPECT_EQ(port.port(), reader.path());
    EXPECT_EQ(port.baudRate(), 4800);
    EXPECT_EQ(port.parity(), serial::Parity::Odd);
    // The record's strings are empty: every burst is a packet.
    EXPECT_TRUE(framer.startString().isEmpty());
    EXPECT_TRUE(framer.endString().isEmpty());
    reader.send("ABC123");
    ASSERT_TRUE(waitPackets(1));
    EXPECT_EQ(packets.first(), QStringLiteral("ABC123"));
}

TEST_F(ReaderPorts, WithoutRowOrIniTheDefaults) {
    PtyPeer reader;
    // COM1 is the name used when nothing is configured; mapping it to the pseudo-terminal gives
    // the open a device to succeed on.
    mapPort(QStringLiteral("COM1"), reader.path());
    ASSERT_TRUE(OpenReaderPort(&port, &framer, TParametrizacaoPeriferico{}));
    EXPECT_EQ(port.port(), QStringLiteral("COM1"));
    EXPECT_EQ(port.baudRate(), 9600);
    EXPECT_EQ(port.dataBits(), 8);
    EXPECT_EQ(port.stopBits(), serial::StopBits::One);
    EXPECT_EQ(port.parity(), serial::Parity::None);
    EXPECT_EQ(port.flowControl(), serial::FlowControl::None);
    // The mapping changes the device behind the port, not its name: port() still says COM1.
    EXPECT_EQ(port.devicePath(), reader.path());
}

TEST_F(ReaderPorts, BusyPortDoesNotExist) {
    PtyPeer reader;
    const TParametrizacaoPeriferico s = rowFor(reader.path());
    EXPECT_TRUE(PortExists(reader.path()));
    ASSERT_TRUE(OpenReaderPort(&port, &framer, s));
    // Existence here means that the port can be had: a device held open counts as missing, even by
    // the same process.
    EXPECT_FALSE(PortExists(reader.path()));

    SerialPort other;
    PacketFramer otherFramer;
    EXPECT_FALSE(OpenReaderPort(&other, &otherFramer, s));
    // One warning, with the same text as for a device that is not there.
    EXPECT_EQ(warnings, QStringList{missingText(reader.path().toUpper())});
    EXPECT_EQ(captions, QStringList{QStringLiteral(".:: Advertência ::.")});

    ClosePeripheralPort(&port);
    EXPECT_TRUE(PortExists(reader.path()));
}

TEST_F(ReaderPorts, RefusalsAndWarnings) {
    // Filled by hand instead of loaded. Parametrizado must be set for the port name below to be
    // used.
    TParametrizacaoPeriferico s;
    s.Parametrizado = true;
    s.PortaComunicacaoLeitor = QStringLiteral("/DEV/PCR1-NO-SUCH-READER");
    EXPECT_FALSE(OpenReaderPort(&port, &framer, s));
    EXPECT_FALSE(port.isOpen());

    QObject notAPort;
    // A wrong object and a null pointer lead to the same unknown device warning. The scripted door
    // receives the text with its carriage return unchanged.
    EXPECT_FALSE(OpenReaderPort(&notAPort, &framer, s));
    EXPECT_FALSE(OpenReaderPort(nullptr, &framer, s));
    EXPECT_EQ(
        warnings,
        (QStringList{missingText(QStringLiteral("/DEV/PCR1-NO-SUCH-READER")),
                     QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"),
                     QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!")}));

    // Past the existence check, a failure is silent.
    PtyPeer reader;
    s.PortaComunicacaoLeitor = reader.path();
    warnings.clear();
    // The device exists and is free, so the existence check passes; the null framer then makes the
    // call fail, leaving the port closed.
    EXPECT_FALSE(OpenReaderPort(&port, nullptr, s));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ReaderPorts, SecondReaderDifferences) {
    PtyPeer reader;
    TParametrizacaoPeriferico s;
    s.Parametrizado = true;
    s.PortaComunicacaoLeitor2 = reader.path();
    s.BitsSegundosLeitor2 = 38400;
    framer.setStartString(QStringLiteral("<"));
    framer.setEndString(QStringLiteral(">"));
    // Empty strings leave the framer's own.
    ASSERT_TRUE(OpenSecondReaderPort(&rfid, &framer, s));
    EXPECT_EQ(framer.startString(), QStringLiteral("<"));
    EXPECT_EQ(framer.endString(), QStringLiteral(">"));
    EXPECT_EQ(rfid.baudRate(), 38400);
    // The "x" before the start string is dropped, and neither marker is part of the packet.
    reader.send("x<982000123456789>");
    ASSERT_TRUE(waitPackets(1));
    EXPECT_EQ(packets.first(), QStringLiteral("982000123456789"));
    ClosePeripheralPort(&rfid);

    // Strings given replace them.
    s.StringInicioLeitor2 = QStringLiteral("\x02");
    // A marker may be longer than one character.
    s.StringFimLeitor2 = QStringLiteral("\r\n");
    ASSERT_TRUE(OpenSecondReaderPort(&rfid, &framer, s));
    EXPECT_EQ(framer.startString(), QStringLiteral("\x02"));
    EXPECT_EQ(framer.endString(), QStringLiteral("\r\n"));

    // A failed open names the port.
    SerialPort busy;
    PacketFramer busyFramer;
    // The rfid port still holds the device, which is what makes this open fail.
    EXPECT_FALSE(OpenSecondReaderPort(&busy, &busyFramer, s));
    EXPECT_FALSE(busy.isOpen());
    EXPECT_EQ(warnings, QStringList{missingText(reader.path())});

    // Its section of PORT.INI is its own.
    ClosePeripheralPort(&rfid);
    QSettings ini(portIni(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("ComPortRFID/BaudRate")).toString(), QStringLiteral("38400"));
    // The first reader's port is not used in this test, so its section must not appear.
    EXPECT_FALSE(ini.contains(QStringLiteral("ComPort/Port")));
}

TEST_F(ReaderPorts, UnpluggedReaderClosesThePort) {
    auto reader = std::make_unique<PtyPeer>();
    const TParametrizacaoPeriferico s = rowFor(reader->path());
    ASSERT_TRUE(OpenReaderPort(&port, &framer, s));
    QSignalSpy lamp(&port, &SerialPort::openChanged);
    // A start character and five digits without an end: the unfinished packet must not be
    // delivered when the device goes away.
    reader->send("\x02"
                 "01234");
    QTest::qWait(20);
    reader->unplug();
    // No call closes the port here; it notices the loss while the event loop runs and reports one
    // change, to closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.isOpen(); }, 5000));
    ASSERT_EQ(lamp.count(), 1);
    EXPECT_FALSE(lamp.at(0).at(0).toBool());
    EXPECT_TRUE(packets.isEmpty());
    ClosePeripheralPort(&port); // nothing to do, nothing breaks
}

TEST_F(ReaderPorts, CorruptOrUnreadablePortIni) {
    // COM1 is the fallback name, so a warning about it shows that no port name was taken from the
    // junk file.
    mapPort(QStringLiteral("COM1"), QStringLiteral("/dev/pcr1-no-such-reader"));
    QDir().mkpath(PeripheralFolder());
    {
        QFile f(portIni());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray junk(8192, '\0');
        // A repeatable pattern: 7, 138, 13 and so on. As 131 is odd, it runs through all 256 byte
        // values, 32 times over the 8192 bytes.
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 131 + 7) & 0xff);
        f.write(junk);
    }
    EXPECT_FALSE(OpenReaderPort(&port, &framer, TParametrizacaoPeriferico{}));
    EXPECT_EQ(warnings, QStringList{missingText(QStringLiteral("COM1"))});

    // PORT.INI that cannot be a file: read nothing, write nothing, the port still closes.
    QFile::remove(portIni());
    // A directory now takes the file's place, which works only because the junk file has just been
    // removed.
    QDir().mkpath(portIni());
    PtyPeer reader;
    const TParametrizacaoPeriferico s = rowFor(reader.path());
    ASSERT_TRUE(OpenReaderPort(&port, &framer, s));
    ClosePeripheralPort(&port);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(QFileInfo(portIni()).isDir());
}

TEST_F(ReaderPorts, SimulatorFeedsTheBarcodePort) {
    QString sim = test::binDir() + QStringLiteral("/pcr1-reader-sim");
    if (!QFileInfo(sim).isExecutable())
        sim = QCoreApplication::applicationDirPath() + QStringLiteral("/pcr1-reader-sim");
    ASSERT_TRUE(QFileInfo(sim).isExecutable()) << sim.toStdString();

    // Codes of 15, 6 and 2 characters, one with letters, so the framing cannot rely on a fixed
    // length or on digits.
    const QStringList codes{QStringLiteral("105300012345678"), QStringLiteral("900000"), QStringLiteral("SB"),
                            QStringLiteral("982000123456789")};
    const QString file = tmp.filePath(QStringLiteral("codes.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(codes.join(QLatin1Char('\n')).toUtf8() + "\n");
    }
    QProcess proc;
    proc.start(sim, {QStringLiteral("--file"), file, QStringLiteral("--delay"), QStringLiteral("20"),
                     QStringLiteral("--hold"), QStringLiteral("300")});
    ASSERT_TRUE(proc.waitForStarted(5000));
    // The simulator prints its device path as the first line, and the path is known only at run
    // time; a whole line is awaited so that it is not read in part.
    ASSERT_TRUE(QTest::qWaitFor([&] { return proc.canReadLine(); }, 5000));
    const QString device = QString::fromUtf8(proc.readLine()).trimmed();
    ASSERT_TRUE(device.startsWith(QLatin1String("/dev/"))) << device.toStdString();

    // The row's start and end characters must match the ones the simulator puts around each code,
    // or no packet would equal its code.
    const TParametrizacaoPeriferico s = rowFor(device);
    ASSERT_TRUE(OpenReaderPort(&port, &framer, s))
        << warnings.join(QLatin1Char('|')).toStdString() << port.errorString().toStdString();
    ASSERT_TRUE(waitPackets(codes.size()));
    EXPECT_EQ(packets, codes);

    // The simulator ends: the reader is gone and the port closes by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.isOpen(); }, 10000));
    // The exit code is meaningful only once the process has finished.
    proc.waitForFinished(5000);
    EXPECT_EQ(proc.exitCode(), 0);
}
