#include "PgTestServer.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "tests/fixtures/Backends.h"
#include "tests/platform/OracleCorpus.h"

#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// The corpus of Oracle statements on PostgreSQL: the same rows as Oracle (and the embedded
// database) give.
TEST(OracleConformanceOnPostgres, ServerAnswersAsOracle) {
    PCR1_REQUIRE_PG();
    QString error;
    const QString url = test::pgNewDatabase(QStringLiteral("corpus"), &error);
    ASSERT_FALSE(url.isEmpty()) << error.toStdString();
    db::Connection c;
    fixtures::openDatabase(c, fixtures::Backend::PostgreSQL, url);
    ASSERT_NO_THROW(fixtures::createHostSchema(c));
    test::corpus::expectOracleAnswers(c);

    // A statement first met in a transaction the server already spoiled fails with it, and is
    // translated again, with the catalogue, once the transaction is over.
    c.execute(QStringLiteral("CREATE TABLE CORPUS_NOVO (D DATE)"));
    c.execute(QStringLiteral("INSERT INTO CORPUS_NOVO (D) VALUES (TO_DATE('31/12/2024', 'DD/MM/YYYY'))"));
    const QString sql = QStringLiteral("SELECT D + 1 D FROM CORPUS_NOVO");
    c.startTransaction();
    EXPECT_THROW(c.execute(QStringLiteral("SELECT NADA FROM CORPUS_NOVO")), DbError);
    EXPECT_THROW(c.execute(sql), DbError);
    c.rollback();
    EXPECT_EQ(test::corpus::rows(c.execute(sql)), QStringLiteral("01/01/2025 00:00:00"));
}

} // namespace
