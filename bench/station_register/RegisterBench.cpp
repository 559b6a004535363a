// Registration on both kinds of database the station runs on: an SQLite file and a PostgreSQL
// server reached over its Unix socket (a throw-away server this program starts; without it, the
// SQLite half runs alone).
//
// - one round trip (a one-row SELECT, as text and with a bind): the floor of every statement;
// - a confirmation of an animal (no service, no label);
// - the same confirmation with "Sequências Geradas" shown, after 0, 10^3, 10^4 and 10^5
//   registrations already made that day: what a confirmation costs late in the day;
// - the demo plant's own configuration (species, stamp, badge, its documents and their
//   anomalies as they occur): F12 alone after a read, and 1 and 4 stations doing full cycles
//   (read, classification, F12) on lots of their own, with the duplicate sequences counted;
// - the bare insert and commit of one row (the floor the disk, or the server, sets);
// - 1 station, 4 stations of one company (they queue on its parameter row) and 4 of four
//   companies confirming at once on one database (threads, each with its own connection),
//   timed from the moment every station is connected.
// Counters per unit of work: statements and round trips of the layer (of F12 alone; the read's
// as read_*), CPU of the station's thread and of its server process. The SQLite benchmarks run again on a
// file grown to a million registrations of past days; the PostgreSQL ones run on a fresh database only.
//
//   build/bin/bench_station_register [--benchmark_repetitions=3] [--benchmark_filter=postgresql]
//
// PCR1_BENCH_ROWS overrides the size of the grown history (default 1000000; 0 leaves it out).
// PCR1_PG_BINDIR picks the PostgreSQL programs (default: the newest /usr/lib/postgresql/*/bin).

#include "BancosRegistro.h"
#include "hostdb/DemoSeed.h"
#include "library/ScriptedDoor.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "station/Classificacao.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/Pesquisas.h"
#include "station/Registro.h"
#include "station/SelecaoLote.h"
#include "support/PlantaDemo.h"

#ifdef PCR1_BENCH_POSTGRES
#include "PgServer.h"
#endif

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <latch>
#include <mutex>
#include <thread>
#include <time.h>

using namespace pcr1;
using namespace pcr1::station;
using namespace pcr1::bench;

namespace {

long long cpuDaThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// What a station has spent so far: the layer's counters, the CPU of the thread it runs on and
// the CPU of its server process (none for SQLite, which runs in the thread).
struct Consumo {
    long long statements = 0, idas = 0, clienteNs = 0, servidorNs = 0;

    Consumo operator-(const Consumo& o) const {
        return {statements - o.statements, idas - o.idas, clienteNs - o.clienteNs, servidorNs - o.servidorNs};
    }
    Consumo& operator+=(const Consumo& o) {
        statements += o.statements;
        idas += o.idas;
        clienteNs += o.clienteNs;
        servidorNs += o.servidorNs;
        return *this;
    }
};

// The server process behind a PostgreSQL station's connection (none for SQLite, which runs in
// the station's thread).
long long pidDoServidor(db::Connection& conn, const Banco& banco) {
    if (banco.motor != Motor::PostgreSQL)
        return 0;
    return db::selectValue(conn, QStringLiteral("SELECT PG_BACKEND_PID() PID FROM DUAL")).toInt64();
}

// What a station has spent so far; read on the thread the station runs on.
Consumo consumoDe(const db::Connection& conn, long long pidServidor) {
    Consumo c{conn.stats().statements, conn.stats().roundTrips, cpuDaThreadNs(), 0};
    // The server process's time on the CPU so far, in nanoseconds (Linux).
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pidServidor));
    if (pidServidor > 0 && f.open(QIODevice::ReadOnly))
        c.servidorNs = f.readAll().split(' ').value(0).toLongLong();
    return c;
}

struct Estacao {
    db::Connection conn;
    modal::ScriptedDoor modal;
    std::unique_ptr<StationContext> ctx;

    int empresa;
    long long pidServidor = 0;

