/*
 * Gives the benchmarks the document numbers of a lot and a way to run bulk SQL on a database file
 * through a raw SQLite handle.
 */
#include "support/PlantaDemo.h"

#include "platform/db/OracleFunctions.h"
#include "tests/fixtures/HostDb.h"

#include <sqlite3.h>

#include <cstdio>

namespace pcr1::bench {

QStringList documentosDoLote(db::Connection& conn, int lote) {
    QStringList documentos;
    for (const fixtures::LotDocument& d : fixtures::lotDocuments(conn, lote))
        documentos << d.numero;
    return documentos;
}

void executarNoArquivo(const QString& arquivo, const QString& sql, const char* oQue) {
    sqlite3* db = nullptr;
    sqlite3_open(arquivo.toUtf8().constData(), &db);
    // The schema's indexes call the Oracle functions the layer registers on its connections.
    db::oracle::registerSqliteFunctions(db, QStringLiteral("BENCH"));
    char* erro = nullptr;
    // sqlite3_exec stops at the first statement that fails, with the earlier ones already run;
    // erro then holds text SQLite allocated, which sqlite3_free must release.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        fprintf(stderr, "%s failed: %s\n", oQue, erro ? erro : "?");
        sqlite3_free(erro);
    }
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace pcr1::bench
