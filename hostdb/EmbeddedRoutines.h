#pragma once

struct sqlite3;

namespace pcr1::hostdb {

// The host database's stored routines, for the embedded (SQLite) database: user-defined
// functions named after the routine, its parts upper-cased and joined with "__"
// (VEXOR.PKG_VEXOR.SET_EMPRESA -> VEXOR__PKG_VEXOR__SET_EMPRESA). The translator turns
// "SCHEMA.PKG.ROUTINE(...)" and "BEGIN SCHEMA.PKG.PROC(:x); END;" into calls of these.
//
// Registers them for every SQLite connection opened from now on. Idempotent: call it as
// often as you like (the library, tools and tests all do).
void registerEmbeddedRoutines();

// Installs the routines on one open SQLite connection (what the registered extension runs).
// For code that opens sqlite3 handles of its own (benchmarks against the bare API).
void installEmbeddedRoutines(sqlite3* db);

} // namespace pcr1::hostdb
