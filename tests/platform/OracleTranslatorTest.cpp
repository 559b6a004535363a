/*
 * Runs Oracle statements through OracleToSqlite, and in a few places OracleToPostgres, and checks
 * the text, kind and side information that come back. Two helpers stand for what a database would
 * know: registered says which routines exist, and catalogue gives declared column types. tr passes
 * the first alone, typed adds the second plus the names of date binds, and runCases checks a table
 * of rules through tr. Refusals are tested by looking in the error message for the construct,
 * operand or position that caused them. Caching is checked on OracleToSqlite instances, since
 * translateUncached bypasses it.
 */
#include "platform/db/OracleTranslator.h"
#include "platform/Error.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::db;

namespace {

using Kind = SqliteStatement::Kind;

// The routines a test database would have registered.
bool registered(const QString& name) {
    // Names arrive upper-cased and joined by two underscores. The answer matters for a name such
    // as VEXOR.GET_EMPRESA_ATUAL written without parentheses, which reads just like a table or
    // column; being registered makes it a call.
    return name == QLatin1String("VEXOR__SET_NLS_PARAMETERS") ||
           name == QLatin1String("VEXOR__GET_EMPRESA_ATUAL");
}

// Passes no typing, so arithmetic on a column of unknown type, such as B + 1, stays as written
// here, while typed can refuse it.
SqliteStatement tr(const char* sql) {
    return OracleToSqlite::translateUncached(QString::fromUtf8(sql), registered);
}

// One row of a rule table. rule just labels the trace; sqlite is the whole expected text, so
// spacing, letter case and line breaks count.
struct Case {
    const char* rule;
    const char* oracle;
    const char* sqlite;
    Kind kind;
};

// Translates the rows in turn through tr and compares text and kind. A throwing row is reported
// and skipped with continue, so one broken rule neither hides the rows after it nor has its empty
// statement compared.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.oracle);
        SqliteStatement s;
        try {
            s = tr(c.oracle);
        } catch (const Error& e) {
            ADD_FAILURE() << "threw " << e.message().toStdString();
            continue;
        }
        EXPECT_EQ(s.sql.toStdString(), c.sqlite);
        EXPECT_EQ(int(s.kind), int(c.kind));
    }
}

// Schema and object become a single quoted name, because SQLite reads the part before a dot as an
// attached database. The quoted name is upper-cased, so vexor_pcp.parametro_balanca gives
// "VEXOR_PCP.PARAMETRO_BALANCA", while keywords and aliases keep their letter case. A prefix that
// is not a host schema, such as OUTRO, stays as written, and so do string literals and comments.
TEST(OracleToSqlite, HostSchemaObjectsBecomeOneQuotedName) {
    runCases({
        {"from", "SELECT * FROM VEXOR_PEC.LOTE_ABATE L", R"(SELECT * FROM "VEXOR_PEC.LOTE_ABATE" L)",
         Kind::Query},
        {"lower case", "select x from vexor_pcp.parametro_balanca b",
         R"(select x from "VEXOR_PCP.PARAMETRO_BALANCA" b)", Kind::Query},
        {"every schema", "SELECT 1 FROM VEXOR.A, VEXOR_VEN.B, VEXOR_MAT.C, VEXOR_FIS.D, VEXOR_FRO.E",
         R"(SELECT 1 FROM "VEXOR.A", "VEXOR_VEN.B", "VEXOR_MAT.C", "VEXOR_FIS.D", "VEXOR_FRO.E")",
         Kind::Query},
        {"join", "SELECT 1 FROM VEXOR_PEC.A A LEFT JOIN VEXOR_PEC.B B ON B.ID = A.ID",
         R"(SELECT 1 FROM "VEXOR_PEC.A" A LEFT JOIN "VEXOR_PEC.B" B ON B.ID = A.ID)", Kind::Query},
        {"insert column list", "INSERT INTO VEXOR.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )",
         R"(INSERT INTO "VEXOR.CLAUSULA_IN" ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS ))", Kind::Command},
        {"update", "UPDATE VEXOR_PEC.X SET A = 1", R"(UPDATE "VEXOR_PEC.X" SET A = 1)", Kind::Command},
        {"not a host schema", "SELECT T.A, OUTRO.B.C FROM T", "SELECT T.A, OUTRO.B.C FROM T", Kind::Query},
        {"schema.table.*", "SELECT VEXOR_PEC.X.* FROM VEXOR_PEC.X",
         R"(SELECT "VEXOR_PEC.X".* FROM "VEXOR_PEC.X")", Kind::Query},
        {"inside a string stays", "SELECT 'VEXOR_PEC.X' FROM DUAL", "SELECT 'VEXOR_PEC.X' FROM DUAL",
         Kind::Query},
        {"inside a comment stays", "SELECT 1 /* VEXOR_PEC.X */ FROM DUAL",
         "SELECT 1 /* VEXOR_PEC.X */ FROM DUAL", Kind::Query},
    });
}

TEST(OracleToSqlite, RoutinesBecomeRegisteredFunctions) {
    // Unlike in the PostgreSQL name, the schema is joined with underscores too, since a SQLite
    // function does not belong to a schema.
    EXPECT_EQ(sqliteRoutineName(
                  {QStringLiteral("vexor"), QStringLiteral("Pkg_Vexor"), QStringLiteral("set_empresa")}),
              QStringLiteral("VEXOR__PKG_VEXOR__SET_EMPRESA"));
    // In these rows a name of three parts counts as a call even without parentheses and gains ().
    // Two parts alone could be a table or column, so they need parentheses, as VEXOR.CALC(1, :x)
    // has, or a yes from registered. Arguments are translated as well, which is why the NVL inside
    // one becomes coalesce.
    runCases({
        {"three parts without parentheses", "select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual",
         "select VEXOR__PKG_VEXOR__GET_EMPRESA() EMPRESA from dual", Kind::Query},
        {"three parts with arguments",
         "SELECT VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS(L.ID_LOTE_ABATE) C FROM VEXOR_PEC.LOTE_ABATE L",
         R"(SELECT VEXOR_PEC__PKG_LOTE_ABATE__CURRAIS(L.ID_LOTE_ABATE) C FROM "VEXOR_PEC.LOTE_ABATE" L)",
         Kind::Query},
        {"two parts with parentheses", "SELECT VEXOR.CALC(1, :x) FROM DUAL",
         "SELECT VEXOR__CALC(1, :x) FROM DUAL", Kind::Query},
        {"two parts registered", "SELECT VEXOR.GET_EMPRESA_ATUAL FROM DUAL",
         "SELECT VEXOR__GET_EMPRESA_ATUAL() FROM DUAL", Kind::Query},
        {"in a condition", "SELECT 1 FROM VEXOR_PCP.P B WHERE B.CODIGO_EMPRESA = VEXOR.PKG_VEXOR.Get_Empresa",
         R"(SELECT 1 FROM "VEXOR_PCP.P" B WHERE B.CODIGO_EMPRESA = VEXOR__PKG_VEXOR__GET_EMPRESA())",
         Kind::Query},
        {"nested arguments translated",
         "SELECT VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0, NVL(:lote, 0)) FROM "
         "DUAL",
         "SELECT VEXOR_PEC__PKG_HISTORICO_ANOMALIA_DIA__RETORNA_PROXIMA_PROCEDENCIA(0, 0, coalesce(:lote, "
         "0)) FROM DUAL",
         Kind::Query},
    });
}

