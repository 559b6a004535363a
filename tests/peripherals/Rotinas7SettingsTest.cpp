/*
 * Checks how a workstation's database row becomes the settings record, and how reader settings end
 * up on a serial port. Most conversions are driven by one table: a case writes a value into one
 * column, loads the record again, compares one field and sets the column back to null. A missing
 * row and a row full of nulls are tested apart, because they give different results. The port
 * settings need no database: they are applied to a port that is never opened and read back from
 * it.
 */
#include "PeripheralDb.h"
#include "peripherals/U_Rotinas7.h"
#include "platform/serial/SerialPort.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;
using pcr1::test::PeripheralDb;
using P = TParametrizacaoPeriferico;

namespace {

// One conversion to check: the value stored in the column, and what the field should then hold.
// Several cases may share a column, each with another value.
struct ColumnCase {
    const char* column;
    Value stored;
    // Picks the field out of the loaded record. Returning a variant lets fields of different types
    // sit in one table.
    std::function<QVariant(const P&)> field;
    // Its type also selects the comparison: a string is compared as text, anything else as a
    // number. A text field therefore needs a string here.
    QVariant expected;
};

// Turns the enum into its number, so that the case takes the numeric comparison. The expected side
// must go through the same function.
QVariant en(TParidadePeriferico p) {
    return int(p);
}
QVariant en(TControleFluxo f) {
    return int(f);
}

} // namespace

TEST(PeripheralSettings, NoRowGivesTheDefaults) {
    PeripheralDb db;
    // Two decoys, each sharing only one half of the key with the row asked for: the first has the
    // station but another company, the second the company but another station. If the lookup
    // ignored either half, Parametrizado would be true and the port COM9.
    db.insert(2, QStringLiteral("EST01"), {{QStringLiteral("PORTA_LEITOR"), Value("COM9")}});
    db.insert(1, QStringLiteral("EST02"), {{QStringLiteral("PORTA_LEITOR"), Value("COM9")}});
    const P r = LoadPeripheralSettings(db.conn, 1, QStringLiteral("EST01"));
    EXPECT_FALSE(r.Parametrizado);
    EXPECT_FALSE(r.ArmazenaBuffer);
    EXPECT_FALSE(r.UsaSpoolImpressaoEtiqueta);
    // Unlike the other numbers checked here, these two default to 1, so a record that is merely
    // zeroed would not do.
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 1);
    EXPECT_TRUE(r.PortaComunicacaoLeitor.isEmpty());
    EXPECT_TRUE(r.TipoLeitor.isEmpty());
    // Zero means not configured. Applied to a port, a zero rate ends as 9600, as the port settings
    // test shows.
    EXPECT_EQ(r.BitsSegundosLeitor, 0);
    EXPECT_EQ(r.BitsParadaLeitor, 0.0);
    // None is the default only when there is no row; a row whose parity is null gives ppEspaco
    // instead.
    EXPECT_EQ(r.ParidadeLeitor, TParidadePeriferico::ppNenhum);
    EXPECT_EQ(r.ControleFluxoLeitor2, TControleFluxo::cfNenhum);
    EXPECT_EQ(r.AtivaLeitor2, 0);
    EXPECT_EQ(r.TerminalSemPortaSerial, 0);
}

TEST(PeripheralSettings, RowWithNullsReadsEmptyAndZero) {
    PeripheralDb db;
    // Without a column map, insert() names just its five reader and printer columns as null, and
    // the others stay null too.
    db.insert(1, QStringLiteral("EST01"));
    const P r = LoadPeripheralSettings(db.conn, 1, QStringLiteral("EST01"));
    // Finding the row is enough to set this, even if all its values are null.
    EXPECT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 0); // the row's null, not the default
    EXPECT_TRUE(r.CaracterEstab.isEmpty());
    // A null matches no parity name and falls through to ppEspaco, whereas a null flow control
    // gives cfNenhum.
    EXPECT_EQ(r.ParidadeLeitor, TParidadePeriferico::ppEspaco);
    EXPECT_EQ(r.ControleFluxoLeitor, TControleFluxo::cfNenhum);
}

