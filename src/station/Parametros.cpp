/*
 * Sets the station up when its screen is shown, lays the screen out by the company's parameters
 * and clears the data of one animal before the next. CarregarParametros tries a single joined
 * statement and falls back to separate reads; both ways fill c.Parametros through
 * aplicarParametros. FormShow depends on its order: the parameters come first because they supply
 * the company and station for the peripheral settings, and those settings come before
 * AjustarLayoutParametros, which asks whether reader 2 is active. Steps are run by writing
 * operacaoTela.atalhoAcionado and then calling executarPasso.
 */
#include "station/Parametros.h"

#include "library/U_VEXOR7.h"
#include "platform/db/Query.h"
#include "station/CamposCaptura.h"
#include "station/Classificacao.h"
#include "station/EstacaoHost.h"
#include "station/Paineis.h"
#include "station/Registro.h"

namespace pcr1::station {

namespace {

// Design sizes of the parts the parameters rearrange.
constexpr int kLarguraRFID = 128;

// The value of left is stored as it comes, including the -1 that aplicarLayoutPadrao passes for
// the controls of which it settles only the width.
void definirGeometria(StationUi& ui, const char* nome, int left, int width) {
    auto& c = ui[QString::fromLatin1(nome)];
    c.left = left;
    c.width = width;
}

} // namespace

// Design geometry of the bottom panel (species and stamp side by side) and the badge row.
const LayoutPadrao& layoutPadrao() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const LayoutPadrao l;
    return l;
}

// Writes absolute values, which makes it the starting point for AjustarLayoutParametros: that
// function widens controls with +=, and without this reset a second call would widen them again.
void aplicarLayoutPadrao(StationUi& ui) {
    const auto& l = layoutPadrao();
    definirGeometria(ui, "pnlGeneroContainer", l.generoContainerLeft, l.generoContainerWidth);
    definirGeometria(ui, "pnlEdtGenero", -1, l.generoContainerWidth - 10 - l.atalhoWidth - 8);
    definirGeometria(ui, "DBLkGenero", -1, l.generoContainerWidth - 20 - l.atalhoWidth - 8);
    definirGeometria(ui, "pnlAtalhoGenero", -1, l.atalhoWidth);
    definirGeometria(ui, "pnlCarimboContainer", l.carimboContainerLeft, l.carimboContainerWidth);
    definirGeometria(ui, "pnlEdtCarimbo", -1, l.carimboContainerWidth - 10 - l.atalhoWidth - 8);
    definirGeometria(ui, "dblkCarimbo", -1, l.carimboContainerWidth - 20 - l.atalhoWidth - 8);
    definirGeometria(ui, "pnlAtalhoCarimbo", -1, l.atalhoWidth);
    ui[QStringLiteral("pnlGeneroContainer")].visible = true;
    ui[QStringLiteral("pnlCarimboContainer")].visible = true;
    ui[QStringLiteral("pnlGeneroCarimbo")].visible = true;
    ui[QStringLiteral("pnlCracha")].width = l.crachaWidth;
    ui[QStringLiteral("pnlAvisoPontoCracha")].width = l.crachaWidth;
}

