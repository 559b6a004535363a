/*
 * Checks how the station parameters are read from the database, how the screen layout follows from
 * them, what is cleared between two animals and what opening the form leaves behind. The loading
 * tests write rows with SQL, call CarregarParametros and read ctx->Parametros; the layout tests
 * set those fields directly and read the sizes and visibility left in ctx->ui. Both halves meet in
 * the shared context ctx, so parameters have to be in place before a layout call. The table-driven
 * loops reuse one context and therefore rewrite their inputs on each pass.
 */
#include "StationFixture.h"

#include "station/Parametros.h"

namespace pcr1::station::test {

// Adds nothing to StationDb; it gives these tests their own suite name. Inside a test the bare
// name Parametros means this class, so the parameters are reached as ctx->Parametros.
class Parametros : public StationDb {};

TEST_F(Parametros, LoadsTheCompanyRowTheReaderTypeAndTheFixedMotives) {
    // Two columns are set to NULL on purpose: with a row present they must load as 0, unlike the
    // case of a missing row, where the fields stay null.
    sql("UPDATE VEXOR_PEC.PARAMETROS SET PONTO_LEITURA_CRACHA_RASTREAB = 1, METODO_IDENTIFICA_ANIMAL_ABATE = "
        "'E', "
        "TOLERANCIA_MES = NULL, NAO_ALTERA_CLASSIF_PONTO_ANT = NULL, UTILIZA_SEQ_ESCALA_ABATE = 1 "
        "WHERE CODIGO_EMPRESA = 1");
    // The station name comes from the workstation; the row is stored under it.
    CarregarParametros(*ctx);
    // The first load is what fills estacao, so this row can only be keyed after it; the second
    // load then finds the row and takes TIPO_LEITOR from it.
    linhas.insert(QStringLiteral("VEXOR_PCP.PARAMETRO_BALANCA"), {{"ID_PARAMETRO_BALANCA", 1},
                                                                  {"ESTACAO", ctx->Parametros.estacao},
                                                                  {"CODIGO_EMPRESA", 1},
                                                                  {"TIPO_LEITOR", "L"}});
    CarregarParametros(*ctx);
    const auto& p = ctx->Parametros;
    EXPECT_EQ(p.defaultCompany.toInt(), 1);
    EXPECT_TRUE(p.pontoLeituraCracha.isOne());
    EXPECT_TRUE(p.metodoIdentificaAnimalAbate.is(QStringLiteral("E")));
    // The column behind this field is UTILIZA_SEQ_ESCALA_ABATE, set to 1 above; the two names
    // differ.
    EXPECT_TRUE(p.utilizaSeqLoteAutomatica.isOne());
    EXPECT_EQ(p.tolerancia_mes, Value(0));
    EXPECT_EQ(p.NaoAlteraClassifPontoAnt, Value(0));
    EXPECT_EQ(p.portaImpressora, QStringLiteral("TSPRN"));
    EXPECT_TRUE(p.tipo_leitor.is(QStringLiteral("L")));
    // These motive codes do not come from the rows written above, yet they must be in place once
    // the parameters are loaded.
    EXPECT_EQ(ctx->RegistroAbate.anomalias.sexoRecebimento.siglaMotivo, QStringLiteral("S#RECEB"));
    EXPECT_EQ(ctx->RegistroAbate.anomalias.raca.siglaMotivo, QStringLiteral("R#D.I.A."));
}

TEST_F(Parametros, MissingRowLeavesEverythingNull) {
    sql("DELETE FROM VEXOR_PEC.PARAMETROS");
    CarregarParametros(*ctx);
    // Null here means that no row was found. Code that compares with 0 must keep the two apart,
    // since a NULL column in an existing row loads as 0.
    EXPECT_TRUE(ctx->Parametros.utilizaSeqLoteAutomatica.isNull());
    EXPECT_TRUE(ctx->Parametros.tolerancia_mes.isNull());
    // The layout must also cope with null parameters: it falls back to the lower form, 664, and
    // hides the gender and stamp panel.
    AjustarLayoutParametros(*ctx);
    EXPECT_EQ(ctx->ui.formHeight, 664);
    EXPECT_FALSE(ctx->ui[QStringLiteral("pnlGeneroCarimbo")].visible);
}

TEST_F(Parametros, LayoutByParameters) {
    const auto& l = layoutPadrao();
    struct Caso {
        Value genero, carimbo, tipificacao;
        int rfid;
        bool fundo, generoVisivel, carimboVisivel;
        int larguraGenero, larguraCarimbo, altura, larguraCracha;
    };
    // The expected sizes are built from the standard layout, so the table holds the arithmetic and
    // not fixed pixel widths.
    const int g = l.generoContainerWidth, k = l.carimboContainerWidth, cr = l.crachaWidth;
    // With gender alone, its container takes the stamp's width plus 10; with the stamp alone, that
    // one takes the gender's width plus 3. A classification parameter of 1 raises the form from
    // 664 to 742, and a second reader set to anything but 1 gives its space, 128, to the badge
    // panel.
    const Caso casos[] = {
        {Value(), Value(), Value(), 1, false, true, true, g, k, 664, cr},
        {Value(1), Value(0), Value(1), 1, true, true, false, g + k + 10, k, 742, cr},
        {Value(0), Value(1), Value(0), 0, true, false, true, g, k + g + 3, 664, cr + 128},
        {Value(1), Value(1), Value(1), 2, true, true, true, g, k, 742, cr + 128},
    };
    for (const auto& c : casos) {
        ctx->Parametros.informa_genero_primeiro_ponto = c.genero;
        ctx->Parametros.informar_veiculo_ponto1 = c.carimbo;
        ctx->Parametros.NaoAlteraClassifPontoAnt = c.tipificacao;
        ctx->parametroPeriferico.AtivaLeitor2 = c.rfid;
        // Raised before each layout call, so that finding it false afterwards proves the call
        // lowered it.
        ctx->operacaoTela.erroLeituraRFID = true;
        AjustarLayoutParametros(*ctx);
        auto& ui = ctx->ui;
        EXPECT_EQ(ui[QStringLiteral("pnlGeneroCarimbo")].visible, c.fundo);
        // The containers are compared only while their parent panel shows. In the first case the
        // parent is hidden, so its expected container values are not looked at.
        if (c.fundo) {
            EXPECT_EQ(ui[QStringLiteral("pnlGeneroContainer")].visible, c.generoVisivel);
            EXPECT_EQ(ui[QStringLiteral("pnlCarimboContainer")].visible, c.carimboVisivel);
            EXPECT_EQ(ui[QStringLiteral("pnlGeneroContainer")].width, c.larguraGenero);
            EXPECT_EQ(ui[QStringLiteral("pnlCarimboContainer")].width, c.larguraCarimbo);
        }
        if (!c.generoVisivel && c.fundo) {
            // When the gender container is hidden, the stamp moves left into the place that starts
            // at racaLeft.
            EXPECT_EQ(ui[QStringLiteral("pnlCarimboContainer")].left, l.racaLeft);
        }
        EXPECT_EQ(ui.formHeight, c.altura);
        EXPECT_EQ(ui[QStringLiteral("pnlTipificacaoQualidade")].visible, c.altura == 742);
        // The value 2 counts like 0 here: the fourth case expects the RFID controls hidden.
        EXPECT_EQ(ui[QStringLiteral("pnlIdentificadorRFIDContainer")].visible, c.rfid == 1);
        EXPECT_EQ(ui[QStringLiteral("btnLeitorRFID")].visible, c.rfid == 1);
        EXPECT_EQ(ui[QStringLiteral("pnlCracha")].width, c.larguraCracha);
        EXPECT_EQ(ui[QStringLiteral("pnlAvisoPontoCracha")].width, c.larguraCracha);
        EXPECT_FALSE(ctx->operacaoTela.erroLeituraRFID);
    }
}

TEST_F(Parametros, SequencesPanelWidensTheScreenOnce) {
    ctx->ui.formWidth = 900;
    ctx->Parametros.exibi_quadro_sequencia_gerada = 1;
    ExibirQuadroSequencias(*ctx);
    // The repeated call must not widen the form again: 900 grows by one panel width, not two, and
    // hiding the panel later returns exactly to 900.
    ExibirQuadroSequencias(*ctx);
    EXPECT_EQ(ctx->ui.formWidth, 900 + kLarguraPainelSequencias);
    EXPECT_TRUE(ctx->ui[QStringLiteral("pnlSequenciaGerada")].visible);
    ctx->Parametros.exibi_quadro_sequencia_gerada = 0;
    ExibirQuadroSequencias(*ctx);
    EXPECT_EQ(ctx->ui.formWidth, 900);
    EXPECT_FALSE(ctx->ui[QStringLiteral("pnlSequenciaGerada")].visible);
}

// After an animal registered under an identification code, the classification carries over
// unless the parameter asks to clear it; after a plain ear tag it is always cleared.
TEST_F(Parametros, LimparAnimalCarryOver) {
    struct Caso {
        const char* ultimoBrincoLido;
        Value limpa;
        bool mantem;
    };
    // Carrying over needs both a last reading found among the codes and a parameter that is not 1;
    // null counts as not asking, as the NR case shows. A numeric tag or an empty last reading
    // clears even with the parameter at 0.
    const Caso casos[] = {{"SB", Value(0), true},
                          {"SB", Value(1), false},
                          {"NR", Value(), true},
                          {"123456", Value(0), false},
                          {"", Value(0), false}};
    ctx->SiglaRastreabilidade = {QStringLiteral("NR"), QStringLiteral("SB"), QStringLiteral("SB-EX")};
    for (const auto& c : casos) {
        // An earlier case may have emptied these fields, so they are filled again before the call;
        // otherwise a later case that keeps values would find nothing to keep.
        auto& r = ctx->RegistroAbate;
        r.sexo.value = QStringLiteral("M");
        r.idade.idFaixa = 3;
        r.raca.idRaca = 7;
        r.especie.idEspecieGado = 2;
        r.id_recebimento_gado = 2001;
        ctx->ui.lookups[QStringLiteral("DBLkGenero")].key = 2;
        ctx->ui.lookups[QStringLiteral("dblkCarimbo")].key = 2001;
        r.DIA.idDIA = 99;
        r.DIA.sexo.value = QStringLiteral("M");
        r.anomalias.sexo.desclassificado = true;
        r.anomalias.desclassificadoCanaleta = true;
        ctx->operacaoTela.leuBrinco = true;
        ctx->ui.desclassificacoes = {{QStringLiteral("HEMAT"), true}};
        ctx->ui[QStringLiteral("edtSexo")].text = QStringLiteral("M");
        ctx->ultimoBrincoLido = QString::fromLatin1(c.ultimoBrincoLido);
        ctx->Parametros.limpa_brinco_primeiro_ponto = c.limpa;
        LimparAnimal(*ctx);
        // Comparing the equality with mantem lets one line check both outcomes: the value kept
        // when true, and gone when false.
        EXPECT_EQ(r.sexo.value == Value("M"), c.mantem) << c.ultimoBrincoLido;
        EXPECT_EQ(r.raca.idRaca == Value(7), c.mantem) << c.ultimoBrincoLido;
        EXPECT_EQ(r.DIA.sexo.value == Value("M"), c.mantem) << c.ultimoBrincoLido;
        // What is stored is what the lists show: both kept, or both emptied.
        EXPECT_EQ(r.especie.idEspecieGado == Value(2), c.mantem) << c.ultimoBrincoLido;
        EXPECT_EQ(ctx->ui.lookups[QStringLiteral("DBLkGenero")].key == Value(2), c.mantem)
            << c.ultimoBrincoLido;
        EXPECT_EQ(r.id_recebimento_gado == Value(2001), c.mantem) << c.ultimoBrincoLido;
        EXPECT_EQ(ctx->ui.lookups[QStringLiteral("dblkCarimbo")].key == Value(2001), c.mantem)
            << c.ultimoBrincoLido;
        EXPECT_EQ(ctx->ui[QStringLiteral("edtSexo")].text == QStringLiteral("M"), c.mantem)
            << c.ultimoBrincoLido;
        // From here on the expectations ignore mantem: the document id, the anomalies, the
        // tag-read flag and the disqualifications belong to the previous animal and go in both
        // outcomes.
        EXPECT_TRUE(r.DIA.idDIA.isNull());
        EXPECT_FALSE(r.anomalias.sexo.desclassificado || r.anomalias.desclassificadoCanaleta);
        EXPECT_FALSE(ctx->operacaoTela.leuBrinco);
        EXPECT_TRUE(ctx->ui.desclassificacoes.empty());
    }
}

TEST_F(Parametros, LimparTagRFID) {
    ctx->RegistroAbate.tagRFID = QStringLiteral("ABC");
    ctx->operacaoTela.erroLeituraRFID = true;
    LimparTagRFID(*ctx);
    EXPECT_TRUE(ctx->RegistroAbate.tagRFID.isNull());
    // The field shows a question mark while the stored tag is null, so the text on screen must not
    // be taken for a tag.
    EXPECT_EQ(ctx->ui[QStringLiteral("edtIdentificadorRFID")].text, QStringLiteral("?"));
    EXPECT_FALSE(ctx->operacaoTela.erroLeituraRFID);
}

TEST_F(Parametros, FormShowWithALabelStationAtThe2ndPoint) {
    sql("UPDATE VEXOR_PEC.PARAMETROS SET PONTO_LEITURA_CRACHA_RASTREAB = 2, METODO_IDENTIFICA_ANIMAL_ABATE = "
        "'E'");
    FormShow(*ctx);
    EXPECT_FALSE(ctx->ui[QStringLiteral("B_Impressora")].visible);
    EXPECT_EQ(ctx->ui[QStringLiteral("lblTopoCracha")].text, QStringLiteral("Etiqueta"));
    EXPECT_TRUE(ctx->ui[QStringLiteral("pnlAtalhoCracha")].text.isEmpty());
    EXPECT_TRUE(ctx->ui[QStringLiteral("pnlAvisoPontoCracha")].visible);
    // F3 is the lot selection step, so the form opens waiting for a lot.
    EXPECT_EQ(ctx->operacaoTela.atalhoAcionado, VK_F3);
    // Consulted but not configured: the service settings were looked up and none were found, which
    // differs from not having looked yet.
    EXPECT_TRUE(ctx->servicoConsultado);
    EXPECT_FALSE(ctx->servicoConfigurado);
    EXPECT_TRUE(modal.unanswered.isEmpty()) << modal.unanswered.join(QLatin1Char(';')).toStdString();
}

TEST_F(Parametros, FormShowHidesCarregarGrfOnlyWhenThePackagesCannotBeRead) {
    FormShow(*ctx);
    EXPECT_TRUE(ctx->ui[QStringLiteral("B_CarregarGRF")].visible);
    // The first FormShow proved the button visible with the table readable. Dropping the table
    // makes the read fail, and the form must still open, with just the button hidden.
    sql("DROP TABLE VEXOR_PCP.PACOTE_GRF");
    FormShow(*ctx);
    EXPECT_FALSE(ctx->ui[QStringLiteral("B_CarregarGRF")].visible);
}

} // namespace pcr1::station::test
