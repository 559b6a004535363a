#pragma once

#include <QObject>
#include <QString>

class QSerialPort;

namespace pcr1::serial {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };
enum class FlowControl { None, Hardware, Software };

// A serial port as the readers and the scale need it: settings kept on the object (applied at
// open, and at once when the port is already open), open/close, clearing of the buffers, and
// storage of the settings in an INI section named after the object.
//
// The name is the configured name ("COM1", "/dev/ttyUSB0"); it becomes a device only at open,
// through resolvePortName (PortNames.h).
//
// A device that goes away while open (reader unplugged, simulator ended) closes the port and
// raises deviceLost, so the owner can put its lamp out; openChanged follows every change of
// the open state, whatever its cause.
class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Defaults of a fresh port: COM1, 9600 baud, 8 data bits, one stop bit, no parity, no flow
    // control (RTS and DTR off, no XON/XOFF).
    static constexpr int DefaultBaudRate = 9600;

    QString port() const { return m_port; }
    void setPort(const QString& name);
    int baudRate() const { return m_baudRate; }
    bool setBaudRate(int rate);
    int dataBits() const { return m_dataBits; }
    bool setDataBits(int bits); // 5 to 8
    StopBits stopBits() const { return m_stopBits; }
    bool setStopBits(StopBits bits);
    Parity parity() const { return m_parity; }
    bool setParity(Parity parity);
    FlowControl flowControl() const { return m_flow; }
    bool setFlowControl(FlowControl flow);

    // Rates a PC port offers by name; any other positive rate is stored as a custom rate.
    static bool isStandardBaudRate(int rate);

    bool open();
    void close();
    bool isOpen() const;
    // Discards what is waiting in the driver's input and/or output buffers.
    bool clearBuffers(bool input = true, bool output = true);
    qint64 write(const QByteArray& bytes);

    // Text of the last failure (open, settings, device loss); empty when none.
    QString errorString() const { return m_error; }
    // The device path the port was (or would be) opened on.
    QString devicePath() const;

    // INI storage under the section named after the object (objectName(), "ComPort" when
    // unnamed). Keys: Port, BaudRate ("Custom" plus CustomBaudRate for a non-standard rate),
    // StopBits (1, 1.5, 2), DataBits, Parity (None, Odd, Even, Mark, Space), FlowControl (None,
    // Hardware, Software).
    QString iniSection() const;
    bool storeSettings(const QString& iniFile) const;
    // Reads the section back. A missing or invalid key leaves that setting as it is; false
    // when the file cannot be read or holds no section for this port.
    bool loadSettings(const QString& iniFile);

signals:
    void dataReceived(const QByteArray& bytes);
    void openChanged(bool open);
    void deviceLost(const QString& device);

private:
    void onReadyRead();
    void onError(int error);
    bool applyAll();
    void setError(const QString& text) { m_error = text; }

    QString m_port = QStringLiteral("COM1");
    int m_baudRate = DefaultBaudRate;
    int m_dataBits = 8;
    StopBits m_stopBits = StopBits::One;
    Parity m_parity = Parity::None;
    FlowControl m_flow = FlowControl::None;
    QString m_error;
    QString m_device; // what the open resolved the name to
    int m_readErrors = 0;
    QSerialPort* m_serial = nullptr; // a child: the port's own, also when deleted later
};

// True when the named port's device can be opened exclusively right now (it exists and no
// program, this one included, holds it). The probe is closed again at once.
bool portAvailable(const QString& name);

QString toIniText(Parity parity);
QString toIniText(StopBits bits);
QString toIniText(FlowControl flow);

} // namespace pcr1::serial
