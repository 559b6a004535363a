#pragma once

#include "platform/db/Backend.h"

#include <functional>

struct sqlite3;

namespace pcr1::db {

// Embedded backend on the sqlite3 C API: WAL, a busy timeout, foreign keys on. Statements
// arrive in Oracle SQL and are translated before they are prepared.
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

private:
    void exec(const char* sql);
    sqlite3* m_db = nullptr;
};

} // namespace pcr1::db
