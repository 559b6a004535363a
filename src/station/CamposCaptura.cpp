/*
 * Fills the lookup lists for the reception stamp, typification, quality and disqualification
 * motive, and copies the operator's choice from them into c.RegistroAbate. Rows come from the
 * database, or for stamps from the lists kept in the session, and land in c.ui.lookups; the
 * Capturar functions then read the chosen row back. The Ativar functions enable and focus a field,
 * and capture or mark in the same call. AtivarCarimbo works on the rows CarregarCarimbos has
 * already placed, so that load has to come first. The handlers of the disqualification list bring
 * desclassificadoCanaleta in line with the ticks when the focus leaves it.
 */
#include "station/CamposCaptura.h"

#include "platform/db/Query.h"
#include "station/Paineis.h"

namespace pcr1::station {

namespace {

const QString kCarimbo = QStringLiteral("dblkCarimbo");
const QString kTipificacao = QStringLiteral("DBLkTipificacao");
const QString kQualidade = QStringLiteral("DBLkQualidade");
const QString kDesclassificacao = QStringLiteral("dblkDesclassificacao");

void ativar(StationContext& c, const QString& campo) {
    c.ui[painelDoCampo(campo)].enabled = true;
    c.ui[campo].enabled = true;
    c.ui.focar(campo);
}

// Reloading keeps the current choice as long as its key still has a row; a key that is no longer
// in the list is cleared.
void carregar(StationContext& c, const QString& lookup, const QString& sql) {
    db::Query q(c.conn, sql);
    q.open();
    LookupState& l = c.ui.lookups[lookup];
    l.setRows(q.columns(), q.rows());
    if (l.rowOfKey() < 0)
        l.clear();
    ++c.ui.revision;
}

// The chosen row's key and shown text, both null when nothing is chosen.
std::pair<Value, Value> escolha(const LookupState& l) {
    if (l.rowOfKey() < 0)
        return {};
    return {l.key, Value(l.displayText())};
}

} // namespace

QString CarimbosSql() {
    // Receptions sharing a stamp collapse to the lowest ID: receptions 12 and 15, both stamped A,
    // give the one row 12, A. No ORDER BY here, so the caller adds its own.
    return QStringLiteral(
        "SELECT MIN(R.ID_RECEBIMENTO_GADO) ID_RECEBIMENTO_GADO, E.CARIMBO_RECEPCAO"
        "  FROM VEXOR_PEC.LOTE_ABATE_CURRAL LC"
        "  JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO I"
        "    ON I.ID_ITEM_RECEBIMENTO_GADO = LC.ID_ITEM_RECEBIMENTO_GADO"
        "  JOIN VEXOR_PEC.RECEBIMENTO_GADO R ON R.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO"
        "  JOIN VEXOR_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = R.EQUIPAMENTO_CODIGO"
        " WHERE LC.ID_LOTE_ABATE = :ID_LOTE_ABATE"
        " GROUP BY E.CARIMBO_RECEPCAO");
}

void CarimbosLidos(StationContext& c, double idLoteAbate, const std::vector<db::Column>& colunas,
                   const std::vector<db::Row>& linhas) {
    // Replaces what was kept for the lot. An empty result is kept too, and then shows as an empty
    // list without a query.
    c.listasDaSessao().carimbos[QString::number(idLoteAbate)] = {colunas, linhas};
}

void CarregarCarimbos(StationContext& c, double idLoteAbate) {
    if (!c.Parametros.informar_veiculo_ponto1.isOne())
        return;
    LookupState& l = c.ui.lookups[kCarimbo];
    const auto& lidas = c.listasDaSessao().carimbos;
    const auto lidos = lidas.find(QString::number(idLoteAbate));
    if (lidos != lidas.end()) {
        l.setRows(lidos->second.colunas, lidos->second.linhas);
    } else {
        // Rows read here are not kept in the session, so the next load of the lot asks again
        // unless CarimbosLidos has stored it.
        db::Query q(c.conn);
        q.addLine(CarimbosSql());
        q.addLine(QStringLiteral(" ORDER BY 2"));
        q.bind(QStringLiteral("ID_LOTE_ABATE"), Value(idLoteAbate));
        q.open();
        l.setRows(q.columns(), q.rows());
    }
    // Unlike carregar, drops the choice even when its key is in the new rows.
    l.clear();
    ++c.ui.revision;
}

void CapturarCarimbo(StationContext& c) {
    const LookupState& l = c.ui.lookups[kCarimbo];
    c.RegistroAbate.id_recebimento_gado =
        c.Parametros.informar_veiculo_ponto1.isOne() && l.rowOfKey() >= 0 ? l.key : Value();
}

void CapturarTipificacao(StationContext& c, bool confirmacao) {
    auto [id, descricao] = escolha(c.ui.lookups[kTipificacao]);
    // On confirmation the choice survives only when NaoAlteraClassifPontoAnt is one: with
    // typification 7 chosen and the parameter at 0, the record gets null for both id and text.
    // Without confirmation the 7 is stored whatever the parameter.
    if (confirmacao && !c.Parametros.NaoAlteraClassifPontoAnt.isOne())
        id = descricao = Value();
    c.RegistroAbate.Tipificacao.idTipificacao = id;
    c.RegistroAbate.Tipificacao.descricao = descricao;
}

void CapturarQualidade(StationContext& c, bool confirmacao) {
    auto [id, descricao] = escolha(c.ui.lookups[kQualidade]);
    if (confirmacao && !c.Parametros.NaoAlteraClassifPontoAnt.isOne())
        id = descricao = Value();
    c.RegistroAbate.Qualidade.idQualidade = id;
    c.RegistroAbate.Qualidade.descricao = descricao;
}

void MarcarDesclassificacaoManual(StationContext& c) {
    c.RegistroAbate.anomalias.desclassificadoCanaleta = true;
    PintarAnomalias(c);
}

void CarregarMotivosDesclassificacao(StationContext& c) {
    // NVL makes a motive with a null ATIVO count as active; CarregarTipificacoes has no NVL and
    // leaves such rows out.
    carregar(c, kDesclassificacao,
             QStringLiteral("SELECT M.SIGLA, SUBSTR(M.DESCRICAO, 1, 20) DESCRICAO\n"
                            "  FROM VEXOR_PEC.MOTIVO_DESCLASSIFICACAO M\n"
                            " WHERE M.VISIB_CALHA = 1 AND NVL(M.ATIVO, 1) = 1\n"
                            " ORDER BY M.SIGLA"));
}

void CarregarTipificacoes(StationContext& c) {
    carregar(c, kTipificacao,
             QStringLiteral("SELECT T.ID_TIPIFICACAO_CARCACA, T.DESCRICAO\n"
                            "  FROM VEXOR_PEC.TIPIFICACAO_CARCACA T\n"
                            " WHERE T.ATIVO = 1\n"
                            " ORDER BY T.DESCRICAO"));
}

void CarregarQualidades(StationContext& c) {
    carregar(c, kQualidade,
             QStringLiteral("SELECT Q.ID_QUALIDADE_CARCACA, Q.DESCRICAO\n"
                            "  FROM VEXOR_PEC.QUALIDADE_CARCACA Q\n"
                            " ORDER BY Q.DESCRICAO"));
}

void AtivarTipificacao(StationContext& c) {
    c.ui.lookups[kTipificacao].dropDownOpen = false;
    CarregarTipificacoes(c);
    c.ui.mensagemTecnica(QString());
    ativar(c, kTipificacao);
    // Captured as a confirmation, so activating the field empties the typification in the record
    // unless the parameter keeps it.
    CapturarTipificacao(c, true);
}

void AtivarQualidade(StationContext& c) {
    c.ui.lookups[kQualidade].dropDownOpen = false;
    CarregarQualidades(c);
    c.ui.mensagemTecnica(QString());
    ativar(c, kQualidade);
    CapturarQualidade(c, true);
}

void AtivarCarimbo(StationContext& c) {
    c.ui[painelDoCampo(kCarimbo)].enabled = true;
    c.ui[kCarimbo].enabled = true;
    LookupState& l = c.ui.lookups[kCarimbo];
    if (l.rows.size() == 1) {
        // Every animal of the lot came on one vehicle: its stamp is the only answer.
        l.key = l.rows.front()[size_t(l.columnIndex(l.keyField))];
        CapturarCarimbo(c);
        c.ui.keyPreview = true;
    }
    c.ui.focar(kCarimbo);
    // Covers the lots with several stamps, where a choice made earlier is captured and no choice
    // stores null.
    CapturarCarimbo(c);
}

void AtivarDesclassificacao(StationContext& c) {
    ativar(c, kDesclassificacao);
    LookupState& l = c.ui.lookups[kDesclassificacao];
    l.dropDownOpen = !l.dropDownOpen;
    // Tested before the call at the end sets the flag: a first activation starts with all boxes
    // unticked, a later one shows the configured motive instead.
    if (c.RegistroAbate.anomalias.desclassificadoCanaleta) {
        c.ui.textoDesclassificacao = c.Parametros.motivoDesclassificacaoCanaleta.toString();
    } else {
        for (CheckItem& item : c.ui.desclassificacoes)
            item.checked = false;
    }
    ++c.ui.revision;
    MarcarDesclassificacaoManual(c);
}

void dblkDesclassificacaoKeyDown(StationContext& c, int& key, TShiftState) {
    if (key != VK_RETURN && !isFunctionKey(key))
        return;
    MarcarDesclassificacaoManual(c);
    const int tecla = key;
    key = 0;
    c.entregarTecla(tecla);
}

void dblkDesclassificacaoEnter(StationContext& c) {
    c.ui.keyPreview = false;
}

void dblkDesclassificacaoExit(StationContext& c) {
    c.ui.keyPreview = true;
    // The ticks decide: leaving with no box ticked drops the flag that the activation or a key had
    // set.
    bool algum = false;
    for (const CheckItem& item : c.ui.desclassificacoes)
        algum = algum || item.checked;
    c.RegistroAbate.anomalias.desclassificadoCanaleta = algum;
    // The field shows the flag as it now stands, also when a function key took the focus away.
    pintarCampo(c.ui, "pnlEdtDesclassificacao", "dblkDesclassificacao", algum);
    ++c.ui.revision;
}

void dblkDesclassificacaoCloseUp(StationContext& c) {
    c.ui.lookups[kDesclassificacao].dropDownOpen = false;
    if (c.ui[painelDoCampo(kDesclassificacao)].enabled && c.ui[kDesclassificacao].enabled)
        c.ui.focar(kDesclassificacao);
}

} // namespace pcr1::station
