#pragma once

#include "platform/db/SqlLexer.h"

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

// What the translator knows of types, for Oracle's date arithmetic (date + days, date - date).
struct SqlTyping {
    // The declared type of a column ("DATE", "NUMBER(10)", ...) of a table or view named as in
    // the Oracle text (upper case, schema and name joined by a dot); a null QString when the
    // table or the column is unknown; for an empty column name, an empty (not null) QString
    // when the table exists. Without it there is no catalogue and a plain column is taken as
    // not a date.
    std::function<QString(const QString& table, const QString& column)> columnType;
    // Binds (upper case, without the colon) whose value is a date.
    QSet<QString> dateBinds;
};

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

// Translations by text and date binds, shared by the threads of one backend; bounded, since
// statements built from data (search words) must not grow it forever.
class TranslationCache {
public:
    // The cached translation, or translate()'s, kept. A DbError from translate() is not kept.
    std::shared_ptr<const SqliteStatement> get(const QString& oracleSql, const QSet<QString>& dateBinds,
                                               const std::function<SqliteStatement()>& translate);
    void clear();

private:
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const SqliteStatement>> m_entries;
};

// Oracle SQL -> SQLite, token by token. Rules:
// - host-schema objects SCHEMA.OBJECT -> "SCHEMA.OBJECT"; SCHEMA.PKG.ROUTINE[(...)] and
//   SCHEMA.ROUTINE(...) -> the registered function (sqliteRoutineName);
// - SEQ.NEXTVAL / CURRVAL -> ORA_NEXTVAL('SEQ') / ORA_CURRVAL('SEQ'); SYSDATE -> ORA_SYSDATE();
// - BEGIN <call>; END; -> SELECT <function>(...); BEGIN <one DML>; [COMMIT;] END; -> the DML;
// - Oracle functions -> the user-defined functions registered by registerOracleFunctions;
//   '' -> NULL; a || b -> ORA_CONCAT(a, b), with ||, + and - on one level, left to right;
//   date + n, date - n, date - date -> ORA_DATE_PLUS / ORA_DATE_MINUS / ORA_DATE_DIFF, an
//   expression being a date by its declared column type, SYSDATE, date functions or a date
//   bind (SqlTyping); a sum whose operand's type cannot be told fails naming it;
//   a / b divides exactly; MINUS -> EXCEPT;
// - ORDER BY items get Oracle's NULLS LAST (ascending) / NULLS FIRST (descending);
// - (+) in a comma list of sources -> LEFT JOIN ... ON; WHERE ROWNUM <= n ANDed in a block that
//   neither orders, groups nor aggregates, FETCH FIRST and OFFSET -> LIMIT (OFFSET);
// - FOR UPDATE is dropped; DELETE without FROM gets one;
// - DDL: CREATE TABLE keeps the declared types and adds checks Oracle makes on values
//   (numbers, dates, text lengths); CREATE SEQUENCE fills the sequence table; storage clauses
//   are dropped; CREATE GLOBAL TEMPORARY TABLE ... ON COMMIT PRESERVE ROWS -> CREATE TEMP TABLE IF
//   NOT EXISTS (a temporary table shadows the main one of the same name, so statements need no
//   other change).
// Anything it cannot translate raises DbError naming the construct and, where it has one, its
// position; nesting deeper than 200 levels is refused before any recursion.
class OracleToSqlite {
public:
    // isRoutine tells whether a routine of that SQLite name is registered; it decides
    // SCHEMA.NAME used without parentheses outside a table position.
    using RoutineProbe = std::function<bool(const QString& sqliteName)>;
    explicit OracleToSqlite(RoutineProbe isRoutine = {},
                            std::function<QString(const QString&, const QString&)> columnType = {});

    // Cached per distinct text and set of date binds.
    std::shared_ptr<const SqliteStatement> translate(const QString& oracleSql,
                                                     const QSet<QString>& dateBinds = {});
    static SqliteStatement translateUncached(const QString& oracleSql, const RoutineProbe& isRoutine = {},
                                             const SqlTyping& typing = {});

private:
    RoutineProbe m_isRoutine;
    std::function<QString(const QString&, const QString&)> m_columnType;
    TranslationCache m_cache;
};

// Oracle SQL -> PostgreSQL, with the same tokenizer. Host-schema objects are native schemas;
// routines -> postgresRoutineName(...) called with SELECT; SEQ.NEXTVAL -> nextval('SEQ');
// SYSDATE -> the statement's clock time without zone; FROM DUAL is dropped; NVL -> COALESCE;
// date arithmetic and || as for SQLite (ORA_DATE_* and CONCAT);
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
    explicit OracleToPostgres(std::function<QString(const QString&, const QString&)> columnType = {});
    std::shared_ptr<const SqliteStatement> translate(const QString& oracleSql,
                                                     const QSet<QString>& dateBinds = {});
    static SqliteStatement translateUncached(const QString& oracleSql, const SqlTyping& typing = {},
                                             const QSet<QString>& sessionTables = {});
    void addSessionTable(const QString& name);

private:
    std::function<QString(const QString&, const QString&)> m_columnType;
    std::mutex m_mutex; // the session tables
    QSet<QString> m_sessionTables;
    TranslationCache m_cache;
};

} // namespace pcr1::db
