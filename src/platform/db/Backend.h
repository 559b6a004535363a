#pragma once

#include "platform/db/Types.h"

#include <QMap>

namespace pcr1::db {

// One backend per open connection. The statement text handed to execute() is always Oracle
// SQL; a backend that is not Oracle translates it.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Dialect dialect() const = 0;
    // params: the connection's named parameters (names upper case): DATABASE, USER_NAME, PASSWORD, ...
    virtual void open(const QMap<QString, QString>& params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual Result execute(const QString& oracleSql, const std::vector<Bind>& binds, Stats& stats) = 0;
    virtual void begin() = 0;
    // Whether beginReadOnly() starts a transaction that cannot write in one round trip; otherwise
    // the caller begins and sets it read-only itself.
    virtual bool beginsReadOnlyAtOnce() const { return false; }
    virtual void beginReadOnly() { begin(); }
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Whether a server connection broke (the server restarted, the network dropped it). Asked
    // only outside a transaction; a lost connection is opened again by the Connection.
    virtual bool connectionLost() { return false; }
};

} // namespace pcr1::db
