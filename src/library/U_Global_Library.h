#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace pcr1 {

// The library's session object: owns the one connection through which every part reads and
// writes, prepares each new database session, and keeps the text log.
class TGlobal_Library {
public:
    TGlobal_Library();
    ~TGlobal_Library();

    db::Connection DBXConnection;

    // Session set-up run after every connect: role, language settings, current company.
    void DBXConnectionAfterConnect(db::Connection& Sender);
    void SetEmpresa(double codigo_empresa);
    void SaveLog(const QString& msg, const QString& Nome);
};

// Created at load, destroyed by LibExit.
extern TGlobal_Library* Global_Library;

// The main connection; raises an error when the library has no session object.
db::Connection& mainConnection();

} // namespace pcr1
