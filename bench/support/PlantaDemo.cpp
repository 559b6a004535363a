#include "support/PlantaDemo.h"

#include "platform/db/OracleFunctions.h"
#include "platform/db/Query.h"

#include <sqlite3.h>

#include <cstdio>

namespace pcr1::bench {

QStringList documentosDoLote(db::Connection& conn, int lote) {
    db::Query q(conn);
    q.addLine(QStringLiteral("SELECT D.NUMERO_DIA FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GTA G ON G.ID_GTA = D.ID_GTA"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LC ON LC.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral(" WHERE LC.ID_LOTE_ABATE = :LOTE ORDER BY D.NUMERO_DIA"));
    q.bind(QStringLiteral("LOTE"), Value(lote));
    q.open();
    QStringList documentos;
    for (; !q.eof(); q.next())
        if (!documentos.contains(q.field(0).toString()))
            documentos << q.field(0).toString();
    return documentos;
}

void executarNoArquivo(const QString& arquivo, const QString& sql, const char* oQue) {
    sqlite3* db = nullptr;
    sqlite3_open(arquivo.toUtf8().constData(), &db);
    // The schema's indexes call the Oracle functions the layer registers on its connections.
    db::oracle::registerSqliteFunctions(db, QStringLiteral("BENCH"));
    char* erro = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        fprintf(stderr, "%s failed: %s\n", oQue, erro ? erro : "?");
        sqlite3_free(erro);
    }
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace pcr1::bench
