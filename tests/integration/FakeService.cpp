/*
 * Runs a local HTTPS service as a child process and lets tests drive it. The constructor starts
 * the program and polls a file it writes for its port and CA path. After that, script() and
 * clear() send POSTs to its control paths, while requests() reads the log file the child keeps.
 * The suite fixture shares one such service among its tests and wipes it before each of them.
 */
#include "FakeService.h"

#include "integration/EcoTraceSettings.h"
#include "platform/http/HttpClient.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

namespace pcr1::test {

void FakeServiceSuite::SetUpTestSuite() {
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
    fake = new FakeService;
    integration::setEcoTraceCaFile(fake->caFile());
}

void FakeServiceSuite::TearDownTestSuite() {
    integration::setEcoTraceCaFile(QString());
    delete fake;
    fake = nullptr;
}

void FakeServiceSuite::SetUp() {
    // A fatal assertion in SetUp() makes GoogleTest skip the test body. It also returns before
    // clear(), which would otherwise post to port 0.
    ASSERT_TRUE(fake->started()) << qPrintable(fake->error());
    fake->clear();
}

FakeService::FakeService(const QStringList& extraArgs) {
    const QString ready = m_dir.filePath(QStringLiteral("ready"));
    // Port 0 asks the system for a free port, so the real number is known only from the ready
    // file.
    QStringList args{QStringLiteral("--exit-with-parent"),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--cert-dir"),
                     m_dir.filePath(QStringLiteral("cert")),
                     QStringLiteral("--record"),
                     m_dir.filePath(QStringLiteral("requests.jsonl")),
                     QStringLiteral("--ready-file"),
                     ready};
    args += extraArgs;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(binDir() + QStringLiteral("/pcr1-fake-ecotrace"), args);
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("não iniciou: ") + m_process->errorString();
        return;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile f(ready);
        if (f.open(QIODevice::ReadOnly)) {
            // "PORT 40123" yields 40123. A missing or unreadable number leaves m_port at 0, and
            // the file is read again on the next round.
            for (const QByteArray& line : f.readAll().split('\n')) {
                if (line.startsWith("PORT "))
                    m_port = line.mid(5).toInt();
                else if (line.startsWith("CA "))
                    m_caFile = QString::fromLocal8Bit(line.mid(3));
            }
            if (m_port > 0)
                return;
        }
        // A process known to have ended gives no reason to go on waiting; m_port stays 0 and
        // started() reports false.
        if (m_process->state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    m_error = QStringLiteral("não ficou pronto");
}

FakeService::~FakeService() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // This runs before the members are destroyed, so the child is stopped before its temporary
        // directory is removed.
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void FakeService::control(const QString& path, const QByteArray& body) {
    http::Request r;
    r.method = "POST";
    r.url = baseUrl() + path;
    r.body = body;
    http::Options o;
    o.caFile = m_caFile;
    o.totalTimeoutMs = 5000;
    http::perform(r, o);
}

void FakeService::script(const QStringList& lines) {
    control(QStringLiteral("/__control/script"), lines.join(QLatin1Char('\n')).toUtf8());
}

void FakeService::clear() {
    control(QStringLiteral("/__control/clear"), QByteArray());
}

std::vector<QJsonObject> FakeService::requests() const {
    std::vector<QJsonObject> out;
    QFile f(m_dir.filePath(QStringLiteral("requests.jsonl")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // A final newline leaves an empty last piece, which must not count as a request.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

std::vector<QJsonObject> FakeService::requestsTo(const QString& path) const {
    std::vector<QJsonObject> out;
    for (const QJsonObject& o : requests())
        if (o.value(QStringLiteral("path")).toString() == path)
            out.push_back(o);
    return out;
}

int closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    // Must be read before close(), after which serverPort() returns 0.
    const int p = s.serverPort();
    s.close();
    return p;
}

} // namespace pcr1::test
