// Run: build/bin/bench_integration (starts build/bin/pcr1-fake-ecotrace itself).
#include "hostdb/EmbeddedRoutines.h"
#include "hostdb/Schema.h"
#include "integration/Correlacionamento.h"
#include "integration/EcoTraceSettings.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace pcr1;

namespace {

// Times integration::EnviarCorrelacionamento against a local HTTPS server and against three
// endpoints that refuse, stall or answer late. Each benchmark builds a fresh in-memory Db whose
// ECOTRACE row carries the URL to call, then runs correlate() on it in the loop. The blocked cases
// share blocked(), which reports its own clock readings. main must set g_binDir before any
// benchmark runs, because Fake builds the server's path from it, and each case sets the CA file
// before its first call.
QString g_binDir;

// Owns the server process. The constructor polls a ready file for up to 10 seconds to learn the
// port and CA; if the process does not start or write the file in time, port stays 0.
struct Fake {
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    QString ca;
    Fake() {
        const QString ready = dir.filePath(QStringLiteral("ready"));
        // Port 0 lets the system pick a free one, which is why the number has to be read back. The
        // scripted delay is tied to a path under /slow, so a URL without that prefix does not meet
        // it.
        process.start(g_binDir + QStringLiteral("/pcr1-fake-ecotrace"),
                      {QStringLiteral("--exit-with-parent"), QStringLiteral("--port"), QStringLiteral("0"),
                       QStringLiteral("--cert-dir"), dir.filePath(QStringLiteral("cert")),
                       QStringLiteral("--ready-file"), ready, QStringLiteral("--script"),
                       QStringLiteral("/slow/Ecotrace/Autenticacao=delay:60000")});
        process.waitForStarted(5000);
        QDeadlineTimer deadline(10000);
        // The pass that finds the port still goes through the rest of the lines it read, so a CA
        // line after PORT is picked up too.
        while (port == 0 && !deadline.hasExpired()) {
            QFile f(ready);
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& l : f.readAll().split('\n')) {
                    // "PORT 4321" yields 4321 from position 5 on; text that is not a number yields
                    // 0 and the polling goes on.
                    if (l.startsWith("PORT "))
                        port = l.mid(5).toInt();
                    if (l.startsWith("CA "))
                        ca = QString::fromLocal8Bit(l.mid(3));
                }
            QThread::msleep(20);
        }
    }
    ~Fake() {
        // The process is killed and waited for before dir, which holds its certificates, is
        // removed.
        process.kill();
        process.waitForFinished(5000);
    }
};

// A registration ready to be correlated, on an embedded host database.
struct Db {
    // A :memory: database lives as long as its connection, so each Db starts from an empty schema.
    db::Connection conn;
    explicit Db(const QString& url) {
        hostdb::registerEmbeddedRoutines();
        conn.setDriver(QStringLiteral("SQLite"));
        conn.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
        conn.open();
        hostdb::createSchema(conn);
        // The rows form one chain, parents first: order 123, receipt 50, item 60 with 40 head, lot
        // 500, its pen row and registration 901. correlate() passes 500 and 901 as literals, so
        // those ids must change together.
        const char* const rows[] = {
            "INSERT INTO VEXOR_FIS.EMPRESA (CODIGO_EMPRESA, CGC) VALUES (1, '12.345.678/0001-90')",
            "INSERT INTO VEXOR_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, USUARIO, SENHA, URL) "
            "VALUES (1, 'ECOTRACE', 'u@x', 'p', 'URL')",
            "INSERT INTO VEXOR_MAT.INTEGRACAO_RECURSO VALUES (1, 1, 'EnviaCorrelacionamentoAbate', "
            "'/Ecotrace/EnviaCorrelacionamentoAbate')",
            "INSERT INTO VEXOR_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (7, 'Joao', '11122233344')",
            "INSERT INTO VEXOR_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO) VALUES (1, 'Boi')",
            "INSERT INTO VEXOR_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO) VALUES (3, 'Fazenda')",
            "INSERT INTO VEXOR_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
            "ID_ENTIDADE_PROPRIETARIO, "
            "ID_PROPRIEDADE_RURAL) VALUES (123, 1, 7, 3)",
            "INSERT INTO VEXOR_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (50, "
            "123)",
            "INSERT INTO VEXOR_PEC.ITEM_RECEBIMENTO_GADO (ID_ITEM_RECEBIMENTO_GADO, ID_RECEBIMENTO_GADO, "
            "ID_ESPECIE_GADO, QUANTIDADE) VALUES (60, 50, 1, 40)",
            "INSERT INTO VEXOR_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA) "
            "VALUES (500, 123, DATE '2024-05-10', 1)",
            "INSERT INTO VEXOR_PEC.LOTE_ABATE_CURRAL (ID_LOTE_ABATE_CURRAL, ID_LOTE_ABATE, "
            "ID_ITEM_RECEBIMENTO_GADO, "
            "QUANTIDADE) VALUES (1, 500, 60, 40)",
            "INSERT INTO VEXOR_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, CODIGO_EMPRESA, "
            "ID_LOTE_ABATE, "
            "SEQUENCIA_ABATE, ID_ESPECIE) VALUES (901, DATE '2024-05-10', 1, 500, 15, 1)",
        };
        // The pattern includes the quotes, so the value 'URL' is replaced while the column name
        // URL in the same statement stays.
        for (const char* r : rows)
            conn.execute(QString::fromLatin1(r).replace(QLatin1String("'URL'"),
                                                        QLatin1Char('\'') + url + QLatin1Char('\'')));
    }
};

