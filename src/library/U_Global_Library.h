#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace pcr1 {

// The library's session object: owns the one connection through which every part reads and
// writes, prepares each new database session, and keeps the text log. The plug-in owns the one
// of the host's session and hands its connection down; nothing reaches it from below.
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

// Appends one entry to today's log file of the prefix `Nome` (empty: "Notificacoes_") in
// `folder`; what SaveLog does, for whoever writes the log without the session object.
void appendLogEntry(const QString& folder, const QString& msg, const QString& Nome);

} // namespace pcr1
