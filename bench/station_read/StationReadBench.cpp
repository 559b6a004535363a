// One ear-tag read at the station (the reader's packet through the code interpreter, the
// document look-up, the duplicate checks, the pre-slaughter anomalies, the pen registration and
// the classification rules), on the demo plant and on the same plant grown to a million
// documents and a million registrations of past days. The cost must not grow with the history:
// every statement of the read reaches its rows through an index.
//
// Each read is run with the demo plant's own configuration (species required, stamp, badge,
// the document's anomalies) and with a minimal one (those switched off), over the lot's documents
// grouped by how their read ends ("Brinco OK", or an anomaly of the document): each benchmark
// reads documents of one group only, and its label names them.
//
// PCR1_BENCH_ROWS overrides the size of the grown history (default 1000000).
#include "hostdb/DemoSeed.h"
#include "hostdb/EmbeddedRoutines.h"
#include "hostdb/Schema.h"
#include "library/ScriptedDoor.h"
#include "platform/db/Query.h"
#include "station/Classificacao.h"
#include "station/Elegibilidade.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/SelecaoLote.h"
#include "support/PlantaDemo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace pcr1;
using namespace pcr1::station;

namespace {

const QDate kHoje(2024, 5, 17);
constexpr int kLote = hostdb::demo::kLotIds[0];

long long linhasDeHistorico() {
    const QByteArray v = qgetenv("PCR1_BENCH_ROWS");
    return v.isEmpty() ? 1000000 : v.toLongLong();
}

// Past days of another plant's history, written straight into the file with SQLite's own SQL
// (this is set-up, not the product): orders, receivings, GTAs and lots over a thousand days,
// `n` documents and `n` registrations.
void crescer(const QString& arquivo, long long n) {
    const long long lotes = std::max(1LL, n / 100);
    const QString dia = QStringLiteral("date('2020-01-01', '+' || (%1 % 1000) || ' days') || ' 00:00:00'");
    const QString sql =
        QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
            " INSERT INTO \"VEXOR_PEC.ORDEM_COMPRA_GADO\" (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE)"
            " SELECT 9000000 + i, 1, %2 FROM k;"
            "INSERT INTO \"VEXOR_PEC.RECEBIMENTO_GADO\" (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO)"
            " SELECT ID_ORDEM_COMPRA_GADO, ID_ORDEM_COMPRA_GADO FROM \"VEXOR_PEC.ORDEM_COMPRA_GADO\""
            " WHERE ID_ORDEM_COMPRA_GADO > 9000000;"
            "INSERT INTO \"VEXOR_PEC.GTA\" (ID_GTA, ID_RECEBIMENTO_GADO, DESCLASSIFICADO)"
            " SELECT ID_RECEBIMENTO_GADO, ID_RECEBIMENTO_GADO, 0 FROM \"VEXOR_PEC.RECEBIMENTO_GADO\""
            " WHERE ID_RECEBIMENTO_GADO > 9000000;"
            "INSERT INTO \"VEXOR_PEC.LOTE_ABATE\" (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA, "
            "NUMERO_LOTE)"
            " SELECT ID_ORDEM_COMPRA_GADO, ID_ORDEM_COMPRA_GADO, DATA_ABATE, 1, 1 FROM "
            "\"VEXOR_PEC.ORDEM_COMPRA_GADO\""
            " WHERE ID_ORDEM_COMPRA_GADO > 9000000;"
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %3)"
            " INSERT INTO \"VEXOR_PEC.DIA\" (ID_DIA, NUMERO_DIA, ID_GTA, SEXO, IDADE_MESES, ID_RACA, "
            "DESCLASSIFICADO)"
            " SELECT 50000000 + i, '09' || printf('%014d', i), 9000001 + (i % %1), 'M', 20, NULL, 0 FROM k;"
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %3)"
            " INSERT INTO \"VEXOR_PEC.REGISTRO_ABATE\" (ID_REGISTRO_ABATE, DATA_ABATE, CODIGO_EMPRESA, "
            "NUMERO_BRINCO,"
            " ID_DIA, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, RESULTADO_CLASSIFICACAO, MANUAL)"
            " SELECT 50000000 + i, %4, 1, '09' || printf('%014d', i), 50000000 + i, 9000001 + (i % %1),"
            " 1 + i / %1, 'M', 'EX', 0 FROM k;"
            "COMMIT;")
            .arg(lotes)
            .arg(dia.arg(QStringLiteral("i")))
            .arg(n)
            .arg(dia.arg(QStringLiteral("(1 + (i % %1))").arg(lotes)));
    bench::executarNoArquivo(arquivo, sql, "growing the database");
}

struct Estacao {
    QTemporaryDir pasta;
    // PCR1_BENCH_KEEP=folder keeps the databases there for a look with pcr1-sql.
    QString arquivo = (qEnvironmentVariableIsSet("PCR1_BENCH_KEEP") ? qEnvironmentVariable("PCR1_BENCH_KEEP")
                                                                    : pasta.path()) +
                      QStringLiteral("/host-%1.db").arg(linhasDeHistorico());
    std::unique_ptr<db::Connection> conn;
    modal::ScriptedDoor modal;
    std::unique_ptr<StationContext> c;
    QStringList brincos;

    // How each document's read ends, from one read of each before any timing.
    std::map<QString, QStringList> grupos;

