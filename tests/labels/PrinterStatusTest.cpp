// The printer's own status before a slaughter label: each condition a network printer reports,
// printers that do not answer or answer nonsense, and the stand-in printer's command line.
#include "LabelsTestSupport.h"

#include "FakePrinter.h"
#include "labels/LabelOutput.h"
#include "labels/SlaughterLabel.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "platform/Error.h"
#include "platform/print/PrinterStatus.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::labels;
using namespace pcr1::labels::test;
using State = FakePrinter::State;

namespace {

// Registration 102 is stored under this day and the label state names the same day, so the two
// agree wherever the label's query looks at the date.
const QDate kDay(2024, 5, 17);

// Short limits, so a printer that never answers costs the test little.
class ShortTimeouts {
public:
    // printTimeouts() hands out the settings themselves, so the assignments below hold for every
    // later reader in the process. The copy is taken in the initializer list, before the body
    // changes anything.
    ShortTimeouts() : m_saved(printTimeouts()) {
        printTimeouts().statusMs = 400;
        printTimeouts().connectMs = 2000;
        printTimeouts().writeMs = 2000;
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early,
    // so the short limits do not leak into the tests that run next.
    ~ShortTimeouts() { printTimeouts() = m_saved; }

private:
    print::Timeouts m_saved;
};

} // namespace

TEST(HostStatus, EachFlagOfTheAnswerIsItsOwnMessage) {
    struct Case {
        State state;
        print::PrinterStatus::State expected;
        QStringList problems;
    } cases[] = {
        {State::Ready, print::PrinterStatus::State::Ready, {}},
        {State::NoLabels, print::PrinterStatus::State::Problem, {QStringLiteral("Impressora sem etiquetas")}},
        {State::NoRibbon,
         print::PrinterStatus::State::Problem,
         {QStringLiteral("Impressora sem fita (ribbon)")}},
        {State::HeadOpen,
         print::PrinterStatus::State::Problem,
         {QStringLiteral("Impressora com a cabeça de impressão aberta")}},
        {State::Paused, print::PrinterStatus::State::Problem, {QStringLiteral("Impressora em pausa")}},
        {State::BufferFull,
         print::PrinterStatus::State::Problem,
         {QStringLiteral("Impressora com a memória de recepção cheia")}},
        {State::Garbage, print::PrinterStatus::State::Unknown, {}},
    };
    for (const Case& c : cases) {
        const auto s = print::parseHostStatus(FakePrinter::hostStatus(c.state));
        // The state's number is used as an index into stateNames(), so the enum and that list must
        // keep the same order for a failure to name the right case.
        EXPECT_EQ(s.state, c.expected) << FakePrinter::stateNames().at(int(c.state)).toStdString();
        EXPECT_EQ(s.problems, c.problems);
    }
    // Several conditions at once are all told; broken or partial answers are not read as any.
    const auto both = print::parseHostStatus("\x02"
                                             "030,1,1,1218,000,0,0,0,000,0,0,0\x03\r\n\x02"
                                             "001,0,1,0,0,2,6,0,00000000,1,000\x03\r\n");
    // In the layout of a ZPL host status, the first string has its paper and pause flags at 1 and
    // the second its head flag at 1, which makes three messages from one answer.
    EXPECT_EQ(both.problems.size(), 3);
    // Three of these begin with 030,1,0 and so already carry a paper flag of 1, yet a cut or
    // malformed answer has to give Unknown and not that problem. The others are an empty answer
    // and plain text without framing.
    for (const char* bad : {"",
                            "\x02"
                            "030,1,0\x03",
                            "\x02"
                            "030,1,0,1218,000,0\x03\r\n\x02"
                            "001,0,X,0\x03",
                            "\x02"
                            "030,1,0,1218,000,0",
                            "ok"})
        EXPECT_EQ(print::parseHostStatus(QByteArray(bad)).state, print::PrinterStatus::State::Unknown) << bad;
}

// The station's label against the stand-in printer in each state: a condition stops the label
// with its message (the label stays to be reprinted); a printer that cannot tell is printed to.
TEST(HostStatus, SlaughterLabelAgainstThePrinterInEachState) {
    LabelsDb db;
    db.registration(102, kDay, 2, QStringLiteral("C2"));
    // Layout 7 is stored as an active template, and the state filled in for each case repeats
    // those values. Its query finds the registration by id, so a label that gets through carries
    // the badge C2.
    db.exec(QStringLiteral("INSERT INTO VEXOR_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, "
                           "SQL, LAYOUT_ETIQUETA) VALUES (7, 'Identificação', 1, 1, "
                           "'SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
                           ":ID_REGISTRO_ABATE', '^XA^FD<<CRACHA>>^FS^XZ')"));
    FakePrinter printer;
    ASSERT_TRUE(printer.listening());
    Workstation ws({QStringLiteral("ZEBRA=") + printer.url()});
    ShortTimeouts limits;
    struct Case {
        State state;
        QString error; // empty: printed
    } cases[] = {
        {State::Ready, {}},
        {State::NoLabels, QStringLiteral("Impressora sem etiquetas")},
        {State::NoRibbon, QStringLiteral("Impressora sem fita (ribbon)")},
        {State::HeadOpen, QStringLiteral("Impressora com a cabeça de impressão aberta")},
        {State::Paused, QStringLiteral("Impressora em pausa")},
        {State::BufferFull, QStringLiteral("Impressora com a memória de recepção cheia")},
        {State::Silent, {}},
        {State::Garbage, {}},
        {State::Ready, {}}, // changed back while running
    };
    // A running total, because the one printer keeps the labels of earlier cases. It is 1 after
    // the first Ready, stays 1 through the five problem states, and reaches 2, 3 and 4 with
    // Silent, Garbage and the last Ready.
    size_t printed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(FakePrinter::stateNames().at(int(c.state)).toStdString());
        printer.setState(c.state);
        // A fresh state for each case keeps flags left by one label from reaching the next.
        SlaughterLabelState s;
        s.defaultCompany = Value(1);
        s.metodoIdentificaAnimalAbate = Value(QStringLiteral("E"));
        s.idLayoutEtqIdentificaAbate = Value(7);
        s.layout_etiqueta_ativo = Value(1);
        s.novo_layout = Value(1);
        s.portaImpressora = QStringLiteral("ZEBRA");
        s.idRegistroAbate = Value(102);
        s.dataAbate = kDay;
        modal::ScriptedDoor prompts;
        QString error;
        try {
            PrintSlaughterLabel(db.conn(), stationPrinter(), s, prompts);
        } catch (const Error& e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty())
            ++printed;
        // The label travels over a connection, so its arrival is waited for. After a refused label
        // the expected total has not moved, and the equality below shows that nothing was sent.
        const auto labels = printer.waitForLabels(printed);
        ASSERT_EQ(labels.size(), printed);
        if (c.error.isEmpty()) {
            EXPECT_EQ(labels.back(), QByteArray("^XA^FDC2^FS^XZ\r\n"));
        }
    }
    // Nine cases must lead to at least eight queries, which fails if one answer were kept and
    // reused for later labels.
    EXPECT_GE(printer.statusQueries(), int(std::size(cases)) - 1);
}

