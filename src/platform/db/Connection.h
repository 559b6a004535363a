#pragma once

#include "platform/db/Backend.h"

#include <QMap>
#include <QString>
#include <functional>
#include <memory>

namespace pcr1::db {

// A database connection with named parameters, like the host's client: set the driver and
// parameters, open, and every statement goes through it.
//
// Drivers: "SQLite" (embedded; DATABASE is a file path or ":memory:"), or any Qt SQL driver
// name ("QOCI", "QPSQL"). Parameter names are case-insensitive.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setDriver(const QString& driver);
    QString driver() const { return m_driver; }
    void setParam(const QString& name, const QString& value);
    QString param(const QString& name) const;
    const QMap<QString, QString>& params() const { return m_params; }

    // Runs after every successful connect; an exception thrown from it fails the open and
    // leaves the connection closed.
    void setAfterConnect(std::function<void(Connection&)> hook) { m_afterConnect = std::move(hook); }

    void open();
    // Another session on the same database, with this one's driver, parameters and set-up after
    // connecting; open. Its statements commit on their own, whatever this session holds open.
    std::unique_ptr<Connection> openSession() const;
    void close();
    bool isOpen() const;
    Dialect dialect() const;
    // Counts the sessions opened so far (reconnections included): what a session keeps for
    // itself (temporary tables, the company) is gone when this changes.
    long long sessionNumber() const { return m_sessions; }

    void startTransaction();
    // A transaction that cannot write (SET TRANSACTION READ ONLY), in one round trip where the
    // server starts it with one statement.
    void startReadOnlyTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    Result execute(const QString& oracleSql, const std::vector<Bind>& binds = {});

    // Statements executed and round trips to the database (transaction control counts as a
    // round trip, not as a statement).
    const Stats& stats() const { return m_stats; }
    void resetStats() { m_stats = {}; }
    // Told of every round trip the stats count: the statement's Oracle text, or BEGIN, COMMIT,
    // ROLLBACK (so a test can name what an event sends).
    void setRoundTripObserver(std::function<void(const QString&)> observer) {
        m_observer = std::move(observer);
    }

    // Registers a backend factory for a driver name (the SQLite backend registers itself as
    // "SQLite"). Used by the layer itself and by tests.
    using Factory = std::function<std::unique_ptr<Backend>()>;
    static void registerDriver(const QString& driver, Factory factory);

    // The open backend (nullptr when closed), for code that needs the native handle.
    Backend* currentBackend() const { return m_backend.get(); }

private:
    Backend& backend() const;
    // Opens again a connection the server dropped (outside a transaction only).
    void reconnectIfLost();

    QString m_driver = QStringLiteral("SQLite");
    QMap<QString, QString> m_params;
    std::function<void(Connection&)> m_afterConnect;
    std::unique_ptr<Backend> m_backend;
    bool m_lost = false; // dropped by the server and not yet opened again
    long long m_sessions = 0;
    Stats m_stats;
    std::function<void(const QString&)> m_observer;
};

// Runs `work` inside the transaction the caller holds open; without one, inside a transaction of
// its own, committed when `work` returns and rolled back when it throws.
void runInTransaction(Connection& connection, const std::function<void()>& work);

} // namespace pcr1::db