// SQLite has no PL/SQL blocks, so a BEGIN ... END holding one call turns into a SELECT of the
// function with Kind::Call. Letter case, line breaks and a closing slash make no difference. A
// block around one DML statement becomes that statement with Kind::Command, and BEGIN NULL; END;
// becomes empty text with Kind::Nothing, so there is nothing to execute.
TEST(OracleToSqlite, SingleCallBlocksBecomeCalls) {
    runCases({
        {"one line", "BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:empresa); END;",
         "SELECT VEXOR__PKG_VEXOR__SET_EMPRESA(:empresa)", Kind::Call},
        {"no arguments", "BEGIN VEXOR.SET_NLS_PARAMETERS; END;", "SELECT VEXOR__SET_NLS_PARAMETERS()",
         Kind::Call},
        {"three lines",
         " begin \n   vexor_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); \n end; ",
         "SELECT VEXOR_VEN__PKG_LAYOUT_EXP__SETAR_DATA_UTILIZACAO(:id_layout_exp)", Kind::Call},
        {"mixed case and slash",
         "Begin\n\tVexor_Mat.Pkg_Integracao_Log.Inserir_Log_Ecotrace(:a, :b, SYSDATE);\nEnd;\n/",
         "SELECT VEXOR_MAT__PKG_INTEGRACAO_LOG__INSERIR_LOG_ECOTRACE(:a, :b, ORA_SYSDATE())", Kind::Call},
        {"one DML statement", "BEGIN INSERT INTO VEXOR_PEC.H (ID) VALUES (VEXOR_PEC.SQ_H.NEXTVAL); END;",
         R"(INSERT INTO "VEXOR_PEC.H" (ID) VALUES (ORA_NEXTVAL('VEXOR_PEC.SQ_H')))", Kind::Command},
        {"NULL block", "BEGIN NULL; END;", "", Kind::Nothing},
    });
    // A COMMIT closing the block is not refused as a second command; it is reported through
    // commitAfter, which a caller has to act on for the commit to happen.
    EXPECT_TRUE(tr("BEGIN INSERT INTO VEXOR.X (A) VALUES (1); COMMIT; END;").commitAfter);
}

// A sequence becomes a function call whose argument is the full upper-cased name as a string, so
// sq_x.nextval asks for 'SQ_X'. SYSDATE is replaced as a whole word: T.SYSDATE_X is left alone.
TEST(OracleToSqlite, SequencesAndSysdate) {
    runCases({
        {"schema sequence", "SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL SEQUENCIAL FROM DUAL",
         "SELECT ORA_NEXTVAL('VEXOR_PEC.SQ_REGISTRO_ABATE') SEQUENCIAL FROM DUAL", Kind::Query},
        {"plain sequence, lower case", "select sq_x.nextval from dual",
         "select ORA_NEXTVAL('SQ_X') from dual", Kind::Query},
        {"currval", "SELECT VEXOR_PEC.SQ_X.CURRVAL FROM DUAL",
         "SELECT ORA_CURRVAL('VEXOR_PEC.SQ_X') FROM DUAL", Kind::Query},
        {"sysdate", "SELECT SYSDATE \"Data\" FROM DUAL", "SELECT ORA_SYSDATE() \"Data\" FROM DUAL",
         Kind::Query},
        {"sysdate in expression", "SELECT TRUNC(SYSDATE) FROM DUAL", "SELECT TRUNC(ORA_SYSDATE()) FROM DUAL",
         Kind::Query},
        {"column named like it stays", "SELECT T.SYSDATE_X FROM T", "SELECT T.SYSDATE_X FROM T", Kind::Query},
    });
    // NEXTVAL advances the sequence and CURRVAL rereads it, so drawsSequence marks a SELECT that
    // changes data when it runs.
    EXPECT_TRUE(tr("SELECT SQ_X.NEXTVAL FROM DUAL").drawsSequence);
    EXPECT_FALSE(tr("SELECT SQ_X.CURRVAL FROM DUAL").drawsSequence);
}

