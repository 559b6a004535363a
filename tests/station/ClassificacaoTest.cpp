// Sex, age band, breed and species: the rules per mode and the keys of the fields and lookups.

#include "tests/station/PlantaIdentificacao.h"

#include "station/Classificacao.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/Pesquisas.h"
#include "station/Registro.h"

#include <gtest/gtest.h>

namespace pcr1::station::test {
namespace {

// Checks the station's classification functions in process, on a context and database connection
// held by the plant object. Each test puts text or lookup keys into the fake screen in c.ui, calls
// a validator, loader or key handler, and then reads the animal record r and its anomaly marks.
// Most tests run a table of cases over one context, so whatever a case leaves behind reaches the
// next one unless it is set again. The caching tests compare the connection's statement counter
// before and after a call, and empty c.listasLidas to stand for a new choice of lot.
class Classificacao : public ::testing::Test {
protected:
    // Must stay declared before c and r: members are initialised in declaration order and both
    // references are reached through this object.
    Planta p;
    StationContext& c = p.c();
    TRegistroAbate& r = c.RegistroAbate;

    // An animal whose ear tag has been read, with or without document.
    void animalLido(bool comDocumento) {
        // Sets the state by hand instead of reading a tag, so no document data is loaded. A null
        // idDIA is what makes the animal count as one without a document; 1001 need not exist as a
        // row for these rules.
        c.operacaoTela.leuBrinco = true;
        r.DIA.idDIA = comDocumento ? Value(1001) : Value();
    }
    // Mode 1 is the manual one. Tests that must hold in either mode run 2 and then 1.
    void modoManual() { c.Parametros.modoDesclassificacaoRastreab = Value(1); }
    // The ids run on from the males to the females: with 2 and 1 they are 1 and 2 for M, 3 for F.
    // Numbering restarts at 1 on each call, so the table has to be emptied before calling it
    // again.
    void registrados(int machos, int femeas) {
        int id = 1;
        for (int i = 0; i < machos; ++i, ++id)
            p.registro(id, {{t("SEXO"), t("M")}});
        for (int i = 0; i < femeas; ++i, ++id)
            p.registro(id, {{t("SEXO"), t("F")}});
    }
};

TEST_F(Classificacao, RegraDoSexoContraODocumentoNoModoAutomatico) {
    const struct {
        const char* digitado;
        // A null sex in the document gives nothing to contradict, so F is accepted. An empty typed
        // sex against a document's M does count as a difference.
        Value doDocumento;
        bool desclassificado;
    } casos[] = {{"M", Value("M"), false},
                 {"F", Value("M"), true},
                 {" F ", Value("F"), false},
                 {"F", Value(), false},
                 {"", Value("M"), true}};
    animalLido(true);
    for (const auto& k : casos) {
        r.DIA.sexo.value = k.doDocumento;
        // Starts from the opposite of the expected mark, so a call that leaves the mark alone
        // fails instead of passing by luck.
        r.anomalias.sexo.desclassificado = !k.desclassificado;
        c.ui[t("edtSexo")].text = t(k.digitado);
        ValidarSexo(c);
        EXPECT_EQ(r.anomalias.sexo.desclassificado, k.desclassificado) << k.digitado;
        // The record holds the trimmed text, and blank input becomes null rather than an empty
        // string: " F " is stored as F.
        EXPECT_EQ(r.sexo.value, QString::fromUtf8(k.digitado).trimmed().isEmpty()
                                    ? Value()
                                    : Value(t(k.digitado).trimmed()));
    }
}

TEST_F(Classificacao, RegraDoSexoContraAsGtas) {
    // Form GTA, either mode: one more animal of that sex than the lot's GTAs list.
    r.anomalias.formaClassificacao = t("GTA");
    animalLido(true);
    const struct {
        // The animal being read is added to those already registered. With 1 male on the GTAs and
        // none registered, 0 + 1 is within 1 and passes; with one registered, 1 + 1 exceeds 1 and
        // the mark is set. A sex other than M or F is not counted against either number.
        int gtaMachos, gtaFemeas, machos, femeas;
        const char* sexo;
        bool desclassificado;
    } casos[] = {
        {0, 5, 0, 0, "M", true},  {1, 0, 0, 0, "M", false}, {1, 0, 1, 0, "M", true},
        {0, 2, 0, 1, "F", false}, {0, 2, 0, 2, "F", true},  {0, 0, 0, 0, "X", false},
    };
    int lote = 0;
    for (const auto& k : casos) {
        // A lot of its own for each case, holding its registrations.
        ++lote;
        const int idLote = 900 + lote;
        p.inserir("VEXOR_PEC.LOTE_ABATE",
                  {{t("ID_LOTE_ABATE"), idLote}, {t("ID_ORDEM_COMPRA_GADO"), 100}, {t("DATA"), Value(kDia)}});
        // Ids start at the case number times 100, so cases cannot collide while each has fewer
        // than 100 animals. The first k.machos rows are M and the rest F: case 5 has no males and
        // 2 females, giving ids 500 and 501, both F.
        for (int i = 0; i < k.machos + k.femeas; ++i)
            p.registro(lote * 100 + i,
                       {{t("ID_LOTE_ABATE"), idLote}, {t("SEXO"), t(i < k.machos ? "M" : "F")}});
        r.idLoteAbate = Value(idLote);
        r.Gta.qtdMacho = k.gtaMachos;
        r.Gta.qtdFemea = k.gtaFemeas;
        c.ui[t("edtSexo")].text = t(k.sexo);
        // With the GTA form the mark is computed in manual mode too. The second pass starts from
        // the first one's result, so a call that merely inverted the mark would fail here.
        for (int modo : {2, 1}) {
            c.Parametros.modoDesclassificacaoRastreab = Value(modo);
            ValidarSexo(c);
            EXPECT_EQ(r.anomalias.sexo.desclassificado, k.desclassificado) << k.sexo << k.machos << k.femeas;
            // The rule's own answer has to agree with the mark that ValidarSexo stored.
            EXPECT_EQ(ValidarSexoPorGta(c), k.desclassificado);
        }
    }
}

TEST_F(Classificacao, RegraDoRecebimentoSoParaAnimalSemDocumento) {
    const struct {
        bool comDocumento;
        Value machosRecebidos;
        int machosRegistrados;
        const char* sexo;
        bool antes, depois;
    } casos[] = {
        {false, Value(0), 0, "M", false, true},  // the lot received no males
        {false, Value(1), 0, "M", false, false}, // the first male of one received
        {false, Value(1), 1, "M", false, true},  // the second male of one received
        {false, Value(), 0, "M", false, true},   // no count: null is below any number
        {false, Value(0), 0, "X", true, true},   // other sex: unchanged
        {true, Value(0), 0, "M", false, false},  // with a document: unchanged
    };
    for (const auto& k : casos) {
        // The males of the previous case would otherwise still count, and registrados would insert
        // ids already in use.
        db::execute(p.conn, t("DELETE FROM VEXOR_PEC.REGISTRO_ABATE"));
        registrados(k.machosRegistrados, 0);
        animalLido(k.comDocumento);
        r.qtdeMachoRecebimento = k.machosRecebidos;
        // Preset per case, because the rule writes this mark only for M or F on an animal without
        // a document. The X row starts at true to show that it is left alone rather than cleared.
        r.anomalias.sexoRecebimento.desclassificado = k.antes;
        c.ui[t("edtSexo")].text = t(k.sexo);
        ValidarSexo(c);
        EXPECT_EQ(r.anomalias.sexoRecebimento.desclassificado, k.depois) << k.sexo << k.machosRegistrados;
    }
}

TEST_F(Classificacao, F5DuasVezesNoModoManualVoltaSexoEMarca) {
    p.documento(1001, t("0105350001234567"), 600, Value("M"), Value(20), Value(1));
    modoManual();
    // Goes through the real tag reading, so the starting sex and mark come from the document row
    // inserted above. The manual mode is set first so that it already applies while reading.
    ProcessarBrinco(c, t("0105350001234567"));
    ASSERT_TRUE(c.operacaoTela.leuBrinco);
    const Value sexo = r.sexo.value;
    const bool marca = r.anomalias.sexo.desclassificado;
    int tecla = VK_F5;
    FormKeyDown(c, tecla, {});
    EXPECT_NE(r.sexo.value, sexo);
    EXPECT_NE(r.anomalias.sexo.desclassificado, marca);
    // The key is set again because a key handler can clear the variable it is given, as
    // edtIdadeKeyDown does further down.
    tecla = VK_F5;
    FormKeyDown(c, tecla, {});
    // Sex and mark flip together on each press, so two presses must bring back the record, the
    // field text and the mark alike.
    EXPECT_EQ(r.sexo.value, sexo);
    EXPECT_EQ(c.ui[t("edtSexo")].text, sexo.toString());
    EXPECT_EQ(r.anomalias.sexo.desclassificado, marca);
}

TEST_F(Classificacao, F5AlternaFeM) {
    animalLido(true);
    // From null the first press gives F, and later presses alternate: null, F, M, F. The record
    // and the field text must change together.
    r.sexo.value = Value();
    const char* esperados[] = {"F", "M", "F"};
    for (const char* e : esperados) {
        AtivarSexo(c);
        EXPECT_EQ(r.sexo.value, Value(e));
        EXPECT_EQ(c.ui[t("edtSexo")].text, t(e));
    }
    EXPECT_EQ(c.ui.focus, t("edtSexo"));
    EXPECT_TRUE(c.ui[t("pnlEdtSexo")].enabled);
}

TEST_F(Classificacao, RegraDaIdadeComESemTolerancia) {
    // Band 2 is 13 to 24 months; the document says band 3.
    const struct {
        const char* nome;
        // Zero compares the typed band with the document's band and ignores the months: band 3
        // against 3 passes even with 27 months. One, and also null, judges the animal's months
        // against the typed band instead.
        Value usaTolerancia;
        // Widens the typed band at both ends, limits included. Band 2 with a tolerance of 2
        // accepts 13 - 2 = 11 up to 24 + 2 = 26 months, so 11 and 26 pass while 10 and 27
        // disqualify.
        Value tolerancia;
        Value meses;
        const char* codigo;
        // Without a band in the document there is no disqualification, even when the months lie
        // outside the typed band, as with 27 months and tolerance 0.
        Value faixaDocumento;
        bool desclassificado;
    } casos[] = {
        {"sem tolerância, faixa igual", Value(0), Value(2), Value(27), "3", Value(3), false},
        {"sem tolerância, faixa diferente", Value(0), Value(2), Value(20), "2", Value(3), true},
        {"sem tolerância, documento sem faixa", Value(0), Value(0), Value(20), "2", Value(), false},
        {"tolerância 2, 26 meses", Value(1), Value(2), Value(26), "2", Value(3), false},
        {"tolerância 2, 27 meses", Value(1), Value(2), Value(27), "2", Value(3), true},
        {"tolerância 2, 11 meses", Value(1), Value(2), Value(11), "2", Value(1), false},
        {"tolerância 2, 10 meses", Value(1), Value(2), Value(10), "2", Value(1), true},
        {"parâmetro nulo usa a tolerância", Value(), Value(2), Value(26), "2", Value(3), false},
        {"fora da faixa, documento sem faixa", Value(1), Value(0), Value(27), "2", Value(), false},
        {"código inexistente com meses", Value(1), Value(0), Value(27), "99", Value(3), true},
        {"código inexistente sem meses", Value(1), Value(0), Value(), "99", Value(3), false},
    };
    animalLido(true);
    for (const auto& k : casos) {
        c.Parametros.utiliza_tolerancia_descl_idade = k.usaTolerancia;
        c.Parametros.tolerancia_mes = k.tolerancia;
        r.idade.meses = k.meses;
        r.DIA.idade.idFaixa = k.faixaDocumento;
        r.anomalias.idade.desclassificado = !k.desclassificado;
        c.ui[t("edtIdade")].text = t(k.codigo);
        ValidarIdade(c);
        EXPECT_EQ(r.anomalias.idade.desclassificado, k.desclassificado) << k.nome;
    }
}

TEST_F(Classificacao, CodigoDeIdadeInexistenteDeixaAFaixaNula) {
    animalLido(true);
    // The load trims the text before looking it up and keeps the code 99 in the record although no
    // band has it. Band id and limits must become null, or those of an earlier code would stay
    // with the new one.
    c.ui[t("edtIdade")].text = t(" 99 ");
    CarregarFaixaIdade(c);
    EXPECT_EQ(r.idade.codigoFaixa, Value("99"));
    EXPECT_TRUE(r.idade.idFaixa.isNull());
    EXPECT_TRUE(r.idade.faixaInicial.isNull());
    EXPECT_TRUE(r.idade.faixaFinal.isNull());
    EXPECT_TRUE(c.ui.lookups[t("DBLkGenero")].rows.empty()) << "no band, no gender admitted";
    // F9 then refuses: the code is not registered.
    c.operacaoTela.atalhoAcionado = VK_F9;
    // The refusal replaces the pending F9 with F6 as well as showing the message. Blank text,
    // tried next, is told apart from an unknown code and gets a message of its own.
    AtivarGenero(c);
    EXPECT_EQ(c.ui.textoMensagemTecnica(), t("IDADE informada não cadastrada!!"));
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, VK_F6);
    c.ui[t("edtIdade")].text = t("  ");
    AtivarGenero(c);
    EXPECT_EQ(c.ui.textoMensagemTecnica(), t("É necessário informar a Idade antes !"));
    EXPECT_FALSE(IdadeCadastrada(c, t(" 2"))) << "the code is compared as given";
    EXPECT_TRUE(IdadeCadastrada(c, t("2")));
}

TEST_F(Classificacao, RegraDaCronologia) {
    // Bands start at 25 (band 3) and 30 (band 4).
    const struct {
        const char* nome;
        // The rule acts only when this point is CAL, the destination demands chronology and a
        // motive is given. If one of these fails, the mark keeps its earlier value, whether true
        // or false.
        const char* ponto;
        Value exigencia;
        Value motivo;
        // Compared with the first month of the band, limit included: band 4 starts at 30, and 30
        // against a maximum of 30 disqualifies; band 3 starts at 25 and clears the mark. A null
        // maximum disqualifies even band 3.
        Value maximo;
        const char* codigo;
        bool antes, depois;
    } casos[] = {
        {"início no máximo", "CAL", Value(1), Value("CRONO"), Value(30), "4", false, true},
        {"início abaixo do máximo", "CAL", Value(1), Value("CRONO"), Value(30), "3", true, false},
        {"sem máximo todos", "CAL", Value(1), Value("CRONO"), Value(), "3", false, true},
        {"outro ponto não mexe", "CUR", Value(1), Value("CRONO"), Value(30), "4", false, false},
        {"sem exigência não mexe", "CAL", Value(0), Value("CRONO"), Value(30), "4", true, true},
        {"sem motivo não mexe", "CAL", Value(1), Value(), Value(30), "4", false, false},
    };
    animalLido(true);
    for (const auto& k : casos) {
        c.Parametros.ponto_desclass_cronologia = Value(k.ponto);
        r.destino.exigenciaCronologia = k.exigencia;
        r.destino.motivoDesclassCronologia = k.motivo;
        r.destino.mesMaximoCronologia = k.maximo;
        r.anomalias.cronologia.desclassificado = k.antes;
        // A marker text, so that the check after the loop can tell a written motive from one left
        // by the previous case.
        r.anomalias.cronologia.siglaMotivo = t("antes");
        c.ui[t("edtIdade")].text = t(k.codigo);
        for (int modo : {2, 1}) {
            c.Parametros.modoDesclassificacaoRastreab = Value(modo);
            // Set again for each mode, since the call in the first mode has already changed the
            // mark.
            r.anomalias.cronologia.desclassificado = k.antes;
            ValidarIdade(c);
            EXPECT_EQ(r.anomalias.cronologia.desclassificado, k.depois) << k.nome << " modo " << modo;
        }
        // The motive is checked only where the mark went from false to true; for marks cleared or
        // left alone, nothing is required of it here.
        if (k.depois && k.depois != k.antes) {
            EXPECT_EQ(r.anomalias.cronologia.siglaMotivo, t("CRONO")) << k.nome;
        }
    }
}

TEST_F(Classificacao, ModoManualInverteIdadeERaca) {
    modoManual();
    animalLido(true);
    c.ui[t("edtIdade")].text = t("2");
    // In manual mode each call inverts the mark instead of computing it, so one call too many
    // would undo the operator's choice. That is why leaving the field and pressing Enter, both
    // tried below, must not reach this inversion.
    ValidarIdade(c);
    EXPECT_TRUE(r.anomalias.idade.desclassificado);
    ValidarIdade(c);
    EXPECT_FALSE(r.anomalias.idade.desclassificado);
    // Leaving the age field in the manual mode only looks the band up.
    edtIdadeExit(c);
    EXPECT_FALSE(r.anomalias.idade.desclassificado);
    EXPECT_EQ(r.idade.idFaixa, Value(2));

    ValidarRaca(c);
    EXPECT_TRUE(r.anomalias.raca.desclassificado);
    ValidarRaca(c);
    EXPECT_FALSE(r.anomalias.raca.desclassificado);
    // Enter in the breed lookup does not validate in the manual mode.
    int tecla = VK_RETURN;
    LookupKeyDown(c, t("dblkRaca"), tecla, QChar(), {});
    EXPECT_FALSE(r.anomalias.raca.desclassificado);
}

TEST_F(Classificacao, RegraDaRacaELinhaDeAbate) {
    CarregarRacas(c);
    animalLido(true);
    const struct {
        Value escolhida;
        // A null breed in the document never disqualifies, as with breed 3. A null choice against
        // the document's breed 1 does, and the line is still filled in, with 2.
        Value doDocumento;
        bool desclassificado;
        Value linha;
    } casos[] = {{Value(1), Value(1), false, Value(1)},
                 {Value(2), Value(1), true, Value(2)},
                 {Value(3), Value(), false, Value(1)},
                 {Value(), Value(1), true, Value(2)}};
    for (const auto& k : casos) {
        c.ui.lookups[t("dblkRaca")].key = k.escolhida;
        r.DIA.Raca.idRaca = k.doDocumento;
        // Cleared so that the expected line must be written by this call and not remain from the
        // previous case.
        r.idLinhaAbate = Value();
        ValidarRaca(c);
        EXPECT_EQ(r.raca.idRaca, k.escolhida);
        EXPECT_EQ(r.anomalias.raca.desclassificado, k.desclassificado) << k.escolhida.toString();
        EXPECT_EQ(r.idLinhaAbate, k.linha) << k.escolhida.toString();
    }
    c.ui.lookups[t("dblkRaca")].key = Value(1);
    CapturarRaca(c);
    EXPECT_EQ(r.raca.descricao, Value("NELORE"));
}

// Breeds and their lines are the office's registers: read once, and anew when the lot is chosen again.
TEST_F(Classificacao, LinhaDaRacaLidaUmaVezEDeNovoAoEscolherOLote) {
    CarregarRacas(c);
    animalLido(true);
    c.ui.lookups[t("dblkRaca")].key = Value(1);
    ValidarRaca(c);
    EXPECT_EQ(r.idLinhaAbate, Value(1));
    db::execute(p.conn, t("UPDATE VEXOR_PEC.RACA SET ID_LINHA_ABATE = 2 WHERE ID_RACA = 1"));
    // Taken after the update, which goes through the same connection and would otherwise be
    // counted as a statement of ValidarRaca.
    const long long antes = p.conn.stats().statements;
    r.idLinhaAbate = Value();
    ValidarRaca(c);
    EXPECT_EQ(r.idLinhaAbate, Value(1));
    EXPECT_EQ(p.conn.stats().statements, antes);
    c.listasLidas.esquecer(); // what F3 does
    ValidarRaca(c);
    EXPECT_EQ(r.idLinhaAbate, Value(2));
}

// The band of some months is read once per lot choice; the band of its code comes with it each time.
TEST_F(Classificacao, FaixaDosMesesLidaUmaVezEDeNovoAoEscolherOLote) {
    // Besides returning the band of 20 months, which is band 2 (13 to 24), the call stores it as
    // the band of the current code.
    const FaixaIdade primeira = ConsultarIdadeDoDocumento(c, Value(20));
    EXPECT_EQ(primeira.id, Value(2));
    ASSERT_TRUE(c.listasLidas.faixaDoCodigo);
    EXPECT_EQ(c.listasLidas.faixaDoCodigo->id, Value(2));
    // The office moves 20 months to the next band.
    db::execute(p.conn, t("UPDATE VEXOR_PEC.IDADE SET MESES_FIM = 19 WHERE ID_IDADE = 2"));
    // Both limits have to move: with band 2 ending at 19 and band 3 starting at 20, the 20 months
    // belong to exactly one band again.
    db::execute(p.conn, t("UPDATE VEXOR_PEC.IDADE SET MESES_INICIO = 20 WHERE ID_IDADE = 3"));
    // Two memories with different lives: the band of the typed code is dropped for each animal,
    // while the band found for a number of months lasts until the lot is chosen again. The next
    // call must refill the first from the second without a statement.
    c.listasLidas.faixaDoCodigo.reset(); // the next animal
    const long long antes = p.conn.stats().statements;
    EXPECT_EQ(ConsultarIdadeDoDocumento(c, Value(20)).id, Value(2));
    EXPECT_EQ(p.conn.stats().statements, antes);
    ASSERT_TRUE(c.listasLidas.faixaDoCodigo);
    EXPECT_EQ(c.listasLidas.faixaDoCodigo->id, Value(2));
    EXPECT_EQ(ConsultarIdadeDoDocumento(c, Value(21)).id, Value(3)) << "other months are read";
    c.listasLidas.esquecer(); // what F3 does
    EXPECT_EQ(ConsultarIdadeDoDocumento(c, Value(20)).id, Value(3));
}

TEST_F(Classificacao, EspeciesDaFaixaEDoSexo) {
    animalLido(true);
    const struct {
        const char* codigo;
        // An empty sex does not filter: band 2 gives 10, 11 and 20, of which M keeps 10 and 11 and
        // F keeps 20. An unknown code such as 99 empties the list.
        const char* sexo;
        std::vector<int> especies;
    } casos[] = {
        {"1", "", {20}},         // band 1: only gender 2 (no band rows) admits it
        {"2", "", {10, 11, 20}}, // BOI, NOVILHO, VACA by description; TOURO is inactive
        {"2", "M", {10, 11}},    {"2", "F", {20}}, {"99", "", {}},
    };
    for (const auto& k : casos) {
        c.ui[t("edtIdade")].text = t(k.codigo);
        c.ui[t("edtSexo")].text = t(k.sexo);
        CarregarFaixaIdade(c);
        std::vector<int> ids;
        for (const auto& row : c.ui.lookups[t("DBLkGenero")].rows)
            ids.push_back(row[0].toInt());
        EXPECT_EQ(ids, k.especies) << k.codigo << k.sexo;
    }
}

// The band of a typed code is read once per animal; a species list, which does not change during
// a day's run, is read once for its lot and band, every sex at once.
TEST_F(Classificacao, GenerosEEspeciesLidosUmaVez) {
    animalLido(true);
    c.ui[t("edtIdade")].text = t("2");
    // The counter only grows over the connection's life, so the cost of one load is the difference
    // around it.
    auto comandos = [this] {
        const long long antes = p.conn.stats().statements;
        CarregarFaixaIdade(c);
        return p.conn.stats().statements - antes;
    };
    auto especies = [this] {
        std::vector<int> ids;
        for (const auto& row : c.ui.lookups[t("DBLkGenero")].rows)
            ids.push_back(row[0].toInt());
        return ids;
    };
    const long long primeira = comandos();
    EXPECT_EQ(primeira, 2); // band, species
    EXPECT_EQ(especies(), (std::vector<int>{10, 11, 20}));
    EXPECT_EQ(comandos(), 0);
    EXPECT_EQ(especies(), (std::vector<int>{10, 11, 20}));
    c.ui[t("edtIdade")].text = t("1");
    // A new code needs its band and that band's species, hence two statements again. Both species
    // lists are now in memory, which the steps after LimparAnimal rely on.
    EXPECT_EQ(comandos(), primeira);
    EXPECT_EQ(especies(), std::vector<int>{20});

    // Clearing the animal forgets the band of the code but keeps the species lists. The animal and
    // its typed code then have to be set up again.
    LimparAnimal(c);
    animalLido(true);
    c.ui[t("edtIdade")].text = t("1");
    EXPECT_EQ(comandos(), 1) << "the band of the code only: the list holds band 1 already";
    EXPECT_EQ(especies(), std::vector<int>{20});
    c.ui[t("edtIdade")].text = t("2");
    EXPECT_EQ(comandos(), 1) << "the band only; band 2's species were read before";
    EXPECT_EQ(especies(), (std::vector<int>{10, 11, 20}));
    c.ui[t("edtSexo")].text = t("F");
    EXPECT_EQ(comandos(), 0) << "the species of another sex come from the list read for every sex";
    EXPECT_EQ(especies(), std::vector<int>{20});

    // The office retires a species: the station sees it once the lot is chosen again (F3).
    db::execute(p.conn, t("UPDATE VEXOR_PEC.ESPECIE_GADO SET ATIVO = 0 WHERE ID_ESPECIE_GADO = 20"));
    // The retired species is still offered, with no statement run: a change in the register stays
    // unseen while the same lot is being worked.
    EXPECT_EQ(comandos(), 0);
    EXPECT_EQ(especies(), std::vector<int>{20});
    // Runs the real lot step instead of emptying the lists by hand, so this also covers that F3
    // discards them.
    c.operacaoTela.atalhoAcionado = VK_F3;
    ExecutarPasso(c);
    animalLido(true);
    c.ui[t("edtIdade")].text = t("2");
    c.ui[t("edtSexo")].text = t("F");
    EXPECT_GT(comandos(), 0);
    // Species 20 was the only one for F in band 2, so nothing is left once it is inactive.
    EXPECT_EQ(especies(), std::vector<int>{});
}

// The confirmation's species checks are answered by the species list, as the statement of their
// own answers them; a species the list does not hold is asked for.
TEST_F(Classificacao, ConferenciaDoGeneroPelaLista) {
    // Only species 10 gets a weighing classification. The checks at the end need that difference:
    // true for 10, false for 11.
    p.inserir("VEXOR_PEC.CLASSIFICACAO_PESAGEM", {{t("ID_CLASSIFICACAO_PESAGEM"), 1},
                                                  {t("CODIGO_EMPRESA"), c.Parametros.defaultCompany.toInt()},
                                                  {t("ID_ESPECIE_GADO"), 10}});
    animalLido(true);
    c.ui[t("edtIdade")].text = t("2");
    // Fills the list with the species of band 2, which are 10, 11 and 20. Species 30 and 99 are
    // not in it, so each costs one statement.
    CarregarFaixaIdade(c);
    const int empresa = c.Parametros.defaultCompany.toInt();
    const struct {
        int especie;
        const char* sexo;
        long long comandos; // 0: answered by the list
    } casos[] = {{10, "M", 0}, {10, "F", 0}, {11, "M", 0}, {20, "F", 0}, {30, "M", 1}, {99, "M", 1}};
    for (const auto& k : casos) {
        const long long antes = p.conn.stats().statements;
        const GeneroConferido pelaLista = ConferirGenero(c, empresa, k.especie, t(k.sexo));
        EXPECT_EQ(p.conn.stats().statements - antes, k.comandos) << k.especie << k.sexo;
        // A fresh context has no list in memory and must ask the database, which gives the answer
        // to compare with. It shares the connection, so the statement count is checked before it
        // is used.
        StationContext outro(p.conn, p.modal);
        outro.Parametros.defaultCompany = c.Parametros.defaultCompany;
        const GeneroConferido pelaConsulta = ConferirGenero(outro, empresa, k.especie, t(k.sexo));
        EXPECT_EQ(pelaLista.classificacaoPesagem, pelaConsulta.classificacaoPesagem) << k.especie << k.sexo;
        EXPECT_EQ(pelaLista.sexoConfere, pelaConsulta.sexoConfere) << k.especie << k.sexo;
    }
    EXPECT_TRUE(ConferirGenero(c, empresa, 10, t("M")).classificacaoPesagem);
    EXPECT_FALSE(ConferirGenero(c, empresa, 11, t("M")).classificacaoPesagem);
    EXPECT_FALSE(ConferirGenero(c, empresa, 10, t("F")).sexoConfere);
}

TEST_F(Classificacao, EspeciesSoDaOrdemQuandoNaoAbateGeneroNaoNegociado) {
    animalLido(true);
    // Has to come before the first load: once a species list is in memory, a change in the
    // database no longer affects it.
    db::execute(p.conn, t("UPDATE VEXOR_PEC.PARAMETROS SET ABATE_GENERO_NAO_NEGOCIADO = 0"));
    p.inserir(
        "VEXOR_PEC.ITEM_ORDEM_COMPRA_GADO",
        {{t("ID_ITEM_ORDEM_COMPRA_GADO"), 1}, {t("ID_ORDEM_COMPRA_GADO"), 100}, {t("ID_ESPECIE_GADO"), 11}});
    c.ui[t("edtIdade")].text = t("2");
    // Species 10 suits band 2 but is not in the purchase order, whose only item is 11. Loading the
    // narrowed list must therefore also drop the choice already made.
    r.especie.idEspecieGado = Value(10);
    CarregarFaixaIdade(c);
    const auto& l = c.ui.lookups[t("DBLkGenero")];
    ASSERT_EQ(l.rows.size(), 1u);
    EXPECT_EQ(l.rows[0][0], Value(11));
    EXPECT_TRUE(r.especie.idEspecieGado.isNull()) << "the chosen species left the list";
}

TEST_F(Classificacao, EspecieQueNaoAdmiteAFaixaApagaAIdade) {
    animalLido(true);
    c.ui[t("edtIdade")].text = t("1");
    c.ui[t("lblDescricaoIdadeMeses")].text = t("8");
    CarregarFaixaIdade(c);
    // BOI (gender 1) does not admit band 1.
    c.ui.lookups[t("DBLkGenero")].rows = {{Value(10), Value("BOI")}};
    c.ui.lookups[t("DBLkGenero")].key = Value(10);
    // On leaving the list the species wins over the age: the typed code, the months shown, and the
    // band and code in the record are all cleared together, so no half of the old age remains.
    LookupExit(c, t("DBLkGenero"));
    EXPECT_EQ(c.ui[t("edtIdade")].text, QString());
    EXPECT_EQ(c.ui[t("lblDescricaoIdadeMeses")].text, QString());
    EXPECT_TRUE(r.idade.idFaixa.isNull());
    EXPECT_TRUE(r.idade.codigoFaixa.isNull());
    // VACA (gender 2) admits every band.
    c.ui[t("edtIdade")].text = t("1");
    CarregarFaixaIdade(c);
    c.ui.lookups[t("DBLkGenero")].key = Value(20);
    LookupExit(c, t("DBLkGenero"));
    EXPECT_EQ(r.idade.idFaixa, Value(1));
}

TEST_F(Classificacao, F9ComIdadeCadastradaAbreAListaECaptura) {
    animalLido(true);
    c.ui[t("edtIdade")].text = t("2");
    CarregarFaixaIdade(c);
    c.ui.lookups[t("DBLkGenero")].key = Value(11);
    // An old message is shown first, so the empty text afterwards proves that a successful F9
    // clears it.
    c.ui.mensagemTecnica(t("velha"));
    AtivarGenero(c);
    EXPECT_EQ(c.ui.textoMensagemTecnica(), QString());
    EXPECT_EQ(c.ui.focus, t("DBLkGenero"));
    // The key already chosen in the list is captured on entry, with its description, without
    // waiting for the list to be left.
    EXPECT_EQ(r.especie.idEspecieGado, Value(11));
    EXPECT_EQ(r.especie.descricao, Value("NOVILHO"));
    // With this parameter at zero, capturing stores a null species although the list still has key
    // 11 chosen.
    c.Parametros.informa_genero_primeiro_ponto = Value(0);
    CapturarGenero(c);
    EXPECT_TRUE(r.especie.idEspecieGado.isNull());
}

TEST_F(Classificacao, TeclasDosCamposDeSexoEIdade) {
    const struct {
        QChar digitado;
        // The character left after the handler; null means it was swallowed. The handler writes
        // the field itself, in upper case, so m gives M and passes nothing on. The rows depend on
        // their order: x and 1 are refused and leave the F of the row before. Backspace passes
        // through, with the text still unchanged by the handler.
        QChar passa;
        const char* texto;
    } sexo[] = {{QLatin1Char('m'), QChar(), "M"},
                {QLatin1Char('F'), QChar(), "F"},
                {QLatin1Char('x'), QChar(), "F"},
                {QLatin1Char('1'), QChar(), "F"},
                {QChar(VK_BACK), QChar(VK_BACK), "F"}};
    for (const auto& k : sexo) {
        QChar ch = k.digitado;
        edtSexoKeyPress(c, ch);
        EXPECT_EQ(ch, k.passa) << int(k.digitado.unicode());
        EXPECT_EQ(c.ui[t("edtSexo")].text, t(k.texto)) << int(k.digitado.unicode());
    }
    EXPECT_EQ(r.sexo.value, Value("F"));
    for (QChar ch : {QLatin1Char('2'), QLatin1Char(','), QLatin1Char('-')}) {
        QChar e = ch;
        edtIdadeKeyPress(c, e);
        EXPECT_EQ(e, ch);
    }
    for (QChar ch : {QLatin1Char('a'), QLatin1Char('Z')}) {
        QChar e = ch;
        edtIdadeKeyPress(c, e);
        EXPECT_TRUE(e.isNull());
    }
    // Enter in the age field validates and hands over to the step controller as "no step".
    animalLido(true);
    c.ui[t("edtIdade")].text = t("2");
    // Entering the field turns the form's key preview off, and Enter in it turns the preview on
    // again, zeroes the key and looks up the band.
    edtIdadeEnter(c);
    EXPECT_FALSE(c.ui.keyPreview);
    int tecla = VK_RETURN;
    edtIdadeKeyDown(c, tecla, {});
    EXPECT_EQ(tecla, 0);
    EXPECT_TRUE(c.ui.keyPreview);
    EXPECT_EQ(r.idade.idFaixa, Value(2));
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, PassoNenhum);
    // A function key becomes the step.
    tecla = VK_F7;
    // The field hands the key to the step controller, which runs the step at once: the focus is
    // already on the breed list when the call returns.
    edtSexoKeyDown(c, tecla, {});
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, VK_F7);
    EXPECT_EQ(c.ui.focus, t("dblkRaca"));
}

