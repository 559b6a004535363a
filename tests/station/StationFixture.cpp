/*
 * Builds a small host database for the station's tests and a StationContext on top of it. SetUp
 * writes the fixed rows first and creates the context last, so the context starts on a filled
 * database. A test then adds its own lots, registrations and settings through the helpers, which
 * all write over the fixture's one connection. Rows refer to each other by ids written out by
 * hand, so the numbers in one helper must match those in another. Lots come before
 * servicoDeCorrelacao(), because it completes the purchase orders that exist when it runs.
 */
#include "StationFixture.h"

#include "platform/db/Query.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"

namespace pcr1::station::test {

void StationDb::sql(const QString& s, const std::vector<db::Bind>& binds) {
    db::execute(conn, s, binds);
}

void StationDb::SetUp() {
    // Both values come from virtual methods, so a derived fixture picks the database by overriding
    // them. A SQLite ":memory:" database belongs to its connection, so a test that opens a second
    // one must override the path.
    fixtures::openDatabase(conn, banco(), caminhoBanco());
    fixtures::createHostSchema(conn);
    sql("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;");
    // Company 2 gets a parameter row too, but parametro() changes company 1 alone.
    for (int empresa : {1, 2})
        linhas.insert(QStringLiteral("VEXOR_PEC.PARAMETROS"), {{"CODIGO_EMPRESA", empresa}});
    linhas.insert(QStringLiteral("VEXOR_PEC.DESTINO_ABATE"), {{"ID_DESTINO_ABATE", 1}, {"SIGLA", "UE"}});
    linhas.insert(QStringLiteral("VEXOR_PEC.DESTINO_ABATE"), {{"ID_DESTINO_ABATE", 2}, {"SIGLA", "MI"}});
    linhas.species(QStringLiteral("BOI"), QStringLiteral("M"), {{"ID_ESPECIE_GADO", 1}});
    // The position gives the id: "B#D.I.A." is 1, "S#RECEB" 5, "SB" 6, "HEMAT" 7 and "CONTUS" 8.
    // The destination rows below use these numbers, so a new motive belongs at the end.
    const char* motivos[] = {"B#D.I.A.", "S#D.I.A.", "I#D.I.A.", "R#D.I.A.",
                             "S#RECEB",  "SB",       "HEMAT",    "CONTUS"};
    int id = 1;
    for (const char* m : motivos)
        linhas.motive(QString::fromLatin1(m),
                      {{"ID_MOTIVO_DESCLASSIFICACAO", id++}, {"DESCRICAO", m}, {"VISIB_CALHA", 1}});
    // UE disqualifies for the document, sex, SB, HEMAT; not for CONTUS (row with 0).
    int dm = 1;
    for (int motivo : {1, 2, 6, 7})
        linhas.insert(QStringLiteral("VEXOR_PEC.DESTINO_ABATE_MOTIVO"),
                      {{"ID_DESTINO_ABATE_MOTIVO", dm++},
                       {"ID_DESTINO_ABATE", 1},
                       {"ID_MOTIVO_DESCLASSIFICACAO", motivo},
                       {"DESCLASSIFICA", 1}});
    // Id 99 stays clear of ids 1 to 4 from the loop. Motives 3 to 5 have no row for UE, so the
    // data holds both cases: a row with 0 and no row.
    linhas.insert(QStringLiteral("VEXOR_PEC.DESTINO_ABATE_MOTIVO"), {{"ID_DESTINO_ABATE_MOTIVO", 99},
                                                                     {"ID_DESTINO_ABATE", 1},
                                                                     {"ID_MOTIVO_DESCLASSIFICACAO", 8},
                                                                     {"DESCLASSIFICA", 0}});
    // The class declares ctx after conn and modal, so it is destroyed before them.
    ctx = std::make_unique<StationContext>(conn, modal);
    instalarControlador(*ctx);
    ctx->Parametros.defaultCompany = 1;
    // The day is fixed, and lote() and registro() fall back to the same one, so rows and context
    // agree whatever the clock says.
    ctx->setDataAbate(hoje);
    // The fixed motive codes, as loading the parameters sets them.
    auto& a = ctx->RegistroAbate.anomalias;
    // These five texts repeat the first five entries of motivos and must stay equal to them.
    a.DIA.siglaMotivo = QStringLiteral("B#D.I.A.");
    a.sexo.siglaMotivo = QStringLiteral("S#D.I.A.");
    a.idade.siglaMotivo = QStringLiteral("I#D.I.A.");
    a.raca.siglaMotivo = QStringLiteral("R#D.I.A.");
    a.sexoRecebimento.siglaMotivo = QStringLiteral("S#RECEB");
}

// The order, receiving, item, lot and pen all take the lot's id.
void StationDb::lote(int id, int sequencia, int cabecas, int empresa, int destino, QDate data) {
    // The default argument is a null QDate, which is not valid; an impossible day ends up on the
    // fixture's day as well.
    if (!data.isValid())
        data = hoje;
    // Rows are written parent first. For example, lote(12, 2, 20, 1, 2) gives order, receiving,
    // item, lot and pen 12, with sequence 2, 20 heads and destination 2 (MI).
    linhas.insert(QStringLiteral("VEXOR_PEC.ORDEM_COMPRA_GADO"),
                  {{"ID_ORDEM_COMPRA_GADO", id}, {"CODIGO_EMPRESA", empresa}, {"DATA_ABATE", Value(data)}});
    linhas.insert(QStringLiteral("VEXOR_PEC.RECEBIMENTO_GADO"),
                  {{"ID_RECEBIMENTO_GADO", id}, {"ID_ORDEM_COMPRA_GADO", id}});
    linhas.insert(QStringLiteral("VEXOR_PEC.ITEM_RECEBIMENTO_GADO"), {{"ID_ITEM_RECEBIMENTO_GADO", id},
                                                                      {"ID_RECEBIMENTO_GADO", id},
                                                                      {"ID_ESPECIE_GADO", 1},
                                                                      {"QUANTIDADE", cabecas}});
    linhas.insert(QStringLiteral("VEXOR_PEC.LOTE_ABATE"), {{"ID_LOTE_ABATE", id},
                                                           {"ID_ORDEM_COMPRA_GADO", id},
                                                           {"DATA", Value(data)},
                                                           {"SEQUENCIA", sequencia},
                                                           {"NUMERO_LOTE", id},
                                                           {"ID_DESTINO_ABATE", destino}});
    // The one pen holds the item's whole quantity, so both rows carry the same number of heads.
    linhas.insert(QStringLiteral("VEXOR_PEC.LOTE_ABATE_CURRAL"), {{"ID_LOTE_ABATE_CURRAL", id},
                                                                  {"ID_LOTE_ABATE", id},
                                                                  {"ID_ITEM_RECEBIMENTO_GADO", id},
                                                                  {"CURRAL", "C1"},
                                                                  {"QUANTIDADE", cabecas}});
}

// The id serves as the ear tag number too. Nothing is worked out from the lot: the caller picks
// the sequence and must pass the lot's own company and day when they are not the defaults.
void StationDb::registro(int id, int lote, int sequencia, int empresa, QDate data) {
    if (!data.isValid())
        data = hoje;
    linhas.insert(QStringLiteral("VEXOR_PEC.REGISTRO_ABATE"), {{"ID_REGISTRO_ABATE", id},
                                                               {"DATA_ABATE", Value(data)},
                                                               {"CODIGO_EMPRESA", empresa},
                                                               {"NUMERO_BRINCO", id},
                                                               {"ID_LOTE_ABATE", lote},
                                                               {"SEQUENCIA_ABATE", sequencia},
                                                               {"SEXO", "M"}});
}

void StationDb::servicoDeCorrelacao(const QString& url) {
    linhas.insert(QStringLiteral("VEXOR_FIS.EMPRESA"),
                  {{"CODIGO_EMPRESA", 1}, {"RAZAO_SOCIAL", "F"}, {"CGC", "12.345.678/0001-90"}});
    const qint64 api = linhas.api(
        url, {}, {{"ID_INTEGRACAO_API", 1}, {"USUARIO", "u@f.com.br"}, {"SENHA", "segredo-do-teste"}});
    linhas.resource(api, QStringLiteral("EnviaCorrelacionamentoAbate"),
                    QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate"), {{"ID_INTEGRACAO_RECURSO", 7}});
    const qint64 dono =
        linhas.entity(QStringLiteral("PECUARISTA"), {{"ID_ENTIDADE", 5}, {"CPF_CNPJ", "11122233344"}});
    const qint64 fazenda = linhas.farm(QStringLiteral("FAZENDA"), {{"ID_PROPRIEDADE_RURAL", 6}});
    // There is no WHERE, so every purchase order gets this farm and owner. A lot added afterwards
    // has neither.
    sql("UPDATE VEXOR_PEC.ORDEM_COMPRA_GADO SET ID_PROPRIEDADE_RURAL = :F, ID_ENTIDADE_PROPRIETARIO = :E",
        {{QStringLiteral("F"), Value(fazenda)}, {QStringLiteral("E"), Value(dono)}});
}

// The column name is joined into the statement because a bind can only stand for a value. Only the
// table changes here; ctx is not touched.
void StationDb::parametro(const char* coluna, const Value& v) {
    sql(QStringLiteral("UPDATE VEXOR_PEC.PARAMETROS SET ") + QLatin1String(coluna) +
            QStringLiteral(" = :V WHERE CODIGO_EMPRESA = 1"),
        {{QStringLiteral("V"), v}});
}

} // namespace pcr1::station::test
