// The layer's cost over the bare sqlite3 API, on one database file in one run:
// a parameterised one-row select, an insert with its commit, and the translation of a
// statement the first time and from the cache.
#include "platform/db/OracleFunctions.h"
#include "platform/db/OracleTranslator.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace pcr1;

namespace {

// Pairs of benchmarks run the same work through db::Connection and db::Query and then through raw
// sqlite3 calls, so the difference between their times is what the layer adds. The select and
// insert pairs share one Db, built on the first call to database() and holding a layer connection
// and a bare handle on the same file. Selects cycle through the kRows seeded ids, while both
// insert benchmarks draw new ids from the shared nextId, so they never collide. The two
// translation benchmarks touch no database.
constexpr int kRows = 10000;

// Member order matters: path is initialised from dir, and conn is destroyed before dir removes the
// directory. The bare handle is closed in the destructor body, ahead of all members.
struct Db {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    db::Connection conn;
    sqlite3* bare = nullptr;
    // First id free after the seeded rows, 10001. It lives in the shared fixture because the
    // library may call a benchmark function several times, and a repeated id would break the
    // primary key.
    long long nextId = kRows + 1;

    Db() {
        conn.setParam(QStringLiteral("Database"), path);
        conn.setParam(QStringLiteral("Create"), QStringLiteral("1"));
        conn.open();
        conn.execute(
            QStringLiteral("CREATE TABLE VEXOR_PEC.BENCH (ID NUMBER(10) NOT NULL, NOME VARCHAR2(40), "
                           "VALOR NUMBER(12,2), DATA DATE, CONSTRAINT PK_BENCH PRIMARY KEY (ID))"));
        // One transaction covers all the seed rows; outside one, SQLite commits every insert on
        // its own, which makes 10000 of them slow.
        conn.startTransaction();
        db::Query ins(
            conn, QStringLiteral("INSERT INTO VEXOR_PEC.BENCH (ID, NOME, VALOR, DATA) VALUES (:ID, :NOME, "
                                 ":VALOR, :DATA)"));
        // The same Query is rebound for each row; i = 4 gives ID 4, NOME "ANIMAL 4" and VALOR 5.0.
        for (int i = 1; i <= kRows; ++i) {
            ins.bind(QStringLiteral("ID"), i);
            ins.bind(QStringLiteral("NOME"), QStringLiteral("ANIMAL %1").arg(i));
            ins.bind(QStringLiteral("VALOR"), i * 1.25);
            ins.bind(QStringLiteral("DATA"), QDate(2024, 5, 17));
            ins.execute();
        }
        conn.commit();
        // Opened after the commit and without SQLITE_OPEN_CREATE, so this handle can only attach
        // to the file that conn has already created and filled. sqlite3 expects the file name in
        // UTF-8.
        sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr);
        // Two connections write to one file, so a locked database is waited for up to 15 seconds
        // instead of returning SQLITE_BUSY at once.
        sqlite3_busy_timeout(bare, 15000);
        // SQLite keeps foreign key enforcement per connection, so this handle has to ask for it
        // itself.
        sqlite3_exec(bare, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    ~Db() { sqlite3_close_v2(bare); }
};

// The static is built on the first call. Callers fetch it before their timed loop, so seeding is
// not measured.
Db& database() {
    static Db d;
    return d;
}

const char* kSelectOracle = "SELECT NOME, VALOR, DATA FROM VEXOR_PEC.BENCH WHERE ID = :ID";
// The dot is part of the table name here, hence the quotes; unquoted, SQLite would look for a
// table BENCH in an attached database called VEXOR_PEC.
const char* kSelectSqlite = "SELECT NOME, VALOR, DATA FROM \"VEXOR_PEC.BENCH\" WHERE ID = :ID";
const char* kInsertOracle =
    "INSERT INTO VEXOR_PEC.BENCH (ID, NOME, VALOR, DATA) VALUES (:ID, :NOME, :VALOR, :DATA)";
const char* kInsertSqlite =
    "INSERT INTO \"VEXOR_PEC.BENCH\" (ID, NOME, VALOR, DATA) VALUES (:ID, :NOME, :VALOR, :DATA)";

void BM_SelectOneRow_Layer(benchmark::State& state) {
    Db& d = database();
    int id = 0;
    for (auto _ : state) {
        // Built inside the loop on purpose of the measure: construction, binding, opening and
        // field lookup by name all count in each iteration.
        db::Query q(d.conn, QString::fromLatin1(kSelectOracle));
        q.bind(QStringLiteral("ID"), 1 + (id++ % kRows));
        q.open();
        benchmark::DoNotOptimize(q.field(QStringLiteral("NOME")).toString());
        benchmark::DoNotOptimize(q.field(QStringLiteral("VALOR")).toDouble());
        benchmark::DoNotOptimize(q.field(QStringLiteral("DATA")).toDateTime());
    }
}
BENCHMARK(BM_SelectOneRow_Layer);

// The bare API as a careful program would use it: one prepared statement, reset per use,
// values read into Qt types like the layer hands them out.
void BM_SelectOneRow_Bare(benchmark::State& state) {
    Db& d = database();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.bare, kSelectSqlite, -1, &st, nullptr);
    int id = 0;
    for (auto _ : state) {
        // Ids run from 1 to 10000 and wrap: id 0 binds 1, id 9999 binds 10000, id 10000 binds 1
        // again.
        sqlite3_bind_int64(st, 1, 1 + (id++ % kRows));
        if (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
            // SQLite has no date type, so the text is parsed with the layer's own function and
            // both sides pay for the conversion.
            benchmark::DoNotOptimize(db::oracle::parseStoredDate(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))));
        }
        // The reset ends the read that the statement holds open and allows the next bind. It must
        // follow the QString copies, because it invalidates the column text pointers.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_SelectOneRow_Bare);

void BM_InsertCommit_Layer(benchmark::State& state) {
    Db& d = database();
    for (auto _ : state) {
        d.conn.startTransaction();
        db::Query q(d.conn, QString::fromLatin1(kInsertOracle));
        q.bind(QStringLiteral("ID"), d.nextId++);
        q.bind(QStringLiteral("NOME"), QStringLiteral("NOVO"));
        q.bind(QStringLiteral("VALOR"), 10.5);
        q.bind(QStringLiteral("DATA"), QDate(2024, 5, 17));
        q.execute();
        d.conn.commit();
    }
}
BENCHMARK(BM_InsertCommit_Layer);

void BM_InsertCommit_Bare(benchmark::State& state) {
    Db& d = database();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.bare, kInsertSqlite, -1, &st, nullptr);
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at the start, so any wait for it happens here and not at
        // the insert.
        sqlite3_exec(d.bare, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(st, 1, d.nextId++);
        // SQLITE_STATIC tells sqlite3 not to copy the text, which suits a literal that outlives
        // the statement.
        sqlite3_bind_text(st, 2, "NOVO", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 3, 10.5);
        sqlite3_bind_text(st, 4, "2024-05-17 00:00:00", -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(d.bare));
        // Binding to a statement that was stepped and not reset fails with SQLITE_MISUSE, so this
        // has to come before the next iteration's binds.
        sqlite3_reset(st);
        sqlite3_exec(d.bare, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_InsertCommit_Bare);

// A statement of the size the station sends (the lot query of the lot dialog).
const QString kLotQuery = QStringLiteral(
    "SELECT L.ID_LOTE_ABATE, L.SEQUENCIA SEQUENCIA_LOTE, NVL(L.QUANTIDADE_CABECAS, 0) QUANTIDADE_CABECAS,\n"
    "       VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS(L.ID_LOTE_ABATE) CURRAIS,\n"
    "       DECODE(D.SIGLA, NULL, 'SEM', D.SIGLA) SIGLA_DESTINO,\n"
    "       SUM(NVL(L.QUANTIDADE_CABECAS, 0)) OVER (ORDER BY L.SEQUENCIA ROWS UNBOUNDED PRECEDING) "
    "MAXIMA_SEQ_LOTE,\n"
    "       RPAD(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), 12) || ' ' || O.ID_ORDEM_COMPRA_GADO DESCRICAO\n"
    "  FROM VEXOR_PEC.LOTE_ABATE L\n"
    "  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO\n"
    "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE\n"
    " WHERE L.DATA_ABATE = TRUNC(SYSDATE) AND O.CODIGO_EMPRESA = :EMPRESA\n"
    " ORDER BY L.SEQUENCIA, L.ID_LOTE_ABATE DESC");

void BM_Translate_FirstTime(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(db::OracleToSqlite::translateUncached(kLotQuery));
}
BENCHMARK(BM_Translate_FirstTime);

void BM_Translate_Cached(benchmark::State& state) {
    db::OracleToSqlite t;
    // This untimed call fills the cache, so the loop measures repeats alone.
    t.translate(kLotQuery);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.translate(kLotQuery));
}
BENCHMARK(BM_Translate_Cached);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows; whatever is left is reported and ends the
    // run with code 1.
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
