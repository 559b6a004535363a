/*
 * Drives one QSerialPort from settings that outlive it: the device object is created by open and
 * dropped by close, while rate, framing and flow control stay on the SerialPort. Setters store a
 * value and pass it on at once if the port is open; applyAll pushes the whole set. Received bytes
 * go from onReadyRead to dataReceived. Errors go to onError, which decides whether the device is
 * gone and, if so, closes the port before raising deviceLost. The toIniText functions give the
 * spellings that storeSettings writes and loadSettings looks for.
 */
#include "platform/serial/SerialPort.h"

#include "platform/serial/PortNames.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSettings>
#include <algorithm>
#include <array>
#include <poll.h>
#include <utility>

namespace pcr1::serial {

namespace {

constexpr std::array<int, 15> kStandardRates{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                             19200, 38400, 56000, 57600, 115200, 128000, 256000};

QSerialPort::Parity qtParity(Parity p) {
    switch (p) {
    case Parity::None:
        return QSerialPort::NoParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    }
    // Reached only by a value outside the enum, for instance one cast from an integer.
    return QSerialPort::NoParity;
}

// Linux has no one-and-a-half stop bits setting: the UART sends 1.5 when asked for two with
// five data bits, and two otherwise, which is what a device set to 1.5 accepts.
QSerialPort::StopBits qtStopBits(StopBits s) {
    return s == StopBits::One ? QSerialPort::OneStop : QSerialPort::TwoStop;
}

QSerialPort::FlowControl qtFlow(FlowControl f) {
    switch (f) {
    case FlowControl::None:
        return QSerialPort::NoFlowControl;
    case FlowControl::Hardware:
        return QSerialPort::HardwareControl;
    case FlowControl::Software:
        return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}

// Read or write errors tolerated in a row; onReadyRead sets the count back to zero, so occasional
// errors on a working line never add up to a loss.
constexpr int kMaxReadErrors = 50;

bool isPseudoTerminal(const QString& device) {
    return device.startsWith(QLatin1String("/dev/pts/"));
}

} // namespace

// These words are also what loadSettings compares with, so a changed spelling would make it pass
// over the value in files already stored.
QString toIniText(Parity parity) {
    switch (parity) {
    case Parity::None:
        return QStringLiteral("None");
    case Parity::Odd:
        return QStringLiteral("Odd");
    case Parity::Even:
        return QStringLiteral("Even");
    case Parity::Mark:
        return QStringLiteral("Mark");
    case Parity::Space:
        return QStringLiteral("Space");
    }
    return QStringLiteral("None");
}

QString toIniText(StopBits bits) {
    switch (bits) {
    case StopBits::One:
        return QStringLiteral("1");
    case StopBits::OneAndHalf:
        return QStringLiteral("1.5");
    case StopBits::Two:
        return QStringLiteral("2");
    }
    return QStringLiteral("1");
}

QString toIniText(FlowControl flow) {
    switch (flow) {
    case FlowControl::None:
        return QStringLiteral("None");
    case FlowControl::Hardware:
        return QStringLiteral("Hardware");
    case FlowControl::Software:
        return QStringLiteral("Software");
    }
    return QStringLiteral("None");
}

SerialPort::SerialPort(QObject* parent) : QObject(parent) {}

SerialPort::~SerialPort() {
    if (m_serial) {
        // No signals towards owners that may already be half destroyed.
        m_serial->disconnect(this);
        m_serial->close();
    }
}

bool SerialPort::isStandardBaudRate(int rate) {
    return std::find(kStandardRates.begin(), kStandardRates.end(), rate) != kStandardRates.end();
}

// Only stores the name: a port already open stays on its device until it is closed and opened
// again.
void SerialPort::setPort(const QString& name) {
    m_port = name;
}

bool SerialPort::setBaudRate(int rate) {
    if (rate <= 0)
        return false;
    // Stored before the device is asked, so a rate refused by an open port stays on the object and
    // is tried again at the next open.
    m_baudRate = rate;
    return !isOpen() || m_serial->setBaudRate(rate);
}

bool SerialPort::setDataBits(int bits) {
    if (bits < 5 || bits > 8)
        return false;
    m_dataBits = bits;
    // Through applyAll rather than a direct call, because a pseudo-terminal's refusal of data bits
    // or parity must not count as a failure.
    return !isOpen() || applyAll();
}

bool SerialPort::setStopBits(StopBits bits) {
    m_stopBits = bits;
    return !isOpen() || m_serial->setStopBits(qtStopBits(bits));
}

bool SerialPort::setParity(Parity parity) {
    m_parity = parity;
    return !isOpen() || applyAll();
}

bool SerialPort::setFlowControl(FlowControl flow) {
    m_flow = flow;
    return !isOpen() || m_serial->setFlowControl(qtFlow(flow));
}

QString SerialPort::devicePath() const {
    return resolvePortName(m_port);
}

bool SerialPort::isOpen() const {
    return m_serial && m_serial->isOpen();
}

// Needs an open m_serial and a current m_device. The steps are chained, so the first real refusal
// skips the rest and leaves its text in the device's errorString for open to report.
bool SerialPort::applyAll() {
    // A pseudo-terminal (the reader simulator) has no character framing: the kernel keeps it
    // at 8 bits without parity and refuses anything else. Those settings stay on the object.
    const bool pty = isPseudoTerminal(m_device);
    bool ok = m_serial->setBaudRate(m_baudRate) && m_serial->setStopBits(qtStopBits(m_stopBits)) &&
              m_serial->setFlowControl(qtFlow(m_flow));
    ok = ok && (m_serial->setDataBits(QSerialPort::DataBits(m_dataBits)) || pty);
    ok = ok && (m_serial->setParity(qtParity(m_parity)) || pty);
    // With hardware handshake RTS belongs to the driver, so the lines are left alone.
    if (ok && m_flow != FlowControl::Hardware) {
        // Lines off without hardware handshake. Devices without modem lines (USB CDC, pseudo
        // terminals) refuse this; that is no reason to refuse the port.
        m_serial->setDataTerminalReady(false);
        m_serial->setRequestToSend(false);
    }
    return ok;
}

bool SerialPort::open() {
    if (isOpen())
        return true;
    m_error.clear();
    const QString device = devicePath();
    if (device.isEmpty()) {
        setError(QStringLiteral("Nome de porta inválido: \"%1\"").arg(m_port));
        return false;
    }
    // Created anew for each open; every failure below deletes it again, so a failed open leaves
    // m_serial null and the next attempt starts afresh.
    m_serial = new QSerialPort(this);
    m_device = device;
    m_serial->setPortName(device);
    // Settings go in before the open so the device never runs on stale ones.
    m_serial->setBaudRate(m_baudRate);
    m_serial->setStopBits(qtStopBits(m_stopBits));
    m_serial->setFlowControl(qtFlow(m_flow));
    if (!isPseudoTerminal(device)) {
        m_serial->setDataBits(QSerialPort::DataBits(m_dataBits));
        m_serial->setParity(qtParity(m_parity));
    }
    if (!m_serial->open(QIODevice::ReadWrite)) {
        setError(m_serial->errorString());
        // Deleting at once is possible here because nothing is connected yet, so no signal of the
        // device can be running through this object.
        delete std::exchange(m_serial, nullptr);
        return false;
    }
    // Applied again on the open device, since this is where refused settings show up and the modem
    // lines can be set.
    if (!applyAll()) {
        setError(m_serial->errorString());
        m_serial->close();
        delete std::exchange(m_serial, nullptr);
        return false;
    }
    // Drops errors left by tolerated refusals, such as data bits on a pseudo-terminal. It comes
    // before the connects so that onError does not hear of it.
    m_serial->clearError();
    m_readErrors = 0;
    connect(m_serial, &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
    connect(m_serial, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(int(e)); });
    emit openChanged(true);
    return true;
}

void SerialPort::close() {
    if (!m_serial)
        return;
    const bool wasOpen = m_serial->isOpen();
    // Disconnected first, so that closing the device cannot call back into onReadyRead or onError.
    m_serial->disconnect(this);
    m_serial->close();
    // Deleted later: close() may run inside one of the device's own signals.
    std::exchange(m_serial, nullptr)->deleteLater();
    // Emitted last, when m_serial is already null: a slot sees the port closed and may open it
    // again. A second close returns early and raises nothing.
    if (wasOpen)
        emit openChanged(false);
}

bool SerialPort::clearBuffers(bool input, bool output) {
    if (!isOpen())
        return false;
    QSerialPort::Directions d;
    if (input)
        d |= QSerialPort::Input;
    if (output)
        d |= QSerialPort::Output;
    // Neither buffer asked for: nothing to do, which counts as success on an open port.
    if (!d)
        return true;
    // Bytes already pulled into Qt's own buffer count as input too.
    if (input)
        m_serial->readAll();
    return m_serial->clear(d);
}

// Returns the number of bytes accepted for sending, which may still be waiting in Qt's buffer, or
// -1 when the port is closed or the write fails.
qint64 SerialPort::write(const QByteArray& bytes) {
    return isOpen() ? m_serial->write(bytes) : -1;
}

void SerialPort::onReadyRead() {
    if (!m_serial)
        return;
    m_readErrors = 0;
    const QByteArray bytes = m_serial->readAll();
    // The last step, working on a local copy, because a slot may close the port and take m_serial
    // away.
    if (!bytes.isEmpty())
        emit dataReceived(bytes);
}

void SerialPort::onError(int error) {
    if (!m_serial)
        return;
    // A resource error is final at once. Read and write errors need the check below, and other
    // codes, such as an unsupported setting, leave the port open.
    bool lost = error == QSerialPort::ResourceError;
    if (!lost && (error == QSerialPort::ReadError || error == QSerialPort::WriteError)) {
        // Some devices report their end as a read error, again and again (a pseudo-terminal
        // whose other side closed). A hung-up line, or errors that never stop, mean it is gone.
        pollfd p{int(m_serial->handle()), POLLIN, 0};
        // The zero timeout keeps poll from blocking, and it reports hang-up and error flags though
        // only POLLIN is requested. The counter moves only when poll finds nothing wrong, so the
        // 50th such error without data in between ends the port.
        lost = ::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
               ++m_readErrors >= kMaxReadErrors;
    }
    if (!lost)
        return;
    // Device name and error text are taken before close, which drops m_serial and raises
    // openChanged; a slot reopening there would overwrite m_device.
    const QString device = m_device;
    setError(m_serial->errorString());
    close();
    emit deviceLost(device);
}

QString SerialPort::iniSection() const {
    const QString n = objectName();
    return n.isEmpty() ? QStringLiteral("ComPort") : n;
}

bool SerialPort::storeSettings(const QString& iniFile) const {
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(iniSection());
    ini.setValue(QStringLiteral("Port"), m_port);
    // 9600 is stored as BaudRate=9600; 250000 as BaudRate=Custom with CustomBaudRate=250000. Going
    // back to a standard rate removes the leftover custom key.
    if (isStandardBaudRate(m_baudRate)) {
        ini.setValue(QStringLiteral("BaudRate"), QString::number(m_baudRate));
        ini.remove(QStringLiteral("CustomBaudRate"));
    } else {
        ini.setValue(QStringLiteral("BaudRate"), QStringLiteral("Custom"));
        ini.setValue(QStringLiteral("CustomBaudRate"), QString::number(m_baudRate));
    }
    ini.setValue(QStringLiteral("StopBits"), toIniText(m_stopBits));
    ini.setValue(QStringLiteral("DataBits"), QString::number(m_dataBits));
    ini.setValue(QStringLiteral("Parity"), toIniText(m_parity));
    ini.setValue(QStringLiteral("FlowControl"), toIniText(m_flow));
    ini.endGroup();
    // Writes the file now, so that the status below covers the write as well.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool SerialPort::loadSettings(const QString& iniFile) {
    const QFileInfo info(iniFile);
    // QSettings takes a missing file for an empty one without an error, so this is checked
    // beforehand.
    if (!info.isFile() || !info.isReadable())
        return false;
    QSettings ini(iniFile, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError || !ini.childGroups().contains(iniSection()))
        return false;
    ini.beginGroup(iniSection());
    auto text = [&](const char* key) { return ini.value(QLatin1String(key)).toString().trimmed(); };

    const QString port = text("Port");
    if (!port.isEmpty())
        m_port = port;

    bool ok = false;
    const QString baud = text("BaudRate");
    int rate = baud.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0
                   ? text("CustomBaudRate").toInt(&ok)
                   : baud.toInt(&ok);
    // A missing or non-numeric value clears ok, as does "Custom" without a usable CustomBaudRate,
    // and the old rate stays.
    if (ok && rate > 0)
        m_baudRate = rate;

    const int bits = text("DataBits").toInt(&ok);
    if (ok && bits >= 5 && bits <= 8)
        m_dataBits = bits;

    const QString stop = text("StopBits");
    // An unknown or empty text matches no candidate and leaves the member alone; the parity and
    // flow loops work the same way.
    for (StopBits s : {StopBits::One, StopBits::OneAndHalf, StopBits::Two})
        if (stop == toIniText(s))
            m_stopBits = s;

    const QString parity = text("Parity");
    for (Parity p : {Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space})
        if (parity.compare(toIniText(p), Qt::CaseInsensitive) == 0)
            m_parity = p;

    const QString flow = text("FlowControl");
    for (FlowControl f : {FlowControl::None, FlowControl::Hardware, FlowControl::Software})
        if (flow.compare(toIniText(f), Qt::CaseInsensitive) == 0)
            m_flow = f;
    ini.endGroup();

    // Brings an open device in line with the values just read; a new port name waits for the next
    // open.
    if (isOpen())
        applyAll();
    return true;
}

// The answer holds only for the moment of the probe: another program may take the device before
// the caller opens it.
bool portAvailable(const QString& name) {
    const QString device = resolvePortName(name);
    if (device.isEmpty())
        return false;
    // Opened the way the reader ports are opened (lock file and exclusive mode), so a port
    // held by this or another program counts as unavailable.
    QSerialPort probe;
    probe.setPortName(device);
    if (!probe.open(QIODevice::ReadWrite))
        return false;
    probe.close();
    return true;
}

} // namespace pcr1::serial
