#pragma once

#include "platform/db/Backend.h"
#include "platform/db/OracleTranslator.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class QSqlField;

namespace pcr1::db {

// Backend on any Qt SQL driver by name: QOCI (Oracle: the text goes as written), QPSQL
// (translated by OracleToPostgres), or another driver (text as written). Same semantics as the
// embedded backend: an empty text binds as NULL, unquoted names in upper case, types by the
// host client's table (numbers arrive exact and are converted by declared precision and scale).
//
// Parameters: DATABASE (for QPSQL also postgresql://user:password@host:port/database),
// USER_NAME, PASSWORD, HOSTNAME (or SERVER), PORT, CONNECTOPTIONS (the driver's own options;
// QPSQL gets connect_timeout=10 when none are given), BUSYTIMEOUT (QPSQL: how long a statement
// waits for another session's lock, as on the embedded database). On PostgreSQL each session
// creates its own copy of the global temporary tables when it opens (see OracleToPostgres).
class QtSqlBackend : public Backend {
public:
    explicit QtSqlBackend(const QString& driver);
    ~QtSqlBackend() override;

    Dialect dialect() const override { return m_dialect; }
    void open(const QMap<QString, QString>& params) override;
    void close() override;
    bool isOpen() const override;
    Result execute(const QString& oracleSql, const std::vector<Bind>& binds, Stats& stats) override;
    void begin() override;
    bool beginsReadOnlyAtOnce() const override { return m_postgres != nullptr; }
    void beginReadOnly() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return m_inTransaction; }
    bool connectionLost() override;

    // Runs a statement in the server's own dialect, unprepared and untranslated (schema loaders).
    void executeNative(const QString& sql);

    // Registers QOCI and QPSQL with Connection::registerDriver (idempotent).
    static void registerDrivers();

    // The reported type of a column the driver describes (precision = digits, scale = decimals).
    static FieldType fieldTypeOf(const QSqlField& field);

private:
    struct Prepared {
        explicit Prepared(const QSqlDatabase& db) : query(db) {}
        QSqlQuery query;
        std::vector<std::pair<QString, QString>> binds; // placeholder as written, name; distinct
    };
    static constexpr size_t kMaxPrepared = 256;

    std::shared_ptr<const SqliteStatement> analyse(const QString& oracleSql, const std::vector<Bind>& binds);
    QString declaredColumnType(const QString& table, const QString& column);
    void createSessionTables();
    void recordSessionTable(const QString& name, const QString& oracleDdl);
    Prepared& prepared(const QString& sql);
    [[noreturn]] void fail(const QSqlError& error);
    [[noreturn]] void notOpen();

    QString m_driver;
    QString m_name; // the QSqlDatabase connection name
    Dialect m_dialect;
    bool m_inTransaction = false;
    bool m_suspect = false; // a call failed: the next use outside a transaction checks the link
    std::unique_ptr<OracleToPostgres> m_postgres;
    std::map<QString, std::shared_ptr<const SqliteStatement>> m_native; // Oracle: texts analysed
    std::map<QString, std::unique_ptr<Prepared>> m_prepared;            // by the text sent
    QHash<QString, QHash<QString, QString>> m_columnTypes;              // table -> column -> declared type
};

} // namespace pcr1::db