namespace {

// The parameter row's columns (P) with its label layout's (L).
const char* const kColunasParametros =
    "       P.PONTO_LEITURA_CRACHA_RASTREAB, P.METODO_IDENTIFICA_ANIMAL_ABATE,\n"
    "       P.ID_LAYOUT_ETQ_IDENTIFICA_ABATE, P.MODO_DESCLASSIFICACAO_RASTREAB,\n"
    "       P.MOTIVO_DESCLASSIFICA_CANALETA, P.UTILIZA_SEQ_ESCALA_ABATE,\n"
    "       P.PERMITE_ALTERAR_SEQ_ABATE, P.LIMPA_BRINCO_PRIMEIRO_PONTO,\n"
    "       P.OBRIGA_RACA_PRIMEIRO_PONTO, P.INFORMA_GENERO_PRIMEIRO_PONTO,\n"
    "       NVL(P.TOLERANCIA_MES, 0) TOLERANCIA_MES, P.UTILIZA_TOLERANCIA_DESCL_IDADE,\n"
    "       L.ATIVO LAYOUT_ATIVO, P.EXIBIR_QUADRO_PONTO1, P.INFORMAR_VEICULO_PONTO1,\n"
    "       P.PONTO_DESCLASS_CRONOLOGIA, L.NOVO_LAYOUT,\n"
    "       NVL(P.NAO_ALTERA_CLASSIF_PONTO_ANT, 0) NAO_ALTERA_CLASSIF_PONTO_ANT\n";
// The LEFT JOIN keeps the parameter row when no label layout is set or found; LAYOUT_ATIVO and
// NOVO_LAYOUT are then null. It refers to P, so it has to follow the table that carries that
// alias.
const char* const kTabelasParametros =
    "  LEFT JOIN VEXOR_VEN.LAYOUT_EXP L ON P.ID_LAYOUT_ETQ_IDENTIFICA_ABATE = L.ID_LAYOUT_EXP\n";

// Expects a query standing on a row and selecting all of kColunasParametros. A new parameter needs
// its column in that list and its line here, and both ways of reading then pick it up.
void aplicarParametros(StationContext& c, const db::Query& q) {
    auto& p = c.Parametros;
    auto f = [&](const char* n) { return q.field(QString::fromLatin1(n)); };
    p.pontoLeituraCracha = f("PONTO_LEITURA_CRACHA_RASTREAB");
    p.metodoIdentificaAnimalAbate = f("METODO_IDENTIFICA_ANIMAL_ABATE");
    p.idLayoutEtqIdentificaAbate = f("ID_LAYOUT_ETQ_IDENTIFICA_ABATE");
    p.modoDesclassificacaoRastreab = f("MODO_DESCLASSIFICACAO_RASTREAB");
    p.motivoDesclassificacaoCanaleta = f("MOTIVO_DESCLASSIFICA_CANALETA");
    p.utilizaSeqLoteAutomatica = f("UTILIZA_SEQ_ESCALA_ABATE");
    p.permiteAlterarSeq = f("PERMITE_ALTERAR_SEQ_ABATE");
    p.limpa_brinco_primeiro_ponto = f("LIMPA_BRINCO_PRIMEIRO_PONTO");
    p.obriga_raca_primeiro_ponto = f("OBRIGA_RACA_PRIMEIRO_PONTO");
    p.informa_genero_primeiro_ponto = f("INFORMA_GENERO_PRIMEIRO_PONTO");
    p.tolerancia_mes = f("TOLERANCIA_MES");
    p.utiliza_tolerancia_descl_idade = f("UTILIZA_TOLERANCIA_DESCL_IDADE");
    p.layout_etiqueta_ativo = f("LAYOUT_ATIVO");
    p.exibi_quadro_sequencia_gerada = f("EXIBIR_QUADRO_PONTO1");
    p.informar_veiculo_ponto1 = f("INFORMAR_VEICULO_PONTO1");
    p.ponto_desclass_cronologia = f("PONTO_DESCLASS_CRONOLOGIA");
    p.novo_layout = f("NOVO_LAYOUT");
    p.NaoAlteraClassifPontoAnt = f("NAO_ALTERA_CLASSIF_PONTO_ANT");
    // Kept apart as a number because FormShow binds it when it looks for the layout's graphic
    // packages.
    c.FLayout_EXP_GRF = p.idLayoutEtqIdentificaAbate.toDouble();
}

// The fallback reads in sequence. The company comes first because both later queries bind it, and
// each of those has its own try, so a failing parameter row does not keep the reader type from
// being read. The three reads before them are not guarded: an exception there reaches the caller.
void lerParametrosUmAUm(StationContext& c) {
    auto& p = c.Parametros;
    p.defaultCompany = CurrentCompany(c.conn);
    p.buscaSequenciaRastreabilidade = ReadGlobalConfig(c.conn, QStringLiteral("BUSCAR_SEQ_RASTREABILIDADE"));
    p.tipo_sequencia_abate = ReadGlobalConfig(c.conn, QStringLiteral("TIPO_SEQUENCIA_ABATE"));

    try {
        db::Query q(c.conn);
        q.addLine(QStringLiteral("SELECT"));
        q.addLine(QString::fromLatin1(kColunasParametros));
        q.addLine(QStringLiteral("  FROM VEXOR_PEC.PARAMETROS P"));
        q.addLine(QString::fromLatin1(kTabelasParametros));
        q.addLine(QStringLiteral(" WHERE P.CODIGO_EMPRESA = :EMPRESA"));
        q.bind(QStringLiteral("EMPRESA"), p.defaultCompany.toDouble());
        q.open();
        if (!q.eof())
            aplicarParametros(c, q);
    } catch (const std::exception&) {
        // A missing or unreadable parameter row leaves the members null: every "is 1" is false.
    }

    try {
        db::Query q(c.conn);
        q.addLine(QStringLiteral("SELECT TIPO_LEITOR FROM VEXOR_PCP.PARAMETRO_BALANCA"));
        q.addLine(QStringLiteral(" WHERE ESTACAO = :estacao AND codigo_empresa = :codigo_empresa"));
        q.bind(QStringLiteral("estacao"), p.estacao.toString());
        q.bind(QStringLiteral("codigo_empresa"), p.defaultCompany.toDouble());
        q.open();
        if (!q.eof())
            p.tipo_leitor = q.field(QStringLiteral("TIPO_LEITOR"));
    } catch (const std::exception&) {
    }
}

// The session's company, the global settings (the company's country among them, which the first
// sequence would read), the company's parameter row and the station's reader type in one round trip (the
// settings' table holds one row; MAX reads it, or null without one, as a look-up of its first row would).
// False when the statement fails: the caller reads them one by one, so that each failure is met as before.
bool lerParametrosJuntos(StationContext& c) {
    auto& p = c.Parametros;
    try {
        db::Query q(c.conn);
        // The settings and the reader type are scalar subqueries, so none of them can add or
        // remove rows; a value not found is simply null.
        q.addLine(QStringLiteral("SELECT X.EMPRESA,"));
        q.addLine(
            QStringLiteral("       (SELECT MAX(CV.BUSCAR_SEQ_RASTREABILIDADE) FROM VEXOR.CONFIG_VEXOR CV)"
                           " BUSCAR_SEQ_RASTREABILIDADE,"));
        q.addLine(QStringLiteral(
            "       (SELECT MAX(CV.TIPO_SEQUENCIA_ABATE) FROM VEXOR.CONFIG_VEXOR CV) TIPO_SEQUENCIA_ABATE,"));
        q.addLine(QStringLiteral(
            "       (SELECT MAX(CV.CODIGO_PAIS_EMPRESA) FROM VEXOR.CONFIG_VEXOR CV) CODIGO_PAIS_EMPRESA,"));
        q.addLine(QStringLiteral("       (SELECT MAX(B.TIPO_LEITOR) FROM VEXOR_PCP.PARAMETRO_BALANCA B"));
        q.addLine(QStringLiteral(
            "         WHERE B.ESTACAO = :estacao AND B.CODIGO_EMPRESA = X.EMPRESA) TIPO_LEITOR,"));
        // Tells whether the LEFT JOIN found a parameter row: this column is null exactly when the
        // company has none.
        q.addLine(QStringLiteral("       P.CODIGO_EMPRESA EMPRESA_DOS_PARAMETROS,"));
        // The column list ends without a comma, so it has to stay last before FROM.
        q.addLine(QString::fromLatin1(kColunasParametros));
        // DUAL supplies one row with the company, and the outer joins hang on it, so a company
        // without parameters still returns its global settings and reader type.
        q.addLine(QStringLiteral("  FROM (SELECT VEXOR.PKG_VEXOR.Get_Empresa EMPRESA FROM DUAL) X"));
        q.addLine(QStringLiteral("  LEFT JOIN VEXOR_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = X.EMPRESA"));
        q.addLine(QString::fromLatin1(kTabelasParametros));
        q.bind(QStringLiteral("estacao"), p.estacao.toString());
        q.open();
        if (q.eof())
            return false;
        p.defaultCompany = q.field(QStringLiteral("EMPRESA")).toInt();
        p.buscaSequenciaRastreabilidade = q.field(QStringLiteral("BUSCAR_SEQ_RASTREABILIDADE"));
        p.tipo_sequencia_abate = q.field(QStringLiteral("TIPO_SEQUENCIA_ABATE"));
        p.tipo_leitor = q.field(QStringLiteral("TIPO_LEITOR"));
        // Stored in the context, not in Parametros, so resetting the parameters does not clear it.
        // The fallback does not read it.
        c.codigoPaisEmpresa = q.field(QStringLiteral("CODIGO_PAIS_EMPRESA"));
        // Without this test a company lacking a parameter row would get 0 from the two NVL
        // columns, where the fallback, finding no row, leaves those members untouched.
        if (!q.field(QStringLiteral("EMPRESA_DOS_PARAMETROS")).isNull())
            aplicarParametros(c, q);
        return true;
    } catch (const std::exception&) {
        // Members may already be partly filled at this point; CarregarParametros starts them
        // afresh before it falls back.
        return false;
    }
}

} // namespace

