#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pcr1::db {

// The host's schemas: "SCHEMA.OBJECT" names of these are the host's objects.
bool isHostSchema(const QString& name);

// The SQLite function that stands for a host routine: its name parts upper-cased and joined
// with "__" (VEXOR.PKG_VEXOR.SET_EMPRESA -> VEXOR__PKG_VEXOR__SET_EMPRESA).
QString sqliteRoutineName(const QStringList& parts);

// The PostgreSQL function that stands for a host routine: the schema, then the package and
// routine joined with "__" (VEXOR.PKG_VEXOR.SET_EMPRESA -> VEXOR.PKG_VEXOR__SET_EMPRESA).
QString postgresRoutineName(const QStringList& parts);

// The single identifier under which a host-schema object is stored in SQLite
// (vexor_pec.lote_abate -> VEXOR_PEC.LOTE_ABATE, used quoted).
QString sqliteObjectName(const QStringList& parts);

// One lexical token of Oracle SQL. Whitespace and comments are tokens too, so the text can be
// rebuilt exactly; string literals, quoted identifiers and binds are single tokens.
struct SqlToken {
    enum Kind { Space, Comment, Word, Quoted, String, Number, Bind, Symbol };
    Kind kind;
    QString text;
};
// Throws DbError on an unterminated literal, identifier or comment.
std::vector<SqlToken> tokenizeSql(const QString& sql);

// What an Oracle statement becomes on SQLite.
struct SqliteStatement {
    enum class Kind {
        Query,    // returns rows
        Command,  // DML or DDL: rows affected
        Call,     // a single-call PL/SQL block: runs, returns nothing
        Commit,   // COMMIT as text
        Rollback, // ROLLBACK as text
        Nothing,  // accepted and meaningless here (SET ROLE, ALTER SESSION, COMMENT ON)
    };
    Kind kind = Kind::Command;
    QString sql;                // one SQLite statement
    QStringList before;         // run first, in order (the old view of CREATE OR REPLACE VIEW)
    bool drawsSequence = false; // NEXTVAL: must hold the writer lock while it runs
    bool commitAfter = false;   // a block that ends with COMMIT
    QString sessionTable;       // CREATE GLOBAL TEMPORARY TABLE: the table's SCHEMA.OBJECT name
    QStringList quotedNames;    // quoted identifiers of the Oracle text: their case is kept
    QStringList textColumns;    // result columns that are text by construction (TO_CHAR, ||, RPAD...)
};

// Oracle SQL -> SQLite, token by token. Rules:
// - host-schema objects SCHEMA.OBJECT -> "SCHEMA.OBJECT"; SCHEMA.PKG.ROUTINE[(...)] and
//   SCHEMA.ROUTINE(...) -> the registered function (sqliteRoutineName);
// - SEQ.NEXTVAL / CURRVAL -> ORA_NEXTVAL('SEQ') / ORA_CURRVAL('SEQ'); SYSDATE -> ORA_SYSDATE();
// - BEGIN <call>; END; -> SELECT <function>(...); BEGIN <one DML>; [COMMIT;] END; -> the DML;
// - Oracle functions -> the user-defined functions registered by registerOracleFunctions;
//   '' -> NULL; a || b -> ORA_CONCAT(a, b); a / b divides exactly; MINUS -> EXCEPT;
// - ORDER BY items get Oracle's NULLS LAST (ascending) / NULLS FIRST (descending);
// - FOR UPDATE is dropped; DELETE without FROM gets one;
// - DDL: CREATE TABLE keeps the declared types and adds checks Oracle makes on values
//   (numbers, dates, text lengths); CREATE SEQUENCE fills the sequence table; storage clauses
//   are dropped; CREATE GLOBAL TEMPORARY TABLE ... ON COMMIT PRESERVE ROWS -> CREATE TEMP TABLE IF
//   NOT EXISTS (a temporary table shadows the main one of the same name, so statements need no
//   other change).
// Anything it cannot translate raises DbError naming the construct.
class OracleToSqlite {
public:
    // isRoutine tells whether a routine of that SQLite name is registered; it decides
    // SCHEMA.NAME used without parentheses outside a table position.
    using RoutineProbe = std::function<bool(const QString& sqliteName)>;
    explicit OracleToSqlite(RoutineProbe isRoutine = {});

    // Cached per distinct text.
    std::shared_ptr<const SqliteStatement> translate(const QString& oracleSql);
    static SqliteStatement translateUncached(const QString& oracleSql, const RoutineProbe& isRoutine = {});

private:
    RoutineProbe m_isRoutine;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const SqliteStatement>> m_cache;
};

// Oracle SQL -> PostgreSQL, with the same tokenizer. Host-schema objects are native schemas;
// routines -> postgresRoutineName(...) called with SELECT; SEQ.NEXTVAL -> nextval('SEQ');
// SYSDATE -> the statement's clock time without zone; FROM DUAL is dropped; NVL -> COALESCE;
// DECODE and NVL2 -> CASE; a || b -> NULLIF(CONCAT(a, b), ''); '' -> NULL; exact division;
// MINUS -> EXCEPT; FOR UPDATE and the NULL ordering are kept (PostgreSQL's are Oracle's).
// Functions whose Oracle behaviour PostgreSQL lacks become ORA_* helpers (ORA_SUBSTR,
// ORA_TO_CHAR, ORA_TRUNC, ...) that the PostgreSQL host database defines. DDL: NUMBER ->
// NUMERIC, VARCHAR2 -> VARCHAR, DATE -> TIMESTAMP(0), CLOB -> TEXT, BLOB -> BYTEA; sequences
// and views native; index names lose their schema. A global temporary table SCHEMA.OBJECT is the
// session's pg_temp.SCHEMA__OBJECT, created by its DDL; statements find it there once the
// name is added with addSessionTable.
class OracleToPostgres {
public:
    OracleToPostgres();
    std::shared_ptr<const SqliteStatement> translate(const QString& oracleSql);
    static SqliteStatement translateUncached(const QString& oracleSql,
                                             const QSet<QString>& sessionTables = {});
    void addSessionTable(const QString& name);

private:
    QSet<QString> m_sessionTables;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const SqliteStatement>> m_cache;
};

} // namespace pcr1::db
