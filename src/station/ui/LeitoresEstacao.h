#pragma once

// The two reader ports of the station screen: the barcode reader ("ComPort") and the RFID reader
// ("ComPortRFID"), each with its packet framer, opened, closed and set up through the
// peripherals unit; the settings dialogs open through the screen's modal door. Packets go to the
// station's handlers through `aoPacote`.

#include "library/ModalDoor.h"
#include "peripherals/U_Rotinas7.h"
#include "station/PortasLeitores.h"
#include "station/StationState.h"

#include <QObject>
#include <functional>

class QWidget;

namespace pcr1::serial {
class SerialPort;
class PacketFramer;
} // namespace pcr1::serial

namespace pcr1::station {

class LeitoresEstacao : public QObject, public PortasLeitores {
public:
    // leitor: 1 barcode, 2 RFID.
    using Pacote = std::function<void(int leitor, const QString& pacote)>;

    LeitoresEstacao(QWidget* tela, modal::ModalDoor& porta, Pacote aoPacote);
    ~LeitoresEstacao() override;

    // Reads the workstation's peripheral record (once per show: the ports keep it) and gives
    // the station's view of it.
    TParametrizacaoPerifericoEstacao perifericos(db::Connection& conn, int empresa,
                                                 const QString& estacao) override;
    // Opens a reader with the record read last (the ports keep all of it), the first or second
    // reader's routine.
    void abrir(int leitor, const TParametrizacaoPerifericoEstacao&) override;
    void fechar(int leitor) override;
    bool aberta(int leitor) const override;
    // "Leitor CodBar" / "Leitor RFID": close, the settings dialog, PORT.INI, open again.
    bool configurar(int leitor) override;

    serial::SerialPort* porta(int leitor) const;

private:
    bool mostrarConfiguracao(int leitor);

    QWidget* m_tela;
    modal::ModalDoor& m_porta;
    serial::SerialPort* m_portas[2];
    serial::PacketFramer* m_framers[2];
    TParametrizacaoPeriferico m_parametros;
    // Set up by the operator in the dialog since the record was read: the port keeps that choice.
    bool m_ajustada[2] = {false, false};
};

} // namespace pcr1::station
