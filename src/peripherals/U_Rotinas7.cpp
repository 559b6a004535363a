/*
 * Loads a workstation's scale and reader parameters from the database and opens, reconfigures and
 * closes the serial ports of its readers. LoadPeripheralSettings fills the record that
 * OpenReaderPort and OpenSecondReaderPort use; when the station has no row, they take the port
 * name and settings from PORT.INI instead. Opening first closes the port, and closing an open port
 * writes that same file, so the order of these steps matters. The folder override and the port
 * mapping are shared by the whole process, and PeripheralFolder decides where the file lives.
 */
#include "peripherals/U_Rotinas7.h"

#include "library/LibrarySettings.h"
#include "library/ModalDoor.h"
#include "library/StationFolders.h"
#include "platform/db/Query.h"
#include "platform/os/Os.h"
#include "platform/serial/PacketFramer.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialPort.h"

#include <QDir>

namespace pcr1 {

namespace {

// A static inside the function is built at first use, so it is ready even for a call made during
// start-up; the reference lets the setter and PeripheralFolder share it.
QString& tempOverride() {
    static QString folder;
    return folder;
}

QString portMissingText(const QString& portName) {
    return QStringLiteral("Porta de Comunicação parametrizada \"") + portName +
           QStringLiteral("\" não existe ou está indisponível.");
}

serial::Parity toSerial(TParidadePeriferico p) {
    switch (p) {
    case TParidadePeriferico::ppNenhum:
        return serial::Parity::None;
    case TParidadePeriferico::ppPar:
        return serial::Parity::Even;
    case TParidadePeriferico::ppImpar:
        return serial::Parity::Odd;
    case TParidadePeriferico::ppMarca:
        return serial::Parity::Mark;
    case TParidadePeriferico::ppEspaco:
        return serial::Parity::Space;
    }
    return serial::Parity::None;
}

serial::FlowControl toSerial(TControleFluxo f) {
    switch (f) {
    case TControleFluxo::cfNenhum:
        return serial::FlowControl::None;
    case TControleFluxo::cfHardware:
        return serial::FlowControl::Hardware;
    case TControleFluxo::cfSoftware:
        return serial::FlowControl::Software;
    }
    return serial::FlowControl::None;
}

// Both readers share this one file name, so without a station row either of them loads the
// settings saved last.
const QString kPortIni = QStringLiteral("PORT.INI");

// Reader port names ("COM3") reach their devices through the [Ports] section of pcr1.ini.
// Installed at every use: cheap, and nothing else may leave a stale mapping behind.
void ensurePortMapping() {
    serial::setPortMapping([](const QString& name) { return LibrarySettings::portMapping(name); });
}

} // namespace

void ShowPeripheralWarning(const QString& text) {
    modal::door().message(modal::Icon::Warning, WarningCaption, text, modal::Button::Ok, modal::Button::Ok);
}

// Empty text switches the override off, and PeripheralFolder goes back to the station's folder.
void SetTempFolderOverride(const QString& folder) {
    tempOverride() = folder;
}

// Text is compared whole after upper-casing, so "par" gives ppPar, and "ÍMPAR" is matched with its
// accent. Any other text, blank included, ends as ppEspaco, not as no parity.
TParidadePeriferico ParityFromText(const QString& text) {
    const QString t = text.toUpper();
    if (t == QLatin1String("NENHUM"))
        return TParidadePeriferico::ppNenhum;
    if (t == QLatin1String("PAR"))
        return TParidadePeriferico::ppPar;
    if (t == QStringLiteral("ÍMPAR"))
        return TParidadePeriferico::ppImpar;
    if (t == QLatin1String("MARCA"))
        return TParidadePeriferico::ppMarca;
    return TParidadePeriferico::ppEspaco;
}

// Unknown or blank text means no flow control here, unlike in ParityFromText, whose fallback is a
// real parity setting.
TControleFluxo FlowControlFromText(const QString& text) {
    const QString t = text.toUpper();
    if (t == QLatin1String("HARDWARE"))
        return TControleFluxo::cfHardware;
    if (t == QLatin1String("SOFTWARE"))
        return TControleFluxo::cfSoftware;
    return TControleFluxo::cfNenhum;
}

TParametrizacaoPeriferico LoadPeripheralSettings(db::Connection& connection, qint32 codigoEmpresa,
                                                 const QString& nomeEstacao) {
    TParametrizacaoPeriferico r;
    db::Query q(connection);
    q.addLine(QStringLiteral("SELECT /*RotinasBalanca*/ *"));
    q.addLine(QStringLiteral("  FROM VEXOR_PCP.PARAMETRO_BALANCA"));
    q.addLine(QStringLiteral(" WHERE ESTACAO = :nomeEstacao"));
    q.addLine(QStringLiteral("   AND CODIGO_EMPRESA = :codigoEmpresa"));
    q.bind(QStringLiteral("nomeEstacao"), Value(nomeEstacao));
    q.bind(QStringLiteral("codigoEmpresa"), Value(int(codigoEmpresa)));
    q.open();
    // The record goes back with its default values. The openers rely on Parametrizado, set below
    // only when a row exists, to choose between the row and PORT.INI.
    if (q.isEmpty())
        return r;

    auto text = [&](const char* column) { return q.field(QLatin1String(column)).toString(); };
    auto upper = [&](const char* column) { return text(column).toUpper(); };
    auto integer = [&](const char* column) { return qint32(q.field(QLatin1String(column)).toInt()); };
    auto real = [&](const char* column) { return q.field(QLatin1String(column)).toDouble(); };

    r.Parametrizado = true;
    // Only exactly 1 switches the flag on; 0 or any other number leaves it off.
    r.ArmazenaBuffer = integer("ARMAZENA_BUFFER") == 1;
    r.Balanca = upper("BALANCA");
    r.PortaComunicacao = upper("PORTA");
    r.TempoEspera = integer("SLEEP");
    r.CaracterEstab = text("CARACTER_ESTAB").left(1);
    r.CaracterOsc = text("CARACTER_ZERADA").left(1);
    r.MascaraStringPeso = text("MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = integer("UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = integer("UTILIZA_ESTABILIZACAO_BALANCAO");
    r.TamanhoString = integer("TAMANHO_STRING");
    r.NumeroDecimais = integer("NUMERO_DECIMAIS");
    r.CaracterInicio = integer("INICIO_STRING");
    r.CaracterFim = integer("FIM_STRING");
    r.PosicoesInicioPeso = integer("POSICOES_PESO");
    r.PosicoesInicioEstab = integer("POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = integer("QUANTIDADE_VERIFICACAO_PESO");
    // Read as a whole number: the fraction a user may have stored is not kept.
    r.VariacaoVerificacaoPeso = double(integer("VARIACAO_VERIFICACAO_PESO"));
    r.BitsSegundos = integer("BITS_SEGUNDOS");
    r.BitsDados = integer("BITS_DADOS");
    // Read as a real number because 1.5 stop bits is a valid setting that must stay distinct from
    // 1 and 2.
    r.BitsParada = real("BITS_PARADA");
    r.PortaComunicacaoLeitor = upper("PORTA_LEITOR");
    r.TipoLeitor = text("TIPO_LEITOR");
    r.StringInicioLeitor = text("STRING_INICIO_LEITOR");
    r.StringFimLeitor = text("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = integer("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = integer("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = real("BITS_PARADA_LEITOR");
    r.EnviarFeedBackLeitorSerial = integer("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    r.AtivaLeitor2 = integer("ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = upper("PORTA_LEITOR_2");
    r.TipoLeitor2 = text("TIPO_LEITOR_2");
    r.StringInicioLeitor2 = text("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = text("STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = integer("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = integer("BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = real("BITS_PARADA_LEITOR_2");
    r.EnviarFeedBackLeitorSerial2 = integer("ENV_FEEDBACK_LEITOR_SERIAL_2");
    r.PortaComunicacaoLeitorPH = upper("PORTA_LEITOR_PH");
    r.TipoLeitorPH = text("TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = integer("BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = integer("BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = real("BITS_PARADA_LEITOR_PH");
    r.TerminalPossuiLeitorPH = integer("UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = text("STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = text("STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = integer("TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = integer("POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = integer("NUMERO_DECIMAIS_MEDICAO_PH");
    r.UsaSpoolImpressaoEtiqueta = integer("USA_SPOOL_IMPRESSAO_ETIQUETA") == 1;
    r.TerminalSemPortaSerial = integer("TERMINAL_SEM_PORTA_SERIAL");
    r.terminalDIF = integer("TERMINAL_DIF");

    r.Paridade = ParityFromText(text("Paridade"));
    r.ControleFluxo = FlowControlFromText(text("Controle_Fluxo"));
    r.ParidadeLeitor = ParityFromText(text("Paridade_Leitor"));
    r.ControleFluxoLeitor = FlowControlFromText(text("Controle_Fluxo_Leitor"));
    r.ParidadeLeitor2 = ParityFromText(text("Paridade_Leitor_2"));
    r.ControleFluxoLeitor2 = FlowControlFromText(text("Controle_Fluxo_Leitor_2"));
    r.ParidadeLeitorPH = ParityFromText(text("Paridade_Leitor_PH"));
    r.ControleFluxoLeitorPH = FlowControlFromText(text("Controle_Fluxo_Leitor_PH"));
    return r;
}

// Rate and data bits change only when they are in range: a rate outside the list, such as 115200,
// or 9 data bits leaves the port's present value, while stop bits, parity and flow control are set
// on every call.
void ApplyReaderSettings(serial::SerialPort& port, const QString& portName, qint32 baudRate, qint32 dataBits,
                         double stopBits, TParidadePeriferico parity, TControleFluxo flow) {
    port.setPort(portName);
    switch (baudRate) {
    case 2400:
    case 4800:
    case 9600:
    case 14400:
    case 19200:
    case 38400:
        port.setBaudRate(baudRate);
        break;
    default:
        break; // the port keeps its rate
    }
    if (dataBits >= 5 && dataBits <= 8)
        port.setDataBits(dataBits);
    // 1.0 and 1.5 are exact in binary, so == is reliable here; everything else, 0 included,
    // selects two stop bits.
    if (stopBits == 1.0)
        port.setStopBits(serial::StopBits::One);
    else if (stopBits == 1.5)
        port.setStopBits(serial::StopBits::OneAndHalf);
    else
        port.setStopBits(serial::StopBits::Two);
    port.setParity(toSerial(parity));
    port.setFlowControl(toSerial(flow));
}

namespace {

// The first steps of opening either reader: the port closed, and the name it is to open, from
// the workstation's row or, without one, from PORT.INI (whose settings the port then takes).
// Null, after the warning, when the object is no serial port.
serial::SerialPort* readerPortToOpen(QObject* port, const TParametrizacaoPeriferico& settings,
                                     const QString& configuredName, QString& portName) {
    ensurePortMapping();
    const QString folder = PeripheralFolder();
    // Done before anything is loaded, because closing an open port writes its current settings to
    // PORT.INI, the file read below when there is no station row. It accepts any object, so it can
    // precede the type check.
    ClosePeripheralPort(port);
    auto* sp = qobject_cast<serial::SerialPort*>(port);
    if (!sp) {
        ShowPeripheralWarning(
            QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
        return nullptr;
    }
    portName = configuredName;
    // loadSettings configures the port itself, so the callers skip ApplyReaderSettings in this
    // case and need only the name, for their checks and warnings.
    if (!settings.Parametrizado) {
        sp->loadSettings(folder + kPortIni);
        portName = sp->port();
    }
    return sp;
}

} // namespace

// The operator is warned about a wrong kind of object or an unavailable port; a missing framer, a
// failed open or a failed clearing just returns false.
bool OpenReaderPort(QObject* port, serial::PacketFramer* framer, const TParametrizacaoPeriferico& settings) {
    QString portName;
    serial::SerialPort* sp = readerPortToOpen(port, settings, settings.PortaComunicacaoLeitor, portName);
    if (!sp)
        return false;
    if (!PortExists(portName)) {
        ShowPeripheralWarning(portMissingText(portName));
        return false;
    }
    if (settings.Parametrizado)
        ApplyReaderSettings(*sp, portName, settings.BitsSegundosLeitor, settings.BitsDadosLeitor,
                            settings.BitsParadaLeitor, settings.ParidadeLeitor, settings.ControleFluxoLeitor);
    if (!framer)
        return false;
    // The framer gets its port and delimiters before the port opens, so the first bytes read
    // already meet them. Empty strings are passed on too, unlike in OpenSecondReaderPort.
    framer->setComPort(sp);
    framer->setStartString(settings.StringInicioLeitor);
    framer->setEndString(settings.StringFimLeitor);
    if (!sp->open())
        return false;
    // Drops bytes left from before this opening; if that fails, the port is closed again so that a
    // false result does not leave it in use.
    if (!sp->clearBuffers(true, true)) {
        sp->close();
        return false;
    }
    return true;
}

// Does not ask PortExists first: a missing framer, a failed open and a failed clearing all end in
// the same warning, which names the port.
bool OpenSecondReaderPort(QObject* port, serial::PacketFramer* framer,
                          const TParametrizacaoPeriferico& settings) {
    QString portName;
    serial::SerialPort* sp = readerPortToOpen(port, settings, settings.PortaComunicacaoLeitor2, portName);
    if (!sp)
        return false;
    if (settings.Parametrizado)
        ApplyReaderSettings(*sp, portName, settings.BitsSegundosLeitor2, settings.BitsDadosLeitor2,
                            settings.BitsParadaLeitor2, settings.ParidadeLeitor2,
                            settings.ControleFluxoLeitor2);
    bool ok = framer != nullptr;
    if (ok) {
        framer->setComPort(sp);
        // Empty delimiters leave the framer with the ones it already has.
        if (!settings.StringInicioLeitor2.isEmpty())
            framer->setStartString(settings.StringInicioLeitor2);
        if (!settings.StringFimLeitor2.isEmpty())
            framer->setEndString(settings.StringFimLeitor2);
        // The order of the && matters: buffers are cleared only on a port that opened.
        ok = sp->open() && sp->clearBuffers(true, true);
    }
    if (!ok) {
        sp->close();
        ShowPeripheralWarning(portMissingText(portName));
        return false;
    }
    return true;
}

// Does nothing for null, another kind of object or a port already closed, so PORT.INI is rewritten
// here only from a port that was open.
void ClosePeripheralPort(QObject* port) {
    auto* sp = qobject_cast<serial::SerialPort*>(port);
    if (!sp || !sp->isOpen())
        return;
    try {
        SavePortSettings(sp, QString(), kPortIni);
    } catch (...) {
        // The port is closed whatever happened to its settings file.
    }
    sp->clearBuffers(true, true);
    sp->close();
}

void SavePortSettings(QObject* port, const QString& folder, const QString& fileName) {
    // A given folder is joined to the file name as it stands and must end in a separator: "/tmp/x"
    // would give "/tmp/xPORT.INI". Blank text selects PeripheralFolder.
    const QString dir = folder.trimmed().isEmpty() ? PeripheralFolder() : folder;
    auto* sp = qobject_cast<serial::SerialPort*>(port);
    if (!sp)
        return;
    sp->storeSettings(dir + fileName); // a failed write is not the operator's concern
}

bool PortExists(const QString& portName) {
    ensurePortMapping();
    return serial::portAvailable(portName);
}

QString PeripheralFolder() {
    // A shared temporary folder would hand one user's settings to the next, and lose them at reboot.
    QString folder = StationFolders::readerPorts();
    // An override of "/tmp/a" gets its slash and then a fixed subfolder; the result ends in a
    // slash because callers append the file name directly.
    if (QString temp = tempOverride(); !temp.isEmpty()) {
        if (!temp.endsWith(QLatin1Char('/')))
            temp += QLatin1Char('/');
        folder = temp + QStringLiteral("MORVELLE/");
    }
    QDir().mkpath(folder);
    return folder;
}

// Settings are changed on a closed port and stored before reopening, so they are kept even when
// the open fails. If configure throws, storing and reopening are both skipped. An empty configure
// simply stores the present settings and reopens. The result is the port's state at the end, not
// whether each step succeeded.
bool ReconfigurePort(QObject* port, const std::function<void(serial::SerialPort&)>& configure) {
    auto* sp = qobject_cast<serial::SerialPort*>(port);
    if (!sp)
        return false;
    ensurePortMapping();
    try {
        if (sp->isOpen())
            sp->close();
        if (configure)
            configure(*sp);
        sp->storeSettings(PeripheralFolder() + kPortIni);
        sp->open();
    } catch (...) {
        // The buttons ignore every error on the way; the lamp shows the outcome.
    }
    return sp->isOpen();
}

} // namespace pcr1
