/*
 * Asks SQLite how it would run a set of Oracle-style look-ups and fails if a plan reads a whole
 * table or sorts. A raw handle is opened on the fixture's database file, and the SQL functions and
 * embedded routines are installed on it. Each statement is then translated to SQLite's dialect and
 * explained on that handle. The plan's text is collected and searched for the expected index
 * names, so what is tested is the schema's indexes together with the SQL the translator produces.
 */
#include "hostdb/EmbeddedRoutines.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/OracleTranslator.h"
#include "tests/fixtures/HostDb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace pcr1;

namespace {

// The look-ups the station runs for every animal must find their rows through an index, or
// they slow down as the years of registrations and documents pile up.
TEST(IndexPlan, PerAnimalLookUpsSearchAnIndex) {
    fixtures::HostDb db(fixtures::HostDb::File);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.path().toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // SQLite resolves function names when a statement is prepared, so functions must be registered
    // on this same handle before the loop prepares anything.
    db::oracle::registerSqliteFunctions(h, QStringLiteral("TESTE"));
    hostdb::installEmbeddedRoutines(h);
    // The first two cases join two conditions with OR, and each side needs an index of its own.
    // SUBSTR counts from 1: from a 14-character number, start 8 and length 6 take characters 8 to
    // 13, and from a 16-character one, start 10 takes 10 to 15. Both leave out the last character.
    const struct {
        const char* sql;
        std::vector<const char*> indexes; // each must be searched
    } cases[] = {
        {"SELECT D.ID_DIA FROM VEXOR_PEC.DIA D WHERE ((LENGTH(D.NUMERO_DIA) = 14 AND SUBSTR(D.NUMERO_DIA, 8, "
         "6) = "
         ":SISBOV) OR (LENGTH(D.NUMERO_DIA) = 16 AND SUBSTR(D.NUMERO_DIA, 10, 6) = :SISBOV))",
         {"IX_DIA_CURTO14", "IX_DIA_CURTO16"}},
        {"SELECT D.ID_DIA FROM VEXOR_PEC.DIA D WHERE (D.NUMERO_DIA = :DIA OR SUBSTR(D.NUMERO_DIA, 10, 6) = "
         ":DIA)",
         {"IX_DIA_NUMERO", "IX_DIA_CURTO16"}},
        {"SELECT NVL(MAX(SEQUENCIA_ABATE), 0) S FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = :D "
         "AND R.CODIGO_EMPRESA = :E",
         {"IX_REGISTRO_ABATE_DATA"}},
        {"SELECT NVL(MAX(SEQUENCIA_ABATE), 0) S FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = :D",
         {"IX_REGISTRO_ABATE_DATA_SEQ"}},
        // "Sequências Geradas": the newest of the day, walked from the index without a sort.
        {"SELECT R.SEQUENCIA_ABATE, I.DESCRICAO FROM VEXOR_PEC.REGISTRO_ABATE R JOIN VEXOR_PEC.IDADE I ON "
         "I.ID_IDADE = R.ID_IDADE WHERE R.DATA_ABATE = :D AND R.CODIGO_EMPRESA = :E AND R.ID_REGISTRO_ABATE "
         "> "
         ":U ORDER BY R.ID_REGISTRO_ABATE DESC FETCH FIRST 100 ROWS ONLY",
         {"IX_REGISTRO_ABATE_DATA_ID"}},
        {"SELECT NVL(MAX(SEQUENCIA_ABATE), 0) S FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = :L",
         {"IX_REGISTRO_ABATE_LOTE"}},
        {"SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = :L AND R.TAG_RFID = :T",
         {"IX_REGISTRO_ABATE_RFID"}},
        {"SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.CRACHA = :C AND R.DATA_ABATE = :D",
         {"IX_REGISTRO_ABATE_CRACHA"}},
        {"SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.ID_DIA = :I AND R.DATA_ABATE = :D",
         {"IX_REGISTRO_ABATE_DIA"}},
        {"SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.NUMERO_BRINCO = :B AND R.DATA_ABATE = :D "
         "AND R.ID_LOTE_ABATE = :L",
         {"IX_REGISTRO_ABATE_BRINCO"}},
        {"SELECT L.ID_LOTE_ABATE FROM VEXOR_PEC.LOTE_ABATE L WHERE L.DATA = :D", {"IX_LOTE_ABATE_DATA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto t = db::OracleToSqlite::translateUncached(QString::fromUtf8(c.sql));
        // EXPLAIN QUERY PLAN describes the plan without running the query, so the parameters can
        // stay unbound and the tables empty.
        const QByteArray explain = "EXPLAIN QUERY PLAN " + t.sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, explain.constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(h);
        QString plan;
        // Column 3 of each plan row is the readable detail. A query with an OR or a join gives
        // several rows, hence the joined text.
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) +
                    QLatin1Char('\n');
        sqlite3_finalize(st);
        for (const char* index : c.indexes)
            EXPECT_TRUE(plan.contains(QStringLiteral("INDEX VEXOR_PEC.") + QLatin1String(index)))
                << plan.toStdString();
        // SQLite writes SEARCH for a look-up by key and SCAN for a walk over a whole table or
        // index, so finding the index name alone would not be enough.
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN"))) << plan.toStdString();
        // SQLite names a temporary b-tree when it has to sort rows itself, which happens when the
        // index does not already deliver the ORDER BY.
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    }
    sqlite3_close(h);
}

} // namespace
