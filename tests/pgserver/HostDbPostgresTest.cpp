/*
 * Holds the PostgreSQL form of the host schema to the behaviour the application relies on: routine
 * results, state kept per session, and log rows that survive. The tests work on one demo plant,
 * built by the first of them that needs it and kept for the rest of the process, while the fixture
 * gives each test a new session on it. What a test commits is therefore seen by those after it, so
 * the log tests count before and after or use an identifier of their own. Tests about sessions
 * open further connections to the same database.
 */
#include "PgTestServer.h"
#include "hostdb/DemoSeed.h"
#include "hostdb/Schema.h"
#include "hostdb/postgresql/PostgresSchema.h"
#include "integration/U_FMXEcoTrace.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/QtSqlBackend.h"
#include "platform/db/Query.h"
#include "tests/fixtures/Backends.h"
#include "tests/fixtures/HostDb.h"
#include "tests/fixtures/ValueLists.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

using namespace pcr1;

namespace {

// A fixed day, given to both the PostgreSQL and the embedded plant, so that their dates agree
// whenever the tests run.
const QDate kToday(2026, 3, 10);

void openPg(db::Connection& c, const QString& database = QStringLiteral("pcr1")) {
    fixtures::openDatabase(c, fixtures::Backend::PostgreSQL, test::pgServer()->url(database));
}

// The demo plant on the shared server, built once for the executable.
bool demoOnPostgres(QString* error) {
    // The statics keep the outcome for later calls. A failure is kept as well: later tests report
    // the first message at once instead of building again on a database that may be half filled.
    static bool built = false;
    static QString failure;
    if (!built && failure.isEmpty()) {
        try {
            db::Connection c;
            openPg(c);
            fixtures::createDemoPlant(c, kToday, {QStringLiteral("EST01")});
            built = true;
        } catch (const Error& e) {
            failure = e.message();
        }
    }
    *error = failure;
    return built;
}

// googletest makes a new fixture object for each test, so pg is a new session each time although
// the plant behind it is shared.
class HostDbOnPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        PCR1_REQUIRE_PG();
        QString error;
        // A fatal failure here keeps the test body from running, so a body can count on pg being
        // open.
        ASSERT_TRUE(demoOnPostgres(&error)) << error.toStdString();
        openPg(pg);
    }
    db::Connection pg;
};

// Every host routine answers on PostgreSQL what the embedded implementation answers on the
// same demo plant.
TEST_F(HostDbOnPostgres, RoutinesAnswerAsOnTheEmbeddedDatabase) {
    // Built with the same date and station as the PostgreSQL plant; a difference in either would
    // show up as a difference between the routines.
    fixtures::HostDb embedded(fixtures::HostDb::Memory, fixtures::HostDb::Demo, kToday,
                              {QStringLiteral("EST01")});
    db::Connection& lite = embedded.connection();

    // Each statement has :LOTE as its one bind. Routines that take a purchase order get it from
    // the lot's own row, so the same loop over lots serves them all.
    const char* const statements[] = {
        "SELECT VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS(L.ID_LOTE_ABATE) V FROM VEXOR_PEC.LOTE_ABATE L WHERE "
        "L.ID_LOTE_ABATE = :LOTE",
        "SELECT VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(:LOTE) V FROM DUAL",
        "SELECT VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(:LOTE) V FROM DUAL",
        "SELECT VEXOR_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO(NULL, NULL, :LOTE) V FROM DUAL",
        "SELECT VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0, :LOTE) V FROM DUAL",
        "SELECT VEXOR_PEC.PKG_NOTA_FISCAL_PRODUTOR.CONCATENA_NOTA_PRODUTOR(L.ID_ORDEM_COMPRA_GADO) V FROM "
        "VEXOR_PEC.LOTE_ABATE L WHERE L.ID_LOTE_ABATE = :LOTE",
        "SELECT VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(L.ID_ORDEM_COMPRA_GADO) V FROM VEXOR_PEC.LOTE_ABATE "
        "L "
        "WHERE L.ID_LOTE_ABATE = :LOTE",
        "SELECT VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL(L.ID_ORDEM_COMPRA_GADO) V FROM "
        "VEXOR_PEC.LOTE_ABATE L WHERE L.ID_LOTE_ABATE = :LOTE",
    };
    // Counts the answers that hold a value. Two databases that answered null everywhere would
    // agree on each line below, and the check after the loop rules that out.
    int nonNull = 0;
    for (const char* sql : statements) {
        for (int lot : hostdb::demo::kLotIds) {
            SCOPED_TRACE(std::string(sql) + " lot " + std::to_string(lot));
            const std::vector<db::Bind> binds{{QStringLiteral("LOTE"), Value(lot)}};
            // An error is noted against its statement and lot, and the loop goes on, so one broken
            // routine does not hide the results of the others.
            try {
                const Value expected = db::selectValue(lite, QString::fromUtf8(sql), binds);
                const Value got = db::selectValue(pg, QString::fromUtf8(sql), binds);
                EXPECT_EQ(got.toString().toStdString(), expected.toString().toStdString());
                // Null is compared apart from the text, so that a null on one side and an empty
                // text on the other do not pass as equal.
                EXPECT_EQ(got.isNull(), expected.isNull());
                nonNull += expected.isNull() ? 0 : 1;
            } catch (const Error& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    }
    EXPECT_GT(nonNull, 10) << "the demo plant gives the routines something to answer";
}

TEST_F(HostDbOnPostgres, CompanyBelongsToTheSession) {
    db::Connection other;
    openPg(other);
    const QString get = QStringLiteral("select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual");
    // A new session starts with no company, so the 7 read later can only come from the call made
    // here.
    EXPECT_TRUE(db::selectValue(pg, get).isNull());
    pg.execute(QStringLiteral("BEGIN VEXOR.SET_NLS_PARAMETERS; END;"));
    pg.execute(QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:empresa); END;"),
               {{QStringLiteral("empresa"), Value(7)}});
    other.execute(QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:empresa); END;"),
                  {{QStringLiteral("empresa"), Value(3)}});
    // Read after both sessions have set theirs: a value shared by the server would give 3 on both,
    // the last one written.
    EXPECT_EQ(db::selectValue(pg, get).toInt(), 7);
    EXPECT_EQ(db::selectValue(other, get).toInt(), 3);
    // A rolled back transaction does not take the company with it: it is the session's.
    pg.startTransaction();
    // Gives the transaction a statement to run on the server before it is rolled back.
    pg.execute(QStringLiteral("SELECT 1 X FROM DUAL"));
    pg.rollback();
    EXPECT_EQ(db::selectValue(pg, get).toInt(), 7);
}