void CarregarParametros(StationContext& c) {
    auto& p = c.Parametros;
    // Returns the record to its defaults plus the two values that do not come from the database:
    // the station name, which the queries bind, and the printer port.
    const auto iniciar = [&p] {
        p = TParametros{};
        p.estacao = LabelStationName();
        p.portaImpressora = QStringLiteral("TSPRN");
    };
    iniciar();
    if (!lerParametrosJuntos(c)) {
        // Needed a second time because the joined read may have failed halfway, and its values
        // must not mix with those read one by one.
        iniciar();
        lerParametrosUmAUm(c);
    }

    // These texts are set once per load and last from animal to animal, since LimparAnimal lowers
    // only the desclassificado flags of the same items.
    auto& a = c.RegistroAbate.anomalias;
    a.DIA.siglaMotivo = QStringLiteral("B#D.I.A.");
    a.sexo.siglaMotivo = QStringLiteral("S#D.I.A.");
    a.idade.siglaMotivo = QStringLiteral("I#D.I.A.");
    a.raca.siglaMotivo = QStringLiteral("R#D.I.A.");
    a.sexoRecebimento.siglaMotivo = QStringLiteral("S#RECEB");
}

void AjustarLayoutParametros(StationContext& c) {
    auto& ui = c.ui;
    const auto& p = c.Parametros;
    const auto& l = layoutPadrao();
    // Has to come first: the branches below add to the widths they find. When both parameters are
    // 1 no branch applies, and species and stamp stay side by side as designed.
    aplicarLayoutPadrao(ui);
    const Value zero(0);

    // Species and reception stamp share the bottom panel.
    if (!ehUm(p.informar_veiculo_ponto1) && !ehUm(p.informa_genero_primeiro_ponto)) {
        ui[QStringLiteral("pnlGeneroCarimbo")].visible = false;
    } else if (p.informa_genero_primeiro_ponto != zero && p.informar_veiculo_ponto1 == zero) {
        ui[QStringLiteral("pnlCarimboContainer")].visible = false;
        ui[QStringLiteral("pnlAtalhoCarimbo")].visible = false;
        // Species alone takes over the stamp's room: the field panel grows from 378 to 818 pixels
        // and its container from 440 to 890.
        ui[QStringLiteral("pnlEdtGenero")].width += l.carimboContainerWidth;
        ui[QStringLiteral("DBLkGenero")].width += l.carimboContainerWidth;
        ui[QStringLiteral("pnlGeneroContainer")].width += l.carimboContainerWidth + 10;
    } else if (p.informa_genero_primeiro_ponto == zero) {
        ui[QStringLiteral("pnlGeneroContainer")].visible = false;
        ui[QStringLiteral("pnlAtalhoGenero")].visible = false;
        // Stamp alone moves to the left edge at 8 and grows over the species' room: its container
        // goes from 440 to 883 pixels, its field panel from 378 to 821 and its list from 368 to
        // 801.
        ui[QStringLiteral("pnlCarimboContainer")].left = l.racaLeft;
        ui[QStringLiteral("pnlEdtCarimbo")].width += l.generoContainerWidth + 3;
        ui[QStringLiteral("dblkCarimbo")].width += l.generoContainerWidth - 7;
        ui[QStringLiteral("pnlCarimboContainer")].width += l.generoContainerWidth + 3;
    }

    // An error left standing would keep btnConfirma disabled, because HabilitarConfirmacao
    // requires this flag to be false.
    c.operacaoTela.erroLeituraRFID = false;

    const bool rfid = c.parametroPeriferico.AtivaLeitor2 == 1;
    ui[QStringLiteral("pnlIdentificadorRFIDContainer")].visible = rfid;
    ui[QStringLiteral("btnLeitorRFID")].visible = rfid;
    ui[QStringLiteral("btnLeitorRFID")].enabled = rfid;
    ui[QStringLiteral("lampLeitorRFID")].visible = rfid;
    if (!rfid) {
        // The badge row takes the room of the hidden RFID field: 250 + 128 = 378 pixels. This is
        // an assignment, so repeating it does no further widening.
        ui[QStringLiteral("pnlCracha")].width = l.crachaWidth + kLarguraRFID;
        ui[QStringLiteral("pnlAvisoPontoCracha")].width = l.crachaWidth + kLarguraRFID;
    }

    ajustarTipificacaoQualidade(c);
    ++ui.revision;
}

