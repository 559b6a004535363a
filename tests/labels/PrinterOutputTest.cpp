// Printer output: what bytes reach a port, and the messages when a port fails.
#include "LabelsTestSupport.h"

#include "labels/LabelOutput.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "platform/Error.h"
#include "platform/print/PrinterOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::labels;
using pcr1::labels::test::stationPrinter;
using pcr1::labels::test::TcpSink;
using pcr1::labels::test::Workstation;

namespace {

// Gives the message of an Error thrown by f. Without an error it returns a text that matches no
// expected message, so an unexpected success fails the comparison. Other exception types pass
// through and fail the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(sem erro)");
}

} // namespace

TEST(SendToPrinter, WritesUtf8TextAndLineEndToTheMappedDevice) {
    Workstation mapped({QStringLiteral("COM1=com1.out")});
    // Every text gets CR LF (0D 0A) after it, and "é" becomes the two UTF-8 bytes C3 A9.
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("ABC"), QByteArray::fromHex("4142430D0A")},
        {QStringLiteral("é"), QByteArray::fromHex("C3A90D0A")},
        {QStringLiteral("^XA^FDAção^FS^XZ"), QByteArray("^XA^FDA\xC3\xA7\xC3\xA3o^FS^XZ\r\n")},
    };
    for (const Case& c : cases) {
        SendToPrinter(stationPrinter(), c.text, QStringLiteral("COM1"));
        // Comparing hex texts makes a failure readable when the bytes are not printable.
        EXPECT_EQ(mapped.read(QStringLiteral("com1.out")).toHex(' '), c.bytes.toHex(' '))
            << c.text.toStdString();
    }
}

TEST(SendToPrinter, BlankTextOpensNothing) {
    Workstation ws;
    // A null text, spaces, and a mix of line ends and tabs count as blank alike.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \r\n\t ")}) {
        SendToPrinter(stationPrinter(), blank, QStringLiteral("LPT1"));
        // Not even a port that cannot exist is opened.
        SendToPrinter(stationPrinter(), blank, QStringLiteral("no/such/dir/LPT9"));
    }
    // LPT1 is mapped to a file in the folder here, so merely opening the port would have created
    // it.
    EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));
}

TEST(SendToPrinter, MappedFileIsTruncatedEachTime) {
    Workstation ws;
    SendToPrinter(stationPrinter(), QStringLiteral("PRIMEIRA ETIQUETA LONGA"), QStringLiteral("PRN"));
    // The second text is shorter on purpose: without truncation the tail of the first label would
    // remain after it.
    SendToPrinter(stationPrinter(), QStringLiteral("B"), QStringLiteral("PRN"));
    EXPECT_EQ(ws.read(QStringLiteral("PRN")), QByteArray("B\r\n"));
}

// A device name without a mapping used to become a file of that name in the current folder,
// reported as printed.
TEST(SendToPrinter, UnmappedDeviceNameIsTheOpenErrorAndNoFile) {
    Workstation ws({}, false);
    // "tsprn" belongs in this list because the spooler name is recognised in exact case only, so
    // the lower-case form is just another unmapped name.
    for (const char* port : {"LPT4", "LPT1", "COM1", "PRN", "tsprn"}) {
        const QString name = QString::fromLatin1(port);
        EXPECT_EQ(errorOf([&] { SendToPrinter(stationPrinter(), QStringLiteral("^XA^FDX^FS^XZ"), name); }),
                  QStringLiteral("Problemas ao abrir a porta ") + name + QStringLiteral(" da impressora !"));
        EXPECT_FALSE(ws.exists(name)) << port;
        // Record lines and graphic files go through the same rule, with the reason added.
        const QString recordError = errorOf([&] { stationPrinter().open(name, LabelEncoding::CodePage); });
        EXPECT_TRUE(recordError.startsWith(QStringLiteral("Problemas ao abrir a porta ") + name +
                                           QStringLiteral(" da impressora !")))
            << recordError.toStdString();
        EXPECT_TRUE(recordError.contains(QStringLiteral("[Ports]"))) << recordError.toStdString();
        EXPECT_FALSE(ws.exists(name)) << port;
    }
    // Listing the whole folder also catches a file written under some other name than the port's.
    EXPECT_EQ(QDir(ws.path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("pcr1.ini")});
}

