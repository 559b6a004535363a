// "TSPRN": a raw job on the default destination of a real CUPS scheduler, started here with a
// configuration of its own and a raw queue whose device is a local listener.
#include "LabelsTestSupport.h"

#include "labels/GrfPrinting.h"
#include "labels/LabelOutput.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "platform/Error.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::labels;
using pcr1::labels::test::stationPrinter;
using pcr1::labels::test::TcpSink;
using pcr1::labels::test::Workstation;

namespace {

// The sbin directories are tried first because they are often not on an ordinary user's PATH. The
// result is empty when there is no cupsd.
QString findCupsd() {
    for (const char* p : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
        if (QFile::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    return QStandardPaths::findExecutable(QStringLiteral("cupsd"));
}

// A private scheduler; with `deviceUri` empty it has no printer at all.
class Scheduler {
public:
    // Failures do not throw; they are kept in problem(), which a test must check before printing.
    // The work runs in a fixed order: directories, configuration, process, socket, and only then
    // is the CUPS client library pointed here. stateLines are inserted as they are into the
    // printer's entry, so each line needs its newline.
    explicit Scheduler(const QString& deviceUri, const QString& stateLines = QStringLiteral("State Idle\n")) {
        const QString d = m_dir.path();
        // The scheduler's helpers run as another user and must reach the spool.
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // These must exist before the files are written, since opening a file does not create its
        // directory.
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp"})
            QDir(d).mkpath(QString::fromLatin1(sub));
        // The socket lies in the temporary directory, so this scheduler does not collide with the
        // one of the machine.
        m_socket = d + QStringLiteral("/cups.sock");
        write(QStringLiteral("conf/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(m_socket));
        write(
            QStringLiteral("conf/cups-files.conf"),
            QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                           "TempDir %1/tmp\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                           "PageLog %1/log/page_log\n")
                .arg(d));
        // Without this file the scheduler knows no queue and so has no default destination.
        // DefaultPrinter makes "etiquetas" the default, which is what TSPRN prints to.
        if (!deviceUri.isEmpty())
            write(QStringLiteral("conf/printers.conf"),
                  QStringLiteral("<DefaultPrinter etiquetas>\nInfo Etiquetas\nDeviceURI %1\n%2"
                                 "Accepting Yes\nShared No\n</DefaultPrinter>\n")
                      .arg(deviceUri, stateLines));
        const QString cupsd = findCupsd();
        if (cupsd.isEmpty()) {
            m_problem = QStringLiteral("cupsd is not installed (Debian package \"cups\")");
            return;
        }
        // Error output is merged so that readAll() below shows whatever cupsd printed before
        // failing.
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        // With -f cupsd stays in the foreground, so m_proc is the scheduler itself and the
        // destructor can end it.
        m_proc.start(cupsd,
                     {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/conf/cupsd.conf"),
                      QStringLiteral("-s"), d + QStringLiteral("/conf/cups-files.conf")});
        if (!m_proc.waitForStarted(5000)) {
            m_problem = QStringLiteral("cupsd did not start: ") + m_proc.errorString();
            return;
        }
        // A started process is not listening yet. The socket is polled for up to 100 times 50 ms,
        // about 5 seconds, and the wait ends early if cupsd has exited.
        for (int i = 0; i < 100 && !QFile::exists(m_socket); ++i) {
            if (m_proc.state() != QProcess::Running)
                break;
            QThread::msleep(50);
        }
        if (!QFile::exists(m_socket)) {
            m_problem = QStringLiteral("cupsd did not come up: ") + QString::fromLocal8Bit(m_proc.readAll()) +
                        read(QStringLiteral("log/error_log"));
            return;
        }
        // cupsSetServer holds for the calling thread only; the environment variable covers other
        // threads and child processes.
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
        cupsSetServer(m_socket.toLocal8Bit().constData());
    }
    // The client settings are undone first, even if cupsd never started. The process then gets 5
    // seconds to end before it is killed, and the last wait lets it finish before its directory
    // goes away.
    ~Scheduler() {
        cupsSetServer(nullptr);
        qunsetenv("CUPS_SERVER");
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(5000))
                m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }
    const QString& problem() const { return m_problem; }
    QString log() { return read(QStringLiteral("log/error_log")); }

private:
    void write(const QString& rel, const QString& text) {
        QFile f(m_dir.filePath(rel));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
    // A missing file reads as empty, so log() can be called even if cupsd wrote nothing.
    QString read(const QString& rel) {
        QFile f(m_dir.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Declared first and therefore destroyed last, after m_proc, so the directory outlives the
    // process using it.
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_proc;
    QString m_problem;
};

} // namespace

TEST(Spool, TsprnSendsARawJobToTheDefaultDestination) {
    // The listener comes first because its port goes into the queue's device address.
    TcpSink printer;
    Scheduler cups(QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()));
    if (!cups.problem().isEmpty())
        GTEST_SKIP() << cups.problem().toStdString();
    Workstation ws;
    SendToPrinter(stationPrinter(), QStringLiteral("^XA^FDABC é^FS^XZ"), QStringLiteral("TSPRN"));
    SendToPrinter(stationPrinter(), QStringLiteral("^XA^FD2^FS^XZ"), QStringLiteral("TSPRN"));
    // CUPS delivers in the background, so the jobs are awaited for up to 20 seconds.
    const auto jobs = printer.waitFor(2, 20000);
    ASSERT_EQ(jobs.size(), 2u) << cups.log().toStdString();
    // The text leaves as UTF-8, é as the bytes C3 A9, with a line end added after the label.
    EXPECT_EQ(jobs[0], QByteArray("^XA^FDABC \xC3\xA9^FS^XZ\r\n"));
    EXPECT_EQ(jobs[1], QByteArray("^XA^FD2^FS^XZ\r\n"));
}

TEST(Spool, NoDefaultDestinationIsTheConnectionMessage) {
    // The braces matter: with QString() the line would declare a function instead of a scheduler.
    Scheduler cups(QString{});
    if (!cups.problem().isEmpty())
        GTEST_SKIP() << cups.problem().toStdString();
    Workstation ws;
    try {
        SendToPrinter(stationPrinter(), QStringLiteral("ABC"), QStringLiteral("TSPRN"));
        FAIL() << "printed without a destination";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Problemas ao abrir conexão com a porta TSPRN da impressora !"));
    }
}

TEST(Spool, EachGraphicFileIsAJobOfItsOwn) {
    TcpSink printer;
    Scheduler cups(QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()));
    if (!cups.problem().isEmpty())
        GTEST_SKIP() << cups.problem().toStdString();
    pcr1::labels::test::LabelsDb db;
    db.exec(QStringLiteral("INSERT INTO VEXOR_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (1, 'Logo')"));
    db.exec(QStringLiteral(
        "INSERT INTO VEXOR_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) "
        "VALUES (1, 1, 'A.GRF', '~DGA,00001,001,FF')"));
    db.exec(QStringLiteral(
        "INSERT INTO VEXOR_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) "
        "VALUES (2, 1, 'B.GRF', '~DGB,00001,001,00')"));
    Workstation ws;
    // The port is stored before GrfPrinting is created; the print records counted at the end must
    // carry it.
    writePortFile(QStringLiteral("TSPRN"));
    GrfPrinting g(db.conn());
    g.load();
    g.selectAll();
    pcr1::modal::ScriptedDoor prompts;
    // The single "yes" answers the question that send() asks before printing.
    prompts.answers = {QStringLiteral("yes")};
    EXPECT_TRUE(g.send(prompts));
    auto jobs = printer.waitFor(2, 20000);
    ASSERT_EQ(jobs.size(), 2u) << cups.log().toStdString();
    // The order in which the two jobs arrive is not part of the check, so they are sorted by
    // content first.
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs[0], QByteArray("~DGA,00001,001,FF\r\n"));
    EXPECT_EQ(jobs[1], QByteArray("~DGB,00001,001,00\r\n"));
    // One print record is expected for each file sent.
    EXPECT_EQ(
        db.value(QStringLiteral(
                     "SELECT COUNT(*) FROM VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO WHERE PORTA_IMPRESSAO = 'TSPRN'"))
            .toInt(),
        2);
}

namespace {

// Pause-Printer or Resume-Printer on the private scheduler's queue, as an administrator would.
bool setQueueRunning(bool running) {
    // The operation is addressed to the queue by name, so it matches the "etiquetas" entry that
    // Scheduler writes. The server comes from cupsServer(), which Scheduler has already pointed at
    // its socket.
    ipp_t* request = ippNewRequest(running ? IPP_OP_RESUME_PRINTER : IPP_OP_PAUSE_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/printers/etiquetas");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // A connection of its own: the shared default one may have been dropped by the scheduler
    // while idle on a loaded machine, and then answers "Bad file descriptor".
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                30000, nullptr);
    if (!http) {
        // Only this early exit frees the request itself; cupsDoRequest below frees the one it is
        // given.
        ippDelete(request);
        return false;
    }
    ipp_t* response = cupsDoRequest(http, request, "/admin/");
    // The successful IPP codes run up to this one, and a missing response counts as failure. The
    // code is read before the response is deleted.
    const bool ok = response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    httpClose(http);
    return ok;
}

// Turns the check into a comparable text: empty when the printer is ready, otherwise the message
// of the Error.
QString statusError(const QString& port) {
    try {
        checkPrinterReady(port);
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(Spool, TheQueueStateAndItsReasonsAreToldBeforeTheLabel) {
    TcpSink printer;
    // stateLines go into printers.conf, and an empty error means the queue must be reported as
    // ready. The media and offline cases keep the queue idle, so there the reason alone must raise
    // the message.
    struct Case {
        const char* name;
        QString stateLines;
        QString error;
    } cases[] = {
        {"idle", QStringLiteral("State Idle\n"), {}},
        {"stopped", QStringLiteral("State Stopped\n"), QStringLiteral("Fila de impressão etiquetas parada")},
        {"media empty", QStringLiteral("State Idle\nReason media-empty-error\n"),
         QStringLiteral("Impressora sem etiquetas")},
        {"offline", QStringLiteral("State Idle\nReason offline-report\n"),
         QStringLiteral("Impressora desligada ou desconectada")},
    };
    // cupsd reads the queue state from printers.conf at start, so each case runs a scheduler of
    // its own, stopped at the end of the pass. The listener is shared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler cups(QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()), c.stateLines);
        // The skip leaves the whole test, not just this case.
        if (!cups.problem().isEmpty())
            GTEST_SKIP() << cups.problem().toStdString();
        // FILA names the queue explicitly while TSPRN goes through the default destination; both
        // must give the same answer.
        Workstation ws({QStringLiteral("FILA=cups:etiquetas")});
        EXPECT_EQ(statusError(QStringLiteral("TSPRN")), c.error) << cups.log().toStdString();
        EXPECT_EQ(statusError(QStringLiteral("FILA")), c.error); // the queue named in the settings
    }
}

TEST(Spool, AQueueStoppedAndStartedAgainIsToldAndThenPrinted) {
    TcpSink printer;
    Scheduler cups(QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()));
    if (!cups.problem().isEmpty())
        GTEST_SKIP() << cups.problem().toStdString();
    Workstation ws;
    EXPECT_EQ(statusError(QStringLiteral("TSPRN")), QString());
    // A failed pause ends the test here, as the messages checked next would mean nothing.
    ASSERT_TRUE(setQueueRunning(false)) << cupsLastErrorString();
    EXPECT_EQ(statusError(QStringLiteral("TSPRN")), QStringLiteral("Fila de impressão etiquetas parada"));
    ASSERT_TRUE(setQueueRunning(true)) << cupsLastErrorString();
    // The state must be asked again on each call: a remembered "parada" would fail here.
    EXPECT_EQ(statusError(QStringLiteral("TSPRN")), QString());
    SendToPrinter(stationPrinter(), QStringLiteral("^XA^FDDEPOIS^FS^XZ"), QStringLiteral("TSPRN"));
    const auto jobs = printer.waitFor(1, 20000);
    ASSERT_EQ(jobs.size(), 1u) << cups.log().toStdString();
    EXPECT_EQ(jobs[0], QByteArray("^XA^FDDEPOIS^FS^XZ\r\n"));
}