    // A station of `empresa`, confirming on that company's lot.
    explicit Estacao(const Banco& banco, int empresa = 1) : empresa(empresa) {
        banco.configurar(conn);
        conn.open();
        db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:EMPRESA); END;"),
                    {{QStringLiteral("EMPRESA"), Value(empresa)}});
        ctx = std::make_unique<StationContext>(conn, modal);
        instalarControlador(*ctx);
        ctx->Parametros.defaultCompany = empresa;
        ctx->Parametros.tipo_sequencia_abate = QStringLiteral("E");
        ctx->setDataAbate(kDia);
        ctx->imprimirEtiqueta = [](StationContext&) {};
        ctx->servicoConsultado = true; // no service
        pidServidor = pidDoServidor(conn, banco);
        conn.resetStats();
    }
    Consumo consumo() const { return consumoDe(conn, pidServidor); }
    // The animal as the read and the keys leave it: ear tag, sex, the age band typed (its look-up
    // and scratch list done then, not at the confirmation).
    void prepararAnimal() {
        auto& r = ctx->RegistroAbate;
        r.idLoteAbate = empresa;
        ctx->operacaoTela.selecionouLoteAbate = true;
        ctx->operacaoTela.leuBrinco = true;
        r.numeroBrinco = QString::number(1000000 + proximoBrinco());
        r.sexo.value = QStringLiteral("M");
        ctx->ui[QStringLiteral("edtIdade")].text = QStringLiteral("2");
        CarregarFaixaIdade(*ctx);
    }
    // F12; what it alone spends is added to `gasto`.
    bool confirmar(Consumo& gasto) {
        const Consumo antes = consumo();
        btnConfirmaClick(*ctx);
        gasto += consumo() - antes;
        return ctx->ui.textoMensagem() == QStringLiteral("CONFIRMADO!");
    }
    std::string porque() const {
        return QString(ctx->ui.textoMensagem() + QLatin1Char(' ') + ctx->ui.textoMensagemTecnica())
            .toStdString();
    }
};

// A station of the demo plant on one of its lots, the animals its documents in turn (each read
// ends as the plant's data make it end: "Brinco OK" or an anomaly of the document), then the
// species from the reader, the stamp chosen in its list, F12. Once every document of the lot is
// registered, the lot's registrations of the day are removed (outside the timing) and the round
// starts again.
struct EstacaoDemo {
    db::Connection conn;
    // The lot dialog answers with the row of the station's lot.
    modal::ScriptedDoor modal;
    int lote = hostdb::demo::kLotIds[0];
    QString linhaDoLote() {
        db::Query q(conn, sqlPesquisaLote());
        q.bind(QStringLiteral("EMPRESA"), ctx->Parametros.defaultCompany.toString());
        q.bind(QStringLiteral("DATA_ABATE"), Value(ctx->dataAbate()));
        q.open();
        for (int i = 0; !q.eof(); q.next(), ++i)
            if (q.field(QStringLiteral("ID_LOTE_ABATE")).toInt() == lote)
                return QStringLiteral("row %1").arg(i + 1);
        return QStringLiteral("row 1");
    }
    std::unique_ptr<StationContext> ctx;
    QStringList documentos;
    int lidos = 0;
    long long pidServidor = 0;
    std::map<QString, long long> desfechos; // what the reads ended with
    long long corrigidos = 0;               // animals whose band or sex the operator typed
    Consumo leitura, f12;                   // what the reads and the confirmations spent