// A port mapped to a device name this computer has no path for ("TSPRN=LPT4") used to write a
// file named LPT4 in the working folder and report the label as printed.
TEST(SendToPrinter, PortMappedToADeviceNameFailsLikeAnUnmappedOne) {
    {
        // The entries cover a name with no mapping of its own, one in lower case with blanks
        // around it, PRN, and two names that lead to each other. The last pair must end in the
        // open error rather than being followed forever.
        Workstation ws({QStringLiteral("TSPRN=LPT4"), QStringLiteral("ZEBRA= com2 "),
                        QStringLiteral("ETQ=PRN"), QStringLiteral("LPT5=LPT6"), QStringLiteral("LPT6=LPT5")},
                       false);
        for (const char* port : {"TSPRN", "ZEBRA", "ETQ", "LPT5"}) {
            const QString name = QString::fromLatin1(port);
            EXPECT_EQ(
                errorOf([&] { SendToPrinter(stationPrinter(), QStringLiteral("^XA^FDX^FS^XZ"), name); }),
                QStringLiteral("Problemas ao abrir a porta ") + name + QStringLiteral(" da impressora !"));
            const QString recordError =
                errorOf([&] { stationPrinter().open(name, LabelEncoding::CodePage); });
            EXPECT_TRUE(recordError.contains(QStringLiteral("mapeada para"))) << recordError.toStdString();
        }
        // Neither the port names nor the device names they lead to may have left a file.
        EXPECT_EQ(QDir(ws.path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("pcr1.ini")});
    }
    // The name it is mapped to may be mapped in turn: that is where the label goes.
    Workstation ws({QStringLiteral("TSPRN=lpt1")});
    // TSPRN leads to lpt1, which finds the default mapping of LPT1 regardless of case, and that
    // mapping names the file that receives the label.
    SendToPrinter(stationPrinter(), QStringLiteral("ABC"), QStringLiteral("TSPRN"));
    EXPECT_EQ(ws.read(QStringLiteral("LPT1")), QByteArray("ABC\r\n"));
    EXPECT_FALSE(ws.exists(QStringLiteral("lpt1")));
}

TEST(SendToPrinter, ANameHoldingASlashIsThatFile) {
    Workstation ws({}, false);
    // The folder is made first because opening the port does not create missing folders; a path
    // into a missing one is an open error, as the next test shows.
    QDir(ws.path(QString())).mkpath(QStringLiteral("saida"));
    // A relative path is taken from the current folder, which Workstation has set to its own; the
    // absolute one below is used as it stands.
    SendToPrinter(stationPrinter(), QStringLiteral("ABC"), QStringLiteral("saida/etiqueta.zpl"));
    SendToPrinter(stationPrinter(), QStringLiteral("ABC"), ws.path(QStringLiteral("absoluta.zpl")));
    EXPECT_EQ(ws.read(QStringLiteral("saida/etiqueta.zpl")), QByteArray("ABC\r\n"));
    EXPECT_EQ(ws.read(QStringLiteral("absoluta.zpl")), QByteArray("ABC\r\n"));
}

TEST(SendToPrinter, EachFailureCarriesItsOwnMessage) {
    Workstation ws({QStringLiteral("LPT4=/nonexistent-dir/lp0"), QStringLiteral("ZEBRA=tcp://nohost"),
                    QStringLiteral("SEMFILA=cups:"), QStringLiteral("REDE=tcp://127.0.0.1:1"),
                    QStringLiteral("CHEIA=/dev/full")});
    struct Case {
        const char* port;
        QString message;
    } cases[] = {
        {"LPT4", QStringLiteral("Problemas ao abrir a porta LPT4 da impressora !")},
        {"REDE", QStringLiteral("Problemas ao abrir a porta REDE da impressora !")},
        {"ZEBRA", QStringLiteral("Problemas ao abrir conexão com a porta ZEBRA da impressora !")},
        {"nao/existe/fora", QStringLiteral("Problemas ao abrir a porta nao/existe/fora da impressora !")},
        {"SEMFILA", QStringLiteral("Problemas ao abrir conexão com a porta SEMFILA da impressora !")},
        {"CHEIA", QStringLiteral("Problemas ao enviar dados para a impressora !")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] {
                      SendToPrinter(stationPrinter(), QStringLiteral("ABC"), QString::fromLatin1(c.port));
                  }),
                  c.message)
            << c.port;
}

