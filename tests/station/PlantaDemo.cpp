/*
 * Builds a demo plant in a temporary directory and starts station processes on it.
 * PlantaDemo::criar makes the database, the environment and pcr1.ini, then has pcr1-demo-db fill
 * the database; iniciarEstacao reuses that environment and database for each pcr1-host it
 * launches. So criar must have succeeded before a station is started or the service is switched
 * off.
 */
#include "PlantaDemo.h"

#include "PgTestServer.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

namespace pcr1::station::test {

QStringList argumentosHost(Backend banco, const QString& alvo, const QString& roteiro) {
    QStringList args{QStringLiteral("--db"),     alvo,
                     QStringLiteral("--lib"),    pcr1::test::libDir() + QStringLiteral("/libpcr1.so"),
                     QStringLiteral("--script"), roteiro};
    // The login's user is the server's account, as at a plant.
    if (banco == Backend::PostgreSQL)
        args << QStringLiteral("--user") << pcr1::test::pgServer()->user();
    return args;
}

QString PlantaDemo::programasFaltando() {
    QStringList falta;
    // The names carry a leading slash to join the directory; p + 1 drops it for the message.
    for (const char* p : {"/pcr1-host", "/pcr1-demo-db", "/pcr1-fake-ecotrace"})
        if (!QFileInfo::exists(pcr1::test::binDir() + QLatin1String(p)))
            falta << QString::fromLatin1(p + 1);
    if (!QFileInfo::exists(pcr1::test::libDir() + QStringLiteral("/libpcr1.so")))
        falta << QStringLiteral("libpcr1.so");
    return falta.join(QStringLiteral(", "));
}

// Stops at the first step that fails and returns its text, turning a thrown Error into a message
// as well, so callers test for an empty string.
QString PlantaDemo::criar(Backend banco, const QString& estacao, const QString& ini) {
    m_banco = banco;
    m_estacao = estacao;
    try {
        m_alvo = fixtures::newDatabase(banco, m_dir, QStringLiteral("demo"));
    } catch (const Error& e) {
        return e.message();
    }
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("ClientName"), estacao);
    m_env.insert(QStringLiteral("HOME"), m_dir.path());
    m_env.insert(QStringLiteral("PCR1_CONFIG"), arquivo(QStringLiteral("pcr1.ini")));
    m_env.insert(QStringLiteral("PCR1_LOG_DIR"), arquivo(QStringLiteral("LogPDV")));
    QFile f(arquivo(QStringLiteral("pcr1.ini")));
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("pcr1.ini: ") + f.errorString();
    // The extra text follows the TSPRN line, so keys placed before a group header of its own would
    // fall into [Ports].
    f.write(
        QStringLiteral("[Ports]\nTSPRN=%1\n%2").arg(arquivo(QStringLiteral("etiquetas.zpl")), ini).toUtf8());
    f.close();

    QProcess demo;
    demo.setProcessEnvironment(m_env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(pcr1::test::binDir() + QStringLiteral("/pcr1-demo-db"),
               {QStringLiteral("--station"), estacao, m_alvo});
    // Waits up to five minutes (300000 ms). The exit status is tested too, because the exit code
    // means nothing after a crash; merged channels bring stderr into the message.
    if (!demo.waitForFinished(300000) || demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0)
        return QStringLiteral("pcr1-demo-db: ") + QString::fromUtf8(demo.readAll());
    return {};
}

void PlantaDemo::desligarServico() {
    db::Connection c;
    abrir(c);
    fixtures::switchServiceOff(c);
}

std::unique_ptr<QProcess> PlantaDemo::iniciarEstacao(const QStringList& roteiro, const QString& estacao) {
    // The counter gives each script its own file, roteiro1.txt, then roteiro2.txt, so stations
    // running together do not overwrite one another.
    const QString caminho = arquivo(QStringLiteral("roteiro%1.txt").arg(++m_roteiros));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Error(QStringLiteral("%1: %2").arg(caminho, f.errorString()));
    f.write((roteiro.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    f.close();
    auto p = std::make_unique<QProcess>();
    // A copy, so that running as another station leaves the name in m_env unchanged for later
    // calls.
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("ClientName"), estacao.isEmpty() ? m_estacao : estacao);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    // Returns without waiting for the start. The caller owns the process, and destroying a
    // QProcess that still runs kills it.
    p->start(pcr1::test::binDir() + QStringLiteral("/pcr1-host"), argumentosHost(m_banco, m_alvo, caminho));
    return p;
}

} // namespace pcr1::station::test