    EstacaoDemo(const Banco& banco, int lote) {
        this->lote = lote;
        banco.configurar(conn);
        conn.open();
        db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:EMPRESA); END;"),
                    {{QStringLiteral("EMPRESA"), Value(hostdb::demo::kCompany)}});
        ctx = std::make_unique<StationContext>(conn, modal);
        instalarControlador(*ctx);
        ctx->imprimirEtiqueta = [](StationContext&) {};
        FormShow(*ctx);
        modal.answers = {linhaDoLote()};
        int f3 = VK_F3;
        FormKeyDown(*ctx, f3, {});
        documentos = bench::documentosDoLote(conn, lote);
        pidServidor = pidDoServidor(conn, banco);
    }
    Consumo consumo() const { return consumoDe(conn, pidServidor); }
    bool rodadaCompleta() const { return documentos.isEmpty() || lidos == documentos.size(); }
    // Every document of the lot registered: the day starts again for this lot.
    void recomecar() {
        const std::vector<db::Bind> lote{{QStringLiteral("LOTE"), Value(this->lote)}};
        conn.startTransaction();
        db::execute(conn,
                    QStringLiteral("DELETE FROM VEXOR_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE IN "
                                   "(SELECT ID_REGISTRO_ABATE FROM VEXOR_PEC.REGISTRO_ABATE WHERE "
                                   "ID_LOTE_ABATE = :LOTE)"),
                    lote);
        db::execute(conn, QStringLiteral("DELETE FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = :LOTE"),
                    lote);
        conn.commit();
        lidos = 0;
    }
    // The ear tag read at F2 and the classification by reader and keys.
    void ler() {
        const Consumo antes = consumo();
        ComDataPacketPacket(*ctx, documentos.value(lidos++));
        ++desfechos[ctx->ui.textoMensagem()];
        ComDataPacketPacket(*ctx, QStringLiteral("G1"));
        // No species admits the document's band (or sex): the operator types them, as the
        // plant's own rules leave nothing else to confirm with.
        bool corrigido = false;
        for (const char* sexo : {"", "S1"}) {
            if (!ctx->RegistroAbate.especie.idEspecieGado.isNull())
                break;
            if (*sexo)
                ComDataPacketPacket(*ctx, QString::fromLatin1(sexo));
            ComDataPacketPacket(*ctx, QStringLiteral("I2"));
            ComDataPacketPacket(*ctx, QStringLiteral("G1"));
            corrigido = true;
        }
        corrigidos += corrigido ? 1 : 0;
        int k = VK_F10;
        FormKeyDown(*ctx, k, {});
        LookupState& carimbo = ctx->ui.lookups[QStringLiteral("dblkCarimbo")];
        if (!carimbo.rows.empty())
            carimbo.key = carimbo.rows.front()[size_t(carimbo.columnIndex(carimbo.keyField))];
        int enter = VK_RETURN;
        LookupKeyDown(*ctx, QStringLiteral("dblkCarimbo"), enter, QChar(), {});
        leitura += consumo() - antes;
    }
    bool confirmar() {
        const Consumo antes = consumo();
        int f12k = VK_F12;
        FormKeyDown(*ctx, f12k, {});
        f12 += consumo() - antes;
        return ctx->ui.textoMensagem() == QStringLiteral("CONFIRMADO!") ||
               ctx->operacaoTela.atalhoAcionado == VK_F2;
    }
    std::string porque() const {
        return QStringLiteral("%1 | %2 | passo %3 | brinco %4 | %5")
            .arg(ctx->ui.textoMensagem(), ctx->ui.textoMensagemTecnica())
            .arg(ctx->operacaoTela.atalhoAcionado)
            .arg(documentos.value(lidos - 1), QString::fromStdString(rotulo()))
            .toStdString();
    }
    // "28 documentos; 61%: "Brinco OK"; ..."
    std::string rotulo() const {
        long long n = 0;
        for (const auto& [m, v] : desfechos)
            n += v;
        QStringList partes;
        for (const auto& [mensagem, vezes] : desfechos)
            partes << QStringLiteral("%1%: \"%2\"")
                          .arg(qRound(100.0 * double(vezes) / double(std::max(1LL, n))))
                          .arg(mensagem);
        return QString(QString::number(documentos.size()) +
                       QStringLiteral(" documentos, %1 corrigidos; ").arg(corrigidos) +
                       partes.join(QStringLiteral("; ")))
            .toStdString();
    }
};

// Per unit of work: statements and round trips (the layer's counters), and the CPU time spent
// by the station's thread and by its server process.
void contar(benchmark::State& state, const Consumo& total, long long unidades) {
    const double n = double(std::max(1LL, unidades));
    state.counters["statements"] = benchmark::Counter(double(total.statements) / n);
    state.counters["round_trips"] = benchmark::Counter(double(total.idas) / n);
    state.counters["client_cpu_us"] = benchmark::Counter(double(total.clienteNs) / n / 1000.0);
    state.counters["server_cpu_us"] = benchmark::Counter(double(total.servidorNs) / n / 1000.0);
}