// Several of these rules make up for a difference in results, not in syntax. SQLite's 7/2 is 3, so
// 1.0 goes in just before the slash: 7 * 1.0/2 is 3.5, and in A * B / C the product is still taken
// first. Its || gives NULL when one operand is NULL, where Oracle reads NULL as empty text, hence
// ORA_CONCAT, which takes a whole chain in one call. Oracle treats '' as NULL, so B = '' becomes B
// = NULL and holds for no row.
TEST(OracleToSqlite, OracleFunctionsAndOperators) {
    runCases({
        {"NVL", "SELECT NVL(A, 0) FROM T", "SELECT coalesce(A, 0) FROM T", Kind::Query},
        {"renamed functions", "SELECT SUBSTR(A,1,2), UPPER(B), LOWER(C), TRIM(D), REPLACE(E,'x') FROM T",
         "SELECT ORA_SUBSTR(A,1,2), ORA_UPPER(B), ORA_LOWER(C), ORA_TRIM(D), ORA_REPLACE(E,'x') FROM T",
         Kind::Query},
        {"kept names",
         "SELECT DECODE(A,1,'S','N'), RPAD(B,5), TO_CHAR(C,'999D99'), MONTHS_BETWEEN(D,E) FROM T",
         "SELECT DECODE(A,1,'S','N'), RPAD(B,5), TO_CHAR(C,'999D99'), MONTHS_BETWEEN(D,E) FROM T",
         Kind::Query},
        {"label record field",
         "SELECT RPAD(TRIM(TO_CHAR(\"PESO\", '9990D00', 'NLS_NUMERIC_CHARACTERS='',.''')), 8) AS X1 FROM "
         "(SELECT 1 PESO FROM DUAL)",
         "SELECT RPAD(ORA_TRIM(TO_CHAR(\"PESO\", '9990D00', 'NLS_NUMERIC_CHARACTERS='',.''')), 8) AS X1 FROM "
         "(SELECT 1 PESO FROM DUAL)",
         Kind::Query},
        {"empty literal is NULL", "SELECT A FROM T WHERE B = '' OR C = 'it''s'",
         "SELECT A FROM T WHERE B = NULL OR C = 'it''s'", Kind::Query},
        {"concatenation", "SELECT A || '-' || B.C X FROM T B", "SELECT ORA_CONCAT(A, '-', B.C) X FROM T B",
         Kind::Query},
        {"concatenation of calls and groups", "SELECT TO_CHAR(A) || (B + 1) || :p FROM T",
         "SELECT ORA_CONCAT(TO_CHAR(A), (B + 1), :p) FROM T", Kind::Query},
        {"exact division", "SELECT 7/2, A * B / C FROM T", "SELECT 7 * 1.0/2, A * B * 1.0 / C FROM T",
         Kind::Query},
        {"MINUS", "SELECT A FROM T MINUS SELECT A FROM U", "SELECT A FROM T EXCEPT SELECT A FROM U",
         Kind::Query},
        {"window sum", "SELECT SUM(Q) OVER (PARTITION BY D ORDER BY S) M FROM T",
         "SELECT SUM(Q) OVER (PARTITION BY D ORDER BY S NULLS LAST) M FROM T", Kind::Query},
        {"date literal", "SELECT DATE '2024-05-17' FROM DUAL", "SELECT '2024-05-17 00:00:00' FROM DUAL",
         Kind::Query},
        {"binds untouched", "SELECT :DATA, :1, :nome_x FROM DUAL", "SELECT :DATA, :1, :nome_x FROM DUAL",
         Kind::Query},
        {"quoted identifier untouched", "SELECT \"VEXOR_PEC.X\", \"a/b\" FROM T",
         "SELECT \"VEXOR_PEC.X\", \"a/b\" FROM T", Kind::Query},
    });
}

// Oracle sorts NULL as the highest value and SQLite as the lowest, so an ORDER BY term without its
// own NULLS clause gets one: LAST when ascending, FIRST when descending, in subqueries too. FETCH
// FIRST takes a bind as well as a number. FOR UPDATE is dropped with its OF, NOWAIT and WAIT parts
// because SQLite has no row locks.
TEST(OracleToSqlite, ClausesOracleOrdersOrDropsDifferently) {
    runCases({
        {"the newest rows only", "SELECT A FROM T ORDER BY A DESC FETCH FIRST 100 ROWS ONLY",
         "SELECT A FROM T ORDER BY A DESC NULLS FIRST LIMIT 100", Kind::Query},
        {"FETCH FIRST with a bind", "SELECT A FROM T ORDER BY A FETCH FIRST :N ROW ONLY",
         "SELECT A FROM T ORDER BY A NULLS LAST LIMIT :N", Kind::Query},
        {"nulls last ascending, first descending", "SELECT A FROM T ORDER BY A, B DESC, C ASC",
         "SELECT A FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST, C ASC NULLS LAST", Kind::Query},
        {"explicit NULLS kept", "SELECT A FROM T ORDER BY A DESC NULLS LAST",
         "SELECT A FROM T ORDER BY A DESC NULLS LAST", Kind::Query},
        {"expressions and subquery", "SELECT * FROM (SELECT A FROM T ORDER BY NVL(A, 0) DESC) ORDER BY 1",
         "SELECT * FROM (SELECT A FROM T ORDER BY coalesce(A, 0) DESC NULLS FIRST) ORDER BY 1 NULLS LAST",
         Kind::Query},
        {"FOR UPDATE dropped", "SELECT ULTIMO FROM VEXOR_PEC.CONTROLE WHERE ID = 1 FOR UPDATE",
         R"(SELECT ULTIMO FROM "VEXOR_PEC.CONTROLE" WHERE ID = 1)", Kind::Query},
        {"FOR UPDATE OF NOWAIT dropped", "SELECT A FROM T FOR UPDATE OF A NOWAIT", "SELECT A FROM T",
         Kind::Query},
        {"FOR UPDATE WAIT dropped", "SELECT A FROM T FOR UPDATE WAIT 60", "SELECT A FROM T", Kind::Query},
        {"DELETE without FROM", "DELETE VEXOR.CLAUSULA_IN WHERE CHAVE = :Chave",
         R"(DELETE FROM "VEXOR.CLAUSULA_IN" WHERE CHAVE = :Chave)", Kind::Command},
        {"DELETE with FROM", "DELETE FROM T WHERE A = 1", "DELETE FROM T WHERE A = 1", Kind::Command},
    });
}

