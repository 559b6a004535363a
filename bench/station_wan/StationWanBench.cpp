// A station far from its database: the operator's path of docs/first-run.txt through the real
// screen (station start, F3, F2 with the typed ear tag and Enter, F9, F10, F12 with its label and
// the next animal's preparation, then the next two whole animals) on the demo plant, PostgreSQL
// reached over TCP through a proxy that delays each direction by half the round trip. Per step:
// the layer's round trips and statements, the round trips and bytes seen on the wire, wall time.
#include "BancosRegistro.h"
#include "support/ProxyAtraso.h"
#include "tests/fixtures/PercursoOperador.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pcr1;
using namespace pcr1::bench;

namespace {

struct PassoNaRede {
    fixtures::Medicao medicao;
    ProxyAtraso::Contagem rede;
};

void BM_PercursoOperador(benchmark::State& state) {
    const Motor motor = state.range(0) == 0 ? Motor::SQLite : Motor::PostgreSQL;
    const int idaEVoltaMs = int(state.range(1));
    for (auto _ : state) {
        const Banco banco = bancoDemo(motor);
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
            fixtures::PercursoOperador operador(pasta.path(), QStringLiteral("ESTACAO-BENCH"));
            const QByteArray login = fixtures::PercursoOperador::login(endereco, usuario);
            for (const fixtures::PassoDoRoteiro& p : fixtures::PercursoOperador::primeiraExecucao(login)) {
                const ProxyAtraso::Contagem antes = proxy ? proxy->contagem() : ProxyAtraso::Contagem{};
                const fixtures::Medicao& m = operador.medir(p.nome, [&] { p.fazer(operador); });
                ProxyAtraso::Contagem rede = proxy ? proxy->contagem() : ProxyAtraso::Contagem{};
                rede.idasEVoltas -= antes.idasEVoltas;
                rede.bytesParaServidor -= antes.bytesParaServidor;
                rede.bytesParaCliente -= antes.bytesParaCliente;
                feitos.push_back({m, rede});
                if (!p.mensagem.isEmpty() && m.mensagem != p.mensagem) {
                    static std::string porque;
                    porque = QStringLiteral("%1: %2").arg(m.passo, m.mensagem).toStdString();
                    state.SkipWithError(porque.c_str());
                    return;
                }
            }
        }
        std::printf(
            "\n%s, %d ms round trip\n\n| Step | Round trips (layer) | Statements | Round trips (wire) | "
            "Bytes out / in | Wall |\n|---|---|---|---|---|---|\n",
            nomeDoMotor(motor), idaEVoltaMs);
        double total = 0;
        long long idasEVoltas = 0;
        for (const PassoNaRede& f : feitos) {
            std::printf("| %s | %lld | %lld | %lld | %lld / %lld | %.0f ms |\n", qPrintable(f.medicao.passo),
                        f.medicao.stats.roundTrips, f.medicao.stats.statements, f.rede.idasEVoltas,
                        f.rede.bytesParaServidor, f.rede.bytesParaCliente, f.medicao.ms);
            total += f.medicao.ms;
            idasEVoltas += f.medicao.stats.roundTrips;
        }
        std::printf("| whole path | %lld | | | | %.0f ms |\n", idasEVoltas, total);
        state.counters["round_trips"] = double(idasEVoltas);
        if (qEnvironmentVariableIsSet("PCR1_BENCH_SQL"))
            for (const PassoNaRede& f : feitos) {
                std::printf("\n%s:\n", qPrintable(f.medicao.passo));
                for (const QString& s : f.medicao.idasEVoltas)
                    std::printf("  %s\n", qPrintable(s.simplified().left(160)));
            }
        std::fflush(stdout);
        state.SetIterationTime(total / 1000.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_PercursoOperador/sqlite", BM_PercursoOperador)
        ->Args({0, 0})
        ->ArgNames({"postgresql", "rtt_ms"})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    auto s = std::make_unique<test::PgServer>();
    if (s->start(QStringLiteral("bench"))) {
        servidor() = std::move(s);
        auto* b = benchmark::RegisterBenchmark("BM_PercursoOperador/postgresql", BM_PercursoOperador);
        for (int ms : {0, 5, 20, 40})
            b->Args({1, ms});
        b->ArgNames({"postgresql", "rtt_ms"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    } else {
        std::fprintf(stderr, "PostgreSQL left out: the server did not start: %s\n", qPrintable(s->error()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    servidor().reset();
    return 0;
}
