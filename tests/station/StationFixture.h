#pragma once

// A small host database in memory for the station's tests: schema, one company with its
// parameters, destinations and motives; lots are added by each test.

#include "PlantaDemo.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "station/StationContext.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <QDate>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace pcr1::station::test {

// Modal answers queued by a test; a dialog without an answer is cancelled and counted.
class ModalRoteiro : public StationModalNulo {
public:
    std::deque<std::optional<int>> lotes;
    std::deque<QString> entradas;
    QStringList avisos;
    int semResposta = 0;

    std::optional<int> pesquisaLote(db::Query&) override {
        if (lotes.empty()) {
            ++semResposta;
            return std::nullopt;
        }
        auto r = lotes.front();
        lotes.pop_front();
        return r;
    }
    QString inputBox(const QString&, const QString&, const QString& padrao) override {
        if (entradas.empty()) {
            ++semResposta;
            return padrao;
        }
        QString r = entradas.front();
        entradas.pop_front();
        return r;
    }
    void exibeAviso(const QString& t, int, bool) override { avisos << t; }
};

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
    ModalRoteiro modal;
    std::unique_ptr<StationContext> ctx;
    QDate hoje{2026, 3, 10};
};

} // namespace pcr1::station::test