// One statement, one row. With a bind the statement is prepared (Qt's PostgreSQL driver
// prepares, executes and deallocates it); without one it is sent as text.
void BM_IdaEVolta(benchmark::State& state, Motor motor) {
    try {
        Estacao e(novoBanco(motor, QStringLiteral("ida"), 0));
        const bool comBind = state.range(0) != 0;
        const Consumo antes = e.consumo();
        for (auto _ : state) {
            if (comBind)
                benchmark::DoNotOptimize(
                    db::selectValue(e.conn, QStringLiteral("SELECT 1 UM FROM DUAL WHERE 1 = :UM"),
                                    {{QStringLiteral("UM"), Value(1)}}));
            else
                benchmark::DoNotOptimize(db::selectValue(e.conn, QStringLiteral("SELECT 1 UM FROM DUAL")));
        }
        contar(state, e.consumo() - antes, state.iterations());
    } catch (const Error& erro) {
        state.SkipWithError(erro.message().toStdString().c_str());
    }
}

// One confirmation per iteration, counted; the animal's preparation is outside the timing.
void confirmarACadaVolta(benchmark::State& state, Estacao& e) {
    long long n = 0;
    Consumo gasto;
    for (auto _ : state) {
        state.PauseTiming();
        e.prepararAnimal();
        state.ResumeTiming();
        ++n;
        if (!e.confirmar(gasto)) {
            state.SkipWithError(e.porque().c_str());
            break;
        }
    }
    contar(state, gasto, n);
}

void BM_Confirmacao(benchmark::State& state, Motor motor) {
    try {
        Estacao e(novoBanco(motor, QStringLiteral("uma"), state.range(0)));
        confirmarACadaVolta(state, e);
    } catch (const Error& erro) {
        state.SkipWithError(erro.message().toStdString().c_str());
    }
}

// "Sequências Geradas" shown and the day already holding state.range(0) registrations.
void BM_ConfirmacaoNoDia(benchmark::State& state, Motor motor) {
    try {
        Banco banco = novoBanco(motor, QStringLiteral("dia%1").arg(state.range(0)), 0);
#ifdef PCR1_BENCH_POSTGRES
        if (motor == Motor::PostgreSQL) {
            // The database of a benchmark outlives its runs: the day is written once.
            static QSet<long long> feitos;
            if (!feitos.contains(state.range(0)))
                registrosDoDiaPostgres(banco, state.range(0));
            feitos.insert(state.range(0));
        } else
#endif
            registrosDoDia(banco.arquivo, state.range(0));
        Estacao e(banco);
        e.ctx->ui[QStringLiteral("pnlSequenciaGerada")].visible = true;
        AtualizarSequenciasGeradas(*e.ctx); // as choosing the lot does
        confirmarACadaVolta(state, e);
    } catch (const Error& erro) {
        state.SkipWithError(erro.message().toStdString().c_str());
    }
}

// One registration row (the table, its indexes and the commit): the floor of a confirmation.
void BM_InsertCommitPuro(benchmark::State& state, Motor motor) {
    try {
        Estacao e(novoBanco(motor, QStringLiteral("puro"), state.range(0)));
        const Consumo antes = e.consumo();
        for (auto _ : state) {
            e.conn.startTransaction();
            db::execute(e.conn,
                        QStringLiteral("INSERT INTO VEXOR_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, "
                                       "CODIGO_EMPRESA, ID_LOTE_ABATE) VALUES (:ID, :DIA, 1, 1)"),
                        {{QStringLiteral("ID"), Value(double(95000000 + proximoBrinco()))},
                         {QStringLiteral("DIA"), Value(kDia)}});
            e.conn.commit();
        }
        contar(state, e.consumo() - antes, state.iterations());
    } catch (const Error& erro) {
        state.SkipWithError(erro.message().toStdString().c_str());
    }
}

// Failures of stations working at once: how many, and the first one's reason.
struct Falhas {
    std::atomic<int> n{0};
    std::string primeira;
    std::mutex m;
    void operator()(const std::string& porque) {
        std::lock_guard<std::mutex> l(m);
        if (n++ == 0)
            primeira = porque;
    }
};

