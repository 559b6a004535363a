/*
 * Calls the database's stored routines by their Oracle names and checks the values they return or
 * the rows they leave behind. Every test builds its own HostDb, so none sees another's rows or
 * session state. Session settings, the integration log and the layout date are changed through
 * BEGIN ... END blocks and read back with queries. The texts about a lot are fetched by selecting
 * a function from DUAL, after a Builder has inserted the lot, its order and the related rows.
 */
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/os/Clock.h"
#include "tests/fixtures/HostDb.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <gtest/gtest.h>

using namespace pcr1;
using fixtures::Builder;
using fixtures::HostDb;

namespace {

// The log tests pass this same day as the text 17/05/2024 and compare the stored value with kDay,
// so the two must change together.
const QDate kDay(2024, 5, 17);

Value companyOf(db::Connection& c) {
    return db::selectValue(c, QStringLiteral("select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual"));
}
// The number is bound as a double and read back with toInt, so a company set as 7.0 has to come
// back as 7.
void setCompany(db::Connection& c, double company) {
    db::Query q(c, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:empresa); END;"));
    q.bind(QStringLiteral("empresa"), company);
    q.execute();
}

TEST(Routines, CompanyIsKeptPerConnection) {
    HostDb db(HostDb::File);
    // Both connections use one database file, so different answers can only come from state held
    // per connection.
    auto other = db.openConnection();
    EXPECT_TRUE(companyOf(db.connection()).isNull()) << "no company before SET_EMPRESA";
    setCompany(db.connection(), 5);
    setCompany(*other, 7.0);
    // Read only after both connections have set a company: a value shared between them would show
    // 7 here.
    EXPECT_EQ(companyOf(db.connection()).toInt(), 5);
    EXPECT_EQ(companyOf(*other).toInt(), 7);
    // A reconnect is a new session.
    other->close();
    other->open();
    EXPECT_TRUE(companyOf(*other).isNull());
    // Reopening the other connection must not clear the company of this one.
    EXPECT_EQ(companyOf(db.connection()).toInt(), 5);
}

TEST(Routines, LanguageSettingsProcedureRuns) {
    HostDb db;
    EXPECT_NO_THROW(db.connection().execute(QStringLiteral("BEGIN VEXOR.SET_NLS_PARAMETERS; END;")));
}

// The test framework constructs a new fixture object for each test, so db starts without log rows
// and the counts below can be exact.
struct IntegrationLog : ::testing::Test {
    void log(const QString& identificador) {
        db::Query q(
            db.connection(),
            QStringLiteral("BEGIN vexor_mat.pkg_integracao_log.inserir_log_ecotrace(:id_integracao_recurso, "
                           ":datahora, :identificador, :chave, :situacao, :json_envio, :json_retorno, "
                           ":mensagem_retorno); END;"));
        q.bind(QStringLiteral("id_integracao_recurso"), 2);
        // The text is day first and has two spaces before the time. The routine has to parse it in
        // this form, and the rollback test expects 17 May 2024, 14:03:27 from it.
        q.bind(QStringLiteral("datahora"), "17/05/2024  14:03:27");
        q.bind(QStringLiteral("identificador"), identificador);
        q.bind(QStringLiteral("chave"), 2);
        q.bind(QStringLiteral("situacao"), "Executada");
        q.bind(QStringLiteral("json_envio"), "{\"a\":1}");
        q.bind(QStringLiteral("json_retorno"), "{\"msg\":\"ok\",\"success\":true}");
        q.bind(QStringLiteral("mensagem_retorno"), "ok");
        q.execute();
    }
    // A table name cannot be a bound parameter, so it is joined into the SQL; callers pass
    // literals.
    int rows(const char* table) {
        return db::selectValue(db.connection(),
                               QStringLiteral("SELECT COUNT(*) N FROM ") + QLatin1String(table))
            .toInt();
    }
    HostDb db;
};

TEST_F(IntegrationLog, RowSurvivesRollbackOfTheCallersTransaction) {
    Builder b(db.connection());
    auto lot = b.lot(kDay, 1, 10);
    db.connection().startTransaction();
    b.registration(lot, 1);
    // Logged while the transaction is open and after the registration was inserted, so the
    // rollback has both a row to undo and a row it must leave alone.
    log(QStringLiteral("Lote 1-1 - Sequêncial 1"));
    db.connection().rollback();
    EXPECT_EQ(rows("VEXOR_PEC.REGISTRO_ABATE"), 0);
    // Fatal on a wrong count, because the field checks below need the one row to read from.
    ASSERT_EQ(rows("VEXOR_MAT.INTEGRACAO_LOG"), 1);
    db::Query q(db.connection(), QStringLiteral("SELECT * FROM VEXOR_MAT.INTEGRACAO_LOG"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("ID_INTEGRACAO_RECURSO")).toInt(), 2);
    EXPECT_EQ(q.field(QStringLiteral("DATA_HORA")).toDateTime(), QDateTime(kDay, QTime(14, 3, 27)));
    EXPECT_EQ(q.field(QStringLiteral("IDENTIFICADOR")).toString(), QStringLiteral("Lote 1-1 - Sequêncial 1"));
    EXPECT_EQ(q.field(QStringLiteral("SITUACAO")).toString(), QStringLiteral("Executada"));
    EXPECT_EQ(q.field(QStringLiteral("JSON_ENVIO")).toString(), QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(q.field(QStringLiteral("MENSAGEM_RETORNO")).toString(), QStringLiteral("ok"));
}

TEST_F(IntegrationLog, RowsAreWrittenAtOnceOutsideATransactionAndAfterACommit) {
    log(QStringLiteral("fora"));
    EXPECT_EQ(rows("VEXOR_MAT.INTEGRACAO_LOG"), 1);
    db.connection().startTransaction();
    log(QStringLiteral("dentro"));
    db.connection().commit();
    // The second line was logged inside a transaction that then committed. A count of 3 would mean
    // it was written both on its own and with the commit.
    EXPECT_EQ(rows("VEXOR_MAT.INTEGRACAO_LOG"), 2);
    EXPECT_EQ(db::selectValue(db.connection(),
                              QStringLiteral("SELECT MAX(ID_INTEGRACAO_LOG) M FROM VEXOR_MAT.INTEGRACAO_LOG"))
                  .toInt(),
              2);
}

struct LotTexts : ::testing::Test {
    // The expression replaces %1 and must contain :X, which is bound to arg. The same helper
    // therefore serves functions that take a lot id and those that take an order id.
    Value call(const QString& expr, qint64 arg) {
        return db::selectValue(db.connection(), QStringLiteral("SELECT %1 V FROM DUAL").arg(expr),
                               {db::Bind{QStringLiteral("X"), Value(arg)}});
    }
    HostDb db;
    Builder b{db.connection()};
};

TEST_F(LotTexts, PensSpeciesProducerAndFarmOfALotOrItsOrder) {
    const qint64 vaca = b.species(QStringLiteral("VACA"), QStringLiteral("F"));
    const qint64 boi = b.species(QStringLiteral("BOI"), QStringLiteral("M"));
    fixtures::LotOptions o;
    o.date = kDay;
    o.species = boi;
    o.pen = QStringLiteral("C07");
    // Producer and farm are set on the order alone. The functions that take the order find them,
    // while the _LOTE ones, given the lot, must return null and not fall back to the order.
    o.order = {{"ID_ENTIDADE_PROPRIETARIO", b.entity(QStringLiteral("JOSE DA SILVA"))},
               {"ID_PROPRIEDADE_RURAL", b.farm(QStringLiteral("FAZENDA ORDEM"))}};
    auto lot = b.lot(o);
    // C02 is added before C07, yet the expected text is "C07, C02", so the result follows neither
    // insertion nor alphabetical order. C07 is also given in the lot's options but must appear
    // once.
    b.pen(lot, 4, vaca, QStringLiteral("C02"));
    b.pen(lot, 3, boi, QStringLiteral("C07"));
    // A lot whose order names no producer, for the case where the order exists but the answer is
    // null. The id 999 below covers a lot that does not exist, which must also give null and no
    // error.
    auto plain = b.lot(kDay, 2, 5);

    const struct {
        const char* expr;
        qint64 arg;
        Value expected;
    } cases[] = {
        {"VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS(:X)", lot.id, "C07, C02"},
        {"VEXOR_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO(NULL, NULL, :X)", lot.id, "BOI, VACA"},
        {"VEXOR_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO(:X, NULL, NULL)", lot.order, "BOI, VACA"},
        {"VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(:X)", lot.order, "JOSE DA SILVA"},
        {"VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(:X)", lot.id, Value()},
        {"VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL(:X)", lot.order, "FAZENDA ORDEM"},
        {"VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(:X)", lot.id, Value()},
        {"VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(:X)", plain.order, Value()},
        {"VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS(:X)", 999, Value()},
        {"VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0, :X)", lot.id, Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        const QString expr = QString::fromLatin1(c.expr);
        EXPECT_EQ(call(expr, c.arg), c.expected) << call(expr, c.arg).debugString().toStdString();
    }
}

TEST_F(LotTexts, TheLotsOwnProducerFarmAndDowngradedDestinationComeFirst) {
    const qint64 mi = b.destination(QStringLiteral("MI"));
    const qint64 ue = b.destination(QStringLiteral("UE"));
    fixtures::LotOptions o;
    o.date = kDay;
    o.destination = ue;
    // These values sit on the lot itself, so the _LOTE functions now have something to return. The
    // lot's destination is UE and its downgraded one MI, and the last check expects MI.
    o.lot = {{"ID_ENTIDADE_PECUARISTA", b.entity(QStringLiteral("MARIA PRODUTORA"))},
             {"ID_PROPRIEDADE_RURAL", b.farm(QStringLiteral("SITIO DO LOTE"))},
             {"ID_DESTINO_REBAIXADO", mi}};
    auto lot = b.lot(o);
    EXPECT_EQ(call(QStringLiteral("VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(:X)"), lot.id).toString(),
              QStringLiteral("MARIA PRODUTORA"));
    EXPECT_EQ(call(QStringLiteral("VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(:X)"), lot.id).toString(),
              QStringLiteral("SITIO DO LOTE"));
    EXPECT_EQ(
        call(QStringLiteral("VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0, :X)"),
             lot.id)
            .toInt(),
        mi);
}

TEST_F(LotTexts, ProducerInvoicesOfAnOrderAsOneText) {
    auto lot = b.lot(kDay, 1, 10);
    auto none = b.lot(kDay, 2, 10);
    // Two invoices on one order become "4512,4513", with a bare comma, unlike the pens and
    // species, which are joined by a comma and a space. An order without invoices gives null.
    for (const char* n : {"4512", "4513"})
        b.insert(QStringLiteral("VEXOR_PEC.NOTA_FISCAL_PRODUTOR"), QStringLiteral("ID_NOTA_FISCAL_PRODUTOR"),
                 {{"ID_ORDEM_COMPRA_GADO", lot.order}, {"NUMERO_NOTA_FISCAL_PRODUTOR", n}});
    const QString f = QStringLiteral("VEXOR_PEC.PKG_NOTA_FISCAL_PRODUTOR.CONCATENA_NOTA_PRODUTOR(:X)");
    EXPECT_EQ(call(f, lot.order).toString(), QStringLiteral("4512,4513"));
    EXPECT_TRUE(call(f, none.order).isNull());
}

TEST(Routines, LayoutDateOfUseIsTheServerTime) {
    HostDb db;
    Builder b(db.connection());
    const qint64 used = b.layout();
    // A second layout that is never marked as used, to show that the routine updates just the id
    // it is given.
    const qint64 other = b.layout();
    const QDateTime now(kDay, QTime(8, 30, 15));
    {
        // The override lasts until the end of this block, so it covers the routine call. With the
        // 60 given here the stored date must be 08:31:15, not 08:30:15.
        const ClockOverride clock(now, 60);
        db::Query q(
            db.connection(),
            QStringLiteral(
                " begin \n   vexor_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); \n end; "));
        // The name is bound in upper case while the statement has it in lower case, so parameter
        // names have to match regardless of case.
        q.bind(QStringLiteral("ID_LAYOUT_EXP"), double(used));
        q.execute();
    }
    db::Query r(db.connection(),
                QStringLiteral("SELECT ID_LAYOUT_EXP, DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP ORDER BY 1"));
    r.open();
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r.field(QStringLiteral("ID_LAYOUT_EXP")).toInt(), used);
    EXPECT_EQ(r.field(QStringLiteral("DATA_UTILIZACAO")).toDateTime(), now.addSecs(60));
    r.next();
    EXPECT_EQ(r.field(QStringLiteral("ID_LAYOUT_EXP")).toInt(), other);
    EXPECT_TRUE(r.field(QStringLiteral("DATA_UTILIZACAO")).isNull());
}

} // namespace
