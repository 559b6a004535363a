/*
 * Translates the station's step, animal and parameters into colours, visibility and enabled flags
 * of named controls in c.ui. ResetarPaineis gives the neutral look and erases anomaly and shortcut
 * colours, so PintarAnomalias and HabilitarConfirmacao have to run after it. HabilitarConfirmacao
 * decides btnConfirma and hands over to DestacarAtalhos, which reads that flag back when it picks
 * the shortcut to light. The functions that repaint a whole group raise ui.revision at the end;
 * the small helpers leave that to their caller.
 */
#include "station/Paineis.h"

namespace pcr1::station {

namespace {

// The screen's height with and without the typification and quality panel.
constexpr int kAlturaComTipificacao = 742;
constexpr int kAlturaSemTipificacao = 664;

struct Campo {
    const char* painel;
    const char* campo;
};
// Names are matched with their case, so the mixed spellings (dblkRaca, DBLkGenero) must stay
// exactly as the controls carry them. A field missing here is neither reset nor found by
// painelDoCampo.
const Campo kCampos[] = {{"pnlEdtBrinco", "edtBrinco"},
                         {"pnlEdtCracha", "edtCracha"},
                         {"pnlEdtIdentificadorRFID", "edtIdentificadorRFID"},
                         {"pnlEdtSexo", "edtSexo"},
                         {"pnlEdtIdade", "edtIdade"},
                         {"pnlEdtRaca", "dblkRaca"},
                         {"pnlEdtGenero", "DBLkGenero"},
                         {"pnlEdtCarimbo", "dblkCarimbo"},
                         {"pnlEdtDesclassificacao", "dblkDesclassificacao"},
                         {"pnlEdtTipificacao", "DBLkTipificacao"},
                         {"pnlEdtQualidade", "DBLkQualidade"}};

QString nome(const char* n) {
    return QString::fromLatin1(n);
}

// Names are indexed from F1, so VK_F3 gives entry 2. A step outside F1 to F12 gives an empty name,
// which DestacarAtalhos tests for before it indexes ui.
QString atalhoDe(int passo) {
    if (passo >= VK_F1 && passo <= VK_F12)
        return StationUi::atalhos()[passo - VK_F1];
    return {};
}

} // namespace

void pintarCampo(StationUi& ui, const char* painel, const char* campo, bool anomalia) {
    for (const char* n : {painel, campo}) {
        auto& c = ui[nome(n)];
        c.color = anomalia ? cores::vermelho : cores::faceBotao;
        c.fontColor = anomalia ? cores::branco : cores::azul;
    }
}

// In a lot of 40, 39 registered animals still leave room; at 40 the comparison gives 0, which
// already counts as exhausted.
bool loteEsgotado(const TRegistroAbate& r) {
    return Value::compare(r.quantidadeCbAbatidaLote, r.quantidadeCbLote) >= 0;
}

QString painelDoCampo(const QString& campo) {
    for (const auto& f : kCampos)
        if (campo == QLatin1String(f.campo))
            return nome(f.painel);
    return {};
}

void FecharListas(StationContext& c) {
    for (auto& [n, l] : c.ui.lookups)
        l.dropDownOpen = false;
}

void ResetarPaineis(StationContext& c) {
    auto& ui = c.ui;
    for (const QString& a : StationUi::atalhos()) {
        ui[a].color = cores::prata;
    }
    for (const char* n : {"pnlLote", "lblDescricaoLote", "lblDescricaoQtd", "lblDescricaoDestino"}) {
        ui[nome(n)].color = cores::faceBotao;
        ui[nome(n)].fontColor = cores::azul;
    }
    for (const auto& f : kCampos) {
        pintarCampo(ui, f.painel, f.campo, false);
        ui[nome(f.painel)].enabled = false;
    }
    ui[QStringLiteral("pnlAguardandoBrinco")].visible = false;
    // A message shown keeps its colour (an error stays red); every new message sets its own.
    if (ui[QStringLiteral("lblMensagem")].text.isEmpty())
        ui[QStringLiteral("lblMensagem")].fontColor = cores::branco;
    // One parameter drives both controls: 1 enables the badge panel, 2 shows the notice instead,
    // so the two never go together.
    ui[QStringLiteral("pnlCracha")].enabled = ehUm(c.Parametros.pontoLeituraCracha);
    ui[QStringLiteral("pnlAvisoPontoCracha")].visible = c.Parametros.pontoLeituraCracha == Value(2);
    ajustarTipificacaoQualidade(c);
    ++ui.revision;
}

void PintarAnomalias(StationContext& c) {
    const auto& a = c.RegistroAbate.anomalias;
    auto& ui = c.ui;
    // Both outcomes are painted, so a field whose anomaly has gone returns to the normal colours
    // without a reset. Sex and age each turn red for either of two causes.
    pintarCampo(ui, "pnlEdtBrinco", "edtBrinco", a.DIA.conta());
    pintarCampo(ui, "pnlEdtSexo", "edtSexo", a.sexo.conta() || a.sexoRecebimento.conta());
    pintarCampo(ui, "pnlEdtIdade", "edtIdade", a.idade.conta() || a.cronologia.conta());
    pintarCampo(ui, "pnlEdtRaca", "dblkRaca", a.raca.conta());
    pintarCampo(ui, "pnlEdtDesclassificacao", "dblkDesclassificacao", a.desclassificadoCanaleta);
    ++ui.revision;
    c.processarEventos();
}

void HabilitarConfirmacao(StationContext& c) {
    const auto& op = c.operacaoTela;
    const auto& r = c.RegistroAbate;
    bool pode = !op.erroLeituraRFID && op.selecionouLoteAbate && op.leuBrinco && !loteEsgotado(r);
    if (ehUm(c.Parametros.pontoLeituraCracha) && ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "C"))
        pode = pode && op.leuCracha;
    c.ui[QStringLiteral("btnConfirma")].enabled = pode;
    DestacarAtalhos(c);
}