// `estacoes` stations at once, each on its own thread (a Qt SQL connection belongs to its
// thread): each is built by `criar(i)` (one that fails is counted and sits out), then all start
// together on `trabalhar(estacao, i)`. Returns the seconds from that start until the last ends.
template <class E, class Criar, class Trabalhar>
double juntas(int estacoes, Falhas& falhou, Criar criar, Trabalhar trabalhar) {
    std::latch prontas(estacoes + 1);
    std::vector<std::thread> ts;
    for (int i = 0; i < estacoes; ++i)
        ts.emplace_back([&, i] {
            std::unique_ptr<E> e;
            try {
                e = criar(i);
            } catch (const Error& erro) {
                falhou(erro.message().toStdString());
            }
            prontas.arrive_and_wait();
            if (e)
                trabalhar(*e, i);
        });
    prontas.arrive_and_wait();
    const auto inicio = std::chrono::steady_clock::now();
    for (auto& t : ts)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Throughput of N stations on one database, each with its own connection on its own thread,
// all of one company (they queue on its parameter row) or each of its own (they do not). The
// clock starts once every station is connected, so connecting is not part of the figure.
void BM_Estacoes(benchmark::State& state, Motor motor) {
    constexpr int kPorEstacao = 25;
    const int estacoes = int(state.range(1));
    const bool cadaUmaSuaEmpresa = state.range(2) > 1;
    Banco banco;
    try {
        banco = novoBanco(motor, QStringLiteral("estacoes%1_%2").arg(estacoes).arg(state.range(2)),
                          state.range(0));
    } catch (const Error& erro) {
        state.SkipWithError(erro.message().toStdString().c_str());
        return;
    }
    Falhas falhou;
    Consumo total;
    std::mutex m;
    for (auto _ : state) {
        state.SetIterationTime(juntas<Estacao>(
            estacoes, falhou,
            [&](int i) {
                return std::make_unique<Estacao>(banco, cadaUmaSuaEmpresa ? 1 + i % kEmpresas : 1);
            },
            [&](Estacao& e, int) {
                Consumo gasto;
                for (int k = 0; k < kPorEstacao; ++k) {
                    e.prepararAnimal();
                    if (!e.confirmar(gasto))
                        falhou(e.porque());
                }
                std::lock_guard<std::mutex> l(m);
                total += gasto;
            }));
    }
    if (falhou.n)
        state.SkipWithError(("confirmação falhou: " + falhou.primeira).c_str());
    const long long confirmacoes = state.iterations() * estacoes * kPorEstacao;
    state.SetItemsProcessed(confirmacoes);
    contar(state, total, confirmacoes);
}

// The demo plant's real configuration: one animal per iteration (its read and classification
// outside the timing, F12 timed). Counters: the confirmation's statements and round trips, and
// (read_*) those of the read and classification that came before it.
void BM_ConfirmacaoPlanta(benchmark::State& state, Motor motor) {
    std::unique_ptr<EstacaoDemo> e;
    try {
        e = std::make_unique<EstacaoDemo>(bancoDemo(motor), hostdb::demo::kLotIds[0]);
    } catch (const Error& erro) {
        state.SkipWithError(erro.message().toStdString().c_str());
        return;
    }
    if (e->documentos.isEmpty()) {
        state.SkipWithError("o lote do demo não tem documentos");
        return;
    }
    long long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (e->rodadaCompleta())
            e->recomecar();
        e->ler();
        state.ResumeTiming();
        ++n;
        if (!e->confirmar()) {
            state.SkipWithError(e->porque().c_str());
            break;
        }
    }
    contar(state, e->f12, n);
    const double d = double(std::max(1LL, n));
    state.counters["read_statements"] = benchmark::Counter(double(e->leitura.statements) / d);
    state.counters["read_round_trips"] = benchmark::Counter(double(e->leitura.idas) / d);
    state.SetLabel(e->rotulo());
}

