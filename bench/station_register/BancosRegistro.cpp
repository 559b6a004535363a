/*
 * Creates and fills the databases, one path per engine, and hands each back as a Banco, which
 * holds only the connection settings, so any number of stations can connect to it later. The
 * schema and the seed rows go through the product's own connection layer, while bulk rows are
 * written in the engine's own SQL. Id ranges are kept apart so that the sets can share a database:
 * seeded lots are 1 to 4, the day's lots start above 8000000 and past lots above 9000000. SQLite
 * files are new at each call, whereas a PostgreSQL database from novoBanco is kept by name and
 * reused with whatever rows earlier runs left in it.
 */
#include "BancosRegistro.h"

#include "hostdb/EmbeddedRoutines.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "support/PlantaDemo.h"
#include "tests/fixtures/HostDb.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace pcr1::bench {

const char* nomeDoMotor(Motor m) {
    return m == Motor::SQLite ? "sqlite" : "postgresql";
}

// Created at the first call and removed with its contents when the process exits; every SQLite
// file made here, the grown models included, lives in it.
QTemporaryDir& pasta() {
    static QTemporaryDir d;
    return d;
}

#ifdef PCR1_BENCH_POSTGRES
// Hands out the owner itself, so main can fill it and reset it. It is null until then, and the
// PostgreSQL paths below dereference it, so the server must be started before any of their
// benchmarks runs.
std::unique_ptr<test::PgServer>& servidor() {
    static std::unique_ptr<test::PgServer> s;
    return s;
}
#endif

// Unset or empty gives the default; text that is not a number converts to 0, which main takes as
// no grown history.
long long linhasDeHistorico() {
    const QByteArray v = qgetenv("PCR1_BENCH_ROWS");
    return v.isEmpty() ? 1000000 : v.toLongLong();
}

// Atomic because stations on several threads draw from it at once. The first value is 1.
long long proximoBrinco() {
    static std::atomic<long long> n{0};
    return ++n;
}

namespace {

// Past days: `n` registrations over a thousand days, a hundred to a lot.
void crescer(const QString& arquivo, long long n) {
    // At least one lot, so that the modulo below has a divisor: 50 registrations give 1 lot,
    // 1000000 give 10000.
    const long long lotes = std::max(1LL, n / 100);
    // Only a percent sign directly followed by a digit is a placeholder, so "% 1000" survives as
    // SQL's modulo. Row 1234 falls 234 days after the first date.
    const QString dia = QStringLiteral("date('2020-01-01', '+' || (%1 % 1000) || ' days') || ' 00:00:00'");
    // A registration takes its date from its lot's number, so both agree. With 10000 lots,
    // registration 25003 goes to lot 9005004, whose number 5004 gives day 4 for the two of them,
    // and its sequence is 1 + 25003 / 10000 = 3.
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
    bench::executarNoArquivo(arquivo, sql, "growing the database");
}

} // namespace

// `n` registrations of company 1 already made on the bench's day, with an age band (what
// "Sequências Geradas" lists), written straight into the file; the sequence of the ids is moved
// past them, as the station's own registrations come after.
void registrosDoDia(const QString& arquivo, long long n) {
    // A hundred heads to a lot, as at a plant; the station confirms on a lot of its own.
    const QString sql =
        QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1 / 100 + 1)"
            " INSERT INTO \"VEXOR_PEC.LOTE_ABATE\" (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, "
            "SEQUENCIA, NUMERO_LOTE, ID_DESTINO_ABATE)"
            " SELECT 8000000 + i, 1, '2026-03-10 00:00:00', 10 + i, 10 + i, 1 FROM k WHERE %1 > 0;"
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
            " INSERT INTO \"VEXOR_PEC.REGISTRO_ABATE\" (ID_REGISTRO_ABATE, DATA_ABATE, "
            "CODIGO_EMPRESA, NUMERO_BRINCO, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, ID_IDADE, "
            "RESULTADO_CLASSIFICACAO, MANUAL)"
            " SELECT 80000000 + i, '2026-03-10 00:00:00', 1, '07' || printf('%014d', i), 8000001 + i / 100,"
            " i, 'M', 1,"
            " 'EX', 0 FROM k WHERE %1 > 0;"
            "UPDATE PCR1_SEQUENCE SET VALUE = 90000000 WHERE NAME = 'VEXOR_PEC.SQ_REGISTRO_ABATE';"
            "COMMIT;")
            .arg(n);
    // The recursive list yields its first row even for n = 0, hence the "> 0" conditions above.
    // For n = 1000 there are 11 lots, since registration 99 goes to lot 8000001 and registration
    // 1000 to lot 8000011.
    bench::executarNoArquivo(arquivo, sql, "registering the day");
}