// Swallows Error because the blocked cases are expected to fail and the loop has to go on to its
// next iteration; a failed call is therefore timed like a successful one. Other exceptions pass
// through.
void correlate(db::Connection& c) {
    try {
        integration::EnviarCorrelacionamento(c, 1, Value(500), Value(901));
    } catch (const Error&) {
    }
}

void BM_CorrelationOnLoopback(benchmark::State& state) {
    Fake fake;
    integration::setEcoTraceCaFile(fake.ca);
    Db db(QStringLiteral("https://127.0.0.1:%1").arg(fake.port));
    for (auto _ : state)
        correlate(db.conn);
    state.SetLabel("authentication + POST + log line");
}
BENCHMARK(BM_CorrelationOnLoopback)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The longest the station waits: three failed attempts, each as long as the timeouts allow.
void blocked(benchmark::State& state, const QString& url, const QString& ca) {
    integration::setEcoTraceCaFile(ca);
    Db db(url);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        correlate(db.conn);
        // The library wants seconds: 1,500,000,000 ns is reported as 1.5. The value counts because
        // the callers are registered with UseManualTime.
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_BlockedServiceRefused(benchmark::State& state) {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    // The port must be read while the server still listens, since serverPort() gives 0 after
    // close(). Closing then leaves a port with no listener, so connections to it are refused.
    const int port = s.serverPort();
    s.close();
    blocked(state, QStringLiteral("https://127.0.0.1:%1").arg(port), QString());
}
BENCHMARK(BM_BlockedServiceRefused)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BlockedHandshakeNeverCompletes(benchmark::State& state) {
    QTcpServer silent; // the kernel accepts; nobody speaks TLS
    silent.listen(QHostAddress::LocalHost, 0);
    blocked(state, QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()), QString());
}
// Iterations are fixed at two because each one waits out the timeouts; the refused case fails
// sooner and can afford 20.
BENCHMARK(BM_BlockedHandshakeNeverCompletes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BlockedServiceNeverAnswers(benchmark::State& state) {
    Fake fake;
    // Passing the server's own CA lets the TLS handshake succeed, so the wait falls on the delayed
    // answer and not on the connection.
    blocked(state, QStringLiteral("https://127.0.0.1:%1/slow").arg(fake.port), fake.ca);
}
BENCHMARK(BM_BlockedServiceNeverAnswers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // PCR1_BIN_DIR overrides the folder of this executable. applicationDirPath() needs the
    // application object, so app has to exist first.
    g_binDir = qEnvironmentVariable("PCR1_BIN_DIR", QCoreApplication::applicationDirPath());
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
