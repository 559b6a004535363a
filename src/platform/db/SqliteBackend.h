#pragma once

#include "platform/db/Backend.h"
#include "platform/db/OracleTranslator.h"

#include <QHash>
#include <chrono>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace pcr1::db {

// Embedded backend on the sqlite3 C API: WAL, a busy timeout, foreign keys on. Statements
// arrive in Oracle SQL and are translated (OracleToSqlite) before they are prepared; prepared
// statements are kept per distinct text.
//
// Parameters: DATABASE (a path, "sqlite:PATH" or ":memory:"), CREATE=1 to create a missing
// file, BUSYTIMEOUT in milliseconds, USER_NAME (what USER answers).
//
// Global temporary tables: their Oracle DDL is kept in PCR1_SESSION_TABLE, and every connection
// creates its own TEMP copy when it opens, which shadows any main table of the same name.
class SqliteBackend : public Backend {
public:
    SqliteBackend();
    ~SqliteBackend() override;

    Dialect dialect() const override { return Dialect::SQLite; }
    void open(const QMap<QString, QString>& params) override;
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }
    Result execute(const QString& oracleSql, const std::vector<Bind>& binds, Stats& stats) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

    sqlite3* handle() const { return m_db; }

    // Extensions run on every new SQLite connection (functions and procedures of the host
    // database register themselves here).
    using Extension = std::function<void(sqlite3*)>;
    static void addExtension(Extension ext);

    // Work that must not belong to the caller's transaction (an autonomous log row): runs at
    // once when the connection is in autocommit and no statement of this layer is running on
    // it; otherwise right after the statement, COMMIT or ROLLBACK that ends the current work,
    // in its own implicit transaction. A failure of the work is swallowed: it must never undo
    // or fail what the caller did.
    static void runAutonomous(sqlite3* db, std::function<void(sqlite3*)> work);

    struct AutonomousState;

private:
    struct Prepared;
    void exec(const char* sql);
    void drainAutonomous();
    void ensureBaseTables();
    void createSessionTables();
    void recordSessionTable(const QString& name, const QString& oracleDdl);
    bool hasTables();
    bool routineExists(const QString& sqliteName);
    QString declaredColumnType(const QString& table, const QString& column);
    Prepared* prepared(const QString& sql, bool& transient);
    void clearStatements();
    Result executeStatement(const QString& oracleSql, const std::vector<Bind>& binds, Stats& stats);
    Result run(const SqliteStatement& st, const std::vector<Bind>& binds);
    [[noreturn]] void raise(int rc, const QString& context = QString()) const;

    // Waiting for another connection's lock: the limit, and since when this wait lasts.
    struct BusyWait {
        int timeoutMs = 15000;
        std::chrono::steady_clock::time_point since;
    };
    static int waitWhileBusy(void* wait, int attempts);

    sqlite3* m_db = nullptr;
    BusyWait m_busyWait;
    AutonomousState* m_auto = nullptr;
    QString m_path;
    std::unique_ptr<OracleToSqlite> m_translator;
    QHash<QString, Prepared*> m_statements;
    QHash<QString, std::shared_ptr<const SqliteStatement>> m_recent;
    QHash<QString, bool> m_routines;
    QHash<QString, QHash<QString, QString>> m_columnTypes; // table -> column -> declared type
};

} // namespace pcr1::db