// Each session's value lists are its own, and writing them never waits for another's lock.
TEST_F(HostDbOnPostgres, ValueListsBelongToTheSession) {
    db::Connection a, b;
    // Only a gets this parameter, and before it is opened; b and the sessions opened through the
    // lambda go without it.
    a.setParam(QStringLiteral("BUSYTIMEOUT"), QStringLiteral("200"));
    openPg(a);
    openPg(b);
    fixtures::expectValueListsPrivateToTheSession(a, b, [](db::Connection& c) { openPg(c); });
}

TEST_F(HostDbOnPostgres, LayoutDateOfUseIsRecorded) {
    // Emptied first, because a date left by an earlier use would pass the check even if the
    // routine did nothing.
    pg.execute(
        QStringLiteral("UPDATE VEXOR_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL WHERE ID_LAYOUT_EXP = :L"),
        {{QStringLiteral("L"), Value(hostdb::demo::kLayoutTemplate)}});
    pg.execute(QStringLiteral("BEGIN vexor_ven.pkg_layout_exp.setar_data_utilizacao(:L); END;"),
               {{QStringLiteral("L"), Value(hostdb::demo::kLayoutTemplate)}});
    const Value d = db::selectValue(
        pg, QStringLiteral("SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :L"),
        {{QStringLiteral("L"), Value(hostdb::demo::kLayoutTemplate)}});
    EXPECT_TRUE(d.isDateTime()) << d.toString().toStdString();
}

// The log routine writes the line as the caller passed it.
TEST_F(HostDbOnPostgres, IntegrationLogRoutineWritesTheLine) {
    const QString count =
        QStringLiteral("SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR = :I");
    const std::vector<db::Bind> id{{QStringLiteral("I"), Value(QStringLiteral("pg-rotina"))}};
    // The identifier may already have rows from an earlier pass over the same database, so the
    // check is for one more than before and not for a total.
    const int before = db::selectValue(pg, count, id).toInt();
    pg.execute(
        QStringLiteral("BEGIN vexor_mat.pkg_integracao_log.inserir_log_ecotrace(:R, :D, :I, :C, :S, :E, "
                       ":T, :M); END;"),
        {{QStringLiteral("R"), Value(1)},
         {QStringLiteral("D"), Value(QStringLiteral("10/03/2026  08:15:30"))},
         {QStringLiteral("I"), Value(QStringLiteral("pg-rotina"))},
         {QStringLiteral("C"), Value(55)},
         {QStringLiteral("S"), Value(QStringLiteral("ERRO"))},
         {QStringLiteral("E"), Value(QStringLiteral("{\"a\": \"it's\"}"))},
         {QStringLiteral("T"), Value(QString())},
         {QStringLiteral("M"), Value(QStringLiteral("falhou"))}});
    EXPECT_EQ(db::selectValue(pg, count, id).toInt(), before + 1);
    // Newest id first, so the row read is the one just written even when older ones share the
    // identifier.
    db::Query q(pg, QStringLiteral("SELECT DATA_HORA, JSON_ENVIO, JSON_RETORNO FROM VEXOR_MAT.INTEGRACAO_LOG "
                                   "WHERE IDENTIFICADOR = :I ORDER BY ID_INTEGRACAO_LOG DESC"));
    q.bind(QStringLiteral("I"), QStringLiteral("pg-rotina"));
    q.open();
    ASSERT_FALSE(q.eof());
    // The text 10/03/2026 is day first: it has to come back as 10 March, not 3 October, and the
    // two spaces before the time must not upset the reading.
    EXPECT_EQ(q.field(QStringLiteral("DATA_HORA")).toDateTime(),
              QDateTime(QDate(2026, 3, 10), QTime(8, 15, 30)));
    // The apostrophe inside the JSON has to arrive as it is, neither doubled nor cut off.
    EXPECT_EQ(q.field(QStringLiteral("JSON_ENVIO")).toString(), QStringLiteral("{\"a\": \"it's\"}"));
    // The empty string bound to :T is stored as null, which is how Oracle treats empty text.
    EXPECT_TRUE(q.field(QStringLiteral("JSON_RETORNO")).isNull());
}

