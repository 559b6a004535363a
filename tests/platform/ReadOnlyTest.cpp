// Read-only work on a connection: which texts may run, and a unit of work that cannot write.
#include "platform/db/ReadOnly.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::db;

TEST(ReadOnlyRefusal, OnlyOneQueryPasses) {
    const char* queries[] = {
        "SELECT 1 A FROM DUAL",
        "  /* comentário */ select 'UPDATE; DELETE' X FROM DUAL",
        "-- linha\nWITH A AS (SELECT 1 X FROM DUAL), B AS (SELECT X FROM A) SELECT X FROM B",
        "(SELECT 1 A FROM DUAL)",
        "SELECT 1 A FROM DUAL;",
    };
    for (const char* sql : queries)
        EXPECT_EQ(readOnlyRefusal(QString::fromUtf8(sql)), QString()) << sql;
    const char* refused[] = {
        "UPDATE VEXOR.T SET A = 1",
        "WITH A AS (SELECT 1 X FROM DUAL) DELETE FROM VEXOR.T",
        "WITH A AS (SELECT 1 X FROM DUAL) INSERT INTO VEXOR.T SELECT X FROM A",
        "SELECT 1 A FROM DUAL; DELETE FROM VEXOR.T",
        "BEGIN VEXOR.P; END;",
        "",
        "'SELECT'",
        "SELECT 'sem fim FROM DUAL",
    };
    for (const char* sql : refused)
        EXPECT_NE(readOnlyRefusal(QString::fromUtf8(sql)), QString()) << sql;
}

// Outside a transaction the scope is its own unit of work; inside one, the caller's work stays
// and only the scope's moment cannot write.
TEST(ReadOnlyScope, NothingIsWrittenWhileItLastsAndWritingResumesAfter) {
    Connection c;
    c.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
    c.open();
    c.execute(QStringLiteral("CREATE TABLE VEXOR.T (A NUMBER(4))"));
    const auto count = [&] { return selectValue(c, QStringLiteral("SELECT COUNT(*) FROM VEXOR.T")).toInt(); };
    {
        ReadOnlyScope ro(c);
        EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (1)")), Error);
        EXPECT_EQ(count(), 0);
    }
    EXPECT_FALSE(c.inTransaction());
    c.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (1)"));

    c.startTransaction();
    c.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (2)"));
    {
        ReadOnlyScope ro(c);
        EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (3)")), Error);
    }
    ASSERT_TRUE(c.inTransaction());
    c.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (4)"));
    c.commit();
    EXPECT_EQ(count(), 3);
}