// SQLite does not enforce a declared length or precision, so the types are kept and CHECK
// constraints do the work. The bound of a NUMBER comes from its integer digits: NUMBER(10) allows
// abs below 1E10, and NUMBER(12,2) leaves 12 - 2 = 10 digits and the same bound. VARCHAR2(40 CHAR)
// loses its unit and gets length <= 40.
TEST(OracleToSqlite, DdlKeepsDeclaredTypesAndAddsOraclesChecks) {
    const SqliteStatement t =
        tr("CREATE TABLE VEXOR_PEC.LOTE (\n"
           "  ID_LOTE NUMBER(10) NOT NULL,\n"
           "  NOME VARCHAR2(40 CHAR),\n"
           "  SEXO CHAR(1 BYTE) DEFAULT 'M',\n"
           "  DATA_ABATE DATE DEFAULT SYSDATE,\n"
           "  PESO NUMBER(12,2),\n"
           "  OBS CLOB,\n"
           "  CONSTRAINT PK_LOTE PRIMARY KEY (ID_LOTE),\n"
           "  CONSTRAINT FK_LOTE FOREIGN KEY (ID_LOTE) REFERENCES VEXOR_PEC.OUTRA (ID)\n"
           ") TABLESPACE DADOS PCTFREE 10");
    const QString sql = t.sql;
    EXPECT_TRUE(
        sql.startsWith(QLatin1String("CREATE TABLE \"VEXOR_PEC.LOTE\" (\n  ID_LOTE NUMBER(10) NOT NULL,")))
        << sql.toStdString();
    // Fragments are looked up one by one, so their order is not fixed here; the temporary table
    // row further down compares generated checks in full. DEFAULT SYSDATE gains parentheses
    // because SQLite requires them around an expression used as a default.
    for (const char* part :
         {"NOME VARCHAR2(40)", "SEXO CHAR(1) DEFAULT 'M'", "DATA_ABATE DATE DEFAULT (ORA_SYSDATE())",
          "PESO NUMBER(12,2)", "OBS CLOB", "REFERENCES \"VEXOR_PEC.OUTRA\" (ID)", "abs(\"ID_LOTE\") < 1E10",
          "length(\"NOME\") <= 40", "abs(\"PESO\") < 1E10", "\"DATA_ABATE\" GLOB"})
        EXPECT_TRUE(sql.contains(QLatin1String(part))) << part << "\n" << sql.toStdString();
    EXPECT_FALSE(sql.contains(QLatin1String("TABLESPACE")));

    // A sequence is a row in PCR1_SEQUENCE. VALUE starts one increment below the first number, 100
    // - 5 = 95 here and 1 - 1 = 0 by default, so that adding INCREMENT first yields 100 and 1.
    // TABLESPACE, NOCACHE and CASCADE CONSTRAINTS have no counterpart and vanish. In the temporary
    // table NUMBER(8,0) gives the bound 1E8, and the typeof test refuses text, which SQLite would
    // otherwise store in a numeric column.
    runCases({
        {"index",
         "CREATE INDEX VEXOR_PEC.IX_RA_DATA ON VEXOR_PEC.REGISTRO_ABATE (DATA_ABATE, CODIGO_EMPRESA)",
         R"(CREATE INDEX "VEXOR_PEC.IX_RA_DATA" ON "VEXOR_PEC.REGISTRO_ABATE" (DATA_ABATE, CODIGO_EMPRESA))",
         Kind::Command},
        {"unique index with storage", "CREATE UNIQUE INDEX VEXOR.UK ON VEXOR.T (A) TABLESPACE I",
         R"(CREATE UNIQUE INDEX "VEXOR.UK" ON "VEXOR.T" (A))", Kind::Command},
        {"sequence", "CREATE SEQUENCE VEXOR_PEC.SQ_REGISTRO_ABATE START WITH 100 INCREMENT BY 5 NOCACHE",
         "INSERT INTO PCR1_SEQUENCE (NAME, VALUE, INCREMENT) VALUES ('VEXOR_PEC.SQ_REGISTRO_ABATE', 95, 5)",
         Kind::Command},
        {"sequence defaults", "create sequence sq_a",
         "INSERT INTO PCR1_SEQUENCE (NAME, VALUE, INCREMENT) VALUES ('SQ_A', 0, 1)", Kind::Command},
        {"view", "CREATE OR REPLACE VIEW VEXOR_PEC.V_SIGLA AS SELECT A FROM VEXOR_PEC.T",
         R"(CREATE VIEW "VEXOR_PEC.V_SIGLA" AS SELECT A FROM "VEXOR_PEC.T")", Kind::Command},
        {"drop table", "DROP TABLE VEXOR_PEC.T CASCADE CONSTRAINTS", R"(DROP TABLE "VEXOR_PEC.T")",
         Kind::Command},
        {"set role", "SET ROLE VEXOR_USER IDENTIFIED BY ABC123", "", Kind::Nothing},
        {"commit", "COMMIT", "", Kind::Commit},
        {"global temporary table: the session's own table",
         "CREATE GLOBAL TEMPORARY TABLE VEXOR.L (CHAVE NUMBER(8,0) NOT NULL, C VARCHAR2(4)) ON COMMIT "
         "PRESERVE ROWS",
         "CREATE TEMP TABLE IF NOT EXISTS \"VEXOR.L\" (CHAVE NUMBER(8,0) NOT NULL, C VARCHAR2(4),\n"
         "    CONSTRAINT \"valor inválido para CHAVE NUMBER(8,0)\" CHECK (\"CHAVE\" IS NULL OR "
         "(typeof(\"CHAVE\") IN ('integer', 'real') AND abs(\"CHAVE\") < 1E8)),\n"
         "    CONSTRAINT \"valor inválido para C VARCHAR2(4)\" CHECK (length(\"C\") <= 4))",
         Kind::Command},
    });
    // sessionTable is filled for a global temporary table and left empty for an ordinary CREATE
    // TABLE, so a caller can tell which tables belong to the session.
    EXPECT_EQ(tr("CREATE GLOBAL TEMPORARY TABLE VEXOR.L (A DATE) ON COMMIT PRESERVE ROWS").sessionTable,
              QStringLiteral("VEXOR.L"));
    EXPECT_EQ(tr("CREATE TABLE VEXOR.L (A DATE)").sessionTable, QString());
    // SQLite has no CREATE OR REPLACE VIEW, so the work is split: before holds the DROP that has
    // to run ahead of the CREATE in sql, and IF EXISTS lets the first creation pass.
    EXPECT_EQ(tr("CREATE OR REPLACE VIEW VEXOR_PEC.V AS SELECT 1 A FROM DUAL").before,
              QStringList{QStringLiteral("DROP VIEW IF EXISTS \"VEXOR_PEC.V\"")});
}

