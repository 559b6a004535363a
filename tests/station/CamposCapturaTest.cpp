// Reception stamp, carcass typification and quality, manual disqualification at the chute.

#include "tests/station/PlantaIdentificacao.h"

#include "station/CamposCaptura.h"
#include "station/Classificacao.h"
#include "station/Navegacao.h"
#include "station/Pesquisas.h"
#include "station/SelecaoLote.h"

#include <gtest/gtest.h>

namespace pcr1::station::test {
namespace {

// Each test gets a plant of its own. c and r are references into it, so whatever the station
// functions write to the record can be read through r straight away.
class CamposCaptura : public ::testing::Test {
protected:
    Planta p;
    // Must stay below p: members are initialised in the order they are declared, and c is taken
    // from p, then r from c.
    StationContext& c = p.c();
    TRegistroAbate& r = c.RegistroAbate;

    void SetUp() override {
        c.operacaoTela.leuBrinco = true;
        // Both parameters start switched on; the tests that need the other branch set them to 0
        // themselves.
        c.Parametros.informar_veiculo_ponto1 = Value(1);
        c.Parametros.NaoAlteraClassifPontoAnt = Value(1);
    }
};

TEST_F(CamposCaptura, LoteDeUmVeiculoEscolheOCarimboNoF10) {
    CarregarCarimbos(c, kLote);
    ASSERT_EQ(c.ui.lookups[t("dblkCarimbo")].rows.size(), 1u);
    // With a single stamp there is nothing to choose, so activating the field already fills the
    // record with receiving 200 and shows C-77.
    AtivarCarimbo(c);
    EXPECT_EQ(r.id_recebimento_gado, Value(200));
    EXPECT_EQ(c.ui.lookups[t("dblkCarimbo")].displayText(), t("C-77"));
    EXPECT_EQ(c.ui.focus, t("dblkCarimbo"));
}

TEST_F(CamposCaptura, CarimbosPorVeiculoComOMenorRecebimento) {
    // A second and third receiving of the lot: one on the same vehicle, one on another.
    p.inserir("VEXOR_FRO.EQUIPAMENTO", {{t("CODIGO_EQUIPAMENTO"), 8}, {t("CARIMBO_RECEPCAO"), t("A-01")}});
    p.recebimento(150, 100, 7);
    p.item(350, 150, 10, 2);
    p.curral(550, kLote, 350, 2);
    p.recebimento(250, 100, 8);
    p.item(360, 250, 10, 2);
    p.curral(560, kLote, 360, 2);
    CarregarCarimbos(c, kLote);
    auto& l = c.ui.lookups[t("dblkCarimbo")];
    // Three receivings give two rows, one for each vehicle, sorted by stamp: A-01 first, then
    // C-77. Vehicle 7 has receivings 150 and 200, and its row carries the lower one, 150.
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0][l.columnIndex(t("CARIMBO_RECEPCAO"))], Value("A-01"));
    EXPECT_EQ(l.rows[1][l.columnIndex(t("ID_RECEBIMENTO_GADO"))], Value(150));
    AtivarCarimbo(c);
    EXPECT_TRUE(r.id_recebimento_gado.isNull()) << "two stamps: the operator chooses";
    // Typing C moves to the row of stamp C-77 and Return takes it, which puts 150 in the record.
    int tecla = 'C';
    LookupKeyDown(c, t("dblkCarimbo"), tecla, QLatin1Char('C'), {});
    tecla = VK_RETURN;
    LookupKeyDown(c, t("dblkCarimbo"), tecla, QChar(), {});
    EXPECT_EQ(r.id_recebimento_gado, Value(150));

    // With the parameter off, capturing empties the receiving chosen just before; 150 must not
    // stay in the record.
    c.Parametros.informar_veiculo_ponto1 = Value(0);
    CapturarCarimbo(c);
    EXPECT_TRUE(r.id_recebimento_gado.isNull());
}