// A printer that drops every connection, or is not there at all: the operator gets a message or
// the label, never a wait beyond the limits, never a crash.
TEST(HostStatus, APrinterThatDropsOrIsGoneNeverHangsTheLabel) {
    FakePrinter printer(0, State::Drops);
    ShortTimeouts limits;
    print::PortTarget t;
    t.kind = print::PortTarget::Kind::Tcp;
    t.host = QStringLiteral("127.0.0.1");
    t.tcpPort = printer.port();
    // The query has to report a dropped connection as Unknown; an exception here would fail the
    // test, since nothing catches it.
    EXPECT_EQ(print::queryStatus(t, printTimeouts()).state, print::PrinterStatus::State::Unknown);
    // LONGE leads to a port on this machine where no printer is expected to listen, so opening the
    // connection itself fails.
    Workstation ws({QStringLiteral("ZEBRA=") + printer.url(), QStringLiteral("LONGE=tcp://127.0.0.1:1")});
    for (const char* port : {"ZEBRA", "LONGE"}) {
        QString error;
        try {
            checkPrinterReady(QString::fromLatin1(port));
            // A short label could fit in the system's socket buffers and look sent before the drop
            // is noticed. Four million characters force the failure to show while writing or
            // closing.
            SendToPrinter(stationPrinter(),
                          QStringLiteral("^XA^FD") + QString(4000000, QLatin1Char('A')) +
                              QStringLiteral("^FS^XZ"),
                          QString::fromLatin1(port));
        } catch (const Error& e) {
            error = e.message();
        }
        // For ZEBRA the moment of the drop decides whether writing or closing fails first, so both
        // messages are accepted. LONGE cannot get past opening, so its message is exact.
        if (QLatin1String(port) == QLatin1String("LONGE"))
            EXPECT_EQ(error, QStringLiteral("Problemas ao abrir a porta LONGE da impressora !"));
        else
            EXPECT_TRUE(error == QStringLiteral("Problemas ao enviar dados para a impressora !") ||
                        error == QStringLiteral("Problemas ao fechar a conexão com a impressora !"))
                << error.toStdString();
    }
    EXPECT_TRUE(printer.labels().empty());
}