TEST_F(Classificacao, ListaSegueAsLetrasDigitadas) {
    CarregarRacas(c); // ANGUS, BRAHMAN, NELORE, nelore cruzado
    const QString raca = t("dblkRaca");
    LookupEnter(c, raca);
    EXPECT_FALSE(c.ui.keyPreview);
    auto& l = c.ui.lookups[raca];
    const struct {
        int tecla;
        // Letters accumulate into one search text. N, NE and NEL keep breed 1, the first of the
        // two names that match; NELX matches none, and the choice stays instead of being cleared.
        Value chave;
    } passos[] = {{'N', Value(1)}, {'E', Value(1)}, {'L', Value(1)}, {'X', Value(1)}};
    for (const auto& s : passos) {
        int k = s.tecla;
        LookupKeyDown(c, raca, k, QChar(s.tecla), {});
        EXPECT_EQ(l.key, s.chave) << char(s.tecla);
    }
    EXPECT_EQ(c.pesquisaRaca, t("NELX"));
    int seta = VK_DOWN;
    // An arrow key discards the typed text. Without that, the next letters would extend NELX and
    // BR could not find BRAHMAN.
    LookupKeyDown(c, raca, seta, QChar(), {});
    EXPECT_EQ(c.pesquisaRaca, QString());
    for (int k : {'b', 'R'}) {
        int tecla = k;
        LookupKeyDown(c, raca, tecla, QChar(k), {});
    }
    EXPECT_EQ(l.key, Value(4)) << "lower-case typed letters match too";
    // Closing the list ends the search as well, so the next typed letter starts a new one.
    LookupCloseUp(c, raca);
    EXPECT_EQ(c.pesquisaRaca, QString());
    // Leaving captures the breed shown.
    LookupExit(c, raca);
    EXPECT_TRUE(c.ui.keyPreview);
    EXPECT_EQ(r.raca.idRaca, Value(4));
    EXPECT_EQ(r.raca.descricao, Value("BRAHMAN"));
}

TEST_F(Classificacao, LegendaDasIdades) {
    // The legend has one line per band, in code order, each starting with the code the operator
    // types in the age field; no line break follows the last.
    CarregarLegendaIdade(c);
    EXPECT_EQ(c.ui[t("lblLegendaIdade")].text,
              t("1 - ATE 12 MESES\n2 - 13 A 24 MESES\n3 - 25 A 29 MESES\n4 - 30 MESES OU MAIS"));
}

} // namespace
} // namespace pcr1::station::test
