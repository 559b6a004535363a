#include "StationFixture.h"

#include "platform/db/Query.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"

namespace pcr1::station::test {

void StationDb::sql(const QString& s, const std::vector<db::Bind>& binds) {
    db::execute(conn, s, binds);
}

void StationDb::SetUp() {
    fixtures::openDatabase(conn, banco(), caminhoBanco());
    fixtures::createHostSchema(conn);
    sql("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;");
    sql("INSERT INTO VEXOR_PEC.PARAMETROS (CODIGO_EMPRESA) VALUES (1)");
    sql("INSERT INTO VEXOR_PEC.PARAMETROS (CODIGO_EMPRESA) VALUES (2)");
    sql("INSERT INTO VEXOR_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA) VALUES (1, 'UE')");
    sql("INSERT INTO VEXOR_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA) VALUES (2, 'MI')");
    sql("INSERT INTO VEXOR_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, SEXO, ATIVO) VALUES (1, 'BOI', 'M', "
        "1)");
    const char* motivos[] = {"B#D.I.A.", "S#D.I.A.", "I#D.I.A.", "R#D.I.A.",
                             "S#RECEB",  "SB",       "HEMAT",    "CONTUS"};
    int id = 1;
    for (const char* m : motivos) {
        sql("INSERT INTO VEXOR_PEC.MOTIVO_DESCLASSIFICACAO (ID_MOTIVO_DESCLASSIFICACAO, SIGLA, DESCRICAO, "
            "ATIVO, "
            "VISIB_CALHA) VALUES (:ID, :SIGLA, :SIGLA, 1, 1)",
            {{QStringLiteral("ID"), id}, {QStringLiteral("SIGLA"), QString::fromLatin1(m)}});
        ++id;
    }
    // UE disqualifies for the document, sex, SB, HEMAT; not for CONTUS (row with 0).
    int dm = 1;
    for (int motivo : {1, 2, 6, 7}) {
        sql("INSERT INTO VEXOR_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE_MOTIVO, ID_DESTINO_ABATE, "
            "ID_MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA) VALUES (:ID, 1, :M, 1)",
            {{QStringLiteral("ID"), dm++}, {QStringLiteral("M"), motivo}});
    }
    sql("INSERT INTO VEXOR_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE_MOTIVO, ID_DESTINO_ABATE, "
        "ID_MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA) VALUES (99, 1, 8, 0)");
    ctx = std::make_unique<StationContext>(conn, modal);
    instalarControlador(*ctx);
    ctx->Parametros.defaultCompany = 1;
    ctx->setDataAbate(hoje);
    // The fixed motive codes, as loading the parameters sets them.
    auto& a = ctx->RegistroAbate.anomalias;
    a.DIA.siglaMotivo = QStringLiteral("B#D.I.A.");
    a.sexo.siglaMotivo = QStringLiteral("S#D.I.A.");
    a.idade.siglaMotivo = QStringLiteral("I#D.I.A.");
    a.raca.siglaMotivo = QStringLiteral("R#D.I.A.");
    a.sexoRecebimento.siglaMotivo = QStringLiteral("S#RECEB");
}

void StationDb::lote(int id, int sequencia, int cabecas, int empresa, int destino, QDate data) {
    if (!data.isValid())
        data = hoje;
    sql("INSERT INTO VEXOR_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE) "
        "VALUES (:ID, :EMP, :DATA)",
        {{QStringLiteral("ID"), id},
         {QStringLiteral("EMP"), empresa},
         {QStringLiteral("DATA"), Value(data)}});
    sql("INSERT INTO VEXOR_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (:ID, "
        ":ID)",
        {{QStringLiteral("ID"), id}});
    sql("INSERT INTO VEXOR_PEC.ITEM_RECEBIMENTO_GADO (ID_ITEM_RECEBIMENTO_GADO, ID_RECEBIMENTO_GADO, "
        "ID_ESPECIE_GADO, QUANTIDADE) VALUES (:ID, :ID, 1, :Q)",
        {{QStringLiteral("ID"), id}, {QStringLiteral("Q"), cabecas}});
    sql("INSERT INTO VEXOR_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA, "
        "NUMERO_LOTE, "
        "ID_DESTINO_ABATE) VALUES (:ID, :ID, :DATA, :SEQ, :ID, :DEST)",
        {{QStringLiteral("ID"), id},
         {QStringLiteral("DATA"), Value(data)},
         {QStringLiteral("SEQ"), sequencia},
         {QStringLiteral("DEST"), destino}});
    sql("INSERT INTO VEXOR_PEC.LOTE_ABATE_CURRAL (ID_LOTE_ABATE_CURRAL, ID_LOTE_ABATE, "
        "ID_ITEM_RECEBIMENTO_GADO, "
        "CURRAL, QUANTIDADE) VALUES (:ID, :ID, :ID, 'C1', :Q)",
        {{QStringLiteral("ID"), id}, {QStringLiteral("Q"), cabecas}});
}

void StationDb::registro(int id, int lote, int sequencia, int empresa, QDate data) {
    if (!data.isValid())
        data = hoje;
    sql("INSERT INTO VEXOR_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, CODIGO_EMPRESA, NUMERO_BRINCO, "
        "ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO) VALUES (:ID, :DATA, :EMP, :ID, :LOTE, :SEQ, 'M')",
        {{QStringLiteral("ID"), id},
         {QStringLiteral("DATA"), Value(data)},
         {QStringLiteral("EMP"), empresa},
         {QStringLiteral("LOTE"), lote},
         {QStringLiteral("SEQ"), sequencia}});
}

void StationDb::servicoDeCorrelacao(const QString& url) {
    sql("INSERT INTO VEXOR_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'F', "
        "'12.345.678/0001-90')");
    sql("INSERT INTO VEXOR_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, USUARIO, SENHA, URL) VALUES (1, "
        "'ECOTRACE', 'u@f.com.br', :S, :U)",
        {{QStringLiteral("S"), QStringLiteral("segredo-do-teste")}, {QStringLiteral("U"), url}});
    sql("INSERT INTO VEXOR_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
        "STORED_PROCEDURE) VALUES (7, 1, 'EnviaCorrelacionamentoAbate', "
        "'/Ecotrace/EnviaCorrelacionamentoAbate')");
    sql("INSERT INTO VEXOR_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (5, 'PECUARISTA', "
        "'11122233344')");
    sql("INSERT INTO VEXOR_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO) VALUES (6, 'FAZENDA')");
    sql("UPDATE VEXOR_PEC.ORDEM_COMPRA_GADO SET ID_PROPRIEDADE_RURAL = 6, ID_ENTIDADE_PROPRIETARIO = 5");
}

void StationDb::parametro(const char* coluna, const Value& v) {
    sql(QStringLiteral("UPDATE VEXOR_PEC.PARAMETROS SET ") + QLatin1String(coluna) +
            QStringLiteral(" = :V WHERE CODIGO_EMPRESA = 1"),
        {{QStringLiteral("V"), v}});
}

} // namespace pcr1::station::test