// The operator reads a fixed text; whoever fixes the printer finds the cause in the station's log
// ("Impressao_" of the day). A capture never fails and logs nothing.
TEST(SendToPrinter, TheCauseOfAFailureGoesToTheStationLog) {
    Workstation ws({}, false);
    QTemporaryDir logs;
    // The old value and whether it was set are kept apart, since an unset variable must be removed
    // again afterwards and not left set to an empty text.
    const QByteArray before = qgetenv("PCR1_LOG_DIR");
    const bool had = qEnvironmentVariableIsSet("PCR1_LOG_DIR");
    qputenv("PCR1_LOG_DIR", QFile::encodeName(logs.path()));
    EXPECT_EQ(
        errorOf([&] { SendToPrinter(stationPrinter(), QStringLiteral("ABC"), QStringLiteral("LPT4")); }),
        QStringLiteral("Problemas ao abrir a porta LPT4 da impressora !"));
    // The capture gets the same unmapped port while the log folder is still redirected, so a line
    // logged by it would be counted below.
    LabelCapture capture;
    SendToPrinter(capture, QStringLiteral("ABC"), QStringLiteral("LPT4"));
    EXPECT_EQ(capture.bytes(), QByteArray("ABC\r\n"));
    // The variable is restored before the first ASSERT, which would otherwise leave the test early
    // with the redirected folder still set.
    if (had)
        qputenv("PCR1_LOG_DIR", before);
    else
        qunsetenv("PCR1_LOG_DIR");

    const QStringList files = QDir(logs.path()).entryList({QStringLiteral("Impressao_*.txt")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    QFile f(QDir(logs.path()).filePath(files.front()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    // The blank after the exclamation mark matters: the log line goes on with the cause, whereas
    // the operator's message ends there.
    EXPECT_TRUE(text.contains(QStringLiteral("Problemas ao abrir a porta LPT4 da impressora ! ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Ports]"))) << text.toStdString();
    // One line end means one entry: the failed send is logged once and the capture adds nothing.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1) << text.toStdString();
}

TEST(NetworkPrinter, ReceivesTheLabelBytes) {
    // The sink has to exist before the workstation, because its port number becomes part of the
    // mapping.
    TcpSink printer;
    Workstation ws({QStringLiteral("ZEBRA=") + printer.url()});
    SendToPrinter(stationPrinter(), QStringLiteral("^XA^FDé^FS^XZ"), QStringLiteral("ZEBRA"));
    SendToPrinter(stationPrinter(), QStringLiteral("ABC"),
                  QStringLiteral("zebra")); // names are not case-sensitive
    // Each send opens and ends a connection of its own, so two sends must give two separate
    // recordings, in order.
    const auto got = printer.waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], QByteArray("^XA^FD\xC3\xA9^FS^XZ\r\n"));
    EXPECT_EQ(got[1].toHex(' '), QByteArray("41 42 43 0d 0a"));
}

TEST(NetworkPrinter, APrinterThatStopsTakingDataTimesOutWithAClearMessage) {
    // With false the sink does not read what it is sent, so the data piles up in the socket
    // buffers.
    TcpSink stuck(false);
    const print::PortMap map{{QStringLiteral("ZEBRA"), stuck.url()}};
    print::Timeouts t;
    // A short write limit keeps the test quick, as it has to wait for the limit to run out.
    t.writeMs = 300;
    auto out = print::prepareOutput(QStringLiteral("ZEBRA"), map, t);
    // Opening must succeed, so it stays outside the try block; an error at this point fails the
    // test instead of passing for the expected one.
    out->open();
    try {
        // The amount must exceed what the socket buffers on both ends can hold, otherwise the
        // write could finish without the printer reading anything.
        out->write(QByteArray(32 * 1024 * 1024, 'A'));
        FAIL() << "a printer that takes nothing accepted 32 MB";
    } catch (const print::PrintError& e) {
        EXPECT_EQ(e.stage(), print::PrintError::Stage::Write);
        EXPECT_TRUE(e.message().contains(QStringLiteral("não aceitou os dados")))
            << e.message().toStdString();
    }
}

TEST(NetworkPrinter, RefusedConnectionIsAnOpenFailureNamingThePrinter) {
    const print::PortMap map{{QStringLiteral("ZEBRA"), QStringLiteral("tcp://127.0.0.1:1")}};
    // Preparing the output does not connect yet. The refused connection is expected from open(),
    // so this line is outside the try block.
    auto out = print::prepareOutput(QStringLiteral("ZEBRA"), map);
    try {
        out->open();
        FAIL();
    } catch (const print::PrintError& e) {
        EXPECT_EQ(e.stage(), print::PrintError::Stage::Open);
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:1"))) << e.message().toStdString();
    }
}

TEST(PortResolution, NamesLeadWhereTheSettingsSay) {
    // The lower-case key "lpt1" is there to show that a mapping is found regardless of case when
    // "LPT1" is asked for.
    const print::PortMap map{{QStringLiteral("lpt1"), QStringLiteral("/dev/usb/lp0")},
                             {QStringLiteral("ZEBRA"), QStringLiteral("tcp://10.0.0.5:9100")}};
    using K = print::PortTarget::Kind;
    // TSPRN without a mapping goes to the spooler, but a mapping for it takes precedence, as the
    // next check shows.
    EXPECT_EQ(print::resolvePort(QStringLiteral("TSPRN"), map).kind, K::Spool);
    EXPECT_EQ(print::resolvePort(QStringLiteral("TSPRN"),
                                 {{QStringLiteral("TSPRN"), QStringLiteral("/tmp/demo.prn")}})
                  .path,
              QStringLiteral("/tmp/demo.prn"));
    EXPECT_EQ(print::resolvePort(QStringLiteral("tsprn"), map).kind, K::Unmapped); // exact case only
    EXPECT_EQ(print::resolvePort(QStringLiteral("LPT1"), map).path, QStringLiteral("/dev/usb/lp0"));
    const auto z = print::resolvePort(QStringLiteral("ZEBRA"), map);
    EXPECT_EQ(z.kind, K::Tcp);
    EXPECT_EQ(z.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(z.tcpPort, 9100);
    // ".." holds no slash and so is not taken for a path, and the blank in "TSPRN " is not trimmed
    // away to make it the spooler name.
    for (const char* unmapped : {"COM2", "LPT4", "PRN", "..", "TSPRN "})
        EXPECT_EQ(print::resolvePort(QString::fromLatin1(unmapped), map).kind, K::Unmapped) << unmapped;
    EXPECT_EQ(print::resolvePort(QStringLiteral("/tmp/x"), map).path, QStringLiteral("/tmp/x"));
    // What follows "cups:" is the queue name, and the result is of the same kind as plain TSPRN.
    const auto queue =
        print::resolvePort(QStringLiteral("FILA"), {{QStringLiteral("FILA"), QStringLiteral("cups:zebra1")}});
    EXPECT_EQ(queue.kind, K::Spool);
    EXPECT_EQ(queue.queue, QStringLiteral("zebra1"));
    // A blank port name is an error at once, not an unmapped port that would fail later on
    // opening.
    for (const char* bad : {"", "  "})
        EXPECT_THROW(print::resolvePort(QString::fromLatin1(bad), map), print::PrintError) << bad;
}

TEST(PrinterWriter, WritesRecordLinesInTheWorkstationCodePage) {
    Workstation ws;
    {
        PrinterWriter out(QStringLiteral("LPT2"), LabelEncoding::CodePage);
        out.open();
        // The expected bytes are those of Windows-1252: Ç is C7, Ã is C3, é is E9 and € is 80, one
        // byte each where UTF-8 would take two or three.
        out.writeLine(QStringLiteral("AÇÃO é €"));
        // An empty line is still written as CR LF, unlike SendToPrinter, which sends nothing for
        // blank text.
        out.writeLine(QString());
        out.close();
    }
    EXPECT_EQ(ws.read(QStringLiteral("LPT2")), QByteArray("A\xC7\xC3O \xE9 \x80\r\n\r\n"));
}
