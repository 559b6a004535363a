/*
 * Checks when a job handed to SqliteBackend::runAutonomous runs: after the caller's commit or
 * rollback, or after the statement when no transaction is open. The tests call an SQL function
 * that hands over an insert into LOG_ROWS, then count that table before and after the transaction
 * ends. The fixture gives each test its own in-memory database.
 */
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteBackend.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace pcr1;
using namespace pcr1::db;

namespace {

// A routine that writes its row through runAutonomous, like the integration log does.
void logRow(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const std::string text(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    // The text is captured by value because the job can run after logRow has returned, when argv
    // is no longer valid.
    SqliteBackend::runAutonomous(db, [text](sqlite3* h) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO LOG_ROWS(TEXTO) VALUES (?1)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    });
    sqlite3_result_null(ctx);
}

struct Autonomous : ::testing::Test {
    static void SetUpTestSuite() {
        // The flag keeps the extension from being added twice if the suite is set up again in one
        // process; registration comes before SetUp opens a connection.
        static bool once = false;
        if (!once) {
            once = true;
            SqliteBackend::addExtension([](sqlite3* db) {
                sqlite3_create_function(db, "TEST_LOG_ROW", 1, SQLITE_UTF8, nullptr, logRow, nullptr,
                                        nullptr);
            });
        }
    }
    void SetUp() override {
        conn.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
        conn.open();
        conn.execute(QStringLiteral("CREATE TABLE LOG_ROWS (TEXTO VARCHAR2(40))"));
        conn.execute(QStringLiteral("CREATE TABLE DADOS (ID NUMBER(9))"));
    }
    long long count(const char* table) {
        // Counts on the same connection, which sees its own uncommitted rows, so 0 means the
        // insert has not run yet.
        return selectValue(conn, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            .toInt64();
    }
    Connection conn;
};

TEST_F(Autonomous, RowSurvivesRollbackOfTheCallersTransaction) {
    conn.startTransaction();
    conn.execute(QStringLiteral("INSERT INTO DADOS (ID) VALUES (1)"));
    conn.execute(QStringLiteral("SELECT TEST_LOG_ROW('dentro') FROM DUAL"));
    EXPECT_EQ(count("LOG_ROWS"), 0) << "deferred until the transaction ends";
    conn.rollback();
    EXPECT_EQ(count("DADOS"), 0);
    EXPECT_EQ(count("LOG_ROWS"), 1);
}

TEST_F(Autonomous, RunsAfterCommitAndAfterAStatementInAutocommit) {
    conn.startTransaction();
    conn.execute(QStringLiteral("SELECT TEST_LOG_ROW('a') FROM DUAL"));
    conn.commit();
    EXPECT_EQ(count("LOG_ROWS"), 1);
    conn.execute(QStringLiteral("SELECT TEST_LOG_ROW('b') FROM DUAL"));
    EXPECT_EQ(count("LOG_ROWS"), 2);
}

// A failing statement does not drop its job: in autocommit the count goes to 1 at once, while
// inside a transaction it stays at 1 until the rollback brings it to 2.
TEST_F(Autonomous, RunsWhenTheCallingStatementFailsAfterCallingIt) {
    // The routine runs for the first row; the second row overflows at run time.
    const QString failing = QStringLiteral(
        "SELECT TEST_LOG_ROW('x') FROM DUAL UNION ALL SELECT ABS(-9223372036854775808) FROM DUAL");
    EXPECT_THROW(conn.execute(failing), DbError);
    EXPECT_EQ(count("LOG_ROWS"), 1);
    conn.startTransaction();
    EXPECT_THROW(conn.execute(failing), DbError);
    EXPECT_EQ(count("LOG_ROWS"), 1);
    conn.rollback();
    EXPECT_EQ(count("LOG_ROWS"), 2);
}

} // namespace
