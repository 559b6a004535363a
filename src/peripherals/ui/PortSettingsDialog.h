#pragma once

#include <QDialog>

class QComboBox;
class QObject;

namespace pcr1::serial {
class SerialPort;
}

namespace pcr1 {

// The settings dialog of a reader's serial port: port, baud rate, data bits, stop bits,
// parity and flow control. Combos carry object names (cbPort, cbBaudRate, cbDataBits,
// cbStopBits, cbParity, cbFlowControl) so tests can drive them.
class PortSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortSettingsDialog(QWidget* parent = nullptr);

    void loadFrom(const serial::SerialPort& port);
    // Applies the choices; false when a typed value makes no sense (the port keeps it then).
    bool applyTo(serial::SerialPort& port) const;

private:
    QComboBox* m_port;
    QComboBox* m_baud;
    QComboBox* m_dataBits;
    QComboBox* m_stopBits;
    QComboBox* m_parity;
    QComboBox* m_flow;
};

// Shows the dialog for the port; on OK the port takes the choices. True when confirmed.
bool ShowPortSettingsDialog(serial::SerialPort& port, QWidget* parent = nullptr);

// What "Leitor CodBar" and "Leitor RFID" do: close the port, show the dialog, store the
// settings in PeripheralFolder() + "PORT.INI" and open the port again. True when it is open.
bool ConfigureReaderPort(QObject* port, QWidget* parent = nullptr);

} // namespace pcr1