// The program itself: its state from the command line, then changed on its standard input.
TEST(FakePrinterProgram, AnswersTheStateOfItsCommandLineAndOfItsInput) {
    const QString bin = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PCR1_BIN_DIR"));
    if (bin.isEmpty())
        GTEST_SKIP() << "PCR1_BIN_DIR not set (run through CTest)";
    QTemporaryDir dir;
    // Declared after dir, so on an early return the process is destroyed, and with that killed,
    // before the directory it writes into is removed.
    QProcess proc;
    // Port 0 leaves the choice of a free port to the system; the test learns the number from the
    // ready file.
    proc.start(bin + QStringLiteral("/pcr1-fake-printer"),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"),
                QStringLiteral("sem-etiquetas"), QStringLiteral("--record-dir"),
                dir.filePath(QStringLiteral("rec")), QStringLiteral("--ready-file"),
                dir.filePath(QStringLiteral("ready"))});
    ASSERT_TRUE(proc.waitForStarted(5000));
    QString port;
    // Up to 200 tries 25 ms apart, about five seconds. The loop goes by the content, not by the
    // file's existence, because the file can be there before the number is in it.
    for (int i = 0; i < 200 && port.isEmpty(); ++i) {
        QFile f(dir.filePath(QStringLiteral("ready")));
        if (f.open(QIODevice::ReadOnly))
            port = QString::fromLatin1(f.readAll()).trimmed();
        if (port.isEmpty())
            QThread::msleep(25);
    }
    ASSERT_FALSE(port.isEmpty());
    print::PortTarget t;
    t.kind = print::PortTarget::Kind::Tcp;
    t.host = QStringLiteral("127.0.0.1");
    t.tcpPort = quint16(port.toUInt());
    print::Timeouts limits;
    limits.statusMs = 3000;
    EXPECT_EQ(print::queryStatus(t, limits).problems,
              QStringList{QStringLiteral("Impressora sem etiquetas")});
    proc.write("pausa\n");
    proc.waitForBytesWritten(3000);
    proc.waitForReadyRead(3000);
    bool paused = false;
    // The new state takes effect when the program has read its input, which the test cannot time,
    // so the printer is asked again until it reports the pause.
    for (int i = 0; i < 100 && !paused; ++i) {
        paused = print::queryStatus(t, limits).problems == QStringList{QStringLiteral("Impressora em pausa")};
        if (!paused)
            QThread::msleep(25);
    }
    EXPECT_TRUE(paused);
    proc.write("pronto\n");
    proc.waitForBytesWritten(3000);
    Workstation ws({QStringLiteral("ZEBRA=tcp://127.0.0.1:") + port});
    // The label waits until the pause is over or the tries are used up, because the change to
    // pronto also reaches the printer at the program's own pace.
    for (int i = 0; i < 100 && print::queryStatus(t, limits).state != print::PrinterStatus::State::Ready; ++i)
        QThread::msleep(25);
    SendToPrinter(stationPrinter(), QStringLiteral("^XA^FDOK^FS^XZ"), QStringLiteral("ZEBRA"));
    QByteArray recorded;
    // Recording happens in the other process after the label was sent, so an absent or empty file
    // means trying again.
    for (int i = 0; i < 200 && recorded.isEmpty(); ++i) {
        QFile f(dir.filePath(QStringLiteral("rec/etiqueta-0001.zpl")));
        if (f.open(QIODevice::ReadOnly))
            recorded = f.readAll();
        if (recorded.isEmpty())
            QThread::msleep(25);
    }
    EXPECT_EQ(recorded, QByteArray("^XA^FDOK^FS^XZ\r\n"));
    proc.terminate();
    proc.waitForFinished(5000);
}