// S stations of the demo plant on one database, each on a lot of its own, doing full cycles
// (read, classification, F12) through every document of their lot, timed from the moment all
// are connected and their lots cleared. Counters per cycle; "duplicadas" is the number of
// registrations of the day sharing a slaughter sequence (must be 0).
void BM_CiclosPlanta(benchmark::State& state, Motor motor) {
    const int estacoes = int(state.range(0));
    Banco banco;
    try {
        banco = bancoDemo(motor);
    } catch (const Error& erro) {
        state.SkipWithError(erro.message().toStdString().c_str());
        return;
    }
    Falhas falhou;
    std::string rotulo;
    std::mutex m;
    long long ciclos = 0;
    Consumo f12, leitura;
    QDate dia;
    for (auto _ : state) {
        state.SetIterationTime(juntas<EstacaoDemo>(
            estacoes, falhou,
            [&](int i) {
                auto e = std::make_unique<EstacaoDemo>(banco, hostdb::demo::kLotIds[i % 4]);
                e->recomecar();
                return e;
            },
            [&](EstacaoDemo& e, int i) {
                while (!e.rodadaCompleta()) {
                    e.ler();
                    if (!e.confirmar())
                        falhou(e.porque());
                }
                std::lock_guard<std::mutex> l(m);
                f12 += e.f12;
                leitura += e.leitura;
                ciclos += e.documentos.size();
                dia = e.ctx->dataAbate();
                if (i == 0)
                    rotulo = e.rotulo();
            }));
    }
    double duplicadas = -1;
    try {
        db::Connection c;
        banco.configurar(c);
        c.open();
        duplicadas =
            db::selectValue(c,
                            QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT SEQUENCIA_ABATE) N FROM "
                                           "VEXOR_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :DIA AND "
                                           "CODIGO_EMPRESA = :EMPRESA"),
                            {{QStringLiteral("DIA"), Value(dia)},
                             {QStringLiteral("EMPRESA"), Value(hostdb::demo::kCompany)}})
                .toDouble();
    } catch (const Error& erro) {
        falhou(erro.message().toStdString());
    }
    if (falhou.n)
        state.SkipWithError(("confirmação falhou: " + falhou.primeira).c_str());
    state.SetItemsProcessed(ciclos);
    contar(state, f12, ciclos);
    const double d = double(std::max(1LL, ciclos));
    state.counters["read_statements"] = benchmark::Counter(double(leitura.statements) / d);
    state.counters["read_round_trips"] = benchmark::Counter(double(leitura.idas) / d);
    state.counters["duplicadas"] = benchmark::Counter(duplicadas);
    state.SetLabel(rotulo);
}

void registrar(Motor motor, const std::vector<long long>& historicos) {
    const std::string sufixo = std::string("/") + nomeDoMotor(motor);
    const auto com = [&](const char* nome, void (*fn)(benchmark::State&, Motor)) {
        return benchmark::RegisterBenchmark((nome + sufixo).c_str(), fn, motor);
    };
    com("BM_IdaEVolta", BM_IdaEVolta)
        ->Arg(0)
        ->Arg(1)
        ->ArgName("binds")
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    com("BM_ConfirmacaoPlanta", BM_ConfirmacaoPlanta)->Unit(benchmark::kMillisecond)->UseRealTime();
    com("BM_CiclosPlanta", BM_CiclosPlanta)
        ->Arg(1)
        ->Arg(4)
        ->ArgName("estacoes")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    com("BM_ConfirmacaoNoDia", BM_ConfirmacaoNoDia)
        ->Arg(0)
        ->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->ArgName("registros_do_dia")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (long long h : historicos) {
        com("BM_Confirmacao", BM_Confirmacao)
            ->Arg(h)
            ->ArgName("historico")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        com("BM_InsertCommitPuro", BM_InsertCommitPuro)
            ->Arg(h)
            ->ArgName("historico")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        com("BM_Estacoes", BM_Estacoes)
            ->Args({h, 1, 1})
            ->Args({h, 4, 1})
            ->Args({h, 4, kEmpresas})
            ->ArgNames({"historico", "estacoes", "empresas"})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(10);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<long long> historicos{0};
    if (linhasDeHistorico() > 0)
        historicos.push_back(linhasDeHistorico());
    registrar(Motor::SQLite, historicos);
#ifdef PCR1_BENCH_POSTGRES
    auto s = std::make_unique<test::PgServer>();
    if (s->start(QStringLiteral("bench"))) {
        fprintf(stderr, "PostgreSQL %s on socket %s\n", qPrintable(test::PgServer::findBinDir()),
                qPrintable(s->socketDir()));
        servidor() = std::move(s);
        registrar(Motor::PostgreSQL, {0});
    } else {
        fprintf(stderr, "PostgreSQL half left out: the server did not start: %s\n", qPrintable(s->error()));
    }
#else
    fprintf(stderr,
            "PostgreSQL half left out: built without the test server (configure with PCR1_TESTING=ON)\n");
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef PCR1_BENCH_POSTGRES
    servidor().reset();
#endif
    return 0;
}
