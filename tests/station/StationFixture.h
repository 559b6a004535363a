#pragma once

// A small host database in memory for the station's tests: schema, one company with its
// parameters, destinations and motives; lots are added by each test.

#include "PlantaDemo.h"
#include "library/ScriptedDoor.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "station/StationContext.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <QDate>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace pcr1::station::test {

class StationDb : public ::testing::Test {
protected:
    void SetUp() override;
    // Where the database lives (a file or a server for tests that open a second connection on it).
    virtual QString caminhoBanco() { return QStringLiteral(":memory:"); }
    virtual Backend banco() const { return Backend::SQLite; }

    void sql(const QString& s, const std::vector<db::Bind>& binds = {});
    // Statements of the tests are written as plain literals, in UTF-8.
    void sql(const char* s, const std::vector<db::Bind>& binds = {}) { sql(QString::fromUtf8(s), binds); }
    // A lot of `cabecas` heads of males in one pen, on `data` (default: the fixture's day).
    void lote(int id, int sequencia, int cabecas, int empresa = 1, int destino = 1, QDate data = {});
    void registro(int id, int lote, int sequencia, int empresa = 1, QDate data = {});
    void parametro(const char* coluna, const Value& v);
    // The traceability service at `url` for company 1, and the owner and farm of the lots' purchase
    // orders, so that a registration is reported (its correlation row has them).
    void servicoDeCorrelacao(const QString& url);

    db::Connection conn;
    // The rows of the tests, with the ids they name.
    fixtures::Builder linhas{conn};
    // Modal answers queued by a test ("row N" for the lot, a text for an input box); a dialog
    // without an answer is cancelled and recorded in `modal.unanswered`.
    modal::ScriptedDoor modal;
    std::unique_ptr<StationContext> ctx;
    QDate hoje{2026, 3, 10};
};

} // namespace pcr1::station::test
