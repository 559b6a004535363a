/*
 * Owns the two serial reader ports and their framers, and passes each framed packet on with the
 * number of its reader. perifericos has to run before abrir, because opening takes its settings
 * from the record stored there and not from the argument it receives. The settings dialog goes
 * through the modal door and uses that same record to fill in a port that is still closed.
 */
#include "station/ui/LeitoresEstacao.h"

#include "peripherals/U_Rotinas7.h"
#include "peripherals/ui/PortSettingsDialog.h"
#include "platform/serial/PacketFramer.h"
#include "platform/serial/SerialPort.h"
#include "station/EstacaoHost.h"

#include <QWidget>

namespace pcr1::station {

LeitoresEstacao::LeitoresEstacao(QWidget* tela, modal::ModalDoor& porta, Pacote aoPacote)
    : QObject(tela), m_tela(tela), m_porta(porta) {
    const char* const nomes[] = {"ComPort", "ComPortRFID"};
    const char* const framers[] = {"ComDataPacket", "ComDataPacketRFID"};
    for (int i = 0; i < 2; ++i) {
        m_portas[i] = new serial::SerialPort(this);
        m_portas[i]->setObjectName(QString::fromLatin1(nomes[i]));
        m_framers[i] = new serial::PacketFramer(this);
        m_framers[i]->setObjectName(QString::fromLatin1(framers[i]));
        // Each lambda keeps its own copy of the number: index 0 reports as reader 1, index 1 as
        // reader 2.
        const int leitor = i + 1;
        connect(m_framers[i], &serial::PacketFramer::packet, this,
                [aoPacote, leitor](const QString& pacote) { aoPacote(leitor, pacote); });
    }
}

LeitoresEstacao::~LeitoresEstacao() = default;

serial::SerialPort* LeitoresEstacao::porta(int leitor) const {
    // Any number other than 2 selects the first port.
    return m_portas[leitor == 2 ? 1 : 0];
}

TParametrizacaoPerifericoEstacao LeitoresEstacao::perifericos(db::Connection& conn, int empresa,
                                                              const QString& estacao) {
    m_parametros = LoadPeripheralSettings(conn, empresa, estacao);
    // A fresh record cancels earlier dialog choices, so the next dialog on a closed port starts
    // from the record again.
    m_ajustada[0] = m_ajustada[1] = false;
    return host::ParteDaEstacao(m_parametros);
}

void LeitoresEstacao::abrir(int leitor, const TParametrizacaoPerifericoEstacao&) {
    const int i = leitor == 2 ? 1 : 0;
    if (leitor == 2)
        OpenSecondReaderPort(m_portas[i], m_framers[i], m_parametros);
    else
        OpenReaderPort(m_portas[i], m_framers[i], m_parametros);
}

void LeitoresEstacao::fechar(int leitor) {
    ClosePeripheralPort(porta(leitor));
}

bool LeitoresEstacao::aberta(int leitor) const {
    return porta(leitor)->isOpen();
}

bool LeitoresEstacao::configurar(int leitor) {
    return m_porta.show({QStringLiteral("Porta"), [this, leitor] { return mostrarConfiguracao(leitor); }});
}

bool LeitoresEstacao::mostrarConfiguracao(int leitor) {
    // A port that could not be opened (missing, or never opened) still holds its defaults: the
    // dialog starts from the port and settings the station is set up with.
    serial::SerialPort* p = porta(leitor);
    bool& ajustada = m_ajustada[leitor == 2 ? 1 : 0];
    if (!p->isOpen() && !ajustada && m_parametros.Parametrizado) {
        const auto& s = m_parametros;
        if (leitor == 2)
            ApplyReaderSettings(*p, s.PortaComunicacaoLeitor2, s.BitsSegundosLeitor2, s.BitsDadosLeitor2,
                                s.BitsParadaLeitor2, s.ParidadeLeitor2, s.ControleFluxoLeitor2);
        else
            ApplyReaderSettings(*p, s.PortaComunicacaoLeitor, s.BitsSegundosLeitor, s.BitsDadosLeitor,
                                s.BitsParadaLeitor, s.ParidadeLeitor, s.ControleFluxoLeitor);
    }
    // Set before the dialog runs, so whatever its result, the record is not applied again until
    // perifericos is next called.
    ajustada = true;
    return ConfigureReaderPort(p, m_tela);
}

} // namespace pcr1::station
