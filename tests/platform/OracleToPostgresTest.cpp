/*
 * Runs Oracle statements through OracleToPostgres and compares the exact PostgreSQL text and the
 * statement kind. Two of the tests use translateUncached, which takes the SQL alone; the session
 * table test needs an instance, because names added with addSessionTable change what later
 * translate calls return. Rules combine within one statement, so an expected text can show several
 * at work, such as SYSDATE inside TRUNC inside a subtraction. Input with no faithful translation
 * has to raise DbError.
 */
#include "platform/Error.h"
#include "platform/db/OracleTranslator.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::db;

namespace {

using Kind = SqliteStatement::Kind;

// Comparison is by whole string, so spacing and letter case count: text that no rule touches must
// come out as it went in, while DUAL disappears together with its FROM.
TEST(OracleToPostgres, RulesWithTheirCases) {
    struct Case {
        const char* rule;
        const char* oracle;
        const char* postgres;
        Kind kind;
    };
    // Several outputs guard a difference between the databases. 7/2 is 3 for PostgreSQL integers,
    // so 1.0 is multiplied in to get 3.5. CONCAT skips NULL operands as Oracle's || does, and
    // NULLIF turns an empty result back into NULL. DECODE treats two NULLs as equal, hence IS NOT
    // DISTINCT FROM instead of =. An index takes its table's schema in PostgreSQL, so its own name
    // loses the prefix. A packaged routine keeps its schema, with package and name joined by two
    // underscores.
    const Case cases[] = {
        {"schema objects are native", "SELECT L.ID FROM VEXOR_PEC.LOTE_ABATE L",
         "SELECT L.ID FROM VEXOR_PEC.LOTE_ABATE L", Kind::Query},
        {"routine, three parts", "select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual",
         "select VEXOR.PKG_VEXOR__GET_EMPRESA() EMPRESA", Kind::Query},
        {"routine with arguments",
         "SELECT VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS(L.ID) C FROM VEXOR_PEC.LOTE_ABATE L",
         "SELECT VEXOR_PEC.PKG_LOTE_ABATE__CURRAIS(L.ID) C FROM VEXOR_PEC.LOTE_ABATE L", Kind::Query},
        {"single-call block", "BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:empresa); END;",
         "SELECT VEXOR.PKG_VEXOR__SET_EMPRESA(:empresa)", Kind::Call},
        {"block without arguments", "BEGIN VEXOR.SET_NLS_PARAMETERS; END;",
         "SELECT VEXOR.SET_NLS_PARAMETERS()", Kind::Call},
        {"sequence", "SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL SEQUENCIAL FROM DUAL",
         "SELECT nextval('VEXOR_PEC.SQ_REGISTRO_ABATE') SEQUENCIAL", Kind::Query},
        {"sysdate", "SELECT SYSDATE \"Data\" FROM DUAL",
         "SELECT CAST(clock_timestamp() AS TIMESTAMP(0)) \"Data\"", Kind::Query},
        {"dual in a guarded insert",
         "INSERT INTO VEXOR_PEC.H (ID) SELECT 1 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VEXOR_PEC.H WHERE "
         "ID = 1)",
         "INSERT INTO VEXOR_PEC.H (ID) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM VEXOR_PEC.H WHERE ID = 1)",
         Kind::Command},
        {"NVL", "SELECT NVL(A, 0) FROM T", "SELECT COALESCE(A, 0) FROM T", Kind::Query},
        {"DECODE", "SELECT DECODE(A, 1, 'um', 2, 'dois', 'outro') X FROM T",
         "SELECT CASE WHEN (A) IS NOT DISTINCT FROM (1) THEN ('um') WHEN (A) IS NOT DISTINCT FROM (2) THEN "
         "('dois') "
         "ELSE ('outro') END X FROM T",
         Kind::Query},
        {"NVL2", "SELECT NVL2(A, 'S', 'N') FROM T",
         "SELECT CASE WHEN (A) IS NOT NULL THEN ('S') ELSE ('N') END FROM T", Kind::Query},
        {"helpers",
         "SELECT SUBSTR(A, 1, 2), TO_CHAR(B, '999D99', 'NLS_NUMERIC_CHARACTERS='',.'''), TRUNC(SYSDATE) FROM "
         "T",
         "SELECT ORA_SUBSTR(A, 1, 2), ORA_TO_CHAR(B, '999D99', 'NLS_NUMERIC_CHARACTERS='',.'''), "
         "ORA_TRUNC(CAST(clock_timestamp() AS TIMESTAMP(0))) FROM T",
         Kind::Query},
        {"concatenation", "SELECT A || '-' || B FROM T", "SELECT NULLIF(CONCAT(A, '-', B), '') FROM T",
         Kind::Query},
        {"empty literal and exact division", "SELECT 7/2 FROM T WHERE B = ''",
         "SELECT 7 * 1.0/2 FROM T WHERE B = NULL", Kind::Query},
        {"FOR UPDATE kept", "SELECT A FROM VEXOR_PEC.C WHERE ID = 1 FOR UPDATE",
         "SELECT A FROM VEXOR_PEC.C WHERE ID = 1 FOR UPDATE", Kind::Query},
        {"FOR UPDATE WAIT: the wait is the session's lock_timeout",
         "SELECT A FROM VEXOR_PEC.C WHERE ID = 1 FOR UPDATE WAIT 60",
         "SELECT A FROM VEXOR_PEC.C WHERE ID = 1 FOR UPDATE", Kind::Query},
        {"ORDER BY as is", "SELECT A FROM T ORDER BY A DESC", "SELECT A FROM T ORDER BY A DESC", Kind::Query},
        {"FETCH FIRST as is", "SELECT A FROM T ORDER BY A DESC FETCH FIRST 100 ROWS ONLY",
         "SELECT A FROM T ORDER BY A DESC FETCH FIRST 100 ROWS ONLY", Kind::Query},
        {"MINUS and DELETE", "DELETE VEXOR.CLAUSULA_IN WHERE CHAVE = :Chave",
         "DELETE FROM VEXOR.CLAUSULA_IN WHERE CHAVE = :Chave", Kind::Command},
        {"table types",
         "CREATE TABLE VEXOR_PEC.T (ID NUMBER(10) NOT NULL, N VARCHAR2(20 CHAR), D DATE DEFAULT SYSDATE, "
         "V NUMBER(12,2), C CLOB, CONSTRAINT PK_T PRIMARY KEY (ID)) TABLESPACE X",
         "CREATE TABLE VEXOR_PEC.T (ID NUMERIC(10) NOT NULL, N VARCHAR(20), D TIMESTAMP(0) DEFAULT "
         "(CAST(clock_timestamp() AS TIMESTAMP(0))), V NUMERIC(12,2), C TEXT, CONSTRAINT PK_T PRIMARY KEY "
         "(ID))",
         Kind::Command},
        {"sequence DDL native", "CREATE SEQUENCE VEXOR_PEC.SQ_X START WITH 1 INCREMENT BY 1",
         "CREATE SEQUENCE VEXOR_PEC.SQ_X START WITH 1 INCREMENT BY 1", Kind::Command},
        {"index name without schema", "CREATE INDEX VEXOR_PEC.IX_A ON VEXOR_PEC.T (A)",
         "CREATE INDEX IX_A ON VEXOR_PEC.T (A)", Kind::Command},
        {"view", "CREATE OR REPLACE VIEW VEXOR_PEC.V AS SELECT 1 A FROM DUAL",
         "CREATE OR REPLACE VIEW VEXOR_PEC.V AS SELECT 1 A", Kind::Command},
        {"role statement", "SET ROLE VEXOR_USER IDENTIFIED BY X", "", Kind::Nothing},
        {"global temporary table in the session's schema",
         "CREATE GLOBAL TEMPORARY TABLE VEXOR.L (CHAVE NUMBER(8,0) NOT NULL, D DATE) ON COMMIT PRESERVE ROWS",
         "CREATE TEMPORARY TABLE IF NOT EXISTS VEXOR__L (CHAVE NUMERIC(8,0) NOT NULL, D TIMESTAMP(0)) ON "
         "COMMIT PRESERVE ROWS",
         Kind::Command},
        {"date plus days", "SELECT TRUNC(SYSDATE) - 1 D FROM DUAL",
         "SELECT ORA_DATE_MINUS(ORA_TRUNC(CAST(clock_timestamp() AS TIMESTAMP(0))), 1) D", Kind::Query},
        {"date less date", "SELECT SYSDATE - TO_DATE('01/01/2025', 'DD/MM/YYYY') D FROM DUAL",
         "SELECT ORA_DATE_DIFF(CAST(clock_timestamp() AS TIMESTAMP(0)), ORA_TO_DATE('01/01/2025', "
         "'DD/MM/YYYY')) D",
         Kind::Query},
        {"a subquery in FROM gets a name",
         "SELECT COUNT(*) FROM (SELECT 1 A FROM DUAL), (SELECT 2 B FROM DUAL) X",
         "SELECT COUNT(*) FROM (SELECT 1 A) PCR1_SUBCONSULTA_6, (SELECT 2 B) X", Kind::Query},
        {"|| on the level of +", "SELECT 1 + 2 || 'a' X FROM DUAL", "SELECT NULLIF(CONCAT(1 + 2, 'a'), '') X",
         Kind::Query},
        {"|| around a window call", "SELECT COUNT(*) OVER () || 'a' N FROM T",
         "SELECT NULLIF(CONCAT(COUNT(*) OVER (), 'a'), '') N FROM T", Kind::Query},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.oracle);
        try {
            // Goes straight from text to result, so no row depends on what an earlier one left
            // behind.
            const SqliteStatement s = OracleToPostgres::translateUncached(QString::fromUtf8(c.oracle));
            EXPECT_EQ(s.sql.toStdString(), c.postgres);
            // Cast to int so that a mismatch prints two readable numbers.
            EXPECT_EQ(int(s.kind), int(c.kind));
        } catch (const Error& e) {
            // Recorded as a failure instead of being left to escape, so the remaining rows still
            // run.
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    // The parts are upper-cased; the first dot stays as the schema separator and the second
    // becomes two underscores.
    EXPECT_EQ(postgresRoutineName({QStringLiteral("vexor_mat"), QStringLiteral("pkg_integracao_log"),
                                   QStringLiteral("inserir_log_ecotrace")}),
              QStringLiteral("VEXOR_MAT.PKG_INTEGRACAO_LOG__INSERIR_LOG_ECOTRACE"));
}

// Once the session has the table, statements find it in pg_temp; other names stay as written.
TEST(OracleToPostgres, GlobalTemporaryTablesAreFoundInTheSessionsSchema) {
    OracleToPostgres t;
    const QString del = QStringLiteral("DELETE VEXOR.L WHERE CHAVE = :C");
    // Before the table is registered, its name is treated like an ordinary one.
    EXPECT_EQ(t.translate(del)->sql, QStringLiteral("DELETE FROM VEXOR.L WHERE CHAVE = :C"));
    // Registered in lower case and found as VEXOR.L: the match ignores case. The next call repeats
    // the same text on the same object, so a result kept from before the registration must not be
    // handed out again.
    t.addSessionTable(QStringLiteral("vexor.l"));
    EXPECT_EQ(t.translate(del)->sql, QStringLiteral("DELETE FROM pg_temp.VEXOR__L WHERE CHAVE = :C"));
    // The reference sits in a subquery and carries an alias: the table name changes, the alias C
    // and its columns do not, and VEXOR_PEC.T, which was not registered, stays.
    EXPECT_EQ(
        t.translate(QStringLiteral("SELECT X FROM VEXOR_PEC.T WHERE X IN (SELECT C.NUMERO FROM VEXOR.L C "
                                   "WHERE C.CHAVE = 10)"))
            ->sql,
        QStringLiteral("SELECT X FROM VEXOR_PEC.T WHERE X IN (SELECT C.NUMERO FROM pg_temp.VEXOR__L C "
                       "WHERE C.CHAVE = 10)"));
}

TEST(OracleToPostgres, UntranslatableConstructsStillFail) {
    // In order: an outer join mark under OR; ROWNUM with ORDER BY, where Oracle numbers the rows
    // before sorting and LIMIT would cut after it; a block with two calls, which one SELECT cannot
    // stand for; and a trailing semicolon, which is not part of a single statement.
    for (const char* sql :
         {"SELECT * FROM A, B WHERE A.X = B.X(+) OR A.Y = 1", "SELECT A FROM T WHERE ROWNUM = 1 ORDER BY A",
          "BEGIN VEXOR.P(1); VEXOR.Q(2); END;", "SELECT A FROM T;"}) {
        SCOPED_TRACE(sql);
        // A throw leaves no half translated text for a caller to send.
        EXPECT_THROW(OracleToPostgres::translateUncached(QString::fromUtf8(sql)), DbError);
    }
}

} // namespace
