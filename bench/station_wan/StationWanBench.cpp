// A station far from its database: the operator's path of docs/first-run.txt through the real
// screen (station start, F3, F2 with the typed ear tag and Enter, F9, F10, F12 with its label and
// the next animal's preparation, then the next two whole animals) on the demo plant, PostgreSQL
// reached over TCP through a proxy that delays each direction by half the round trip. Per step:
// the layer's round trips and statements, the round trips and bytes seen on the wire, wall time,
// and the time until the screen answered (after F12: "CONFIRMADO!"). With the service, its
// stand-in (pcr1-fake-ecotrace, beside this program) is reached through a proxy of the same delay.
#include "BancosRegistro.h"
#include "integration/EcoTraceSettings.h"
#include "platform/db/Query.h"
#include "support/ProxyAtraso.h"
#include "tests/fixtures/PercursoOperador.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pcr1;
using namespace pcr1::bench;

namespace {

// One row of the printed table. The layer's own measurement is held by value next to what each
// proxy counted during the same step, so the rows outlive the operator object that produced them.
struct PassoNaRede {
    fixtures::Medicao medicao;
    ProxyAtraso::Contagem rede;
    // Stays all zeros when the case runs without the service.
    ProxyAtraso::Contagem servico;
};

// The proxy's counters keep growing over the whole path, so a step's share is the count now minus
// the snapshot taken just before it: 12 round trips before and 15 after give 3. The snapshot must
// come from the same proxy. With no proxy (SQLite, or service off) the caller's snapshot is zeros
// too, and the result is zeros.
ProxyAtraso::Contagem diferenca(const std::unique_ptr<ProxyAtraso>& proxy,
                                const ProxyAtraso::Contagem& antes) {
    ProxyAtraso::Contagem c = proxy ? proxy->contagem() : ProxyAtraso::Contagem{};
    c.idasEVoltas -= antes.idasEVoltas;
    c.bytesParaServidor -= antes.bytesParaServidor;
    c.bytesParaCliente -= antes.bytesParaCliente;
    return c;
}

// The service's stand-in on a loopback port with its own certificate, the demo plant's user.
struct ServicoFalso {
    // Declared before the process, so it is destroyed after it: the folder holding the certificate
    // and the ready file is removed only once the child has been dealt with.
    QTemporaryDir pasta;
    QProcess processo;
    int porta = 0;
    QString ca;

    // Starts the child and polls for the ready file in which it announces its port and CA file.
    // Returns true only when both are known; false when the child doesn't start within 5 s, exits
    // early, or stays silent for 10 s.
    bool iniciar() {
        const QString pronto = pasta.filePath(QStringLiteral("pronto"));
        // Only the child's stderr reaches the console; its stdout stays in the pipe, away from the
        // tables this program prints.
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pcr1-fake-ecotrace"),
                       {QStringLiteral("--exit-with-parent"), QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--cert-dir"), pasta.filePath(QStringLiteral("cert")),
                        QStringLiteral("--ready-file"), pronto, QStringLiteral("--keep-alive"),
                        QStringLiteral("1000"), QStringLiteral("--user"),
                        QStringLiteral("integracao@frigorifico-demo.com.br"), QStringLiteral("--password"),
                        QStringLiteral("demo-ecotrace")});
        if (!processo.waitForStarted(5000))
            return false;
        QDeadlineTimer prazo(10000);
        // Checking the state as well as the deadline ends the wait at once when the child has
        // exited, instead of using up the 10 s.
        while (!prazo.hasExpired() && processo.state() != QProcess::NotRunning) {
            QFile f(pronto);
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& linha : f.readAll().split('\n')) {
                    // The prefix is cut off by its length: "PORT 40123" gives 40123 from position
                    // 5, and a "CA " line gives its path from position 3.
                    if (linha.startsWith("PORT "))
                        porta = linha.mid(5).toInt();
                    else if (linha.startsWith("CA "))
                        ca = QString::fromLocal8Bit(linha.mid(3));
                }
            if (porta > 0 && !ca.isEmpty())
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    ~ServicoFalso() {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished(5000);
        }
    }
};

std::unique_ptr<ServicoFalso>& servicoFalso() {
    static std::unique_ptr<ServicoFalso> s;
    return s;
}

