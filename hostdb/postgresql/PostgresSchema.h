#pragma once

#include <QStringList>

namespace pcr1::db {
class Connection;
}

namespace pcr1::hostdb {

// The host database on PostgreSQL. Native statements (not Oracle: they are run as written on a
// connection of their own to the same database):
// - postgresPrelude(): the host's schemas, and the ORA_* helpers the Oracle-to-PostgreSQL
//   translation calls where PostgreSQL's own functions behave differently;
// - postgresRoutines(): the host's routines in PL/pgSQL, named as the translation calls them
//   (VEXOR.PKG_VEXOR.SET_EMPRESA -> vexor.pkg_vexor__set_empresa).
QStringList postgresPrelude();
QStringList postgresRoutines();

// Creates schemas, helpers, every table, view, index and sequence (the same Oracle DDL as the
// embedded database, translated by the connection) and the routines on an open QPSQL
// connection to an empty database. No extension of the server is needed.
void createSchemaPostgres(db::Connection& connection);

} // namespace pcr1::hostdb
