#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <cstdint>
#include <functional>

class QObject;

namespace pcr1::serial {
class SerialPort;
class PacketFramer;
} // namespace pcr1::serial

namespace pcr1 {

// Workstation peripherals: the scale, two identification readers and the pH reader of one
// workstation, as kept in VEXOR_PCP.PARAMETRO_BALANCA, and the opening and closing of the
// readers' serial ports.

enum class TParidadePeriferico : std::uint8_t { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum class TControleFluxo : std::uint8_t { cfNenhum, cfHardware, cfSoftware };

struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    // Scale.
    QString Balanca;
    QString PortaComunicacao;
    qint32 TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    qint32 UtilizaEstabilizacaoBalanca = 1;
    qint32 UtilizaEstabilizacaoBalancao = 1;
    qint32 TamanhoString = 0;
    qint32 NumeroDecimais = 0;
    qint32 CaracterInicio = 0;
    qint32 CaracterFim = 0;
    qint32 PosicoesInicioPeso = 0;
    qint32 PosicoesInicioEstab = 0;
    qint32 QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0.0;
    qint32 BitsSegundos = 0;
    qint32 BitsDados = 0;
    double BitsParada = 0.0;
    TParidadePeriferico Paridade = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxo = TControleFluxo::cfNenhum;
    // First reader (barcode).
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    qint32 BitsSegundosLeitor = 0;
    qint32 BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0.0;
    TParidadePeriferico ParidadeLeitor = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitor = TControleFluxo::cfNenhum;
    qint32 EnviarFeedBackLeitorSerial = 0;
    // Second reader (RFID).
    qint32 AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    qint32 BitsSegundosLeitor2 = 0;
    qint32 BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0.0;
    TParidadePeriferico ParidadeLeitor2 = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = TControleFluxo::cfNenhum;
    qint32 EnviarFeedBackLeitorSerial2 = 0;
    // pH reader.
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    qint32 BitsSegundosLeitorPH = 0;
    qint32 BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0.0;
    TParidadePeriferico ParidadeLeitorPH = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = TControleFluxo::cfNenhum;
    qint32 TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    qint32 TamanhoMedicaoPH = 0;
    qint32 PosicaoInicioMedicaoPH = 0;
    qint32 NumeroDecimaisMedicaoPH = 0;
    // Station flags.
    bool UsaSpoolImpressaoEtiqueta = false;
    qint32 TerminalSemPortaSerial = 0;
    qint32 terminalDIF = 0;
};

// Column texts as the table holds them (upper-cased here before comparing).
TParidadePeriferico ParityFromText(const QString& text);
TControleFluxo FlowControlFromText(const QString& text);

// Reads the workstation's whole row; the defaults (Parametrizado false) when there is none.
// Database errors reach the caller.
TParametrizacaoPeriferico LoadPeripheralSettings(db::Connection& connection, qint32 codigoEmpresa,
                                                 const QString& nomeEstacao);

// The reader ports. `port` is whatever object the screen holds for the port; anything other
// than a serial port is refused. The results tell whether the port is open.
bool OpenReaderPort(QObject* port, serial::PacketFramer* framer, const TParametrizacaoPeriferico& settings);
bool OpenSecondReaderPort(QObject* port, serial::PacketFramer* framer,
                          const TParametrizacaoPeriferico& settings);
void ClosePeripheralPort(QObject* port);
void SavePortSettings(QObject* port, const QString& folder, const QString& fileName);
bool PortExists(const QString& portName);
// The reader ports' settings folder, with its trailing separator, created when missing:
// StationFolders::readerPorts(), or "MORVELLE/" in the folder a test set.
QString PeripheralFolder();

// The settings of a reader applied to a port (both readers use the same tables).
void ApplyReaderSettings(serial::SerialPort& port, const QString& portName, qint32 baudRate, qint32 dataBits,
                         double stopBits, TParidadePeriferico parity, TControleFluxo flow);

// Close, configure, store in PeripheralFolder() + "PORT.INI", open again: what the station's
// port set-up buttons do. `configure` shows the settings dialog (the real one lives in
// peripherals/ui); errors on the way are ignored. True when the port ends up open.
bool ReconfigurePort(QObject* port, const std::function<void(serial::SerialPort&)>& configure);

// Warnings are message boxes through the modal door, with this caption and an OK button.
inline const QString WarningCaption = QStringLiteral(".:: Advertência ::.");
void ShowPeripheralWarning(const QString& text);

// Where the workstation's temporary folder is (tests point it at a folder of their own);
// empty restores the system's.
void SetTempFolderOverride(const QString& folder);

} // namespace pcr1
