#include "station/Registro.h"

#include "platform/db/Query.h"
#include "station/EstacaoHost.h"
#include "station/Navegacao.h"

namespace pcr1::station {

void btnConfirmaClick(StationContext& c) {
    // The registration itself comes with the confirmation unit; until then the step only
    // returns the focus to the ear tag for keyboard readers.
    if (ehTexto(c.Parametros.tipo_leitor, "L")) {
        c.operacaoTela.atalhoAcionado = VK_F2;
        ExecutarPasso(c);
    }
}

void CalcularSequenciaAbate(StationContext& c) {
    auto& r = c.RegistroAbate;
    const auto& p = c.Parametros;
    const bool porEmpresa = ehTexto(p.tipo_sequencia_abate, "E");
    const bool buscaLote =
        !p.buscaSequenciaRastreabilidade.isNull() && p.buscaSequenciaRastreabilidade.toDouble() != 0;
    if (buscaLote && porEmpresa) {
        db::Query q(c.conn);
        q.addLine(QStringLiteral("SELECT B.SEQ_LIDA_LOTE, B.MINIMA_SEQ"));
        q.addLine(QStringLiteral("  FROM (SELECT L.ID_LOTE_ABATE,"));
        q.addLine(
            QStringLiteral("               SUM(L.QUANTIDADE) OVER (ORDER BY L.SEQUENCIA, L.ID_LOTE_ABATE"));
        q.addLine(QStringLiteral(
            "                   ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) - L.QUANTIDADE + 1"
            " MINIMA_SEQ,"));
        q.addLine(QStringLiteral(
            "               NVL((SELECT MAX(R.SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE R"));
        q.addLine(QStringLiteral(
            "                     WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE), 0) SEQ_LIDA_LOTE"));
        q.addLine(QStringLiteral(
            "          FROM (SELECT LA.ID_LOTE_ABATE, LA.SEQUENCIA, SUM(LAC.QUANTIDADE) QUANTIDADE"));
        q.addLine(QStringLiteral("                  FROM VEXOR_PEC.ORDEM_COMPRA_GADO OC"));
        q.addLine(QStringLiteral("                  JOIN VEXOR_PEC.RECEBIMENTO_GADO RG"));
        q.addLine(QStringLiteral("                    ON RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO"));
        q.addLine(QStringLiteral("                  JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO IRG"));
        q.addLine(QStringLiteral("                    ON IRG.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO"));
        q.addLine(QStringLiteral("                  JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LAC"));
        q.addLine(QStringLiteral(
            "                    ON LAC.ID_ITEM_RECEBIMENTO_GADO = IRG.ID_ITEM_RECEBIMENTO_GADO"));
        q.addLine(QStringLiteral(
            "                  JOIN VEXOR_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = LAC.ID_LOTE_ABATE"));
        q.addLine(QStringLiteral("                 WHERE OC.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.addLine(QStringLiteral("                   AND OC.DATA_ABATE = :DATA"));
        q.addLine(QStringLiteral("                 GROUP BY LA.ID_LOTE_ABATE, LA.SEQUENCIA) L) B"));
        q.addLine(QStringLiteral(" WHERE B.ID_LOTE_ABATE = :ID_LOTE_ABATE"));
        q.bind(QStringLiteral("CODIGO_EMPRESA"), p.defaultCompany.toDouble());
        q.bind(QStringLiteral("DATA"), Value(c.dataAbate()));
        q.bind(QStringLiteral("ID_LOTE_ABATE"), r.idLoteAbate.toDouble());
        q.open();
        const double lida = q.eof() ? 0 : q.field(QStringLiteral("SEQ_LIDA_LOTE")).toDouble();
        const double minima = q.eof() ? 0 : q.field(QStringLiteral("MINIMA_SEQ")).toDouble();
        r.sequenciaAbate = lida != 0 ? lida + 1 : minima;
    } else {
        db::Query q(c.conn);
        q.addLine(QStringLiteral("SELECT NVL(MAX(SEQUENCIA_ABATE), 0) SEQUENCIAL_ABATE"));
        q.addLine(QStringLiteral("  FROM VEXOR_PEC.REGISTRO_ABATE"));
        q.addLine(QStringLiteral(" WHERE DATA_ABATE = :DATA"));
        q.addLine(QStringLiteral("   AND (CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)"));
        q.bind(QStringLiteral("DATA"), Value(c.dataAbate()));
        q.bind(QStringLiteral("CODIGO_EMPRESA"), porEmpresa ? p.defaultCompany.toDouble() : 0.0);
        q.open();
        r.sequenciaAbate = q.field(QStringLiteral("SEQUENCIAL_ABATE")).toDouble() + 1;
    }
    if (host::ReadGlobalConfig(c.conn, QStringLiteral("codigo_pais_empresa")) == Value(5860))
        r.numeroBrinco = QString::number(qint64(r.sequenciaAbate.toDouble()));
    c.ui["lblDescricaoSeqAbate"].text = r.sequenciaAbate.toString();
    ++c.ui.revision;
}

bool VerificarTagRFIDLote(StationContext& c) {
    auto& ui = c.ui;
    c.operacaoTela.erroLeituraRFID = false;
    for (const char* n : {"pnlEdtIdentificadorRFID", "edtIdentificadorRFID"}) {
        ui[QString::fromLatin1(n)].color = cores::faceBotao;
        ui[QString::fromLatin1(n)].fontColor = cores::azul;
    }
    if (c.parametroPeriferico.AtivaLeitor2 != 1)
        return true;
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM VEXOR_PEC.REGISTRO_ABATE"));
    q.addLine(QStringLiteral(" WHERE ID_LOTE_ABATE = :LOTE AND TAG_RFID = :TAG_RFID"));
    q.bind(QStringLiteral("LOTE"), c.RegistroAbate.idLoteAbate.toDouble());
    q.bind(QStringLiteral("TAG_RFID"), c.RegistroAbate.tagRFID.toString());
    q.open();
    if (q.eof())
        return true;
    ui.mensagem(QStringLiteral("O Identificador RFID já foi lido neste lote!"));
    c.operacaoTela.erroLeituraRFID = true;
    for (const char* n : {"pnlEdtIdentificadorRFID", "edtIdentificadorRFID"}) {
        ui[QString::fromLatin1(n)].color = cores::vermelho;
        ui[QString::fromLatin1(n)].fontColor = cores::branco;
    }
    c.RegistroAbate.tagRFID = Value();
    ui.timerLimpaMensagem = true;
    HabilitarConfirmacao(c);
    return false;
}

bool ExisteClassificacaoPesagem(StationContext& c, int empresa, int especie) {
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT 1 FROM VEXOR_PEC.CLASSIFICACAO_PESAGEM"));
    q.addLine(
        QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND ID_ESPECIE_GADO = :ID_ESPECIE_GADO"));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), empresa);
    q.bind(QStringLiteral("ID_ESPECIE_GADO"), especie);
    q.open();
    return !q.eof();
}

bool SexoConfereGenero(StationContext& c, int especie, const QString& sexo) {
    db::Query q(c.conn,
                QStringLiteral("SELECT SEXO FROM VEXOR_PEC.ESPECIE_GADO WHERE ID_ESPECIE_GADO = :ID"));
    q.bind(QStringLiteral("ID"), especie);
    q.open();
    if (q.eof())
        return true;
    return q.field(QStringLiteral("SEXO")).toString() == sexo;
}

void EnviarCorrelacionamento(StationContext&) {}

void AtualizarSequenciasGeradas(StationContext& c) {
    auto& ui = c.ui;
    if (!ui["pnlSequenciaGerada"].visible)
        return;
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT R.SEQUENCIA_ABATE, LA.SEQUENCIA NUMERO_LOTE, R.NUMERO_BRINCO,"));
    q.addLine(QStringLiteral("       DA.SIGLA, R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.IDADE_MESES,"));
    q.addLine(QStringLiteral("       I.DESCRICAO IDADE_DESCRICAO, R.SEXO"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.REGISTRO_ABATE R"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.IDADE I ON I.ID_IDADE = R.ID_IDADE"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE"));
    q.addLine(QStringLiteral("  LEFT JOIN VEXOR_PEC.DESTINO_ABATE DA"));
    q.addLine(QStringLiteral("    ON DA.ID_DESTINO_ABATE = NVL(R.PROCEDENCIA_CALHA, LA.ID_DESTINO_ABATE)"));
    q.addLine(QStringLiteral(" WHERE R.DATA_ABATE = :data_abate AND R.CODIGO_EMPRESA = :codigo_empresa"));
    q.addLine(QStringLiteral(" ORDER BY R.ID_REGISTRO_ABATE DESC"));
    q.bind(QStringLiteral("data_abate"), Value(c.dataAbate()));
    q.bind(QStringLiteral("codigo_empresa"), c.Parametros.defaultCompany.toDouble());
    q.open();
    auto& g = ui.sequenciasGeradas;
    g.rows.clear();
    for (; !q.eof(); q.next()) {
        QStringList linha;
        for (const QString& f : g.fields)
            linha << q.field(f).toString();
        g.rows.push_back(linha);
    }
    ++ui.revision;
}

} // namespace pcr1::station