TEST(OracleToSqlite, UntranslatableConstructsFailNamingThem) {
    struct Bad {
        const char* oracle;
        const char* named;
    };
    const Bad cases[] = {
        {"SELECT * FROM A, B WHERE A.X = B.X(+) OR A.Y = 1", "(+) com OR"},
        {"SELECT * FROM A JOIN B ON A.X = B.X, C WHERE C.X = A.X(+)", "(+) junto com JOIN"},
        {"SELECT * FROM A, B WHERE A.X = Y(+)", "(+) em coluna sem o nome da tabela"},
        {"SELECT * FROM A, B WHERE A.X(+) = B.X(+)", "(+) em duas tabelas"},
        {"SELECT * FROM A, B WHERE A.X(+) = B.X AND B.Y(+) = A.Y", "(+) em todas as tabelas"},
        {"SELECT * FROM A, B, C WHERE A.X(+) = B.X AND B.Y(+) = A.Y AND C.Z = A.Z", "(+) em cadeia circular"},
        {"SELECT A FROM T WHERE ROWNUM = 1 ORDER BY A", "ROWNUM com ORDER"},
        {"SELECT COUNT(*) FROM T WHERE ROWNUM <= 5", "ROWNUM com COUNT"},
        {"SELECT ROWNUM, A FROM T", "ROWNUM"},
        {"SELECT A FROM T WHERE ROWNUM > 1", "ROWNUM"},
        {"SELECT A FROM T WHERE B = 1 OR ROWNUM <= 2", "ROWNUM que não é uma condição ligada por AND"},
        {"SELECT DISTINCT A FROM T WHERE ROWNUM <= 2", "ROWNUM com DISTINCT"},
        {"SELECT ROW_NUMBER() OVER (ORDER BY A) N FROM T WHERE ROWNUM <= 2", "ROWNUM com função analítica"},
        {"SELECT LISTAGG(A, ',') WITHIN GROUP (ORDER BY A) FROM T", "LISTAGG"},
        {"SELECT A FROM T CONNECT BY PRIOR A = B", "CONNECT BY"},
        {"BEGIN IF :x = 1 THEN VEXOR.P; END IF; END;", "IF"},
        {"BEGIN VEXOR.P(:a); VEXOR.Q(:b); END;", "mais de um comando"},
        {"BEGIN :x := VEXOR.F(1); END;", ":="},
        {"DECLARE x NUMBER; BEGIN NULL; END;", "DECLARE"},
        {"SELECT A FROM T;", "';'"},
        {"SELECT A FROM T WHERE B = ?", "'?'"},
        {"SELECT TRIM(LEADING '0' FROM A) FROM T", "TRIM"},
        {"CREATE OR REPLACE PACKAGE VEXOR.P AS END;", "CREATE PACKAGE"},
        {"SELECT (A FROM T", "parêntese"},
        {"SELECT 'abc FROM T", "aspas"},
        {"MERGE INTO T USING U ON (1 = 1)", "MERGE"},
        // Oracle's default empties the list at each commit, which SQLite cannot do.
        {"CREATE GLOBAL TEMPORARY TABLE VEXOR.L (A DATE)", "PRESERVE ROWS"},
        {"CREATE GLOBAL TEMPORARY TABLE VEXOR.L (A DATE) ON COMMIT DELETE ROWS", "PRESERVE ROWS"},
        {"CREATE GLOBAL TEMPORARY TABLE L (A DATE) ON COMMIT PRESERVE ROWS", "ESQUEMA.TABELA"},
        {"SELECT A, B FROM T MODEL DIMENSION BY (A) MEASURES (B) RULES (B[1] = 0)", "MODEL"},
        {"SELECT MAX(A) KEEP (DENSE_RANK FIRST ORDER BY B) FROM T", "KEEP"},
        {"SELECT * FROM T PIVOT (SUM(A) FOR B IN (1, 2))", "PIVOT"},
        {"SELECT SYSDATE + INTERVAL '1' DAY FROM DUAL", "literal INTERVAL"},
        {"SELECT (A FROM T", "posição 8"},
        {"SELECT A) FROM T", "posição 9"},
        {"SELECT 'abc FROM T", "posição 8"},
        {"SELECT A /* x FROM T", "posição 10"},
        {"SELECT \"A FROM T", "posição 8"},
        {"SELECT CASE WHEN A = 1 THEN 2 FROM T", "posição 8"},
        {"SELECT A FROM T FETCH FIRST 2 ROWS", "ONLY"},
        {"SELECT A FROM T FETCH FIRST 10 PERCENT ROWS ONLY", "PERCENT"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.oracle);
        try {
            const SqliteStatement s = tr(b.oracle);
            ADD_FAILURE() << "translated to " << s.sql.toStdString();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(b.named))) << e.message().toStdString();
        }
    }
}

// A small catalogue: what the backend tells the translator about declared column types.
QString catalogue(const QString& table, const QString& column) {
    // Built once and keyed by upper-case names; the lookups are case-sensitive, so names have to
    // be passed in upper case.
    static const QHash<QString, QHash<QString, QString>> tables{
        {QStringLiteral("VEXOR_PEC.REGISTRO_ABATE"),
         {{QStringLiteral("DATA_ABATE"), QStringLiteral("DATE")},
          {QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("NUMBER(6)")},
          {QStringLiteral("PESO"), QStringLiteral("NUMBER(12,2)")}}},
        {QStringLiteral("T"),
         {{QStringLiteral("D"), QStringLiteral("DATE")},
          {QStringLiteral("N"), QStringLiteral("NUMBER")},
          {QStringLiteral("S"), QStringLiteral("VARCHAR2(10)")}}},
    };
    const auto t = tables.constFind(table);
    // A null string says the table is unknown. Arithmetic on its columns is then left as written,
    // whereas a column missing from a known table is refused.
    if (t == tables.constEnd())
        return {};
    // An empty column name asks whether the table itself is known; the answer is empty but not
    // null, which sets it apart from the null one above.
    if (column.isEmpty())
        return QStringLiteral("");
    return t->value(column);
}

// Translates with the catalogue as well. dateBinds lists the binds that hold dates, by upper-case
// name without the colon: {"X"} makes :x a date, and a bind not listed is not taken as one.
SqliteStatement typed(const char* sql, bool postgres = false, QSet<QString> dateBinds = {}) {
    const SqlTyping typing{catalogue, std::move(dateBinds)};
    return postgres ? OracleToPostgres::translateUncached(QString::fromUtf8(sql), typing)
                    : OracleToSqlite::translateUncached(QString::fromUtf8(sql), registered, typing);
}