// Choosing the lot brings its stamps with its counts; F3 then shows them without asking again,
// the same rows in the same order as the stamps' own statement gives.
TEST_F(CamposCaptura, CarimbosVemComAEscolhaDoLote) {
    p.inserir("VEXOR_FRO.EQUIPAMENTO",
            {{t("CODIGO_EQUIPAMENTO"), 8}, {t("CARIMBO_RECEPCAO"), t("A-01")}});
    p.recebimento(150, 100, 7);
    p.item(350, 150, 10, 2);
    p.curral(550, kLote, 350, 2);
    p.recebimento(250, 100, 8);
    p.item(360, 250, 10, 2);
    p.curral(560, kLote, 360, 2);
    c.setDataAbate(kDia);
    // Queued before the call, because the selection asks its question while it runs.
    p.modal.answers.push_back(QStringLiteral("row 1"));
    SelecionarLoteManual(c);
    ASSERT_EQ(r.idLoteAbate, Value(kLote));
    // The statement counter is taken after the selection, so the difference covers only the
    // loading of the stamps; zero means no query was run for them.
    const long long antes = p.conn.stats().statements;
    CarregarCarimbos(c, kLote);
    EXPECT_EQ(p.conn.stats().statements - antes, 0);
    // A copy, not a reference: the second load fills this same lookup again, and a reference would
    // compare the list with itself.
    const LookupState comOLote = c.ui.lookups[t("dblkCarimbo")];

    // Forgetting the lists already read forces the next load to go to the database. Without this
    // both sides would come from the same stored list.
    c.listasLidas.esquecer();
    CarregarCarimbos(c, kLote);
    const LookupState pelaConsulta = c.ui.lookups[t("dblkCarimbo")];
    ASSERT_EQ(comOLote.rows.size(), 2u);
    EXPECT_EQ(comOLote.rows, pelaConsulta.rows);
    // Rows are read by column position, so equal rows are not enough: each name must also lead to
    // the same index.
    for (const char* coluna : {"ID_RECEBIMENTO_GADO", "CARIMBO_RECEPCAO"})
        EXPECT_EQ(comOLote.columnIndex(t(coluna)), pelaConsulta.columnIndex(t(coluna))) << coluna;
    // Loading alone picks no stamp when there are two.
    EXPECT_TRUE(comOLote.key.isNull());
}

TEST_F(CamposCaptura, TipificacaoEQualidadeSoComOParametro) {
    p.inserir("VEXOR_PEC.TIPIFICACAO_CARCACA",
              {{t("ID_TIPIFICACAO_CARCACA"), 5}, {t("DESCRICAO"), t("MACHO JOVEM")}, {t("ATIVO"), 1}});
    // Inactive, so it must not be offered: the list below has one row, not two.
    p.inserir("VEXOR_PEC.TIPIFICACAO_CARCACA",
              {{t("ID_TIPIFICACAO_CARCACA"), 6}, {t("DESCRICAO"), t("INATIVA")}, {t("ATIVO"), 0}});
    p.inserir("VEXOR_PEC.QUALIDADE_CARCACA", {{t("ID_QUALIDADE_CARCACA"), 3}, {t("DESCRICAO"), t("BOA")}});
    AtivarTipificacao(c);
    EXPECT_EQ(c.ui.lookups[t("DBLkTipificacao")].rows.size(), 1u);
    // Keys set by hand stand for the operator's choice; the captures below read them from the
    // lookups.
    c.ui.lookups[t("DBLkTipificacao")].key = Value(5);
    c.ui.lookups[t("DBLkQualidade")].key = Value(3);
    CarregarQualidades(c);
    const struct {
        Value parametro;
        bool confirmacao;
        bool preenchido;
    } casos[] = {{Value(1), true, true},
                 {Value(1), false, true},
                 {Value(0), true, false},
                 {Value(), true, false},
                 {Value(0), false, true}};
    // Only a confirmation with the parameter not at 1 leaves the fields null; null counts as off.
    // Without confirmation they are filled even at 0. The record is not reset between cases, so
    // the third also proves that capturing clears the 5 and 3 left by the second.
    for (const auto& k : casos) {
        c.Parametros.NaoAlteraClassifPontoAnt = k.parametro;
        CapturarTipificacao(c, k.confirmacao);
        CapturarQualidade(c, k.confirmacao);
        EXPECT_EQ(r.Tipificacao.idTipificacao, k.preenchido ? Value(5) : Value()) << k.parametro.toString();
        EXPECT_EQ(r.Tipificacao.descricao, k.preenchido ? Value("MACHO JOVEM") : Value());
        EXPECT_EQ(r.Qualidade.idQualidade, k.preenchido ? Value(3) : Value());
        EXPECT_EQ(r.Qualidade.descricao, k.preenchido ? Value("BOA") : Value());
    }
}

