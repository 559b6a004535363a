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
    // Appends one entry to today's log file of the prefix `Nome` (empty: "Notificacoes_").
    // A log folder that cannot be created is skipped; a file that cannot be written raises.
    void SaveLog(const QString& msg, const QString& Nome);

    // Folder of the text log: StationFolders::log(), unless a test set one.
    QString logFolder() const;
    void setLogFolder(const QString& folder) { m_logFolder = folder; }

private:
    QString m_logFolder;
};

// Created at load, destroyed by LibExit.
extern TGlobal_Library* Global_Library;

// The main connection; raises an error when the library has no session object.
db::Connection& mainConnection();

} // namespace pcr1