// Runs the whole path once per iteration on one combination of engine, round trip and service.
// Setup comes first, then each step is measured between two proxy snapshots, and the table is
// printed after the operator object is gone. Only the steps' own wall times go into the reported
// time.
void BM_PercursoOperador(benchmark::State& state) {
    const Motor motor = state.range(0) == 0 ? Motor::SQLite : Motor::PostgreSQL;
    const int idaEVoltaMs = int(state.range(1));
    const bool comServico = state.range(2) != 0;
    for (auto _ : state) {
        const Banco banco = bancoDemo(motor);
        std::unique_ptr<ProxyAtraso> proxyServico;
        if (comServico) {
            // The service's proxy must exist before the UPDATE below, because its port goes into
            // the URL the station will read.
            proxyServico = std::make_unique<ProxyAtraso>(servicoFalso()->porta);
            proxyServico->setIdaEVoltaMs(idaEVoltaMs);
            integration::setEcoTraceCaFile(servicoFalso()->ca);
            db::Connection c;
            // This connection is configured from the database itself and not from the delaying
            // proxy, which is created further down, so the preparation neither waits for the delay
            // nor shows up in the counts.
            banco.configurar(c);
            c.open();
            db::execute(c,
                        QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE', URL = :URL"),
                        {{QStringLiteral("URL"),
                          Value(QStringLiteral("https://127.0.0.1:%1").arg(proxyServico->porta()))}});
        }
        std::unique_ptr<ProxyAtraso> proxy;
        QString endereco, usuario = QStringLiteral("pcr1");
        if (motor == Motor::PostgreSQL) {
            proxy = std::make_unique<ProxyAtraso>(servidor()->port());
            proxy->setIdaEVoltaMs(idaEVoltaMs);
            usuario = servidor()->user();
            endereco = QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
                           .arg(usuario)
                           .arg(proxy->porta())
                           .arg(banco.params.value(QStringLiteral("DATABASE")));
        } else {
            endereco = QStringLiteral("sqlite:") + banco.arquivo;
        }
        QTemporaryDir pasta;
        std::vector<PassoNaRede> feitos;
        {
            // The inner scope destroys the operator before the report is printed, and while its
            // folder and both proxies, declared outside, still exist.
            fixtures::PercursoOperador operador(pasta.path(), QStringLiteral("ESTACAO-BENCH"));
            const QByteArray login = fixtures::PercursoOperador::login(endereco, usuario);
            for (const fixtures::PassoDoRoteiro& p : fixtures::PercursoOperador::primeiraExecucao(login)) {
                const ProxyAtraso::Contagem antes = proxy ? proxy->contagem() : ProxyAtraso::Contagem{};
                const ProxyAtraso::Contagem antesServico =
                    proxyServico ? proxyServico->contagem() : ProxyAtraso::Contagem{};
                const fixtures::Medicao& m = operador.medir(p.nome, [&] { p.fazer(operador); });
                feitos.push_back({m, diferenca(proxy, antes), diferenca(proxyServico, antesServico)});
                // Steps without an expected message are not checked. A mismatch abandons the case
                // without a table, since the times of a path that went astray would mean nothing.
                if (!p.mensagem.isEmpty() && m.mensagem != p.mensagem) {
                    // Static, so the text handed to the library as a plain pointer is still there
                    // after the return.
                    static std::string porque;
                    porque = QStringLiteral("%1: %2").arg(m.passo, m.mensagem).toStdString();
                    state.SkipWithError(porque.c_str());
                    return;
                }
            }
        }
        std::printf(
            "\n%s, %d ms round trip, service %s\n\n| Step | Round trips (layer) | Statements | "
            "Round trips (wire) | Bytes out / in | Service round trips (wire) | Wall | Until answered "
            "|\n|---|---|---|---|---|---|---|---|\n",
            nomeDoMotor(motor), idaEVoltaMs, comServico ? "on, as far" : "off");
        double total = 0;
        long long idasEVoltas = 0;
        for (const PassoNaRede& f : feitos) {
            // A negative time marks a step with no answer to wait for; its cell is left empty
            // rather than showing a number.
            const QString resposta = f.medicao.msAteResposta < 0
                                         ? QString()
                                         : QStringLiteral("%1 ms").arg(f.medicao.msAteResposta, 0, 'f', 0);
            std::printf("| %s | %lld | %lld | %lld | %lld / %lld | %lld | %.0f ms | %s |\n",
                        qPrintable(f.medicao.passo), f.medicao.stats.roundTrips, f.medicao.stats.statements,
                        f.rede.idasEVoltas, f.rede.bytesParaServidor, f.rede.bytesParaCliente,
                        f.servico.idasEVoltas, f.medicao.ms, qPrintable(resposta));
            total += f.medicao.ms;
            idasEVoltas += f.medicao.stats.roundTrips;
        }
        std::printf("| whole path | %lld | | | | | %.0f ms | |\n", idasEVoltas, total);
        state.counters["round_trips"] = double(idasEVoltas);
        // Setting this variable, to whatever value, also lists the text of each step's round
        // trips, whitespace collapsed and cut at 160 characters to keep one line each.
        if (qEnvironmentVariableIsSet("PCR1_BENCH_SQL"))
            for (const PassoNaRede& f : feitos) {
                std::printf("\n%s:\n", qPrintable(f.medicao.passo));
                for (const QString& s : f.medicao.idasEVoltas)
                    std::printf("  %s\n", qPrintable(s.simplified().left(160)));
            }
        std::fflush(stdout);
        // Manual time is given in seconds: 1500 ms of steps become 1.5. Creating the database and
        // the proxies is thereby left out of the result.
        state.SetIterationTime(total / 1000.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, which picks the platform then. A value chosen by
    // the caller is kept, so the path can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // One iteration only, as otherwise the library would repeat the path until its minimum time
    // was reached, printing a table each time.
    benchmark::RegisterBenchmark("BM_PercursoOperador/sqlite", BM_PercursoOperador)
        ->Args({0, 0, 0})
        ->ArgNames({"postgresql", "rtt_ms", "service"})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    auto s = std::make_unique<test::PgServer>();
    if (s->start(QStringLiteral("bench"))) {
        // Stored before the benchmarks run, because the PostgreSQL cases take port and user from
        // here.
        servidor() = std::move(s);
        auto* b = benchmark::RegisterBenchmark("BM_PercursoOperador/postgresql", BM_PercursoOperador);
        for (int ms : {0, 5, 20, 40})
            b->Args({1, ms, 0});
        auto f = std::make_unique<ServicoFalso>();
        if (f->iniciar()) {
            servicoFalso() = std::move(f);
            for (int ms : {0, 5, 20, 40})
                b->Args({1, ms, 1});
        } else {
            std::fprintf(stderr, "Service left out: its stand-in did not start\n");
        }
        // The names label the arguments in the output, so {1, 20, 1} reads
        // postgresql:1/rtt_ms:20/service:1.
        b->ArgNames({"postgresql", "rtt_ms", "service"})
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    } else {
        std::fprintf(stderr, "PostgreSQL left out: the server did not start: %s\n", qPrintable(s->error()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both are released here, while the QApplication still exists, rather than during static
    // destruction after main.
    servidor().reset();
    servicoFalso().reset();
    return 0;
}