// Two stations log at the same moment, each before the other has committed: both lines are kept,
// each with an id of its own.
TEST_F(HostDbOnPostgres, StationsLoggingAtOnceDrawDistinctIds) {
    db::Connection other;
    openPg(other);
    // Two equal ids would make the second insert wait for the first one's commit, which this single
    // thread only gives later: it gives up instead of waiting for ever.
    auto* native = dynamic_cast<db::QtSqlBackend*>(other.currentBackend());
    // The cast reaches the backend's native call, needed because SET lock_timeout is PostgreSQL's
    // own statement. The test cannot go on without the limit, hence the ASSERT.
    ASSERT_NE(native, nullptr);
    native->executeNative(QStringLiteral("SET lock_timeout = '3s'"));
    const QString call =
        QStringLiteral("BEGIN vexor_mat.pkg_integracao_log.inserir_log_ecotrace(1, '10/03/2026  08:15:30', "
                       ":I, 1, 'Executada', '{}', NULL, 'ok'); END;");
    pg.startTransaction();
    other.startTransaction();
    pg.execute(call, {{QStringLiteral("I"), Value(QStringLiteral("pg-ao-mesmo-tempo"))}});
    other.execute(call, {{QStringLiteral("I"), Value(QStringLiteral("pg-ao-mesmo-tempo"))}});
    // The second writer commits first, while the first is still open, so the ids cannot depend on
    // the order of the commits.
    other.commit();
    pg.commit();
    // Counting distinct ids covers both claims at once: a lost line or a repeated id would each
    // give 1.
    EXPECT_EQ(db::selectValue(pg,
                              QStringLiteral("SELECT COUNT(DISTINCT ID_INTEGRACAO_LOG) N FROM "
                                             "VEXOR_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR = :I"),
                              {{QStringLiteral("I"), Value(QStringLiteral("pg-ao-mesmo-tempo"))}})
                  .toInt(),
              2);
}

// The usual plant server (a password, an owner who is no superuser, no extension): the client
// writes the log through a second session, so the rows of a failed exchange outlive the rollback of
// the registration they were part of.
TEST_F(HostDbOnPostgres, ServiceLogOutlivesTheRegistrationsRollback) {
    // The system picks a free port and the listener closes when the lambda returns, so a
    // connection to that port is refused at once and the exchange fails without any outside
    // service.
    const int closedPort = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return int(s.serverPort());
    }();
    // Done before startTransaction(), so the rollback below does not undo it.
    pg.execute(QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :U"),
               {{QStringLiteral("U"), Value(QStringLiteral("https://127.0.0.1:%1").arg(closedPort))}});
    const QString count = QStringLiteral("SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG");
    const int before = db::selectValue(pg, count).toInt();

    pg.startTransaction();
    // Sets the column to its own value: the data stays the same, but the transaction now holds a
    // write, as a real registration would.
    pg.execute(QStringLiteral("UPDATE VEXOR_PEC.PARAMETROS SET CODIGO_EMPRESA = CODIGO_EMPRESA"));
    // Literals under the column names the client is to read, so the test needs no registration of
    // its own in the plant.
    db::Query row(pg,
                  QStringLiteral("SELECT DATE '2024-05-10' AS data_abate, '12345678000190' AS "
                                 "st_forn_cpf_cnpj, 'IE 1' AS st_forn_ie, '10,11' AS forn_nfs, '123-1' AS "
                                 "nr_lote_abate, 15 AS nr_sequencial, 40 AS nr_sequencial_final, 1 AS "
                                 "id_escala_abate FROM DUAL"));
    row.open();
    integration::TFMXEcoTrace client(QStringLiteral("127.0.0.1"), closedPort);
    // The client gets the very connection whose transaction is open; log rows written through it
    // would vanish with the rollback.
    client.setSQLConexao(&pg);
    client.setCodigoEmpresaAutenticacao(hostdb::demo::kCompany);
    client.setIdentificador(QStringLiteral("Lote 123-1 - Sequêncial 15"));
    EXPECT_THROW(client.EnviaCorrelacionamentoAbateEcotraceMETODO(&row), Error);
    pg.rollback();

    // Counted after the rollback, so only rows committed outside the transaction remain: with 5
    // before, 8 are expected now.
    EXPECT_EQ(db::selectValue(pg, count).toInt(), before + 3) << "one row for each of the three attempts";
}

} // namespace