    explicit Estacao(long long historico) {
        hostdb::registerEmbeddedRoutines();
        if (historico == 0)
            arquivo = pasta.filePath(QStringLiteral("demo.db"));
        QFile::remove(arquivo);
        {
            db::Connection inicial;
            inicial.setParam(QStringLiteral("Database"), arquivo);
            inicial.setParam(QStringLiteral("Create"), QStringLiteral("1"));
            inicial.open();
            hostdb::createSchema(inicial);
            hostdb::seedDemo(inicial, kHoje, {QStringLiteral("BENCH")});
            inicial.close();
        }
        if (historico > 0)
            crescer(arquivo, historico);
        conn = std::make_unique<db::Connection>();
        conn->setParam(QStringLiteral("Database"), arquivo);
        conn->open();
        c = std::make_unique<StationContext>(*conn, modal);
        instalarControlador(*c);
        CarregarParametros(*c);
        c->Parametros.defaultCompany = Value(hostdb::demo::kCompany);
        c->setDataAbate(kHoje);
        CarregarRacas(*c);
        c->RegistroAbate.idLoteAbate = Value(kLote);
        c->operacaoTela.selecionouLoteAbate = true;
        AtualizarDadosLote(*c);
        CarregarSiglasRastreabilidade(*c, kLote);

        brincos = bench::documentosDoLote(*conn, kLote);
        for (const QString& numero : brincos) {
            c->operacaoTela.atalhoAcionado = 113;
            ProcessarLeitura(*c, numero);
            grupos[desfecho(c->ui.textoMensagem())] << numero;
        }
    }
    // "ok" for a read that ends well, "anomalia" for one that shows the document's anomaly.
    static QString desfecho(const QString& mensagem) {
        return mensagem == QStringLiteral("Brinco OK") ? QStringLiteral("ok") : QStringLiteral("anomalia");
    }
    // The minimal configuration: none of the species, stamp and badge steps.
    void configuracao(bool real) {
        CarregarParametros(*c);
        c->Parametros.defaultCompany = Value(hostdb::demo::kCompany);
        if (!real) {
            c->Parametros.informa_genero_primeiro_ponto = 0;
            c->Parametros.informar_veiculo_ponto1 = 0;
            c->Parametros.pontoLeituraCracha = 0;
        }
    }
};

std::unique_ptr<Estacao> g_demo, g_grande;

Estacao& estacao(bool crescida) {
    auto& e = crescida ? g_grande : g_demo;
    if (!e)
        e = std::make_unique<Estacao>(crescida ? linhasDeHistorico() : 0);
    return *e;
}

// One read per iteration of the documents of `grupo` in turn.
void lerBrincos(benchmark::State& state, bool crescida, bool curto, bool real, const QString& grupo) {
    Estacao& e = estacao(crescida);
    const QStringList brincos = e.grupos[grupo];
    if (brincos.isEmpty()) {
        state.SkipWithError("no document of the lot reads so");
        return;
    }
    e.configuracao(real);
    StationContext& c = *e.c;
    const db::Stats antes = e.conn->stats();
    long long leituras = 0;
    std::map<QString, long long> desfechos;
    for (auto _ : state) {
        const QString& numero = brincos[int(leituras % brincos.size())];
        c.operacaoTela.atalhoAcionado = 113;
        ProcessarLeitura(c, curto ? numero.mid(9, 6) : numero);
        ++desfechos[c.ui.textoMensagem()];
        ++leituras;
    }
    const double n = double(std::max(1LL, leituras));
    state.counters["statements_per_read"] =
        benchmark::Counter(double(e.conn->stats().statements - antes.statements) / n);
    state.counters["round_trips_per_read"] =
        benchmark::Counter(double(e.conn->stats().roundTrips - antes.roundTrips) / n);
    QStringList rotulo;
    for (const auto& [mensagem, vezes] : desfechos)
        rotulo << QStringLiteral("%1%: \"%2\"").arg(qRound(100.0 * double(vezes) / n)).arg(mensagem);
    QStringList finais;
    for (const QString& b : brincos)
        finais << b.right(6);
    state.SetLabel(QString(QString::number(brincos.size()) + QStringLiteral(" of ") +
                           QString::number(e.brincos.size()) + QStringLiteral(" documents (...") +
                           finais.join(QStringLiteral(", ...")) + QStringLiteral("); ") +
                           rotulo.join(QStringLiteral("; ")))
                       .toStdString());
}

void registrar() {
    for (const bool crescida : {false, true})
        for (const bool curto : {false, true})
            for (const bool real : {true, false})
                for (const char* grupo : {"ok", "anomalia"}) {
                    const std::string nome =
                        std::string(curto ? "BM_LeituraNumeroCurto_" : "BM_LeituraBrinco_") +
                        (crescida ? "Crescida" : "Demo") + (real ? "/real/" : "/minima/") + grupo;
                    benchmark::RegisterBenchmark(nome.c_str(),
                                                 [=](benchmark::State& s) {
                                                     lerBrincos(s, crescida, curto, real,
                                                                QString::fromLatin1(grupo));
                                                 })
                        ->Unit(benchmark::kMillisecond)
                        ->MinTime(1.0);
                }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registrar();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_demo.reset();
    g_grande.reset();
    return 0;
}