void ExibirQuadroSequencias(StationContext& c) {
    auto& ui = c.ui;
    auto& painel = ui[QStringLiteral("pnlSequenciaGerada")];
    // Works out the form's width without the panel, so that repeated calls do not accumulate. With
    // a panel of 200 pixels already visible in a form of 1000, the base is 800 and showing it
    // again gives 1000. This holds only while visibility and formWidth are changed together, as
    // both branches below do.
    const int semPainel = painel.visible ? ui.formWidth - kLarguraPainelSequencias : ui.formWidth;
    painel.width = kLarguraPainelSequencias;
    if (ehUm(c.Parametros.exibi_quadro_sequencia_gerada)) {
        painel.visible = true;
        ui.formWidth = semPainel + kLarguraPainelSequencias;
        AtualizarSequenciasGeradas(c);
    } else {
        painel.visible = false;
        ui.formWidth = semPainel;
    }
    ++ui.revision;
}

// Keeps the items and only unchecks them; ReconstruirListaDesclassificacao replaces the items
// themselves.
void DesmarcarDesclassificacoes(StationContext& c) {
    for (auto& item : c.ui.desclassificacoes)
        item.checked = false;
    c.ui.textoDesclassificacao.clear();
}

// Takes its rows from the motives lookup, so that lookup has to be loaded first, as FormShow does.
// Without a SIGLA column the list ends up empty, since the old items are dropped before the column
// is tested.
void ReconstruirListaDesclassificacao(StationContext& c) {
    const auto& motivos = c.ui.lookups[QStringLiteral("dblkDesclassificacao")];
    const int col = motivos.columnIndex(QStringLiteral("SIGLA"));
    c.ui.desclassificacoes.clear();
    if (col >= 0)
        for (const auto& row : motivos.rows)
            c.ui.desclassificacoes.push_back({row[col].toString(), false});
    c.ui.textoDesclassificacao.clear();
}

