#pragma once

// What the station benchmarks share about the demo plant (hostdb::seedDemo).

#include "platform/db/Connection.h"

#include <QStringList>

namespace pcr1::bench {

// The ear-tag numbers of the documents in the pens of lot `lote`, each once, in number order:
// the animals a benchmark station reads in turn.
QStringList documentosDoLote(db::Connection& conn, int lote);

// Runs `sql` (SQLite's own, several statements) straight on the file, then ANALYZE as a plant's
// database would have had: set-up of a grown history, not the product. Failures are printed with
// `oQue`.
void executarNoArquivo(const QString& arquivo, const QString& sql, const char* oQue);

} // namespace pcr1::bench
