#pragma once

// The two reader ports of the station screen: the barcode reader ("ComPort") and the RFID reader
// ("ComPortRFID"), each with its packet framer, opened, closed and set up through the
// peripherals unit. Packets go to the station's handlers through `aoPacote`.

#include "peripherals/U_Rotinas7.h"
#include "station/StationState.h"

#include <QObject>
#include <functional>

class QWidget;

namespace pcr1::serial {
class SerialPort;
class PacketFramer;
} // namespace pcr1::serial

namespace pcr1::station {

class LeitoresEstacao : public QObject {
public:
    // leitor: 1 barcode, 2 RFID.
    using Pacote = std::function<void(int leitor, const QString& pacote)>;

    LeitoresEstacao(QWidget* tela, Pacote aoPacote);
    ~LeitoresEstacao() override;

    // Reads the workstation's peripheral record (once per show: the ports keep it) and gives
    // the station's view of it.
    TParametrizacaoPerifericoEstacao ler(db::Connection& conn, int empresa, const QString& estacao);
    // Opens a reader with the record read last, the first or second reader's routine. True when
    // it is open.
    bool abrir(int leitor);
    void fechar(int leitor);
    bool aberta(int leitor) const;
    // "Leitor CodBar" / "Leitor RFID": close, the settings dialog, PORT.INI, open again.
    bool configurar(int leitor);

    serial::SerialPort* porta(int leitor) const;

private:
    QWidget* m_tela;
    serial::SerialPort* m_portas[2];
    serial::PacketFramer* m_framers[2];
    TParametrizacaoPeriferico m_parametros;
    // Set up by the operator in the dialog since the record was read: the port keeps that choice.
    bool m_ajustada[2] = {false, false};
};

} // namespace pcr1::station
