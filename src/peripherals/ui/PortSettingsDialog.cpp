/*
 * Lets the operator edit the settings of one serial port. The constructor fills the combos,
 * loadFrom shows the port's present values in them, and applyTo writes the choices back.
 * ShowPortSettingsDialog runs these steps in that order; without loadFrom the combos would show
 * their first entries instead of the port's settings. ConfigureReaderPort passes that sequence as
 * the configuring step to ReconfigurePort, which handles the port around it.
 */
#include "peripherals/ui/PortSettingsDialog.h"

#include "peripherals/U_Rotinas7.h"
#include "platform/serial/SerialPort.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QPushButton>
#include <QSerialPortInfo>

namespace pcr1 {

namespace {

QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A value with no matching entry leaves the selection as it was, because findData returns -1 and
// setCurrentIndex(-1) would clear the combo.
void selectData(QComboBox* c, const QVariant& data) {
    const int i = c->findData(data);
    if (i >= 0)
        c->setCurrentIndex(i);
}

} // namespace

PortSettingsDialog::PortSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Configuração da Porta Serial"));
    setObjectName(QStringLiteral("PortSettingsDialog"));

    m_port = combo(this, "cbPort");
    // Editable, so a port that is neither COM1 to COM8 nor detected now can still be typed.
    m_port->setEditable(true);
    for (int n = 1; n <= 8; ++n)
        m_port->addItem(QStringLiteral("COM%1").arg(n));
    const auto ports = QSerialPortInfo::availablePorts();
    // Skips a detected port whose location is already listed with exactly the same text.
    for (const QSerialPortInfo& info : ports)
        if (m_port->findText(info.systemLocation()) < 0)
            m_port->addItem(info.systemLocation());

    m_baud = combo(this, "cbBaudRate");
    m_baud->setEditable(true);
    // The validator limits typing only. An empty field is still possible and setCurrentText goes
    // past it, so applyTo checks the rate again.
    m_baud->setValidator(new QIntValidator(1, 4000000, m_baud));
    for (int rate :
         {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000})
        m_baud->addItem(QString::number(rate));

    m_dataBits = combo(this, "cbDataBits");
    // The number goes in as item data too, since loadFrom selects by data and applyTo reads it
    // back. The port and rate combos work on their text instead.
    for (int bits = 5; bits <= 8; ++bits)
        m_dataBits->addItem(QString::number(bits), bits);

    m_stopBits = combo(this, "cbStopBits");
    // Stored as int so that findData can match the int cast made in loadFrom; applyTo casts it
    // back to the enum. The labels, such as "1,5", are never parsed.
    m_stopBits->addItem(QStringLiteral("1"), int(serial::StopBits::One));
    m_stopBits->addItem(QStringLiteral("1,5"), int(serial::StopBits::OneAndHalf));
    m_stopBits->addItem(QStringLiteral("2"), int(serial::StopBits::Two));

    m_parity = combo(this, "cbParity");
    m_parity->addItem(QStringLiteral("Nenhuma"), int(serial::Parity::None));
    m_parity->addItem(QStringLiteral("Ímpar"), int(serial::Parity::Odd));
    m_parity->addItem(QStringLiteral("Par"), int(serial::Parity::Even));
    m_parity->addItem(QStringLiteral("Marca"), int(serial::Parity::Mark));
    m_parity->addItem(QStringLiteral("Espaço"), int(serial::Parity::Space));

    m_flow = combo(this, "cbFlowControl");
    m_flow->addItem(QStringLiteral("Nenhum"), int(serial::FlowControl::None));
    m_flow->addItem(QStringLiteral("Hardware (RTS/CTS)"), int(serial::FlowControl::Hardware));
    m_flow->addItem(QStringLiteral("Software (XON/XOFF)"), int(serial::FlowControl::Software));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Porta:"), m_port);
    form->addRow(QStringLiteral("Velocidade (bps):"), m_baud);
    form->addRow(QStringLiteral("Bits de dados:"), m_dataBits);
    form->addRow(QStringLiteral("Bits de parada:"), m_stopBits);
    form->addRow(QStringLiteral("Paridade:"), m_parity);
    form->addRow(QStringLiteral("Controle de fluxo:"), m_flow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void PortSettingsDialog::loadFrom(const serial::SerialPort& port) {
    // On an editable combo this sets the text itself, so a port or rate outside the list, say
    // 250000, is shown as it is.
    m_port->setCurrentText(port.port());
    m_baud->setCurrentText(QString::number(port.baudRate()));
    selectData(m_dataBits, port.dataBits());
    selectData(m_stopBits, int(port.stopBits()));
    selectData(m_parity, int(port.parity()));
    selectData(m_flow, int(port.flowControl()));
}

// Each setting is applied on its own. With a blank name and a rate of 9600, the port keeps its
// name, takes 9600 and the four list choices, and the result is false.
bool PortSettingsDialog::applyTo(serial::SerialPort& port) const {
    bool ok = true;
    const QString name = m_port->currentText().trimmed();
    if (name.isEmpty())
        ok = false;
    else
        port.setPort(name);
    bool isNumber = false;
    const int rate = m_baud->currentText().trimmed().toInt(&isNumber);
    // toInt gives isNumber false for "9600x"; "0" parses, but the second test turns it down.
    if (isNumber && rate > 0)
        port.setBaudRate(rate);
    else
        ok = false;
    port.setDataBits(m_dataBits->currentData().toInt());
    port.setStopBits(serial::StopBits(m_stopBits->currentData().toInt()));
    port.setParity(serial::Parity(m_parity->currentData().toInt()));
    port.setFlowControl(serial::FlowControl(m_flow->currentData().toInt()));
    return ok;
}

bool ShowPortSettingsDialog(serial::SerialPort& port, QWidget* parent) {
    PortSettingsDialog dialog(parent);
    dialog.loadFrom(port);
    // Cancelling returns before applyTo, so the port keeps its settings.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.applyTo(port);
    return true;
}

// The callback returns nothing, so a cancelled dialog is not reported to ReconfigurePort; the
// result tells whether the port is open, not whether the operator confirmed.
bool ConfigureReaderPort(QObject* port, QWidget* parent) {
    return ReconfigurePort(port, [parent](serial::SerialPort& p) { ShowPortSettingsDialog(p, parent); });
}

} // namespace pcr1