// Each column of the table reaches its field with its conversion.
TEST(PeripheralSettings, EveryColumnAndConversion) {
    using TP = TParidadePeriferico;
    using CF = TControleFluxo;
    // Port names and BALANCA are turned to upper case ("com2" gives "COM2", and a device path
    // changes too), while reader types and start and end strings stay as stored. The two CARACTER
    // columns keep one character: "ST" gives "S". ARMAZENA_BUFFER is true for 1 but not for 2.
    // Parity and flow control ignore case, including that of the accented letter, but the accent
    // itself counts: "impar" matches nothing and gives ppEspaco, as empty and null do. An unknown
    // flow control such as "XON" gives cfNenhum. A new column needs a case here with a value that
    // differs from its default.
    const ColumnCase cases[] = {
        {"ARMAZENA_BUFFER", Value(1), [](const P& r) { return QVariant(r.ArmazenaBuffer); }, true},
        {"ARMAZENA_BUFFER", Value(2), [](const P& r) { return QVariant(r.ArmazenaBuffer); }, false},
        {"BALANCA", Value("toledo"), [](const P& r) { return QVariant(r.Balanca); },
         QStringLiteral("TOLEDO")},
        {"PORTA", Value("com2"), [](const P& r) { return QVariant(r.PortaComunicacao); },
         QStringLiteral("COM2")},
        {"SLEEP", Value(11), [](const P& r) { return QVariant(r.TempoEspera); }, 11},
        {"CARACTER_ESTAB", Value("ST"), [](const P& r) { return QVariant(r.CaracterEstab); },
         QStringLiteral("S")},
        {"CARACTER_ZERADA", Value("zx"), [](const P& r) { return QVariant(r.CaracterOsc); },
         QStringLiteral("z")},
        {"MASCARA_STRING_PESO", Value("ab#9"), [](const P& r) { return QVariant(r.MascaraStringPeso); },
         QStringLiteral("ab#9")},
        {"UTILIZA_ESTABILIZACAO_BALANCA", Value(0),
         [](const P& r) { return QVariant(r.UtilizaEstabilizacaoBalanca); }, 0},
        {"UTILIZA_ESTABILIZACAO_BALANCAO", Value(3),
         [](const P& r) { return QVariant(r.UtilizaEstabilizacaoBalancao); }, 3},
        {"TAMANHO_STRING", Value(12), [](const P& r) { return QVariant(r.TamanhoString); }, 12},
        {"NUMERO_DECIMAIS", Value(13), [](const P& r) { return QVariant(r.NumeroDecimais); }, 13},
        {"INICIO_STRING", Value(14), [](const P& r) { return QVariant(r.CaracterInicio); }, 14},
        {"FIM_STRING", Value(15), [](const P& r) { return QVariant(r.CaracterFim); }, 15},
        {"POSICOES_PESO", Value(16), [](const P& r) { return QVariant(r.PosicoesInicioPeso); }, 16},
        {"POSICOES_ESTAB", Value(17), [](const P& r) { return QVariant(r.PosicoesInicioEstab); }, 17},
        {"QUANTIDADE_VERIFICACAO_PESO", Value(18),
         [](const P& r) { return QVariant(r.QuantidadeVerificacaoPeso); }, 18},
        // Read as a whole number (the layer rounds), the fraction is lost.
        {"VARIACAO_VERIFICACAO_PESO", Value(2.5),
         [](const P& r) { return QVariant(r.VariacaoVerificacaoPeso); }, 3.0},
        {"VARIACAO_VERIFICACAO_PESO", Value(2.25),
         [](const P& r) { return QVariant(r.VariacaoVerificacaoPeso); }, 2.0},
        {"BITS_SEGUNDOS", Value(4800), [](const P& r) { return QVariant(r.BitsSegundos); }, 4800},
        {"BITS_DADOS", Value(7), [](const P& r) { return QVariant(r.BitsDados); }, 7},
        {"BITS_PARADA", Value(1.5), [](const P& r) { return QVariant(r.BitsParada); }, 1.5},
        {"PARIDADE", Value("marca"), [](const P& r) { return en(r.Paridade); }, en(TP::ppMarca)},
        {"CONTROLE_FLUXO", Value("Hardware"), [](const P& r) { return en(r.ControleFluxo); },
         en(CF::cfHardware)},
        {"PORTA_LEITOR", Value("com3"), [](const P& r) { return QVariant(r.PortaComunicacaoLeitor); },
         QStringLiteral("COM3")},
        {"TIPO_LEITOR", Value("s"), [](const P& r) { return QVariant(r.TipoLeitor); }, QStringLiteral("s")},
        {"STRING_INICIO_LEITOR", Value("\x02"), [](const P& r) { return QVariant(r.StringInicioLeitor); },
         QStringLiteral("\x02")},
        {"STRING_FIM_LEITOR", Value("\r\n"), [](const P& r) { return QVariant(r.StringFimLeitor); },
         QStringLiteral("\r\n")},
        {"BITS_SEGUNDOS_LEITOR", Value(115200), [](const P& r) { return QVariant(r.BitsSegundosLeitor); },
         115200},
        {"BITS_DADOS_LEITOR", Value(8), [](const P& r) { return QVariant(r.BitsDadosLeitor); }, 8},
        {"BITS_PARADA_LEITOR", Value(2), [](const P& r) { return QVariant(r.BitsParadaLeitor); }, 2.0},
        {"BITS_PARADA_LEITOR", Value(0), [](const P& r) { return QVariant(r.BitsParadaLeitor); }, 0.0},
        {"PARIDADE_LEITOR", Value("NENHUM"), [](const P& r) { return en(r.ParidadeLeitor); },
         en(TP::ppNenhum)},
        {"PARIDADE_LEITOR", Value("nenhum"), [](const P& r) { return en(r.ParidadeLeitor); },
         en(TP::ppNenhum)},
        {"PARIDADE_LEITOR", Value("Par"), [](const P& r) { return en(r.ParidadeLeitor); }, en(TP::ppPar)},
        {"PARIDADE_LEITOR", Value("ímpar"), [](const P& r) { return en(r.ParidadeLeitor); }, en(TP::ppImpar)},
        {"PARIDADE_LEITOR", Value("ÍMPAR"), [](const P& r) { return en(r.ParidadeLeitor); }, en(TP::ppImpar)},
        {"PARIDADE_LEITOR", Value("impar"), [](const P& r) { return en(r.ParidadeLeitor); },
         en(TP::ppEspaco)},
        {"PARIDADE_LEITOR", Value("Marca"), [](const P& r) { return en(r.ParidadeLeitor); }, en(TP::ppMarca)},
        {"PARIDADE_LEITOR", Value("ESPAÇO"), [](const P& r) { return en(r.ParidadeLeitor); },
         en(TP::ppEspaco)},
        {"PARIDADE_LEITOR", Value(""), [](const P& r) { return en(r.ParidadeLeitor); }, en(TP::ppEspaco)},
        {"PARIDADE_LEITOR", Value(), [](const P& r) { return en(r.ParidadeLeitor); }, en(TP::ppEspaco)},
        {"CONTROLE_FLUXO_LEITOR", Value("hardware"), [](const P& r) { return en(r.ControleFluxoLeitor); },
         en(CF::cfHardware)},
        {"CONTROLE_FLUXO_LEITOR", Value("SOFTWARE"), [](const P& r) { return en(r.ControleFluxoLeitor); },
         en(CF::cfSoftware)},
        {"CONTROLE_FLUXO_LEITOR", Value("Nenhum"), [](const P& r) { return en(r.ControleFluxoLeitor); },
         en(CF::cfNenhum)},
        {"CONTROLE_FLUXO_LEITOR", Value("XON"), [](const P& r) { return en(r.ControleFluxoLeitor); },
         en(CF::cfNenhum)},
        {"CONTROLE_FLUXO_LEITOR", Value(), [](const P& r) { return en(r.ControleFluxoLeitor); },
         en(CF::cfNenhum)},
        {"ENVIAR_FEEDBACK_LEITOR_SERIAL", Value(1),
         [](const P& r) { return QVariant(r.EnviarFeedBackLeitorSerial); }, 1},
        {"ATIVA_LEITOR_2", Value(1), [](const P& r) { return QVariant(r.AtivaLeitor2); }, 1},
        {"PORTA_LEITOR_2", Value("/dev/ttyusb1"),
         [](const P& r) { return QVariant(r.PortaComunicacaoLeitor2); }, QStringLiteral("/DEV/TTYUSB1")},
        {"TIPO_LEITOR_2", Value("S"), [](const P& r) { return QVariant(r.TipoLeitor2); },
         QStringLiteral("S")},
        {"STRING_INICIO_LEITOR_2", Value("<"), [](const P& r) { return QVariant(r.StringInicioLeitor2); },
         QStringLiteral("<")},
        {"STRING_FIM_LEITOR_2", Value(">"), [](const P& r) { return QVariant(r.StringFimLeitor2); },
         QStringLiteral(">")},
        {"BITS_SEGUNDOS_LEITOR_2", Value(38400), [](const P& r) { return QVariant(r.BitsSegundosLeitor2); },
         38400},
        {"BITS_DADOS_LEITOR_2", Value(6), [](const P& r) { return QVariant(r.BitsDadosLeitor2); }, 6},
        {"BITS_PARADA_LEITOR_2", Value(1.5), [](const P& r) { return QVariant(r.BitsParadaLeitor2); }, 1.5},
        {"PARIDADE_LEITOR_2", Value("Ímpar"), [](const P& r) { return en(r.ParidadeLeitor2); },
         en(TP::ppImpar)},
        {"CONTROLE_FLUXO_LEITOR_2", Value("software"), [](const P& r) { return en(r.ControleFluxoLeitor2); },
         en(CF::cfSoftware)},
        {"ENV_FEEDBACK_LEITOR_SERIAL_2", Value(1),
         [](const P& r) { return QVariant(r.EnviarFeedBackLeitorSerial2); }, 1},
        {"PORTA_LEITOR_PH", Value("com4"), [](const P& r) { return QVariant(r.PortaComunicacaoLeitorPH); },
         QStringLiteral("COM4")},
        {"TIPO_LEITOR_PH", Value("p"), [](const P& r) { return QVariant(r.TipoLeitorPH); },
         QStringLiteral("p")},
        {"BITS_SEGUNDOS_LEITOR_PH", Value(2400), [](const P& r) { return QVariant(r.BitsSegundosLeitorPH); },
         2400},
        {"BITS_DADOS_LEITOR_PH", Value(5), [](const P& r) { return QVariant(r.BitsDadosLeitorPH); }, 5},
        {"BITS_PARADA_LEITOR_PH", Value(1), [](const P& r) { return QVariant(r.BitsParadaLeitorPH); }, 1.0},
        {"PARIDADE_LEITOR_PH", Value("par"), [](const P& r) { return en(r.ParidadeLeitorPH); },
         en(TP::ppPar)},
        {"CONTROLE_FLUXO_LEITOR_PH", Value("HARDWARE"),
         [](const P& r) { return en(r.ControleFluxoLeitorPH); }, en(CF::cfHardware)},
        {"UTILIZA_LEITOR_PH", Value(1), [](const P& r) { return QVariant(r.TerminalPossuiLeitorPH); }, 1},
        {"STRING_INICIO_LEITOR_PH", Value("["), [](const P& r) { return QVariant(r.StringInicioLeitorPH); },
         QStringLiteral("[")},
        {"STRING_FIM_LEITOR_PH", Value("]"), [](const P& r) { return QVariant(r.StringFimLeitorPH); },
         QStringLiteral("]")},
        {"TAMANHO_MEDICAO_PH", Value(21), [](const P& r) { return QVariant(r.TamanhoMedicaoPH); }, 21},
        {"POSICAO_INICIO_MEDICAO_PH", Value(22),
         [](const P& r) { return QVariant(r.PosicaoInicioMedicaoPH); }, 22},
        {"NUMERO_DECIMAIS_MEDICAO_PH", Value(3),
         [](const P& r) { return QVariant(r.NumeroDecimaisMedicaoPH); }, 3},
        {"USA_SPOOL_IMPRESSAO_ETIQUETA", Value(1),
         [](const P& r) { return QVariant(r.UsaSpoolImpressaoEtiqueta); }, true},
        {"USA_SPOOL_IMPRESSAO_ETIQUETA", Value(0),
         [](const P& r) { return QVariant(r.UsaSpoolImpressaoEtiqueta); }, false},
        {"TERMINAL_SEM_PORTA_SERIAL", Value(1), [](const P& r) { return QVariant(r.TerminalSemPortaSerial); },
         1},
        {"TERMINAL_DIF", Value(1), [](const P& r) { return QVariant(r.terminalDIF); }, 1},
    };
    PeripheralDb db;
    // The only row this test inserts, which matters because set() updates the whole table without
    // a condition.
    db.insert(7, QStringLiteral("BALANCA-07"));
    for (const ColumnCase& c : cases) {
        // Names the column and the value in a failure message; the column alone would not tell
        // which of its cases failed.
        SCOPED_TRACE(std::string(c.column) + " = " + c.stored.debugString().toStdString());
        db.set(QString::fromLatin1(c.column), c.stored);
        // Loads the whole record anew for each case, so the value makes the full trip through the
        // database and its conversions.
        const P r = LoadPeripheralSettings(db.conn, 7, QStringLiteral("BALANCA-07"));
        // Stops the test at once: if the row is no longer found, the fields hold defaults and the
        // remaining cases would say nothing.
        ASSERT_TRUE(r.Parametrizado);
        const QVariant got = c.field(r);
        // Text needs its own branch: a word converted to a number gives 0, so two different words
        // would compare as equal. In the other branch true becomes 1, so flags, whole numbers,
        // fractions and enums can share one comparison.
        if (c.expected.typeId() == QMetaType::QString)
            EXPECT_EQ(got.toString(), c.expected.toString());
        else
            EXPECT_EQ(got.toDouble(), c.expected.toDouble());
        // Back to null, as insert() left it, so that the next case starts from the same row and a
        // failure points to one column only.
        db.set(QString::fromLatin1(c.column), Value());
    }
}