// Oracle's DATE arithmetic: the translator knows a date by the declared column type, SYSDATE,
// date functions, date binds, and what a derived table or a WITH query selects.
TEST(OracleToSqlite, DateArithmeticByTheTypesOfItsOperands) {
    struct DateCase {
        const char* oracle;
        const char* sqlite;
    };
    // Dates are text here, and SQLite would calculate with the leading year, so an operation on a
    // date goes to a function: date and number give ORA_DATE_PLUS or ORA_DATE_MINUS with the date
    // first, two dates give ORA_DATE_DIFF. Reading runs left to right, so date + N - 1 nests the
    // PLUS inside the MINUS. In W.M + 1 / 24 the division is one hour and needs its 1.0, or it
    // would be 0. Number and text columns keep their operators.
    const DateCase cases[] = {
        {"SELECT TRUNC(SYSDATE) - 1 D FROM DUAL",
         "SELECT ORA_DATE_MINUS(TRUNC(ORA_SYSDATE()), 1) D FROM DUAL"},
        {"SELECT SYSDATE + 1 D FROM DUAL", "SELECT ORA_DATE_PLUS(ORA_SYSDATE(), 1) D FROM DUAL"},
        {"SELECT 1 + SYSDATE D FROM DUAL", "SELECT ORA_DATE_PLUS(ORA_SYSDATE(), 1) D FROM DUAL"},
        {"SELECT SYSDATE - TRUNC(SYSDATE) D FROM DUAL",
         "SELECT ORA_DATE_DIFF(ORA_SYSDATE(), TRUNC(ORA_SYSDATE())) D FROM DUAL"},
        {"SELECT R.DATA_ABATE + 30 VALIDADE FROM VEXOR_PEC.REGISTRO_ABATE R",
         R"(SELECT ORA_DATE_PLUS(R.DATA_ABATE, 30) VALIDADE FROM "VEXOR_PEC.REGISTRO_ABATE" R)"},
        {"SELECT 1 FROM VEXOR_PEC.REGISTRO_ABATE WHERE DATA_ABATE BETWEEN SYSDATE - 7 AND SYSDATE + 7",
         R"(SELECT 1 FROM "VEXOR_PEC.REGISTRO_ABATE" WHERE DATA_ABATE BETWEEN ORA_DATE_MINUS(ORA_SYSDATE(), 7) AND ORA_DATE_PLUS(ORA_SYSDATE(), 7))"},
        {"SELECT D - D2 X FROM T, (SELECT ADD_MONTHS(D, 1) D2 FROM T) Y",
         "SELECT ORA_DATE_DIFF(D, D2) X FROM T, (SELECT ADD_MONTHS(D, 1) D2 FROM T) Y"},
        {"WITH W AS (SELECT MAX(D) M FROM T) SELECT W.M + 1 / 24 FROM W",
         "WITH W AS (SELECT MAX(D) M FROM T) SELECT ORA_DATE_PLUS(W.M, 1 * 1.0 / 24) FROM W"},
        {"SELECT (SELECT MAX(D) FROM T) - 2 FROM DUAL",
         "SELECT ORA_DATE_MINUS((SELECT MAX(D) FROM T), 2) FROM DUAL"},
        {"SELECT NVL(D, TO_DATE('01/01/2025', 'DD/MM/YYYY')) + N - 1 FROM T",
         "SELECT ORA_DATE_MINUS(ORA_DATE_PLUS(coalesce(D, TO_DATE('01/01/2025', 'DD/MM/YYYY')), N), 1) FROM "
         "T"},
        {"UPDATE T SET D = D + 1, N = N - 1", "UPDATE T SET D = ORA_DATE_PLUS(D, 1), N = N - 1"},
        {"INSERT INTO T (D) VALUES (TRUNC(SYSDATE) - 1)",
         "INSERT INTO T (D) VALUES (ORA_DATE_MINUS(TRUNC(ORA_SYSDATE()), 1))"},
        {"SELECT :d + 1 FROM DUAL", "SELECT ORA_DATE_PLUS(:d, 1) FROM DUAL"},
        {"SELECT :n + 1 FROM DUAL", "SELECT :n + 1 FROM DUAL"},
        {"SELECT N + 1, S - 1 FROM T", "SELECT N + 1, S - 1 FROM T"},
        {"SELECT E.M - E.N + 1 FROM (SELECT B.*, SUM(B.N) OVER (ORDER BY B.N) M FROM (SELECT N FROM T) B) E",
         "SELECT E.M - E.N + 1 FROM (SELECT B.*, SUM(B.N) OVER (ORDER BY B.N NULLS LAST) M FROM (SELECT N "
         "FROM T) "
         "B) E"},
        {"SELECT E.* FROM (SELECT B.* FROM (SELECT D FROM T) B) E WHERE E.D > SYSDATE - 1",
         "SELECT E.* FROM (SELECT B.* FROM (SELECT D FROM T) B) E WHERE E.D > ORA_DATE_MINUS(ORA_SYSDATE(), "
         "1)"},
        {"SELECT E.D + 1 FROM (SELECT B.* FROM (SELECT D FROM T) B) E",
         "SELECT ORA_DATE_PLUS(E.D, 1) FROM (SELECT B.* FROM (SELECT D FROM T) B) E"},
        {"SELECT -1 + SYSDATE FROM DUAL", "SELECT ORA_DATE_PLUS(ORA_SYSDATE(), -1) FROM DUAL"},
        {"SELECT CASE WHEN N > 0 THEN D END + 1 FROM T",
         "SELECT ORA_DATE_PLUS(CASE WHEN N > 0 THEN D END, 1) FROM T"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.oracle);
        try {
            // The set concerns binds alone: it makes :d a date, while :n stays a number and the
            // column D gets its type from the catalogue.
            EXPECT_EQ(typed(c.oracle, false, {QStringLiteral("D")}).sql.toStdString(), c.sqlite);
        } catch (const Error& e) {
            ADD_FAILURE() << "threw " << e.message().toStdString();
        }
    }
    // The same text with a date bind and with a number bind translates differently.
    EXPECT_EQ(typed("SELECT :x - 1 FROM DUAL", false, {QStringLiteral("X")}).sql,
              QStringLiteral("SELECT ORA_DATE_MINUS(:x, 1) FROM DUAL"));
    EXPECT_EQ(typed("SELECT :x - 1 FROM DUAL").sql, QStringLiteral("SELECT :x - 1 FROM DUAL"));
    // One instance, the same text, different bind types: the cache has to tell the two apart, or
    // the later call would get the earlier one's translation.
    OracleToSqlite cached({}, catalogue);
    EXPECT_NE(cached.translate(QStringLiteral("SELECT :x - 1 FROM DUAL"), {QStringLiteral("X")})->sql,
              cached.translate(QStringLiteral("SELECT :x - 1 FROM DUAL"))->sql);
}