void DestacarAtalhos(StationContext& c) {
    auto& ui = c.ui;
    for (int k : {VK_F3, VK_F2, VK_F4, VK_F5, VK_F6, VK_F7, VK_F9, VK_F12})
        ui[atalhoDe(k)].color = cores::prata;
    const int passo = c.operacaoTela.atalhoAcionado;
    QString destaque;
    switch (passo) {
    case PassoInicio:
        destaque = atalhoDe(VK_F3);
        break;
    case PassoProximoAnimal:
        destaque = atalhoDe(VK_F2);
        break;
    case VK_F1:
    case VK_F2:
    case VK_F3:
    case VK_F4:
    case VK_F5:
    case VK_F6:
    case VK_F7:
    case VK_F9:
    case VK_F10:
    case VK_F11:
        destaque = atalhoDe(passo);
        break;
    // F12 lights its own shortcut unconditionally. F8 and the steps not listed above light F12
    // only while btnConfirma is enabled; otherwise destaque stays empty and nothing is lit here.
    default:
        if (passo == VK_F12 || ui[QStringLiteral("btnConfirma")].enabled)
            destaque = atalhoDe(VK_F12);
        break;
    }
    if (!destaque.isEmpty())
        ui[destaque].color = cores::amareloClaro;

    const auto& op = c.operacaoTela;
    // The badge counts here whatever the identification method, and an RFID error only while
    // reader 2 is active, so the result can differ from btnConfirma.
    bool pronto = op.selecionouLoteAbate && op.leuBrinco && !loteEsgotado(c.RegistroAbate);
    if (ehUm(c.Parametros.pontoLeituraCracha))
        pronto = pronto && op.leuCracha;
    if (c.parametroPeriferico.AtivaLeitor2 == 1)
        pronto = pronto && !op.erroLeituraRFID;
    if (pronto)
        for (int k : {VK_F12, VK_F5, VK_F6, VK_F7, VK_F9, VK_F1, VK_F11})
            ui[atalhoDe(k)].color = cores::amareloClaro;
    ++ui.revision;
}

// Does not raise ui.revision itself; ResetarPaineis and AjustarLayoutParametros do so after
// calling it.
void ajustarTipificacaoQualidade(StationContext& c) {
    const bool mostra = ehUm(c.Parametros.NaoAlteraClassifPontoAnt);
    c.ui[QStringLiteral("pnlTipificacaoQualidade")].visible = mostra;
    c.ui[QStringLiteral("pnlAtalhoTipificacao")].visible = mostra;
    c.ui[QStringLiteral("pnlAtalhoQualidade")].visible = mostra;
    c.ui.formHeight = mostra ? kAlturaComTipificacao : kAlturaSemTipificacao;
}

} // namespace pcr1::station
