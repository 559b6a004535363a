// Confirmation of an animal (no service, no label) on a database file, the bare insert and
// commit of one row on the same file (the floor the disk sets), and 4 stations confirming at
// once on one file; the first two again on a file grown to a million registrations of past days.
//
//   build/bin/bench_station_register [--benchmark_repetitions=3]
//
// PCR1_BENCH_ROWS overrides the size of the grown history (default 1000000).

#include "hostdb/EmbeddedRoutines.h"
#include "hostdb/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/Query.h"
#include "station/Registro.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <thread>

using namespace pcr1;
using namespace pcr1::station;

namespace {

const QDate kDia(2026, 3, 10);

QTemporaryDir& pasta() {
    static QTemporaryDir d;
    return d;
}

long long linhasDeHistorico() {
    const QByteArray v = qgetenv("PCR1_BENCH_ROWS");
    return v.isEmpty() ? 1000000 : v.toLongLong();
}

// Past days of registrations written straight into the file with SQLite's own SQL (set-up, not
// the product): `n` registrations over a thousand days, a hundred to a lot.
void crescer(const QString& arquivo, long long n) {
    sqlite3* db = nullptr;
    sqlite3_open(arquivo.toUtf8().constData(), &db);
    // The schema's indexes call the Oracle functions the layer registers on its connections.
    db::oracle::registerSqliteFunctions(db, QStringLiteral("BENCH"));
    const long long lotes = std::max(1LL, n / 100);
    const QString dia = QStringLiteral("date('2020-01-01', '+' || (%1 % 1000) || ' days') || ' 00:00:00'");
    const QString sql =
        QStringLiteral("BEGIN;"
                       "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
                       " INSERT INTO \"VEXOR_PEC.LOTE_ABATE\" (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, "
                       "SEQUENCIA, NUMERO_LOTE, ID_DESTINO_ABATE)"
                       " SELECT 9000000 + i, 1, %2, 1 + i / 1000, 1 + i / 1000, 1 FROM k;"
                       "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %3)"
                       " INSERT INTO \"VEXOR_PEC.REGISTRO_ABATE\" (ID_REGISTRO_ABATE, DATA_ABATE, "
                       "CODIGO_EMPRESA, NUMERO_BRINCO, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, "
                       "RESULTADO_CLASSIFICACAO, MANUAL)"
                       " SELECT 50000000 + i, %4, 1, '09' || printf('%014d', i), 9000001 + (i % %1),"
                       " 1 + i / %1, 'M', 'EX', 0 FROM k;"
                       "COMMIT;")
            .arg(lotes)
            .arg(dia.arg(QStringLiteral("i")))
            .arg(n)
            .arg(dia.arg(QStringLiteral("(1 + (i % %1))").arg(lotes)));
    char* erro = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        fprintf(stderr, "growing the database failed: %s\n", erro ? erro : "?");
        sqlite3_free(erro);
    }
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QString novoBanco(const QString& nome, long long historico = 0) {
    static int serie = 0;
    const QString caminho = pasta().filePath(QString::number(++serie) + nome);
    hostdb::registerEmbeddedRoutines();
    // Growing takes a while and the runner calls each benchmark several times: grow once, copy.
    const QString modelo = pasta().filePath(QStringLiteral("modelo-%1.db").arg(historico));
    if (historico > 0 && QFile::exists(modelo)) {
        QFile::copy(modelo, caminho);
        return caminho;
    }
    db::Connection c;
    c.setDriver(QStringLiteral("SQLite"));
    c.setParam(QStringLiteral("Database"), caminho);
    c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
    c.open();
    hostdb::createSchema(c);
    const auto sql = [&](const char* s) { db::execute(c, QString::fromUtf8(s)); };
    sql("INSERT INTO VEXOR_PEC.PARAMETROS (CODIGO_EMPRESA) VALUES (1)");
    sql("INSERT INTO VEXOR_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA) VALUES (1, 'UE')");
    sql("INSERT INTO VEXOR_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE) VALUES "
        "(1, 1, TO_DATE('10/03/2026', 'DD/MM/YYYY'))");
    sql("INSERT INTO VEXOR_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA, "
        "NUMERO_LOTE, "
        "ID_DESTINO_ABATE) VALUES (1, 1, TO_DATE('10/03/2026', 'DD/MM/YYYY'), 1, 1, 1)");
    if (historico > 0) {
        c.close();
        crescer(caminho, historico);
        QFile::copy(caminho, modelo);
    }
    return caminho;
}

struct Estacao {
    db::Connection conn;
    StationModalNulo modal;
    std::unique_ptr<StationContext> ctx;

