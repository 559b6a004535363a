/*
 * Runs the database layer's Oracle-style SQL on a live PostgreSQL server and checks values, column
 * types, transactions, locks, logins and lost sessions. The suite set-up creates one database with
 * the host schema, and the fixture then opens a fresh connection to it for each test. Further
 * connections play other stations, which wait for locks, lose their session or write at the same
 * time. Rows committed to LISTA_COMPARTILHADA are visible to all sessions and outlive the test, so
 * the tests that write there keep to separate CHAVE numbers.
 */
#include "PgTestServer.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/ReadOnly.h"
#include "tests/fixtures/Backends.h"
#include "tests/fixtures/HostDb.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace pcr1;

namespace {

// A database of its own per suite, with the host schema (no demo rows).
class DbLayerOnPostgres : public ::testing::Test {
protected:
    // Runs once, before the first test. An Error is only recorded in s_error, and s_ready turns
    // true after the last statement, so a half-built schema never counts as ready and SetUp can
    // report the reason in each test. Without a server it returns early and leaves both untouched.
    static void SetUpTestSuite() {
        if (!test::pgServer())
            return;
        if (!test::pgServer()->createDatabase(QStringLiteral("layer"))) {
            s_error = test::pgServer()->error();
            return;
        }
        try {
            db::Connection c;
            open(c);
            fixtures::createHostSchema(c);
            // Rows every session sees (the host's value lists are each session's own).
            c.execute(QStringLiteral("CREATE TABLE VEXOR.LISTA_COMPARTILHADA (CHAVE NUMBER(8,0) NOT NULL, "
                                     "NUMERO NUMBER(22,6), DATA DATE, CARACTER VARCHAR2(4000))"));
            s_ready = true;
        } catch (const Error& e) {
            s_error = e.message();
        }
    }
    // Static, so that the suite set-up and the station threads can call it without a fixture
    // object. It dereferences pgServer(), so a server must exist.
    static void open(db::Connection& c) {
        fixtures::openDatabase(c, fixtures::Backend::PostgreSQL,
                               test::pgServer()->url(QStringLiteral("layer")));
    }
    // The order matters: the server check comes first, then the schema check, and only then is the
    // connection opened. A failed ASSERT returns before open().
    void SetUp() override {
        PCR1_REQUIRE_PG();
        ASSERT_TRUE(s_ready) << s_error.toStdString();
        open(pg);
    }
    // Joins the first column of all rows with semicolons; a NULL shows as an empty piece, as in
    // "1;2,25;". It leaves the query past its last row, so a caller that reads on must call
    // first() again.
    static QString texts(db::Query& q) {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).toString();
        return out.join(QLatin1Char(';'));
    }

    // Static because googletest builds a new fixture object for each test, while the set-up result
    // belongs to the whole suite.
    static inline bool s_ready = false;
    static inline QString s_error;
    db::Connection pg;
};