// Applies raw reader values to a port and checks what the port holds afterwards, including values
// that are not taken over as they stand.
TEST(PeripheralSettings, ReaderSettingsOnThePort) {
    using serial::Parity;
    using serial::StopBits;
    // The first group of fields is the input as the settings record would carry it; the fields
    // beginning with exp are what the port must report.
    struct Case {
        const char* name;
        qint32 baud, bits;
        // A double, because one and a half stop bits is a valid setting.
        double stop;
        TParidadePeriferico parity;
        TControleFluxo flow;
        int expBaud, expBits;
        StopBits expStop;
        Parity expParity;
        serial::FlowControl expFlow;
    };
    using TP = TParidadePeriferico;
    using CF = TControleFluxo;
    using FC = serial::FlowControl;
    // Rates of 2400, 14400 and 19200 are taken over, while 115200, 1234 and 0 end as 9600. Data
    // bits 5 to 8 pass, while 9 and 0 end as 8. For stop bits, 1 and 1.5 have their own values,
    // and the others tried (0, 2 and 3) all give two. A record that was never filled, with zero
    // stop bits, would therefore ask for two stop bits and not one. Each parity and flow control
    // value appears at least once.
    const Case cases[] = {
        {"all standard", 19200, 7, 1, TP::ppPar, CF::cfNenhum, 19200, 7, StopBits::One, Parity::Even,
         FC::None},
        {"115200 keeps the rate", 115200, 8, 1.5, TP::ppImpar, CF::cfHardware, 9600, 8, StopBits::OneAndHalf,
         Parity::Odd, FC::Hardware},
        {"unknown rate and bits", 1234, 9, 2, TP::ppMarca, CF::cfSoftware, 9600, 8, StopBits::Two,
         Parity::Mark, FC::Software},
        {"zero stop bits is two", 2400, 5, 0, TP::ppEspaco, CF::cfNenhum, 2400, 5, StopBits::Two,
         Parity::Space, FC::None},
        {"14400", 14400, 6, 1, TP::ppNenhum, CF::cfNenhum, 14400, 6, StopBits::One, Parity::None, FC::None},
        {"zero rate", 0, 0, 3, TP::ppNenhum, CF::cfNenhum, 9600, 8, StopBits::Two, Parity::None, FC::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port for each case, so that a rate or a bit count from one case cannot carry over
        // into the next. On a shared port, the 19200 of the first case could hide what the second
        // does with its rate.
        serial::SerialPort port;
        ApplyReaderSettings(port, QStringLiteral("COM4"), c.baud, c.bits, c.stop, c.parity, c.flow);
        // The name is passed on as given, and no device is needed, since the port is not opened.
        EXPECT_EQ(port.port(), QStringLiteral("COM4"));
        EXPECT_EQ(port.baudRate(), c.expBaud);
        EXPECT_EQ(port.dataBits(), c.expBits);
        EXPECT_EQ(port.stopBits(), c.expStop);
        EXPECT_EQ(port.parity(), c.expParity);
        EXPECT_EQ(port.flowControl(), c.expFlow);
    }
}

TEST(PeripheralSettings, PeripheralFolderIsCreatedEachTime) {
    QTemporaryDir tmp;
    // Must come before the first call for the folder, or it would be created in the real temporary
    // directory.
    SetTempFolderOverride(tmp.path());
    const QString folder = PeripheralFolder();
    // The path ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(folder, tmp.path() + QStringLiteral("/MORVELLE/"));
    EXPECT_TRUE(QDir(folder).exists());
    // Removes the folder behind the function's back, as a cleanup of temporary files might do
    // while the program runs.
    QDir(folder).removeRecursively();
    // The same path comes back and the folder exists again, so the function must check on each
    // call and not only on the first.
    EXPECT_EQ(PeripheralFolder(), folder);
    EXPECT_TRUE(QDir(folder).exists());
    // The override outlives this test, while the directory is deleted when tmp goes out of scope,
    // so it has to be reset here.
    SetTempFolderOverride(QString());
}