// With comBrinco false the ear tag stays on the screen and the remaining fields are cleared. The
// fields filled by a reading go back to a question mark, the descriptive ones to empty text.
void limparCamposClassificacao(StationContext& c, bool comBrinco) {
    if (comBrinco)
        c.definirTexto(QStringLiteral("edtBrinco"), QStringLiteral("?"));
    c.definirTexto(QStringLiteral("edtCracha"), QStringLiteral("?"));
    c.definirTexto(QStringLiteral("edtIdentificadorRFID"), QStringLiteral("?"));
    c.definirTexto(QStringLiteral("edtSexo"), QString());
    c.definirTexto(QStringLiteral("edtIdade"), QString());
    c.definirTexto(QStringLiteral("lblDescricaoIdadeMeses"), QString());
    for (const char* n : {"dblkRaca", "DBLkTipificacao", "DBLkQualidade"})
        c.ui.lookups[QString::fromLatin1(n)].clear();
    // What the screen shows empty is stored empty.
    c.RegistroAbate.Tipificacao = TTipificacao{};
    c.RegistroAbate.Qualidade = TQualidade{};
    DesmarcarDesclassificacoes(c);
}

// Clears in two parts. Record identifiers, disqualifications and anomaly flags go every time; ear
// tag, sex, age, breed and the lists depend on the last tag read. The RFID tag is not touched
// here, since LimparTagRFID handles it.
void LimparAnimal(StationContext& c) {
    c.listasLidas.faixaDoCodigo.reset();
    auto& r = c.RegistroAbate;
    r.idRegistroAbate = Value();
    r.resultadoClassificacao = Value();
    r.idLinhaAbate = Value();

    const bool codigo = c.SiglaRastreabilidade.contem(c.ultimoBrincoLido);
    // When the last tag was an identification code, the animal's data is kept, unless the
    // parameter orders it cleared even then.
    if (!codigo || ehUm(c.Parametros.limpa_brinco_primeiro_ponto)) {
        r.numeroBrinco = Value();
        r.sexo = TSexo{};
        r.idade = TIdade{};
        r.raca = TRaca{};
        r.DIA.sexo = TSexo{};
        r.DIA.idade.idFaixa = Value();
        r.DIA.idade.codigoFaixa = Value();
        r.DIA.idade.meses = Value();
        r.DIA.Raca = TRaca{};
        for (const char* n : {"dblkRaca", "DBLkGenero", "dblkCarimbo", "DBLkTipificacao", "DBLkQualidade"})
            c.ui.lookups[QString::fromLatin1(n)].clear();
        // The lists shown empty are stored empty: the next read must not bring the last animal's
        // species back into its list, nor a confirmation store its stamp.
        r.especie = TEspecieGado{};
        r.id_recebimento_gado = Value();
        r.Tipificacao = TTipificacao{};
        r.Qualidade = TQualidade{};
        c.definirTexto(QStringLiteral("edtCracha"), QStringLiteral("?"));
        c.definirTexto(QStringLiteral("edtSexo"), QString());
        c.definirTexto(QStringLiteral("edtIdade"), QString());
        c.definirTexto(QStringLiteral("lblDescricaoIdadeMeses"), QString());
    }

    // The items are removed, not just unchecked, so the call that follows finds none and serves to
    // empty the text. ReconstruirListaDesclassificacao fills the list again.
    c.ui.desclassificacoes.clear();
    DesmarcarDesclassificacoes(c);
    r.DIA.idDIA = Value();
    auto& a = r.anomalias;
    for (TAnomaliaItem* i : {&a.DIA, &a.sexo, &a.idade, &a.raca, &a.cronologia, &a.sexoRecebimento})
        i->desclassificado = false;
    a.desclassificadoPreAbate = false;
    a.desclassificadoCanaleta = false;
    // Without a tag read, HabilitarConfirmacao will refuse confirmation the next time it runs.
    c.operacaoTela.leuBrinco = false;
    ++c.ui.revision;
}