// The same Oracle text gives the same answer on the embedded database and on PostgreSQL (values
// as the layer shows them: decimal comma).
TEST_F(DbLayerOnPostgres, OracleSemanticsMatchTheEmbeddedDatabase) {
    fixtures::HostDb lite;
    struct Case {
        const char* sql;
        const char* expected;
    };
    // Covers points where Oracle has its own rules. An empty text is NULL, yet joining NULL to a
    // text keeps the text. DECODE treats two NULLs as equal. SUBSTR counts a negative start from
    // the end, so -3 in 'abcdef' starts at 'd' and two characters give "de"; a start of 0 acts as
    // 1. ADD_MONTHS stops at the month's last day (31/01 becomes 28/02), and MONTHS_BETWEEN two
    // month ends is a whole number.
    const Case cases[] = {
        {"SELECT 7/2 X FROM DUAL", "3,5"},
        {"SELECT NVL(NULL, 'a') X FROM DUAL", "a"},
        {"SELECT 'a' || NULL || 'b' X FROM DUAL", "ab"},
        {"SELECT NVL(NULL || '', 'vazio') X FROM DUAL", "vazio"},
        {"SELECT CASE WHEN '' IS NULL THEN 'S' ELSE 'N' END X FROM DUAL", "S"},
        {"SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro') X FROM DUAL", "dois"},
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro') X FROM DUAL", "nulo"},
        {"SELECT SUBSTR('abcdef', -3, 2) X FROM DUAL", "de"},
        {"SELECT SUBSTR('abcdef', 0, 2) X FROM DUAL", "ab"},
        {"SELECT NVL(SUBSTR('abc', 5), 'nulo') X FROM DUAL", "nulo"},
        {"SELECT RPAD('ab', 5, '.') X FROM DUAL", "ab..."},
        {"SELECT LPAD('7', 3, '0') X FROM DUAL", "007"},
        {"SELECT UPPER('ação') X FROM DUAL", "AÇÃO"},
        {"SELECT CASE WHEN 'Boi' LIKE 'b%' THEN 'S' ELSE 'N' END X FROM DUAL", "N"},
        {"SELECT CASE WHEN 'Boi' LIKE 'B_i' THEN 'S' ELSE 'N' END X FROM DUAL", "S"},
        {"SELECT TO_CHAR(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''') X FROM DUAL", "1.234,50"},
        {"SELECT TO_CHAR(TO_DATE('10/03/2026 08:05:09', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI') X "
         "FROM "
         "DUAL",
         "10/03/2026 08:05"},
        {"SELECT TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2026', 'DD/MM/YYYY'), 1), 'DD/MM/YYYY') X FROM DUAL",
         "28/02/2026"},
        {"SELECT TO_CHAR(LAST_DAY(TO_DATE('10/02/2028', 'DD/MM/YYYY')), 'DD/MM/YYYY') X FROM DUAL",
         "29/02/2028"},
        {"SELECT MONTHS_BETWEEN(TO_DATE('31/03/2026', 'DD/MM/YYYY'), TO_DATE('28/02/2026', 'DD/MM/YYYY')) X "
         "FROM "
         "DUAL",
         "1"},
        {"SELECT TO_CHAR(TRUNC(TO_DATE('10/03/2026 08:05:09', 'DD/MM/YYYY HH24:MI:SS')), 'HH24:MI:SS') X "
         "FROM "
         "DUAL",
         "00:00:00"},
        {"SELECT TO_NUMBER('12,5', '99D9', 'NLS_NUMERIC_CHARACTERS='',.''') * 2 X FROM DUAL", "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Caught inside the loop, so a statement that one database refuses fails its own case and
        // the rest still run.
        try {
            const Value a = db::selectValue(lite.connection(), QString::fromUtf8(c.sql));
            const Value b = db::selectValue(pg, QString::fromUtf8(c.sql));
            // Both answers are held against the literal and not against each other, so a mistake
            // common to both databases fails too.
            EXPECT_EQ(a.toString().toStdString(), c.expected) << "embedded";
            EXPECT_EQ(b.toString().toStdString(), c.expected) << "PostgreSQL";
        } catch (const Error& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST_F(DbLayerOnPostgres, NamesTypesNullsAndOrdering) {
    pg.startTransaction();
    pg.execute(QStringLiteral("DELETE VEXOR.CLAUSULA_IN WHERE CHAVE = 77"));
    // One statement, run once per row with new values; the binds are named without the colon.
    db::Query ins(pg,
                  QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (77, "
                                 ":N, :D, :C)"));
    // Between them the rows put a missing value in each of the three columns: no number and an
    // empty text in the second, no date in the third. The second also binds a date without a time.
    const struct {
        Value n;
        Value d;
        Value c;
    } rows[] = {
        {Value(2.25), Value(QDateTime(QDate(2026, 3, 10), QTime(8, 1, 2))), Value(QStringLiteral("b"))},
        {Value(), Value(QDate(2026, 3, 11)), Value(QString())},
        {Value(1), Value(), Value(QStringLiteral("a"))}};
    for (const auto& r : rows) {
        ins.bind(QStringLiteral("N"), r.n);
        ins.bind(QStringLiteral("D"), r.d);
        ins.bind(QStringLiteral("C"), r.c);
        EXPECT_EQ(ins.execute(), 1);
    }
    pg.commit();

    db::Query q(pg, QStringLiteral(
                        "select numero, chave \"Chave\", data, caracter from VEXOR.CLAUSULA_IN where chave "
                        "= 77 order by numero"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    // An unquoted name comes back in upper case, as Oracle reports it, though PostgreSQL folds it
    // to lower case. The quoted alias keeps its spelling.
    EXPECT_EQ(q.columns()[0].name, QStringLiteral("NUMERO"));
    EXPECT_EQ(q.columns()[1].name, QStringLiteral("Chave"));
    EXPECT_EQ(int(q.columns()[0].type), int(db::FieldType::Double)) << "NUMBER(22,6)";
    // Eight digits without decimals reach 99999999 at most, which fits in 32 bits; the six
    // decimals of NUMERO call for a Double.
    EXPECT_EQ(int(q.columns()[1].type), int(db::FieldType::Int32)) << "NUMBER(8,0)";
    EXPECT_EQ(int(q.columns()[2].type), int(db::FieldType::DateTime));
    EXPECT_EQ(texts(q), QStringLiteral("1;2,25;")) << "NULLs last ascending";
    // texts() ran to the end. Back at the start, one step leads from the row with 1 to the row
    // with 2,25, the only one with a time of day.
    q.first();
    q.next();
    EXPECT_EQ(q.field(QStringLiteral("DATA")).toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(8, 1, 2)));
    EXPECT_EQ(q.field(QStringLiteral("Chave")).toInt(), 77);

    db::Query d(pg,
                QStringLiteral("SELECT NUMERO FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 77 ORDER BY NUMERO DESC"));
    d.open();
    EXPECT_EQ(texts(d), QStringLiteral(";2,25;1")) << "NULLs first descending";
    EXPECT_EQ(
        db::selectValue(pg, QStringLiteral("SELECT COUNT(*) N FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 77 AND "
                                           "CARACTER IS NULL"))
            .toInt(),
        1)
        << "an empty text is stored as NULL";
    // An Oracle DATE has a time part, so the day bound without one must come back as midnight.
    const Value midnight = db::selectValue(
        pg, QStringLiteral("SELECT DATA FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 77 AND NUMERO IS NULL"));
    EXPECT_EQ(midnight.toDateTime(), QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
}

// A statement that fails inside a transaction takes the whole transaction back.
// On a server the read-only unit of work is the server's own (SET TRANSACTION READ ONLY): even
// a query that writes through what it calls is stopped, and nothing of it stays.
TEST_F(DbLayerOnPostgres, ReadOnlyScopeIsTheServersReadOnlyTransaction) {
    // A query in form but a write in effect: reading NEXTVAL moves the sequence on.
    const auto next = [&] {
        return db::selectValue(pg, QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL N FROM DUAL"))
            .toInt();
    };
    const int before = next();
    {
        // The inner block ends the scope, and with it the read-only transaction, before
        // inTransaction() is checked.
        db::ReadOnlyScope ro(pg);
        try {
            next();
            ADD_FAILURE() << "a sequence moved in a read-only unit of work";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("read-only"))) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(pg.inTransaction());
    // Sequence steps are not undone by a rollback, so a step that slipped through the read-only
    // scope would give before + 2 here.
    EXPECT_EQ(next(), before + 1);
}

TEST_F(DbLayerOnPostgres, FailedTransactionLeavesNothingHalfWritten) {
    const QString count = QStringLiteral("SELECT COUNT(*) N FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 78");
    pg.startTransaction();
    pg.execute(QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN (CHAVE, NUMERO) VALUES (78, 1)"));
    // 'x' is no date, so the server refuses the row while the valid insert before it is still
    // uncommitted. The count of 0 after the rollback shows that this first row went too.
    EXPECT_THROW(pg.execute(QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN (CHAVE, DATA) VALUES (78, 'x')")),
                 DbError);
    pg.rollback();
    EXPECT_EQ(db::selectValue(pg, count).toInt(), 0);
    EXPECT_FALSE(pg.inTransaction());
    // The connection stays usable.
    pg.startTransaction();
    pg.execute(QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN (CHAVE, NUMERO) VALUES (78, 2)"));
    pg.commit();
    // Exactly one row: the one with 2, and nothing left from the failed attempt.
    EXPECT_EQ(db::selectValue(pg, count).toInt(), 1);
}

// A server that drops the session mid-transaction: an error, the rows are not there, and the
// next transaction runs on a new session with the set-up of the first (the company).
TEST_F(DbLayerOnPostgres, SessionKilledMidTransaction) {
    db::Connection station;
    int connects = 0;
    // Set before open(), so it runs for the first session as well as for a replacement. The
    // company is set per session and would otherwise be missing after a reconnect.
    station.setAfterConnect([&connects](db::Connection& c) {
        ++connects;
        db::execute(c, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(7); END;"));
    });
    open(station);
    const QString pidSql = QStringLiteral("SELECT PG_BACKEND_PID() P FROM DUAL");
    // The backend's process id tells sessions apart: pg uses it to end this one, and the check
    // below uses it to prove that a new one took over.
    const int pid = db::selectValue(station, pidSql).toInt();
    station.startTransaction();
    station.execute(QStringLiteral("INSERT INTO VEXOR.LISTA_COMPARTILHADA (CHAVE, NUMERO) VALUES (79, 1)"));
    // Waits until the session is gone.
    db::selectValue(pg, QStringLiteral("SELECT PG_TERMINATE_BACKEND(:P, 30000) K FROM DUAL"),
                    {{QStringLiteral("P"), Value(pid)}});
    // The loss must surface here. Repeating the insert quietly on a new session would let a later
    // commit store the second row without the first.
    EXPECT_THROW(station.execute(
                     QStringLiteral("INSERT INTO VEXOR.LISTA_COMPARTILHADA (CHAVE, NUMERO) VALUES (79, 2)")),
                 DbError);
    EXPECT_NO_THROW(station.rollback()) << "the server took the transaction back with the session";
    const QString count = QStringLiteral("SELECT COUNT(*) N FROM VEXOR.LISTA_COMPARTILHADA WHERE CHAVE = 79");
    // Counted from pg, a different session, which sees only what station has committed.
    EXPECT_EQ(db::selectValue(pg, count).toInt(), 0);

    station.startTransaction();
    station.execute(QStringLiteral("INSERT INTO VEXOR.LISTA_COMPARTILHADA (CHAVE, NUMERO) VALUES (79, 3)"));
    station.commit();
    EXPECT_EQ(db::selectValue(pg, count).toInt(), 1);
    EXPECT_NE(db::selectValue(station, pidSql).toInt(), pid);
    // The first login plus one reconnect; the failed insert, the rollback and the new transaction
    // together cost a single new session.
    EXPECT_EQ(connects, 2);
    // The company is still 7 on the new session because the hook ran again there.
    EXPECT_EQ(
        db::selectValue(station, QStringLiteral("SELECT VEXOR.PKG_VEXOR.GET_EMPRESA E FROM DUAL")).toInt(),
        7);
}

// Dropped while idle: a query and a transaction's start run on a new session unnoticed; a write
// outside a transaction reports the loss once (it may have reached the server) and the next one
// goes through.
TEST_F(DbLayerOnPostgres, SessionDroppedWhileIdle) {
    const QString pidSql = QStringLiteral("SELECT PG_BACKEND_PID() P FROM DUAL");
    const QString kill = QStringLiteral("SELECT PG_TERMINATE_BACKEND(:P, 30000) K FROM DUAL");
    db::Connection station;
    open(station);
    int pid = db::selectValue(station, pidSql).toInt();
    db::selectValue(pg, kill, {{QStringLiteral("P"), Value(pid)}});
    EXPECT_EQ(db::selectValue(station, QStringLiteral("SELECT 5 X FROM DUAL")).toInt(), 5);

    // The query above moved station to a new session, so the process id has to be read again
    // before each kill.
    pid = db::selectValue(station, pidSql).toInt();
    db::selectValue(pg, kill, {{QStringLiteral("P"), Value(pid)}});
    // Nothing is pending when a transaction starts, so reconnecting here loses no work and needs
    // no error.
    EXPECT_NO_THROW(station.startTransaction());
    station.rollback();

    pid = db::selectValue(station, pidSql).toInt();
    db::selectValue(pg, kill, {{QStringLiteral("P"), Value(pid)}});
    const QString insert =
        QStringLiteral("INSERT INTO VEXOR.LISTA_COMPARTILHADA (CHAVE, NUMERO) VALUES (81, 1)");
    EXPECT_THROW(station.execute(insert), DbError);
    EXPECT_NO_THROW(station.execute(insert));
    // One row and not two: the session was already gone when the first insert was tried, so only
    // the second one wrote.
    EXPECT_EQ(db::selectValue(
                  pg, QStringLiteral("SELECT COUNT(*) N FROM VEXOR.LISTA_COMPARTILHADA WHERE CHAVE = 81"))
                  .toInt(),
              1);
}

// A lock held by another session: the waiting one gives up after BUSYTIMEOUT with the server's
// message, takes nothing half-way, and goes through once the lock is free.
TEST_F(DbLayerOnPostgres, LockWaitEndsAfterTheBusyTimeout) {
    // Adds the row only if it is not there yet. FOR UPDATE on a missing row locks nothing, and the
    // second station would then not wait at all. It runs before the transaction below, so the
    // other session can see the row.
    pg.execute(
        QStringLiteral("INSERT INTO VEXOR.CONFIG_VEXOR (ID_CONFIG_VEXOR) SELECT 98 FROM DUAL WHERE NOT "
                       "EXISTS (SELECT 1 FROM VEXOR.CONFIG_VEXOR WHERE ID_CONFIG_VEXOR = 98)"));
    const QString lock = QStringLiteral(
        "SELECT ID_CONFIG_VEXOR FROM VEXOR.CONFIG_VEXOR WHERE ID_CONFIG_VEXOR = 98 FOR UPDATE");
    const QString insert =
        QStringLiteral("INSERT INTO VEXOR.LISTA_COMPARTILHADA (CHAVE, NUMERO) VALUES (82, 1)");
    pg.startTransaction();
    // Takes the row lock, which pg holds until its commit further down.
    db::selectValue(pg, lock);

    db::Connection station;
    // Both sessions are driven by this one thread, so pg cannot release the lock while station
    // waits for it. Without a timeout the test would hang.
    station.setParam(QStringLiteral("BUSYTIMEOUT"), QStringLiteral("300"));
    open(station);
    station.startTransaction();
    // Written before the wait, so that the rollback has something to take back and the count of 0
    // means something.
    station.execute(insert);
    try {
        db::selectValue(station, lock);
        ADD_FAILURE() << "the lock was taken twice";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("lock timeout"))) << e.message().toStdString();
    }
    station.rollback();
    // Ends the transaction that holds the lock; only from here on can station get it.
    pg.commit();
    const QString count = QStringLiteral("SELECT COUNT(*) N FROM VEXOR.LISTA_COMPARTILHADA WHERE CHAVE = 82");
    EXPECT_EQ(db::selectValue(pg, count).toInt(), 0);

    station.startTransaction();
    station.execute(insert);
    // The same statement that timed out before now returns at once, on the same connection.
    db::selectValue(station, lock);
    station.commit();
    EXPECT_EQ(db::selectValue(pg, count).toInt(), 1);
}

// Who logs in: the login's user wins over the URL's, an empty one leaves the URL's; a login the
// server refuses gives the driver's reason, never the password.
TEST_F(DbLayerOnPostgres, LoginUserAndRefusedLogins) {
    // refusal is a piece of text the error must contain, here the name of the user or database
    // that was turned down.
    struct Case {
        const char* what;
        QString database;
        QString userName;
        const char* refusal; // nullptr: accepted
    };
    const QString layer = test::pgServer()->url(QStringLiteral("layer"));
    // A URL with a password in it, so the test can check that the refusal message does not repeat
    // it. The unknown-database case gets the same password by replacing the "@" of the server's
    // URL.
    const QString base = QStringLiteral("postgresql://%1@127.0.0.1:%2/")
                             .arg(QStringLiteral("ninguem:Segredo-42"))
                             .arg(test::pgServer()->port());
    const Case cases[] = {
        {"the URL's user", layer, QString(), nullptr},
        {"the login's user over the URL's", layer, QStringLiteral("ninguem"), "ninguem"},
        {"unknown user", base + QStringLiteral("layer"), QString(), "ninguem"},
        {"unknown database",
         test::pgServer()
             ->url(QStringLiteral("nao_existe"))
             .replace(QLatin1String("@"), QLatin1String(":Segredo-42@")),
         QString(), "nao_existe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up by hand and not with the fixture's open(), because the user name here has to
        // compete with the one in the URL.
        db::Connection station;
        station.setDriver(QStringLiteral("QPSQL"));
        station.setParam(QStringLiteral("Database"), c.database);
        station.setParam(QStringLiteral("USER_NAME"), c.userName);
        station.setParam(QStringLiteral("PASSWORD"), QString());
        try {
            station.open();
            EXPECT_EQ(c.refusal, nullptr) << "login accepted";
        } catch (const DbError& e) {
            // Stops the test if a login that should work was refused; constructing a string view
            // from the null refusal further down must not happen.
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível conectar ao banco de dados")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.refusal))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1String("Segredo-42"))) << e.message().toStdString();
        }
        // A refused login must leave the connection closed, not half open.
        EXPECT_EQ(station.isOpen(), c.refusal == nullptr);
    }
}

// The registration's pattern: a control row locked first, then "highest committed + 1" and a
// sequence number, written and committed; several stations at once never draw the same number.
TEST_F(DbLayerOnPostgres, ConcurrentStationsDrawDistinctNumbersUnderTheLock) {
    // The control row must exist before the threads start: FOR UPDATE on no row locks nothing, and
    // the stations would then read the same maximum side by side.
    pg.execute(
        QStringLiteral("INSERT INTO VEXOR.CONFIG_VEXOR (ID_CONFIG_VEXOR) SELECT 99 FROM DUAL WHERE NOT "
                       "EXISTS (SELECT 1 FROM VEXOR.CONFIG_VEXOR WHERE ID_CONFIG_VEXOR = 99)"));
    // Starts from an empty list, so that the highest number at the end equals the number of rows.
    pg.execute(QStringLiteral("DELETE VEXOR.LISTA_COMPARTILHADA WHERE CHAVE = 80"));
    constexpr int kStations = 4;
    constexpr int kEach = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < kStations; ++s) {
        threads.emplace_back([&failures] {
            try {
                // Each thread opens a connection of its own, since Qt's SQL connections may only
                // be used in the thread that created them, and separate sessions are what makes
                // the stations compete.
                db::Connection c;
                open(c);
                for (int i = 0; i < kEach; ++i) {
                    c.startTransaction();
                    // The lock comes before the maximum is read. Each statement sees what was
                    // committed before it began, so the holder sees the previous station's row.
                    // Read first, two stations could both find 5 and both write 6.
                    db::selectValue(c, QStringLiteral("SELECT ID_CONFIG_VEXOR FROM VEXOR.CONFIG_VEXOR WHERE "
                                                      "ID_CONFIG_VEXOR = 99 FOR UPDATE"));
                    // On an empty list MAX is NULL; NVL turns it into 0, so the first number drawn
                    // is 1.
                    const Value next =
                        db::selectValue(c, QStringLiteral("SELECT NVL(MAX(NUMERO), 0) + 1 N FROM "
                                                          "VEXOR.LISTA_COMPARTILHADA WHERE CHAVE = 80"));
                    const Value seq = db::selectValue(
                        c, QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL SEQUENCIAL FROM DUAL"));
                    // The drawn number goes into NUMERO and the sequence value, as text, into
                    // CARACTER, so the final query can count repeats of each separately.
                    db::execute(
                        c,
                        QStringLiteral(
                            "INSERT INTO VEXOR.LISTA_COMPARTILHADA (CHAVE, NUMERO, DATA, CARACTER) VALUES "
                            "(80, :N, SYSDATE, :S)"),
                        {{QStringLiteral("N"), next}, {QStringLiteral("S"), Value(seq.toString())}});
                    // Publishes the row and frees the lock together, so the next station to get
                    // the lock already counts this number.
                    c.commit();
                }
            } catch (const Error& e) {
                // An exception that left the thread's function would end the whole program. The
                // counter is atomic because several stations may fail at once.
                ++failures;
                ADD_FAILURE() << e.message().toStdString();
            }
        });
    }
    // All threads must have finished before failures and the table are read; the lambdas also hold
    // a reference to failures.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    const QString stats = QStringLiteral(
        "SELECT COUNT(*) N, COUNT(DISTINCT NUMERO) D, MAX(NUMERO) M, COUNT(DISTINCT CARACTER) S FROM "
        "VEXOR.LISTA_COMPARTILHADA WHERE CHAVE = 80");
    db::Query q(pg, stats);
    q.open();
    // Four stations with eight draws each make 32 rows. 32 distinct numbers with a maximum of 32,
    // counting from 1, mean no repeats and no gaps; the sequence values only have to be distinct.
    EXPECT_EQ(q.field(QStringLiteral("N")).toInt(), kStations * kEach);
    EXPECT_EQ(q.field(QStringLiteral("D")).toInt(), kStations * kEach);
    EXPECT_EQ(q.field(QStringLiteral("M")).toInt(), kStations * kEach);
    EXPECT_EQ(q.field(QStringLiteral("S")).toInt(), kStations * kEach);
}

} // namespace