// Where the types cannot be told, or Oracle itself refuses the sum, the error names the operand
// and where it is; nothing is guessed.
TEST(OracleToSqlite, ArithmeticOnOperandsOfUnknownTypeFailsNamingThem) {
    struct Bad {
        const char* oracle;
        const char* named;
    };
    // T is known but has no SEM_TIPO, and the routine's return type is unknown while the other
    // operand is a date, so both fail with the operand's own text. The ORA numbers are Oracle's
    // errors for adding two dates and for taking a date from a number. In SELECT 1 + FROM DUAL the
    // position is that of the operator lacking a right side, character 10.
    const Bad cases[] = {
        {"SELECT X.SEM_TIPO + 1 FROM T X", "'X.SEM_TIPO' (posição 8)"},
        {"SELECT SYSDATE - VEXOR.PKG_X.F(1) FROM DUAL", "'VEXOR.PKG_X.F(1)'"},
        {"SELECT SYSDATE + SYSDATE FROM DUAL", "ORA-00975"},
        {"SELECT 1 - SYSDATE FROM DUAL", "ORA-00932"},
        {"SELECT 1 + FROM DUAL", "posição 10"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.oracle);
        try {
            const SqliteStatement s = typed(b.oracle);
            ADD_FAILURE() << "translated to " << s.sql.toStdString();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(b.named))) << e.message().toStdString();
        }
    }
    // A table the catalogue does not know is left to the database's own error.
    EXPECT_EQ(typed("SELECT A + 1 FROM NAO_EXISTE").sql, QStringLiteral("SELECT A + 1 FROM NAO_EXISTE"));
}

// ||, + and - are one level in Oracle, read left to right; * and / bind tighter; a window call
// is one operand.
TEST(OracleToSqlite, ConcatenationSharesTheLevelOfPlusAndMinus) {
    // 'n' || 1 || 2 - 1 is the whole concatenation less 1, and 1 + 2 || 'a' joins the sum 3 to
    // 'a'. In 'a' || 2 * 3 the product goes in as one argument. A window call must be taken
    // together with its OVER clause, or the closing parenthesis would land between COUNT(*) and
    // OVER.
    runCases({
        {"number then text", "SELECT 1 + 2 || 'a' X FROM DUAL", "SELECT ORA_CONCAT(1 + 2, 'a') X FROM DUAL",
         Kind::Query},
        {"text then product", "SELECT 'a' || 2 * 3 X FROM DUAL", "SELECT ORA_CONCAT('a', 2 * 3) X FROM DUAL",
         Kind::Query},
        {"left to right", "SELECT 'n' || 1 || 2 - 1 X FROM DUAL",
         "SELECT ORA_CONCAT('n', 1, 2) - 1 X FROM DUAL", Kind::Query},
        {"window after", "SELECT 'a' || COUNT(*) OVER () N FROM T",
         "SELECT ORA_CONCAT('a', COUNT(*) OVER ()) N FROM T", Kind::Query},
        {"window before", "SELECT COUNT(*) OVER (PARTITION BY A ORDER BY B) || 'a' N FROM T",
         "SELECT ORA_CONCAT(COUNT(*) OVER (PARTITION BY A ORDER BY B NULLS LAST), 'a') N FROM T",
         Kind::Query},
        {"window in a sum", "SELECT SUM(A) OVER () - 1 N FROM T", "SELECT SUM(A) OVER () - 1 N FROM T",
         Kind::Query},
    });
}

// A ROWNUM condition ANDed in a block that does not order, group or aggregate is a LIMIT on that
// block; FETCH FIRST is one too.
TEST(OracleToSqlite, RowLimitsBecomeLimit) {
    // The number is adjusted to the operator: ROWNUM < 3 gives LIMIT 2 and ROWNUM <= 10 gives
    // LIMIT 10. ROWNUM = 2 gives LIMIT 0, because a first row would have to be accepted before the
    // number 2 is handed out. The condition leaves WHERE with its AND, and a WHERE left empty goes
    // too. An ORDER BY in the subquery is no obstacle, since the limit belongs to the outer block.
    // OFFSET and FETCH swap places, as SQLite wants LIMIT first.
    runCases({
        {"top n of an ordered subquery", "SELECT * FROM (SELECT A FROM T ORDER BY A DESC) WHERE ROWNUM <= 10",
         "SELECT * FROM (SELECT A FROM T ORDER BY A DESC NULLS FIRST) LIMIT 10", Kind::Query},
        {"after another condition", "SELECT A FROM T WHERE B = 1 AND ROWNUM < 3",
         "SELECT A FROM T WHERE B = 1 LIMIT 2", Kind::Query},
        {"before another condition", "SELECT A FROM T WHERE ROWNUM = 1 AND B = :b",
         "SELECT A FROM T WHERE B = :b LIMIT 1", Kind::Query},
        {"ROWNUM = 2 never holds", "SELECT A FROM T WHERE ROWNUM = 2", "SELECT A FROM T LIMIT 0",
         Kind::Query},
        {"in a subquery", "SELECT A FROM T WHERE EXISTS (SELECT 1 FROM U WHERE U.A = T.A AND ROWNUM = 1)",
         "SELECT A FROM T WHERE EXISTS (SELECT 1 FROM U WHERE U.A = T.A LIMIT 1)", Kind::Query},
        {"bound by a bind", "SELECT A FROM T WHERE ROWNUM <= :n", "SELECT A FROM T LIMIT :n", Kind::Query},
        {"FETCH FIRST", "SELECT A FROM T ORDER BY A FETCH FIRST 5 ROWS ONLY",
         "SELECT A FROM T ORDER BY A NULLS LAST LIMIT 5", Kind::Query},
        {"OFFSET and FETCH NEXT", "SELECT A FROM T ORDER BY A OFFSET 10 ROWS FETCH NEXT 1 ROW ONLY",
         "SELECT A FROM T ORDER BY A NULLS LAST LIMIT 1 OFFSET 10", Kind::Query},
    });
    // PostgreSQL accepts LIMIT after FOR UPDATE, so the limit can stand at the end of the block.
    EXPECT_EQ(
        OracleToPostgres::translateUncached(QStringLiteral("SELECT A FROM T WHERE ROWNUM <= 3 FOR UPDATE"))
            .sql,
        QStringLiteral("SELECT A FROM T FOR UPDATE LIMIT 3"));
}