    explicit Estacao(const QString& caminho) {
        conn.setDriver(QStringLiteral("SQLite"));
        conn.setParam(QStringLiteral("Database"), caminho);
        conn.setParam(QStringLiteral("BUSYTIMEOUT"), QStringLiteral("60000"));
        conn.open();
        db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;"));
        ctx = std::make_unique<StationContext>(conn, modal);
        ctx->Parametros.defaultCompany = 1;
        ctx->Parametros.tipo_sequencia_abate = QStringLiteral("E");
        ctx->setDataAbate(kDia);
        ctx->imprimirEtiqueta = [](StationContext&) {};
        ctx->testaMetodoAberto = true; // no service
    }
    bool confirmar(long long n) {
        auto& r = ctx->RegistroAbate;
        r.idLoteAbate = 1;
        ctx->operacaoTela.selecionouLoteAbate = true;
        ctx->operacaoTela.leuBrinco = true;
        r.numeroBrinco = QString::number(1000000 + n);
        r.sexo.value = QStringLiteral("M");
        btnConfirmaClick(*ctx);
        return ctx->ui.textoMensagem() == QStringLiteral("CONFIRMADO!");
    }
};

void BM_Confirmacao(benchmark::State& state) {
    Estacao e(novoBanco(QStringLiteral("uma.db"), state.range(0)));
    long long n = 0, statements = 0;
    for (auto _ : state) {
        e.conn.resetStats();
        if (!e.confirmar(++n)) {
            static std::string erro;
            erro = QString(e.ctx->ui.textoMensagem() + QLatin1Char(' ') + e.ctx->ui.textoMensagemTecnica())
                       .toStdString();
            state.SkipWithError(erro.c_str());
            break;
        }
        statements += e.conn.stats().statements;
    }
    state.counters["statements"] = benchmark::Counter(double(statements) / double(n));
}
// Argument: registrations of past days already in the file.
BENCHMARK(BM_Confirmacao)->Arg(0)->Arg(linhasDeHistorico())->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertCommitPuro(benchmark::State& state) {
    Estacao e(novoBanco(QStringLiteral("puro.db"), state.range(0)));
    long long n = 0;
    for (auto _ : state) {
        e.conn.startTransaction();
        db::execute(e.conn, QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :ID)"),
                    {{QStringLiteral("ID"), Value(double(++n))}});
        e.conn.commit();
    }
}
BENCHMARK(BM_InsertCommitPuro)
    ->Arg(0)
    ->Arg(linhasDeHistorico())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Throughput of 4 stations on one file, each with its own connection.
void BM_QuatroEstacoes(benchmark::State& state) {
    const QString caminho = novoBanco(QStringLiteral("quatro.db"), state.range(0));
    constexpr int kEstacoes = 4, kPorEstacao = 25;
    std::atomic<long long> proximo{0};
    std::atomic<int> falhas{0};
    for (auto _ : state) {
        std::vector<std::thread> ts;
        for (int i = 0; i < kEstacoes; ++i)
            ts.emplace_back([&] {
                Estacao e(caminho);
                for (int k = 0; k < kPorEstacao; ++k)
                    if (!e.confirmar(++proximo))
                        ++falhas;
            });
        for (auto& t : ts)
            t.join();
    }
    if (falhas)
        state.SkipWithError("confirmação falhou");
    state.SetItemsProcessed(state.iterations() * kEstacoes * kPorEstacao);
}
BENCHMARK(BM_QuatroEstacoes)
    ->Arg(0)
    ->Arg(linhasDeHistorico())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
