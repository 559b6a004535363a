// One refresh of the day view (every figure, one read-only unit of work) on a day of about 100,000
// registrations of the demo plant, on the embedded database; round trips per refresh as a counter.
//   build/bin/bench_painel
// The same day on a throw-away PostgreSQL server over its socket (built with the tests), or on
// PCR1_BENCH_PG=postgresql://USER@HOST:PORT/DB (an empty database).

#ifdef PCR1_BENCH_POSTGRES
#include "PgServer.h"
#endif
#include "hostdb/DemoDay.h"
#include "hostdb/DemoSeed.h"
#include "hostdb/EmbeddedRoutines.h"
#include "painel/PainelDia.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/fixtures/HostDb.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace pcr1;

namespace {

// Fills a database with one large day and times painel::LeitorPainel::ler on it, once on SQLite
// and once on PostgreSQL. Both benchmarks open a static connection on their first call, fill it
// with encher(), and hand it to refresh(), which runs the loop and sets the counters. For
// PostgreSQL, main starts a server beforehand, unless an address was given, and leaves it in
// servidor(). kDia is used for seeding and for the filter, so the reader finds the rows.
const QDate kDia(2024, 5, 17);

// The host schema and the full demo day, then its registrations copied until the day holds about
// 100,000.
void encher(db::Connection& c) {
    fixtures::createDemoPlant(c, kDia, {QStringLiteral("BENCH")});
    hostdb::seedFullDay(c, kDia, QDateTime(kDia, QTime(15, 0)), {});
    // Highest id before any copying. It serves both as the limit of the rows to copy and as the
    // base of the id offset.
    const long long base =
        db::selectValue(c, QStringLiteral("SELECT MAX(ID_REGISTRO_ABATE) N FROM VEXOR_PEC.REGISTRO_ABATE"))
            .toInt64();
    const long long n =
        db::selectValue(c, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE")).toInt64();
    // A single transaction spares a commit per copy and leaves no half-copied day if a statement
    // fails.
    db::runInTransaction(c, [&] {
        // Stops before the total would pass 100,000: with n = 1200 the last k is 82, giving 83 ×
        // 1200 = 99,600 rows. A day that already holds more than 50,000 gets no copies.
        for (long long k = 1; n * (k + 1) <= 100000; ++k) {
            // Each copy gets its own id range. With base 5000 the first adds 5001, so ids 1 to
            // 5000 become 5002 to 10001, and the second adds 10002, giving 10003 to 15002. The :B
            // limit keeps earlier copies from being copied again.
            const std::vector<db::Bind> b = {{QStringLiteral("D"), Value(k * (base + 1))},
                                             {QStringLiteral("B"), Value(base)}};
            c.execute(
                QStringLiteral("INSERT INTO VEXOR_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, "
                               "CODIGO_EMPRESA, NUMERO_BRINCO,\n"
                               "  ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, ID_IDADE, RESULTADO_CLASSIFICACAO)\n"
                               "SELECT ID_REGISTRO_ABATE + :D, DATA_ABATE, CODIGO_EMPRESA, NUMERO_BRINCO, "
                               "ID_LOTE_ABATE,\n"
                               "  SEQUENCIA_ABATE, SEXO, ID_IDADE, RESULTADO_CLASSIFICACAO FROM "
                               "VEXOR_PEC.REGISTRO_ABATE\n"
                               " WHERE ID_REGISTRO_ABATE <= :B"),
                b);
            // Uses the same offset as the registrations just inserted, so every copied station row
            // points at its copied registration.
            c.execute(
                QStringLiteral(
                    "INSERT INTO VEXOR_PEC.REGISTRO_ABATE_ESTACAO (ID_REGISTRO_ABATE, ESTACAO, DATA_HORA)\n"
                    "SELECT ID_REGISTRO_ABATE + :D, ESTACAO, DATA_HORA FROM "
                    "VEXOR_PEC.REGISTRO_ABATE_ESTACAO\n"
                    " WHERE ID_REGISTRO_ABATE <= :B"),
                b);
        }
    });
}

void refresh(benchmark::State& state, db::Connection& c) {
    painel::LeitorPainel leitor(c);
    painel::FiltroPainel f;
    f.dia = kDia;
    f.empresa = hostdb::demo::kCompany;
    const QDateTime agora(kDia, QTime(15, 0));
    painel::PainelDia p = leitor.ler(f, agora); // probes the optional tables once
    long long idas = 0;
    for (auto _ : state) {
        // The connection's counter keeps growing, so a refresh is the difference around it. The
        // last iteration's figure is the one reported, not an average.
        const long long antes = c.stats().roundTrips;
        p = leitor.ler(f, agora);
        idas = c.stats().roundTrips - antes;
        benchmark::DoNotOptimize(p.registrados);
    }
    state.counters["registros"] = double(p.registrados);
    state.counters["idas_por_atualizacao"] = double(idas);
}

void BM_AtualizacaoSQLite(benchmark::State& state) {
    // Kept for the whole run and never freed: the database outlives every repetition.
    static auto* dir = new QTemporaryDir;
    static auto& c = *new db::Connection;
    // The library may call this function several times while it looks for an iteration count; the
    // open connection shows that the day is already seeded.
    if (!c.isOpen()) {
        // PCR1_BENCH_PAINEL_DB keeps the day's database where it says, to look into it afterwards.
        const QString onde = qEnvironmentVariable("PCR1_BENCH_PAINEL_DB");
        c.setParam(QStringLiteral("Database"),
                   onde.isEmpty() ? dir->filePath(QStringLiteral("painel.db")) : onde);
        c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
        c.open();
        encher(c);
    }
    refresh(state, c);
}
BENCHMARK(BM_AtualizacaoSQLite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef PCR1_BENCH_POSTGRES
// Holder filled by main. It stays empty when the server did not start or an address was given.
std::unique_ptr<test::PgServer>& servidor() {
    static std::unique_ptr<test::PgServer> s;
    return s;
}
#endif

void BM_AtualizacaoPostgreSQL(benchmark::State& state) {
    // An address from the environment wins over the test server. With neither, params stays empty
    // and the benchmark is skipped before a connection is made.
    const QString url = qEnvironmentVariable("PCR1_BENCH_PG");
    QMap<QString, QString> params;
    if (!url.isEmpty())
        params.insert(QStringLiteral("DATABASE"), url);
#ifdef PCR1_BENCH_POSTGRES
    else if (servidor()) {
        params = servidor()->socketParams();
        params.insert(QStringLiteral("DATABASE"), servidor()->database());
    }
#endif
    if (params.isEmpty()) {
        state.SkipWithError("sem servidor PostgreSQL (PCR1_BENCH_PG ou o servidor dos testes)");
        return;
    }
    static auto& c = *new db::Connection;
    if (!c.isOpen()) {
        c.setDriver(QStringLiteral("QPSQL"));
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            c.setParam(it.key(), it.value());
        c.open();
        encher(c);
        // Refreshes the planner's statistics after the bulk load, so that the queries are not
        // planned on figures from before it.
        c.execute(QStringLiteral("ANALYZE"));
    }
    refresh(state, c);
}
BENCHMARK(BM_AtualizacaoPostgreSQL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    hostdb::registerEmbeddedRoutines();
    benchmark::Initialize(&argc, argv);
#ifdef PCR1_BENCH_POSTGRES
    // A server that does not start is reported and left out; the SQLite benchmark still runs.
    if (qEnvironmentVariableIsEmpty("PCR1_BENCH_PG")) {
        auto s = std::make_unique<test::PgServer>();
        if (s->start(QStringLiteral("painel")))
            servidor() = std::move(s);
        else
            std::fprintf(stderr, "PostgreSQL left out: the server did not start: %s\n",
                         qPrintable(s->error()));
    }
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef PCR1_BENCH_POSTGRES
    // Destroys the server while app still exists, instead of leaving it to the destruction of
    // statics after main.
    servidor().reset();
#endif
    return 0;
}