// Oracle's (+) marks the optional source of a comma join: written as LEFT JOIN ... ON with its
// (+) conditions, the others staying in WHERE.
TEST(OracleToSqlite, OuterJoinMarksBecomeLeftJoins) {
    // A filter such as B.S(+) = 'A' has to move into ON: in WHERE it would discard the rows of T
    // that found no partner, whose B.S is NULL. Sources are reordered when needed, because ON can
    // name just what is already joined: FROM C, B, A with B depending on A and C on B comes out as
    // A, B, C. The AND of BETWEEN 1 AND 2 belongs to its condition and must not split it.
    runCases({
        {"one optional source", "SELECT A.X, B.Y FROM T A, U B WHERE A.K = B.K(+) AND A.Z = 1",
         "SELECT A.X, B.Y FROM T A LEFT JOIN U B ON A.K = B.K WHERE A.Z = 1", Kind::Query},
        {"a filter on the optional side stays in ON",
         "SELECT A.X FROM T A, U B WHERE B.K(+) = A.K AND B.S(+) = 'A' AND A.D BETWEEN 1 AND 2",
         "SELECT A.X FROM T A LEFT JOIN U B ON B.K = A.K AND B.S = 'A' WHERE A.D BETWEEN 1 AND 2",
         Kind::Query},
        {"a chain", "SELECT 1 FROM C, B, A WHERE B.K(+) = A.K AND C.K(+) = B.K",
         "SELECT 1 FROM A LEFT JOIN B ON B.K = A.K LEFT JOIN C ON C.K = B.K", Kind::Query},
        {"in a subquery", "SELECT (SELECT MAX(B.Y) FROM T A, U B WHERE A.K = B.K(+)) M FROM DUAL",
         "SELECT (SELECT MAX(B.Y) FROM T A LEFT JOIN U B ON A.K = B.K) M FROM DUAL", Kind::Query},
    });
}

// Texts cut short or nested past any sensible depth end in an error, never in a read past the
// statement or a stack overflow.
TEST(OracleToSqlite, TruncatedAndDeeplyNestedTextsFailWithAnError) {
    // Texts that stop where more is expected, such as a name, a column list or an operand; reading
    // the next word there has to notice the end.
    const char* truncated[] = {"CREATE TABLE",     "CREATE VIEW",     "CREATE OR REPLACE VIEW",
                               "CREATE TABLE X (", "CREATE INDEX",    "CREATE UNIQUE INDEX",
                               "CREATE INDEX I",   "CREATE SEQUENCE", "CREATE TABLE VEXOR_PEC.",
                               "SELECT NVL(",      "SELECT 1 ||",     "BEGIN",
                               "CREATE OR REPLACE"};
    for (const char* sql : truncated) {
        for (bool postgres : {false, true}) {
            SCOPED_TRACE(std::string(sql) + (postgres ? " (PostgreSQL)" : " (SQLite)"));
            try {
                const SqliteStatement s =
                    postgres ? OracleToPostgres::translateUncached(QString::fromUtf8(sql)) : tr(sql);
                // What passes on is the text as given, for the database to refuse.
                EXPECT_TRUE(s.sql.isEmpty() || s.sql.startsWith(QLatin1String("CREATE")))
                    << s.sql.toStdString();
            } catch (const DbError& e) {
                EXPECT_FALSE(e.message().isEmpty());
            }
        }
    }
    // The loop above also accepts text that is passed on; these four have to throw.
    EXPECT_THROW(tr("CREATE VIEW"), DbError);
    EXPECT_THROW(tr("CREATE TABLE"), DbError);
    EXPECT_THROW(OracleToPostgres::translateUncached(QStringLiteral("CREATE INDEX")), DbError);
    EXPECT_THROW(OracleToPostgres::translateUncached(QStringLiteral("CREATE INDEX I")), DbError);

    // Repeats open and close around a 1, so parentheses at depth 2 give SELECT ((1)) FROM DUAL.
    const auto nested = [](const QString& open, const QString& close, int depth) -> QString {
        return QStringLiteral("SELECT ") + open.repeated(depth) + QStringLiteral("1") +
               close.repeated(depth) + QStringLiteral(" FROM DUAL");
    };
    // Three ways to nest: bare parentheses, subqueries as function arguments, and CASE, which uses
    // no parentheses, so counting those alone would miss it. A round of the NVL form opens two
    // parentheses, so 1500 rounds make as many as the 3000 of the first text.
    const QString deep[] = {
        nested(QStringLiteral("("), QStringLiteral(")"), 3000),
        nested(QStringLiteral("NVL((SELECT "), QStringLiteral(" FROM DUAL), 0)"), 1500),
        nested(QStringLiteral("CASE WHEN 1 = 1 THEN "), QStringLiteral(" END"), 3000),
    };
    for (const QString& sql : deep) {
        for (bool postgres : {false, true}) {
            try {
                postgres ? OracleToPostgres::translateUncached(sql) : OracleToSqlite::translateUncached(sql);
                ADD_FAILURE() << "translated " << sql.left(40).toStdString();
            } catch (const DbError& e) {
                // The message has to speak of levels, which tells the depth limit from another
                // error the text might cause.
                EXPECT_TRUE(e.message().contains(QString::fromUtf8("níveis"))) << e.message().toStdString();
            }
        }
    }
    // Nesting a statement of the station could have still translates.
    EXPECT_NO_THROW(tr(nested(QStringLiteral("("), QStringLiteral(")"), 50).toUtf8().constData()));
}

TEST(OracleToSqlite, QuotedNamesAreRecordedAndTranslationsCached) {
    // The names come back without their quotes, in order of appearance and in their own letter
    // case.
    EXPECT_EQ(tr("SELECT SYSDATE \"Data\", A \"x y\" FROM T").quotedNames,
              (QStringList{QStringLiteral("Data"), QStringLiteral("x y")}));
    OracleToSqlite t;
    const auto a = t.translate(QStringLiteral("SELECT NVL(A, 0) FROM T"));
    const auto b = t.translate(QStringLiteral("SELECT NVL(A, 0) FROM T"));
    // The first result is still held while the second call runs, so equal addresses mean the same
    // cached object and not memory used again.
    EXPECT_EQ(a.get(), b.get());
}

} // namespace