#ifdef PCR1_BENCH_POSTGRES
// The same day on the PostgreSQL server, in its own SQL (set-up, not the product).
void registrosDoDiaPostgres(const Banco& banco, long long n) {
    const QString nome = QStringLiteral("bench-dia-%1").arg(n);
    {
        // The inner block makes the connection object and its queries end before removeDatabase,
        // which Qt requires of a connection no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        db.setHostName(banco.params.value(QStringLiteral("HOSTNAME")));
        db.setPort(banco.params.value(QStringLiteral("PORT")).toInt());
        db.setUserName(banco.params.value(QStringLiteral("USER_NAME")));
        db.setDatabaseName(banco.params.value(QStringLiteral("DATABASE")));
        if (!db.open())
            throw Error(db.lastError().text());
        // After setval the next id drawn is 90000001, clear of the rows written here. ANALYZE
        // gives the planner statistics that include the bulk rows.
        const QString sql =
            QStringLiteral(
                "INSERT INTO vexor_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, sequencia, "
                "numero_lote, id_destino_abate)"
                " SELECT 8000000 + i, 1, TIMESTAMP '2026-03-10 00:00:00', 10 + i, 10 + i, 1"
                " FROM generate_series(1, %1 / 100 + 1) i WHERE %1 > 0;"
                "INSERT INTO vexor_pec.registro_abate (id_registro_abate, data_abate, codigo_empresa, "
                "numero_brinco, id_lote_abate, sequencia_abate, sexo, id_idade, resultado_classificacao, "
                "manual)"
                " SELECT 80000000 + i, TIMESTAMP '2026-03-10 00:00:00', 1, '07' || lpad(i::text, 14, '0'),"
                " 8000001 + i / 100, i, 'M', 1, 'EX', 0 FROM generate_series(1, %1) i WHERE %1 > 0;"
                "SELECT setval('vexor_pec.sq_registro_abate', 90000000);"
                "ANALYZE;")
                .arg(n);
        // Each statement runs and commits by itself, so a failure leaves the earlier ones in
        // place. Splitting this way requires that no literal in the text contains a semicolon.
        for (const QString& comando : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QSqlQuery q(db);
            if (!q.exec(comando))
                throw Error(QStringLiteral("registering the day: ") + q.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(nome);
}
#endif

namespace {

// The plant's minimum for a confirmation, for companies 1 to 4 (the stations of different
// companies lock different parameter rows): parameters, a destination, a purchase order and a
// lot per company (lot k belongs to company k).
void semear(db::Connection& c) {
    fixtures::Builder b(c);
    // The generated id is kept because every lot below points to this destination.
    const qint64 destino =
        b.insert(QStringLiteral("VEXOR_PEC.DESTINO_ABATE"), QStringLiteral("ID_DESTINO_ABATE"),
                 {{QStringLiteral("SIGLA"), QStringLiteral("UE")}});
    b.insert(QStringLiteral("VEXOR_PEC.IDADE"), QStringLiteral("ID_IDADE"),
             {{QStringLiteral("CODIGO_IDADE"), QStringLiteral("2")},
              {QStringLiteral("DESCRICAO"), QStringLiteral("13 A 24 MESES")},
              {QStringLiteral("MESES_INICIO"), 13},
              {QStringLiteral("MESES_FIM"), 24}});
    // Ids are set to the company number on purpose: a station uses its company number as its lot
    // id, and the bulk rows refer to purchase order 1.
    for (int k = 1; k <= kEmpresas; ++k) {
        b.insert(QStringLiteral("VEXOR_PEC.PARAMETROS"), {{QStringLiteral("CODIGO_EMPRESA"), k}});
        b.insert(QStringLiteral("VEXOR_PEC.ORDEM_COMPRA_GADO"),
                 {{QStringLiteral("ID_ORDEM_COMPRA_GADO"), k},
                  {QStringLiteral("CODIGO_EMPRESA"), k},
                  {QStringLiteral("DATA_ABATE"), Value(kDia)}});
        b.insert(QStringLiteral("VEXOR_PEC.LOTE_ABATE"), {{QStringLiteral("ID_LOTE_ABATE"), k},
                                                          {QStringLiteral("ID_ORDEM_COMPRA_GADO"), k},
                                                          {QStringLiteral("DATA"), Value(kDia)},
                                                          {QStringLiteral("SEQUENCIA"), k},
                                                          {QStringLiteral("NUMERO_LOTE"), k},
                                                          {QStringLiteral("ID_DESTINO_ABATE"), destino}});
    }
}

Banco novoArquivo(const QString& nome, long long historico) {
    static int serie = 0;
    Banco b;
    // The running number keeps files apart even when the runner asks for the same name again.
    b.arquivo = pasta().filePath(QString::number(++serie) + nome);
    hostdb::registerEmbeddedRoutines();
    // Growing takes a while and the runner calls each benchmark several times: grow once, copy.
    const QString modelo = pasta().filePath(QStringLiteral("modelo-%1.db").arg(historico));
    if (historico > 0 && QFile::exists(modelo)) {
        QFile::copy(modelo, b.arquivo);
        return b;
    }
    db::Connection c;
    b.configurar(c);
    c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
    c.open();
    fixtures::createHostSchema(c);
    semear(c);
    if (historico > 0) {
        // Closed first, because crescer writes to the file directly and the copy that follows must
        // hold everything.
        c.close();
        crescer(b.arquivo, historico);
        QFile::copy(b.arquivo, modelo);
    }
    return b;
}

#ifdef PCR1_BENCH_POSTGRES
// One database per benchmark on the shared server, built at its first run and kept for the
// others (building the schema takes longer than a run).
Banco bancoPostgres(const QString& nome) {
    // A name is entered only after the seeding succeeds, so a half-built database is never handed
    // out from here. Callers put whatever distinguishes their data into the name, such as the
    // day's count.
    static QMap<QString, Banco> feitos;
    if (feitos.contains(nome))
        return feitos.value(nome);
    test::PgServer& s = *servidor();
    if (!s.createDatabase(nome))
        throw Error(s.error());
    Banco b;
    b.motor = Motor::PostgreSQL;
    b.params = s.socketParams();
    b.params.insert(QStringLiteral("DATABASE"), nome);
    db::Connection c;
    b.configurar(c);
    c.open();
    fixtures::createHostSchema(c);
    semear(c);
    feitos.insert(nome, b);
    return b;
}
#endif

} // namespace

Banco novoBanco(Motor motor, const QString& nome, long long historico) {
#ifdef PCR1_BENCH_POSTGRES
    // `historico` has no effect on this branch, and `nome` identifies the database; for SQLite it
    // is just the end of a file name.
    if (motor == Motor::PostgreSQL)
        return bancoPostgres(nome);
#else
    Q_UNUSED(motor);
#endif
    return novoArquivo(nome + QStringLiteral(".db"), historico);
}

// Unlike novoBanco, gives a new database at each call on either engine, so no run sees another's
// registrations.
Banco bancoDemo(Motor motor) {
    static int serie = 0;
    Banco b;
#ifdef PCR1_BENCH_POSTGRES
    if (motor == Motor::PostgreSQL) {
        const QString nome = QStringLiteral("demo%1").arg(++serie);
        test::PgServer& s = *servidor();
        if (!s.createDatabase(nome))
            throw Error(s.error());
        b.motor = Motor::PostgreSQL;
        b.params = s.socketParams();
        b.params.insert(QStringLiteral("DATABASE"), nome);
    }
#endif
    // The engine in `b` stays SQLite unless the branch above changed it, so a build without
    // PostgreSQL ends up here whatever was asked.
    if (b.motor == Motor::SQLite)
        b.arquivo = pasta().filePath(QStringLiteral("demo%1.db").arg(++serie));
    hostdb::registerEmbeddedRoutines();
    db::Connection c;
    b.configurar(c);
    c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
    c.open();
    // The plant is dated by the database's own clock, not by kDia, so the connection must already
    // be open.
    fixtures::createDemoPlant(c, ServerDateTime(c).date(), {QStringLiteral("ESTACAO-BENCH")});
    fixtures::switchServiceOff(c);
    // The lots never close during a run.
    db::execute(c, QStringLiteral("UPDATE VEXOR_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 90000"));
    return b;
}

} // namespace pcr1::bench
