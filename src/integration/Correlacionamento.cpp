/*
 * Sends one slaughter registration to the service. The service address comes from the
 * authentication settings of the company, the payload row from the query, and the client gets both
 * plus the connection. The client must be configured and the cursor placed on its row before the
 * send.
 */
#include "integration/Correlacionamento.h"

#include "integration/U_FMXAutenticacao.h"
#include "integration/U_FMXEcoTrace.h"
#include "platform/db/Query.h"

namespace pcr1::integration {

// NVL prefers the tax id and state registration of the rural property and falls back to those of
// the owner. The joins are inner, so a lot without pen rows or an order without its property
// yields no row. The last sequence number is the lot's lowest plus its head count minus one:
// starting at 101 with 20 head, it is 120.
const char* const Q_Correlacionamento =
    "SELECT RA.DATA_ABATE,\n"
    "       NVL(PR.CNPJ_PROPRIEDADE, EN.CPF_CNPJ) AS ST_FORN_CPF_CNPJ,\n"
    "       NVL(PR.INSCRICAO_PRODUTOR, EN.RG_INSCRICAO) AS ST_FORN_IE,\n"
    "       VEXOR_PEC.PKG_NOTA_FISCAL_PRODUTOR.CONCATENA_NOTA_PRODUTOR(OC.ID_ORDEM_COMPRA_GADO) AS "
    "FORN_NFS,\n"
    "       OC.ID_ORDEM_COMPRA_GADO || '-' || LA.SEQUENCIA AS NR_LOTE_ABATE,\n"
    "       RA.SEQUENCIA_ABATE AS NR_SEQUENCIAL,\n"
    "       (SELECT MIN(R2.SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE R2\n"
    "         WHERE R2.ID_LOTE_ABATE = :id_lote_abate_1) + LA.CABECAS - 1 AS NR_SEQUENCIAL_FINAL,\n"
    "       LA.SEQUENCIA AS ID_ESCALA_ABATE,\n"
    "       RA.ID_REGISTRO_ABATE\n"
    "  FROM VEXOR_PEC.REGISTRO_ABATE RA\n"
    "  JOIN VEXOR_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = RA.ID_ESPECIE\n"
    "  JOIN (SELECT L.ID_LOTE_ABATE, L.SEQUENCIA, L.ID_ORDEM_COMPRA_GADO, SUM(C.QUANTIDADE) AS CABECAS\n"
    "          FROM VEXOR_PEC.LOTE_ABATE L\n"
    "          JOIN VEXOR_PEC.LOTE_ABATE_CURRAL C ON C.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
    "         WHERE L.ID_LOTE_ABATE = :id_lote_abate_2\n"
    "         GROUP BY L.ID_LOTE_ABATE, L.SEQUENCIA, L.ID_ORDEM_COMPRA_GADO) LA ON LA.ID_LOTE_ABATE = "
    "RA.ID_LOTE_ABATE\n"
    "  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO\n"
    "  JOIN VEXOR_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL\n"
    "  JOIN VEXOR_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO\n"
    " WHERE RA.ID_REGISTRO_ABATE = :id_registro_abate";

// Surrounding blanks are dropped: " 8080 " gives 8080, while "80a" and empty text give 0.
int portaComoInteiro(const QString& porta) {
    bool ok = false;
    const int p = porta.trimmed().toInt(&ok);
    return ok ? p : 0;
}

QString EnviarCorrelacionamento(db::Connection& conexao, int defaultCompany, const Value& idLoteAbate,
                                const Value& idRegistroAbate) {
    const TFMXAutenticacao autenticacao(&conexao, defaultCompany, QStringLiteral("ECOTRACE"), 0);
    TFMXEcoTrace ecoTrace(autenticacao.HOST(), portaComoInteiro(autenticacao.PORTA()));
    ecoTrace.setCodigoEmpresaAutenticacao(defaultCompany);
    ecoTrace.setSQLConexao(&conexao);

    db::Query q(conexao, QString::fromLatin1(Q_Correlacionamento));
    // The lot is bound twice because the query names it separately in the subselect for the first
    // sequence and in the head count.
    q.bind(QStringLiteral("id_lote_abate_1"), idLoteAbate);
    q.bind(QStringLiteral("id_lote_abate_2"), idLoteAbate);
    q.bind(QStringLiteral("id_registro_abate"), idRegistroAbate);
    q.open();
    q.first();
    // Order 345, lot sequence 2 and slaughter sequence 17 give "Lote 345-2 - Sequêncial 17".
    ecoTrace.setIdentificador(QStringLiteral("Lote %1 - Sequêncial %2")
                                  .arg(q.field(QStringLiteral("NR_LOTE_ABATE")).toString())
                                  .arg(q.field(QStringLiteral("NR_SEQUENCIAL")).toInt64()));
    // A send reported as failed returns the same empty text as an accepted one, so an empty result
    // is no proof of delivery.
    if (!ecoTrace.EnviaCorrelacionamentoAbateEcotraceMETODO(&q))
        return QString();
    return ecoTrace.RecusaDoServico();
}

} // namespace pcr1::integration