TEST_F(CamposCaptura, F8MarcaESairSemMotivoDesmarca) {
    CarregarMotivosDesclassificacao(c);
    // Set after the load, so that these two unchecked motives are the ones in force.
    c.ui.desclassificacoes = {{t("VACINA"), false}, {t("HEMATOMA"), false}};
    AtivarDesclassificacao(c);
    EXPECT_TRUE(r.anomalias.desclassificadoCanaleta);
    EXPECT_TRUE(c.ui.lookups[t("dblkDesclassificacao")].dropDownOpen);
    EXPECT_EQ(c.ui.focus, t("dblkDesclassificacao"));
    // The field switches keyPreview off while it has the focus, and leaving must switch it on
    // again. Leaving with no motive checked also takes back the mark that activation had made.
    dblkDesclassificacaoEnter(c);
    EXPECT_FALSE(c.ui.keyPreview);
    dblkDesclassificacaoExit(c);
    EXPECT_TRUE(c.ui.keyPreview);
    EXPECT_FALSE(r.anomalias.desclassificadoCanaleta);

    AtivarDesclassificacao(c);
    c.ui.desclassificacoes[1].checked = true;
    int tecla = VK_RETURN;
    dblkDesclassificacaoKeyDown(c, tecla, {});
    // A zeroed key means Return was consumed here. The mark survives the exit this time because
    // HEMATOMA is checked.
    EXPECT_EQ(tecla, 0);
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, PassoNenhum);
    dblkDesclassificacaoExit(c);
    EXPECT_TRUE(r.anomalias.desclassificadoCanaleta);

    // Pressed again on an animal already marked: the field shows the chute's motive and the
    // checks stay.
    c.Parametros.motivoDesclassificacaoCanaleta = Value("DESCLASSIFICADO NA CANALETA");
    AtivarDesclassificacao(c);
    EXPECT_EQ(c.ui.textoDesclassificacao, t("DESCLASSIFICADO NA CANALETA"));
    EXPECT_TRUE(c.ui.desclassificacoes[1].checked);
}

TEST_F(CamposCaptura, ListaDeMotivosVisiveisNaCalha) {
    p.inserir("VEXOR_PEC.MOTIVO_DESCLASSIFICACAO",
              {{t("ID_MOTIVO_DESCLASSIFICACAO"), 9}, {t("SIGLA"), t("OCULTO")}, {t("VISIB_CALHA"), 0}});
    p.inserir("VEXOR_PEC.MOTIVO_DESCLASSIFICACAO", {{t("ID_MOTIVO_DESCLASSIFICACAO"), 10},
                                                    {t("SIGLA"), t("INATIVO")},
                                                    {t("VISIB_CALHA"), 1},
                                                    {t("ATIVO"), 0}});
    p.inserir("VEXOR_PEC.MOTIVO_DESCLASSIFICACAO",
              {{t("ID_MOTIVO_DESCLASSIFICACAO"), 11}, {t("SIGLA"), t("SEMATIVO")}, {t("VISIB_CALHA"), 1}});
    // OCULTO fails on VISIB_CALHA and INATIVO on ATIVO. SEMATIVO is inserted without ATIVO and is
    // still listed: only an explicit 0 hides a motive here. The result is sorted by SIGLA, so
    // SEMATIVO falls between OUTRO and VACINA.
    CarregarMotivosDesclassificacao(c);
    const auto& l = c.ui.lookups[t("dblkDesclassificacao")];
    QStringList siglas;
    for (const auto& row : l.rows)
        siglas << row[0].toString();
    EXPECT_EQ(siglas, (QStringList{t("ABSCESSO"), t("HEMATOMA"), t("OUTRO"), t("SEMATIVO"), t("VACINA")}));
    EXPECT_EQ(l.rows[0][1], Value("ABSCESSO DE VACINA N")) << "first 20 characters";
}

} // namespace
} // namespace pcr1::station::test
