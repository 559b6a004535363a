// pcr1-diagnostico on a workstation put together from the real parts: the demo plant database, a
// reader port that is a pseudo-terminal, the ZPL printer stand-in on a TCP port, the EcoTrace
// stand-in over HTTPS with its own certificate, a log folder; then each fault it must name.
#include "FakePrinter.h"
#include "Pcr1Version.h"
#include "ReaderSim.h"
#include "tests/integration/FakeService.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one pcr1-diagnostico run. The text holds standard output followed by standard error,
// and lines is that text without its empty lines.
struct DiagnosisRun {
    int code = -1;
    QStringList lines;
    QString all;
};

// The service and the plant database are made once for the suite; printer, reader port and
// temporary folder are new for each test. A test changes the fields, and run() turns their current
// values into the configuration and environment of the tool, so a change has to come before run().
class Diagnostico : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A proxy inherited from the developer's session would take the HTTPS requests away from
        // the local service. Unset here, the variables are also gone for every process started
        // later.
        for (const char* v : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        service = new pcr1::test::FakeService;
        plant = new QTemporaryDir;
        const QString db = plant->filePath(QStringLiteral("planta.db"));
        QProcess::execute(pcr1::test::binDir() + QStringLiteral("/pcr1-demo-db"),
                          {QStringLiteral("--station"), QStringLiteral("ESTACAO-DIAG"), db});
        // The database must exist first. The service's address is known only once it has started,
        // so it replaces the seeded one in the ECOTRACE row.
        QProcess::execute(
            pcr1::test::binDir() + QStringLiteral("/pcr1-sql"),
            {QStringLiteral("--bind"), QStringLiteral("URL=") + service->baseUrl(), db,
             QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :URL WHERE NOME = 'ECOTRACE'")});
    }
    static void TearDownTestSuite() {
        delete service;
        delete plant;
    }

    // Also called by the fault table before each fault, to put ports, certificate and log folder
    // back to good values. It does not reset the printer's state or the station name.
    void SetUp() override {
        ASSERT_TRUE(service->started()) << qPrintable(service->error());
        ASSERT_TRUE(printer.listening());
        ASSERT_TRUE(reader.open());
        // The reader comes first and the printer second; the fault table replaces ports[0] to
        // break the reader alone.
        ports = {QStringLiteral("COM1=") + QString::fromStdString(reader.path()),
                 QStringLiteral("TSPRN=") + printer.url()};
        caFile = service->caFile();
        // Only the path is set. The folder does not exist yet, so the good workstation also covers
        // a log folder still to be created.
        logFolder = tmp.filePath(QStringLiteral("log"));
    }

    // Writes the ini file anew from the fields, then runs the tool against the shared plant
    // database. Truncate matters because the fault table calls this several times in the same
    // folder.
    DiagnosisRun run() {
        QFile ini(tmp.filePath(QStringLiteral("pcr1.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Tls]\nCaFile=" + caFile.toUtf8() + "\n[Ports]\n" +
                  ports.join(QLatin1Char('\n')).toUtf8() + "\n[Folders]\nLog=" + logFolder.toUtf8() + "\n");
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PCR1_CONFIG"), ini.fileName());
        // ClientName decides the station name, so the result does not depend on the name of the
        // computer running the test.
        env.insert(QStringLiteral("ClientName"), station);
        env.insert(QStringLiteral("HOME"), tmp.path());
        // With these two gone, the log folder and certificate file can only be the ones in the ini
        // file, not values left in the developer's session.
        env.remove(QStringLiteral("PCR1_LOG_DIR"));
        env.remove(QStringLiteral("PCR1_CA_FILE"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(pcr1::test::binDir() + QStringLiteral("/pcr1-diagnostico"),
                {QStringLiteral("--db"), plant->filePath(QStringLiteral("planta.db"))});
        DiagnosisRun r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.all = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        r.lines = r.all.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }
    // The line of one item.
    static QString item(const DiagnosisRun& r, const QString& name) {
        // The first six characters are the status column: "ERRO  Estação" gives "Estação" after
        // mid(6). The closing line "Estação pronta" gives "o pronta" and so is not mistaken for
        // the station's item.
        for (const QString& l : r.lines)
            if (l.mid(6).startsWith(name))
                return l;
        // The marker begins with neither status, so a missing item fails the caller's check and
        // shows its name in the message.
        return QStringLiteral("<sem a linha ") + name + QLatin1Char('>');
    }

public: // the fault table's steps change these
    static inline pcr1::test::FakeService* service = nullptr;
    static inline QTemporaryDir* plant = nullptr;
    QTemporaryDir tmp;
    FakePrinter printer;
    pcr1::readersim::Pty reader;
    QStringList ports;
    QString caFile;
    QString logFolder;
    // The same name that SetUpTestSuite gives to pcr1-demo-db, which writes the peripheral row for
    // it.
    QString station = QStringLiteral("ESTACAO-DIAG");
};

} // namespace

TEST_F(Diagnostico, AGoodWorkstationIsOkOnEveryLine) {
    const DiagnosisRun r = run();
    EXPECT_EQ(r.code, 0) << qPrintable(r.all);
    for (const char* name : {"Banco de dados", "Estação", "Leitor de código de barras (COM1)",
                             "Impressora de etiquetas (TSPRN)", "Serviço EcoTrace", "Pasta do log"})
        EXPECT_TRUE(item(r, QString::fromUtf8(name)).startsWith(QLatin1String("OK  "))) << name << "\n"
                                                                                        << qPrintable(r.all);
    EXPECT_TRUE(r.lines.last().startsWith(QStringLiteral("Estação pronta"))) << qPrintable(r.all);
    // The printer must have been asked for its state at least once; an OK for merely reaching its
    // port is not enough.
    EXPECT_GE(printer.statusQueries(), 1);
}

// Each row breaks one thing through its make step, then names the item that must report it and a
// piece of the text. All rows run in one test on the same fixture, so the loop has to undo each
// fault itself.
TEST_F(Diagnostico, EachFaultIsNamedWithItsFix) {
    const struct {
        const char* fault;
        std::function<void(Diagnostico&)> make;
        const char* item;
        const char* says;
    } cases[] = {
        {"sem a linha da estação", [](Diagnostico& t) { t.station = QStringLiteral("OUTRA-ESTACAO"); },
         "Estação", "não há linha para a estação OUTRA-ESTACAO (empresa 1) em VEXOR_PCP.PARAMETRO_BALANCA"},
        {"porta do leitor ausente",
         [](Diagnostico& t) { t.ports[0] = QStringLiteral("COM1=/dev/pcr1-nao-existe"); },
         "Leitor de código de barras (COM1)",
         "a porta COM1 (/dev/pcr1-nao-existe) não existe neste computador"},
        {"impressora sem etiquetas", [](Diagnostico& t) { t.printer.setState(FakePrinter::State::NoLabels); },
         "Impressora de etiquetas (TSPRN)", "responde: "},
        {"impressora muda", [](Diagnostico& t) { t.printer.setState(FakePrinter::State::Silent); },
         "Impressora de etiquetas (TSPRN)", "não responde ao pedido de estado"},
        {"certificado não confiável",
         [](Diagnostico& t) { t.caFile = QStringLiteral("/etc/ssl/certs/ca-certificates.crt"); },
         "Serviço EcoTrace", "não é confiável para esta estação"},
        {"pasta do log que não pode ser criada",
         [](Diagnostico& t) {
             // A plain file stands where the parent folder should be, so LogPDV cannot be created
             // below it, not even by root.
             QFile f(t.tmp.filePath(QStringLiteral("arquivo")));
             f.open(QIODevice::WriteOnly);
             t.logFolder = t.tmp.filePath(QStringLiteral("arquivo/LogPDV"));
         },
         "Pasta do log", "não pode ser criada"},
    };
    for (const auto& c : cases) {
        Diagnostico& t = *this;
        SetUp();
        // These two are what SetUp() leaves alone. Without them a silent printer or an unknown
        // station would carry over into the next row and add a second fault.
        printer.setState(FakePrinter::State::Ready);
        station = QStringLiteral("ESTACAO-DIAG");
        c.make(t);
        const DiagnosisRun r = run();
        EXPECT_EQ(r.code, 1) << c.fault << "\n" << qPrintable(r.all);
        const QString line = item(r, QString::fromUtf8(c.item));
        EXPECT_TRUE(line.startsWith(QLatin1String("ERRO  "))) << c.fault << ": " << qPrintable(line);
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.says))) << c.fault << ": " << qPrintable(line);
        // The other items still say OK: one fault is one line (the readers wait for the station's row).
        int faults = 0;
        for (const QString& l : r.lines)
            faults += l.startsWith(QLatin1String("ERRO  ")) ? 1 : 0;
        // Only the missing station row expects 2, its own line and the reader's; each of the other
        // five expects 1. A fault that spreads to other items fails here even when its own line is
        // right.
        EXPECT_EQ(faults, std::string(c.item) == "Estação" ? 2 : 1) << c.fault << "\n" << qPrintable(r.all);
        // The next pass opens the reader again in SetUp().
        reader.close();
    }
}

TEST_F(Diagnostico, ReadOnlyLogFolderIsNamed) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any folder; scripts/test-package runs this case as a plain user";
    QDir().mkpath(logFolder);
    // Mode 0555 lets the folder be listed but not written, so it exists and still cannot take a
    // log. The mode is put back right after the run, before any check.
    ASSERT_EQ(::chmod(QFile::encodeName(logFolder).constData(), 0555), 0);
    const DiagnosisRun r = run();
    ::chmod(QFile::encodeName(logFolder).constData(), 0755);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(item(r, QStringLiteral("Pasta do log")).contains(QStringLiteral("não pode ser gravada")))
        << qPrintable(r.all);
}

TEST(ToolVersion, EveryToolSaysTheProjectVersion) {
    for (const char* tool :
         {"pcr1-host", "pcr1-sql", "pcr1-demo-db", "pcr1-label-preview", "pcr1-diagnostico",
          "pcr1-fake-ecotrace", "pcr1-fake-printer", "pcr1-reader-sim"}) {
        QProcess p;
        p.start(pcr1::test::binDir() + QLatin1Char('/') + QString::fromUtf8(tool),
                {QStringLiteral("--version")});
        ASSERT_TRUE(p.waitForFinished(30000)) << tool;
        EXPECT_EQ(p.exitCode(), 0) << tool;
        // Name and version must be the whole output apart from surrounding white space.
        // PCR1_VERSION is compiled into this test, so a tool left over from a build with another
        // version fails.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                  QString::fromUtf8(tool) + QStringLiteral(" ") + QStringLiteral(PCR1_VERSION));
    }
}
