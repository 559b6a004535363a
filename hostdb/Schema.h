#pragma once

#include <QStringList>
#include <vector>

namespace pcr1::db {
class Connection;
}

namespace pcr1::hostdb {

// One file of the host database's DDL (hostdb/schema/*.sql), compiled into the library.
struct SchemaFile {
    const char* name;
    const char* text;
};
const std::vector<SchemaFile>& schemaFiles();

// The DDL as Oracle statements, one per entry, in creation order (comments removed).
QStringList schemaStatements();

// Splits a script into its ";"-terminated statements. Text in quotes and comments never
// splits; comments are dropped; empty statements are skipped.
QStringList splitStatements(const QString& script);

// Creates every table, view, index and sequence of the host database through the
// connection (on the embedded database the layer translates them). The connection must be
// open and the database empty of these objects. Runs in one transaction.
void createSchema(db::Connection& connection);

} // namespace pcr1::hostdb