void LimparTagRFID(StationContext& c) {
    c.RegistroAbate.tagRFID = Value();
    c.definirTexto(QStringLiteral("edtIdentificadorRFID"), QStringLiteral("?"));
    c.operacaoTela.erroLeituraRFID = false;
}

void FormCreate(StationContext& c) {
    c.ultimoBrincoLido.clear();
}

void abrirTestaMetodo(StationContext& c) {
    db::Query q(
        c.conn,
        QStringLiteral("select id_integracao_api from vexor_mat.integracao_api where nome = 'ECOTRACE'"));
    q.open();
    // Both flags are set after the query has opened, so a failure leaves them as they were. The
    // service counts as configured as soon as one row exists.
    c.servicoConsultado = true;
    c.servicoConfigurado = !q.eof();
}

// The lamps follow the real state of the ports, so this has to be called after opening or closing
// them.
void atualizarLampadas(StationContext& c) {
    c.ui[QStringLiteral("lampLeitorCodBar")].enabled = c.portas.aberta(1);
    c.ui[QStringLiteral("lampLeitorRFID")].enabled = c.portas.aberta(2);
    ++c.ui.revision;
}

void FormShow(StationContext& c) {
    auto& ui = c.ui;
    c.vCodigoBarraUSB.clear();
    // The correlation goes to the service only where the service is configured.
    abrirTestaMetodo(c);
    // The slaughter date comes from the database server, so the workstation's clock has no say in
    // it.
    c.setDataAbate(ServerDateTime(c.conn).date());
    c.segundaVia = false;
    c.ultimaEtiqueta = false;
    ui[QStringLiteral("PanelSequenciaAbate")].visible = false;
    CarregarParametros(c);
    // The printer is chosen here only where this point prints the label that identifies the animal.
    ui[QStringLiteral("B_Impressora")].visible =
        ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E") && ehUm(c.Parametros.pontoLeituraCracha);
    CarregarRacas(c);
    CarregarMotivosDesclassificacao(c);
    c.parametroPeriferico =
        c.portas.perifericos(c.conn, c.Parametros.defaultCompany.toInt(), c.Parametros.estacao.toString());
    const auto& pp = c.parametroPeriferico;
    // Ports are opened only on a terminal with serial ports and for readers of type S; reader 2
    // must also be active.
    if (pp.TerminalSemPortaSerial == 0) {
        if (pp.TipoLeitor == QLatin1String("S"))
            c.portas.abrir(1, pp);
        if (pp.TipoLeitor2 == QLatin1String("S") && pp.AtivaLeitor2 == 1)
            c.portas.abrir(2, pp);
    }
    atualizarLampadas(c);
    ReconstruirListaDesclassificacao(c);
    ExibirQuadroSequencias(c);
    // Unless a badge identifies the animal, the badge field holds the label and has no shortcut.
    if (c.Parametros.metodoIdentificaAnimalAbate.toString() != QLatin1String("C")) {
        ui[QStringLiteral("lblTopoCracha")].text = QStringLiteral("Etiqueta");
        ui[QStringLiteral("pnlAtalhoCracha")].text.clear();
    } else {
        ui[QStringLiteral("lblTopoCracha")].text = QStringLiteral("Crachá");
        ui[QStringLiteral("pnlAtalhoCracha")].text = QStringLiteral("F4");
    }
    // The age legend is only a help: the screen opens without it.
    try {
        CarregarLegendaIdade(c);
    } catch (const std::exception&) {
    }
    // The first step goes through executarPasso like a key pressed by the operator, and relies on
    // the parameters, lists and ports prepared above.
    c.operacaoTela.atalhoAcionado = PassoInicio;
    c.executarPasso();
    CarregarEspecies(c);
    // Following the slaughter schedule, the lot is taken from it at once.
    if (ehUm(c.Parametros.utilizaSeqLoteAutomatica)) {
        c.operacaoTela.atalhoAcionado = VK_F3;
        c.executarPasso();
    }
    AjustarLayoutParametros(c);
    if (!c.servicoConsultado)
        abrirTestaMetodo(c);
    // The screen arranges its toolbar by tags.
    // The GRF button stays only where the layout's graphic packages can be read.
    try {
        db::Query qGrf(c.conn);
        qGrf.addLine(QStringLiteral("SELECT G.ID_PACOTE_GRF FROM VEXOR_VEN.LAYOUT_EXP_GRF G"));
        qGrf.addLine(QStringLiteral(" JOIN VEXOR_PCP.PACOTE_GRF P ON P.ID_PACOTE_GRF = G.ID_PACOTE_GRF"));
        qGrf.addLine(QStringLiteral(" WHERE G.ID_LAYOUT_EXP = :ID_LAYOUT_EXP"));
        // The rows are not examined: a query that opens without finding a package keeps the
        // button, and only an exception hides it.
        qGrf.bind(QStringLiteral("ID_LAYOUT_EXP"), Value(c.FLayout_EXP_GRF));
        qGrf.open();
    } catch (const std::exception&) {
        ui[QStringLiteral("B_CarregarGRF")].visible = false;
    }
    ++ui.revision;
}

// Unlike FormShow, this does not look at TerminalSemPortaSerial, so fechar can be called for a
// port that was never opened and has to accept that.
void FormClose(StationContext& c) {
    c.servicoConsultado = false;
    const auto& pp = c.parametroPeriferico;
    if (pp.TipoLeitor == QLatin1String("S"))
        c.portas.fechar(1);
    if (pp.TipoLeitor2 == QLatin1String("S") && pp.AtivaLeitor2 == 1)
        c.portas.fechar(2);
    atualizarLampadas(c);
}

} // namespace pcr1::station
