// Ear tag, short numbers, badge and RFID identifier of the animal.

#include "tests/station/PlantaIdentificacao.h"

#include "platform/Error.h"
#include "platform/os/Clock.h"
#include "station/Classificacao.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"

#include <gtest/gtest.h>

namespace pcr1::station::test {
namespace {

// Drives the station's handlers for ear tags, badges and RFID tags directly against a demo plant
// and checks what they leave in the shared station context: the animal being built, the current
// step, the message line and the fields. A test first puts documents, GTAs or earlier
// registrations in the database, then sends a reading or a key. The step number in atalhoAcionado
// matters throughout, since the same text is treated differently by step: 113 takes the ear tag,
// 115 the badge and 116 the RFID tag. Refusals are checked as closely as successes, because a
// refused reading must not leave half an animal behind.
const QString kBrinco16 = t("0105350001234567"); // short number 123456

// The plant is a member, so a test starts with its own rows and context and depends on no other
// test. The order of the members matters: c is a reference obtained from p, so p has to be
// constructed first.
class Identificacao : public ::testing::Test {
protected:
    Planta p;
    StationContext& c = p.c();

    QString mensagem() { return c.ui.textoMensagem(); }
    Rgb corMensagem() { return c.ui[t("lblMensagem")].fontColor; }
};

// Shows that the rewriting belongs to step 113 alone; at 115, 116 and 117 the text is at most
// trimmed. At 113 the digits decide by length: 15 gain a leading zero, six are looked up as a
// short number, and other lengths stay as read.
TEST_F(Identificacao, NormalizarBrincoPorCodigoEPasso) {
    // Short numbers: 123456 is one unregistered document; 777777 none.
    p.documento(1001, kBrinco16, 600, Value("M"), Value(20), Value(1));
    // SB-EX001 must give SB-EX and not SB, so the longer code may not be swallowed by the shorter
    // one. The short number is characters 10 to 15 of a 16-character tag: 0105350001234567 gives
    // 123456, leaving out the last digit.
    const struct {
        const char* nome;
        int passo;
        const char* codigo;
        const char* esperado;
    } casos[] = {
        {"SB e um espaço vira o código SB", 113, "SB 12", "SB"},
        {"SB sozinho não muda", 113, "SB", "SB"},
        {"começo SB-EX vira o código SB_EX", 113, "SB-EX001", "SB-EX"},
        {"começo NR vira o código NR", 113, "NR9", "NR"},
        {"14 caracteres ficam", 113, "01053512345678", "01053512345678"},
        {"15 caracteres ganham um zero", 113, "105350001234567", "0105350001234567"},
        {"16 caracteres ficam", 113, "0105350001234567", "0105350001234567"},
        {"17 caracteres ficam", 113, "01053500012345678", "01053500012345678"},
        {"brancos em volta saem", 113, "  0105350001234567 ", "0105350001234567"},
        {"número curto único dá o documento", 113, "123456", "0105350001234567"},
        {"número curto desconhecido fica", 113, "777777", "777777"},
        {"código de 5 caracteres fica", 113, "12345", "12345"},
        {"fora do passo F2 só apara", 115, " SB 12 ", "SB 12"},
        {"fora do passo F2 15 caracteres ficam", 116, "105350001234567", "105350001234567"},
        {"fora do passo F2 número curto fica", 117, "123456", "123456"},
    };
    for (const auto& k : casos) {
        // The step is set again for each row because the expected result depends on it: 123456
        // becomes the whole document number at 113 but stays 123456 at 117.
        c.operacaoTela.atalhoAcionado = k.passo;
        EXPECT_EQ(NormalizarBrinco(c, t(k.codigo)), t(k.esperado)) << k.nome;
    }
    // An unknown short number such as 777777 comes back unchanged and without a notice; only an
    // ambiguous one interrupts the operator.
    EXPECT_TRUE(p.modal.notices.isEmpty());
}

// Both documents hang on GTA 600 and so share the date, and both contain 654321, at characters 10
// to 15 of the 16-character number and 8 to 13 of the 14-character one. With nothing to choose
// between them, the operator has to give the whole tag.
TEST_F(Identificacao, NumeroCurtoDeDoisDocumentosDaMesmaDataAvisaEAbandona) {
    p.documento(1001, t("0105350006543219"), 600, Value("M"), Value(20), Value(1));
    p.documento(1002, t("01053566543219"), 600, Value("F"), Value(20), Value(1)); // 14: positions 8-13
    // Kept to prove that the abort comes before the field or the read flag is touched. SilentAbort
    // carries no further message, as the notice has already told the operator why.
    const QString antes = c.ui[t("edtBrinco")].text;
    EXPECT_THROW(NormalizarBrinco(c, t("654321")), SilentAbort);
    ASSERT_EQ(p.modal.notices.size(), 1);
    EXPECT_EQ(p.modal.notices[0], t("Operação não permitida! \rIdentificado mais de um brinco com o número "
                                    "informado.\rInforme o brinco inteiro."));
    EXPECT_EQ(c.ui[t("edtBrinco")].text, antes);
    EXPECT_FALSE(c.operacaoTela.leuBrinco);
}

// A document gets its date through its GTA, the reception and the slaughter order. Order 101 is a
// day older, so document 1002 loses to 1001, and the repeated number is settled without a notice.
TEST_F(Identificacao, NumeroCurtoDeDatasDiferentesTomaAUltimaData) {
    p.ordem(101, kDia.addDays(-1));
    p.recebimento(201, 101);
    p.gta(601, 201);
    p.documento(1001, t("0105350006543219"), 600, Value("M"), Value(20), Value(1));
    p.documento(1002, t("0105350016543219"), 601, Value("M"), Value(20), Value(1));
    EXPECT_EQ(NormalizarBrinco(c, t("654321")), t("0105350006543219"));
    EXPECT_TRUE(p.modal.notices.isEmpty());
}

TEST_F(Identificacao, NumeroCurtoRepetidoNoDiaResolvidoPeloLote) {
    // 15-character numbers are not 14/16-digit documents, so only the day's query finds them;
    // two on the day, one of them in this lot.
    p.recebimento(201, 100);
    p.item(301, 201, 10, 5);
    p.gta(601, 201);
    p.documento(1001, t("105350000987654"), 601, Value("M"), Value(20), Value(1)); // other lot
    p.documento(1002, t("205350000987654"), 600, Value("M"), Value(20), Value(1)); // this lot
    // The stored number has 15 characters, 205350000987654; the result still gains the leading
    // zero, so a number found through the lot leaves in the same 16-character form as a typed one.
    EXPECT_EQ(NormalizarBrinco(c, t("987654")), t("0205350000987654"));
}

// An animal already registered no longer counts as a match for its short number, so 123456 finds
// nothing and comes back as typed. This lets a short number go on to mean the one animal still
// waiting.
TEST_F(Identificacao, NumeroCurtoJaRegistradoNaoConta) {
    p.documento(1001, kBrinco16, 600, Value("M"), Value(20), Value(1));
    p.registro(1, {{t("ID_DIA"), 1001}, {t("NUMERO_BRINCO"), kBrinco16}});
    EXPECT_EQ(NormalizarBrinco(c, t("123456")), t("123456"));
}

// Follows one document into both places that must agree: the animal's record, which is what gets
// registered, and the screen fields the operator sees.
TEST_F(Identificacao, BrincoComDocumentoPreencheAClassificacao) {
    p.documento(1001, kBrinco16, 600, Value("M"), Value(20), Value(1));
    ProcessarBrinco(c, kBrinco16);
    const auto& r = c.RegistroAbate;
    EXPECT_TRUE(c.operacaoTela.leuBrinco);
    EXPECT_EQ(mensagem(), t("Brinco OK"));
    EXPECT_EQ(r.DIA.idDIA, Value(1001));
    EXPECT_EQ(r.numeroBrinco, Value(kBrinco16));
    EXPECT_EQ(r.sexo.value, Value("M"));
    // The document gives only months; the band is worked out from them. 20 months falls in band 2,
    // and the months are kept beside it for the label next to the age field.
    EXPECT_EQ(r.idade.idFaixa, Value(2));
    EXPECT_EQ(r.idade.codigoFaixa, Value("2"));
    EXPECT_EQ(r.idade.meses, Value(20));
    EXPECT_EQ(r.raca.idRaca, Value(1));
    EXPECT_EQ(r.raca.descricao, Value("NELORE"));
    EXPECT_EQ(r.idLinhaAbate, Value(1));
    EXPECT_EQ(c.ui[t("edtSexo")].text, t("M"));
    EXPECT_EQ(c.ui[t("edtIdade")].text, t("2"));
    EXPECT_EQ(c.ui[t("lblDescricaoIdadeMeses")].text, t("20"));
    EXPECT_EQ(c.ui.lookups[t("dblkRaca")].key, Value(1));
    EXPECT_FALSE(r.anomalias.sexo.desclassificado);
    // Species offered: the active ones whose gender admits band 2 (the list is reloaded before
    // the sex is shown, so of either sex).
    const auto& especies = c.ui.lookups[t("DBLkGenero")];
    ASSERT_EQ(especies.rows.size(), 3u);
    EXPECT_EQ(especies.rows[0][1], Value("BOI"));
    EXPECT_EQ(especies.rows[2][1], Value("VACA"));
}

// A code is not unique among the bands: the confirmation takes the first band of the age field's
// code, not the band of the months. The read brings that band along, so finding it asks nothing.
TEST_F(Identificacao, FaixaDoCodigoDoDocumentoVemComALeitura) {
    // Gives code 3 a second band, from 5 to 8 months. The document's 27 months still select band
    // 3, but a search by code now finds band 6 first, so the first band is not the one with the
    // lowest ID.
    p.inserir("VEXOR_PEC.IDADE", {{t("ID_IDADE"), 6},
                                  {t("CODIGO_IDADE"), t("3")},
                                  {t("DESCRICAO"), t("OUTRA")},
                                  {t("MESES_INICIO"), 5},
                                  {t("MESES_FIM"), 8}});
    p.documento(1001, kBrinco16, 600, Value("M"), Value(27), Value(1));
    ProcessarBrinco(c, kBrinco16);
    auto& r = c.RegistroAbate;
    EXPECT_EQ(r.idade.idFaixa, Value(3)) << "the band of the months";
    EXPECT_EQ(c.ui[t("edtIdade")].text, t("3"));
    // The count starts after the read, so it covers CarregarFaixaIdade alone. A second statement
    // here would mean that the band was looked up again instead of being taken from what the read
    // brought.
    const long long antes = p.conn.stats().statements;
    CarregarFaixaIdade(c);
    EXPECT_EQ(r.idade.idFaixa, Value(6)) << "the code's first band";
    EXPECT_EQ(r.idade.faixaInicial, Value(5));
    EXPECT_EQ(p.conn.stats().statements - antes, 1) << "the species of the code's band";
    // Asks for the code directly, as a check that the band carried along is the one a search would
    // return. It comes after the count, so a query made here cannot disturb it.
    EXPECT_EQ(ConsultarIdade(c, 0, Value(), Value(t("3"))).id, Value(6));
}

TEST_F(Identificacao, IdadeDaDataDeNascimentoQuandoODocumentoNaoTemMeses) {
    // Months counted up to the server's today, here the slaughter day.
    const QDate nascimento = kDia.addMonths(-27).addDays(-3);
    // The months are null, so the birth date has to supply the age. Counting back from 17/05/2024,
    // 27 months and 3 days give 14/02/2022; the spare days keep the result at 27 whole months,
    // clear of the month boundary.
    p.documento(1001, kBrinco16, 600, Value("M"), Value(), Value(1), 0, Value(nascimento));
    {
        // Holds today at the slaughter day while the tag is processed. With the real date the
        // animal would grow older with the calendar and leave both the 27 months and band 3.
        const ClockOverride relogio(QDateTime(kDia, QTime(10, 0)));
        ProcessarBrinco(c, kBrinco16);
    }
    EXPECT_EQ(c.RegistroAbate.idade.meses.toInt(), 27);
    EXPECT_EQ(c.RegistroAbate.idade.codigoFaixa, Value("3"));
}

// The earlier registration carries another tag text, "outro", so only the document ID can give the
// repeat away. Comparing tag numbers alone would let the same document through twice.
TEST_F(Identificacao, DocumentoJaRegistradoHojeERecusado) {
    p.documento(1001, kBrinco16, 600, Value("M"), Value(20), Value(1));
    // Registered today in another lot: still refused (by document, any lot).
    p.registro(1, {{t("ID_DIA"), 1001}, {t("NUMERO_BRINCO"), t("outro")}, {t("ID_LOTE_ABATE"), kLote}});
    ProcessarBrinco(c, kBrinco16);
    EXPECT_EQ(mensagem(), t("Brinco já foi lido"));
    EXPECT_EQ(corMensagem(), cores::vermelho);
    EXPECT_FALSE(c.operacaoTela.leuBrinco);
}

// The refusal looks only at the slaughter day: the same document registered the day before does
// not block the reading.
TEST_F(Identificacao, DocumentoRegistradoOutroDiaEAceito) {
    p.documento(1001, kBrinco16, 600, Value("M"), Value(20), Value(1));
    p.registro(1, {{t("ID_DIA"), 1001}, {t("DATA_ABATE"), Value(kDia.addDays(-1))}});
    ProcessarBrinco(c, kBrinco16);
    EXPECT_TRUE(c.operacaoTela.leuBrinco);
}

// A missing document is not an error. The reading is accepted with a white message, and the
// document, age and breed are flagged because nothing is there to support them.
TEST_F(Identificacao, SemDocumentoMensagemPorCodigoEMarcas) {
    const struct {
        const char* texto;
        const char* mensagem;
    } casos[] = {{"0105359999999999", "D.I.A. Não Localizado!"},
                 {"SB-EX", "Animal sem Brinco - Exportável!"},
                 {"SB", "Animal Sem Brinco!"},
                 {"NR", "Animal Não Rastreado!"}};
    for (const auto& k : casos) {
        ProcessarBrinco(c, t(k.texto));
        const auto& a = c.RegistroAbate.anomalias;
        EXPECT_EQ(mensagem(), t(k.mensagem)) << k.texto;
        EXPECT_EQ(corMensagem(), cores::branco) << k.texto;
        EXPECT_TRUE(c.operacaoTela.leuBrinco) << k.texto;
        EXPECT_TRUE(a.DIA.desclassificado && a.idade.desclassificado && a.raca.desclassificado) << k.texto;
        // The sex rule runs last: with no document sex to compare, it clears the sex flag.
        EXPECT_FALSE(a.sexo.desclassificado) << k.texto;
        EXPECT_TRUE(c.RegistroAbate.DIA.idDIA.isNull());
    }
}

// NR stands for a kind of animal and not for one animal, so it may repeat within a lot. A number
// names a single animal, and without a document its text is the only thing left to compare.
TEST_F(Identificacao, CodigoDeIdentificacaoLidoDuasVezesNoLoteEAceito) {
    p.registro(1, {{t("NUMERO_BRINCO"), t("NR")}});
    ProcessarBrinco(c, t("NR"));
    EXPECT_TRUE(c.operacaoTela.leuBrinco);
    EXPECT_EQ(mensagem(), t("Animal Não Rastreado!"));
    // A plain number without document registered today in the lot is refused.
    p.registro(2, {{t("NUMERO_BRINCO"), t("0105359999999999")}});
    ProcessarBrinco(c, t("0105359999999999"));
    EXPECT_FALSE(c.operacaoTela.leuBrinco);
    EXPECT_EQ(mensagem(), t("Brinco já foi lido"));
}

// With no document to copy from, the sex already on the screen and in the record has to survive
// the reading. Clearing it would make the operator classify each animal of a run without ear tags
// again.
TEST_F(Identificacao, CodigoDeIdentificacaoNaoCopiaODocumento) {
    c.ui[t("edtSexo")].text = t("F");
    c.ultimoBrincoLido = t("SB"); // the last animal went without ear tag: its classification carries over
    c.RegistroAbate.sexo.value = Value("F");
    ProcessarBrinco(c, t("SB"));
    EXPECT_EQ(c.RegistroAbate.numeroBrinco, Value("SB"));
    EXPECT_EQ(c.RegistroAbate.sexo.value, Value("F"));
    EXPECT_EQ(c.ui[t("edtSexo")].text, t("F"));
}

TEST_F(Identificacao, AnomaliasPreAbateEmVermelhoEnchemALista) {
    p.gta(601, 200, Value(), 1);
    p.documento(1001, kBrinco16, 601, Value("M"), Value(20), Value(1), 1);
    p.inserir("VEXOR_PEC.HISTORICO_ANOMALIA_GTA", {{t("ID_HISTORICO_ANOMALIA_GTA"), 1},
                                                   {t("ID_GTA"), 601},
                                                   {t("MOTIVO_DESCLASSIFICACAO"), t("ABSCESSO")},
                                                   {t("RESULTADO_CLASSIFICACAO"), t("NE")}});
    p.inserir("VEXOR_PEC.HISTORICO_ANOMALIA_DIA", {{t("ID_HISTORICO_ANOMALIA_DIA"), 1},
                                                   {t("ID_DIA"), 1001},
                                                   {t("MOTIVO_DESCLASSIFICACAO"), t("VACINA")},
                                                   {t("RESULTADO_CLASSIFICACAO"), t("NE")}});
    // Not disqualifying for the destination: left out.
    p.inserir("VEXOR_PEC.HISTORICO_ANOMALIA_DIA", {{t("ID_HISTORICO_ANOMALIA_DIA"), 2},
                                                   {t("ID_DIA"), 1001},
                                                   {t("MOTIVO_DESCLASSIFICACAO"), t("HEMATOMA")},
                                                   {t("RESULTADO_CLASSIFICACAO"), t("EX")}});
    ProcessarBrinco(c, kBrinco16);
    const auto& a = c.RegistroAbate.anomalias;
    EXPECT_TRUE(c.operacaoTela.leuBrinco);
    // The message joins the descriptions of the reasons with a comma, while the list keeps their
    // abbreviations. The GTA's reasons come before the document's, in both the text and the list;
    // HEMATOMA, with result EX, appears in neither.
    EXPECT_EQ(mensagem(), t("ABSCESSO DE VACINA NA PALETA,FALTA DE VACINA"));
    EXPECT_EQ(corMensagem(), cores::vermelho);
    EXPECT_TRUE(a.desclassificadoPreAbate);
    ASSERT_EQ(a.preAbate.size(), 2u);
    EXPECT_EQ(a.preAbate[0].siglaMotivo, t("ABSCESSO"));
    EXPECT_EQ(a.preAbate[1].siglaMotivo, t("VACINA"));
    EXPECT_EQ(a.preAbate[1].resultadoClassificacao, t("NE"));
}

TEST_F(Identificacao, RegistroDeCurralSobrepoeSexoIdadeERaca) {
    CarregarRacas(c);
    p.documento(1001, kBrinco16, 600, Value("M"), Value(20), Value(1));
    // Each value contradicts the document: F against M, band 3 against the band 2 of 20 months,
    // breed 2 against breed 1. A value wrongly taken from the document would therefore show at
    // once.
    p.inserir("VEXOR_PEC.REGISTRO_CURRAL", {{t("ID_REGISTRO_CURRAL"), 1},
                                            {t("ID_LOTE_ABATE"), kLote},
                                            {t("ID_DIA"), 1001},
                                            {t("SEXO"), t("F")},
                                            {t("ID_IDADE"), 3},
                                            {t("ID_RACA"), 2}});
    ProcessarBrinco(c, kBrinco16);
    const auto& r = c.RegistroAbate;
    EXPECT_EQ(c.ui[t("edtSexo")].text, t("F"));
    EXPECT_EQ(r.sexo.value, Value("F"));
    EXPECT_EQ(c.ui[t("edtIdade")].text, t("3"));
    EXPECT_EQ(r.idade.idFaixa, Value(3));
    EXPECT_EQ(r.raca.idRaca, Value(2));
    EXPECT_EQ(r.raca.descricao, Value("ANGUS"));
    EXPECT_EQ(r.idLinhaAbate, Value(2)); // ANGUS has no line: the standard one
    // The document said otherwise: in the comparison mode each differs from it.
    EXPECT_TRUE(r.anomalias.sexo.desclassificado);
    EXPECT_TRUE(r.anomalias.idade.desclassificado);
    EXPECT_TRUE(r.anomalias.raca.desclassificado);
}

TEST_F(Identificacao, DocumentoDoLotePeloCadastroDeGta) {
    // GTA 610 is tied to the lot by its ID_LOTE_ABATE only; GTA 600 by the pens only.
    p.recebimento(210, 100);
    p.gta(610, 210, Value(kLote));
    p.documento(1001, t("0105350001111111"), 610, Value("M"), Value(20), Value(1));
    p.documento(1002, t("0105350002222222"), 600, Value("M"), Value(20), Value(1));
    // With 0 the lot's documents are found through the pens, with 1 through the GTA's own lot, and
    // the two ways are not combined: each setting finds one document and misses the other. The
    // parameter is changed in the database between readings, so the reading has to notice the new
    // value.
    for (int cadastrar : {0, 1}) {
        db::execute(p.conn, t("UPDATE VEXOR_PEC.PARAMETROS SET CADASTRAR_GTA_LOTE_ABATE = :V"),
                    {{t("V"), Value(cadastrar)}});
        ProcessarBrinco(c, t("0105350001111111"));
        EXPECT_EQ(c.RegistroAbate.DIA.idDIA.isNull(), cadastrar == 0) << cadastrar;
        ProcessarBrinco(c, t("0105350002222222"));
        // With 1, this reading follows one that found document 1001, so it also proves that a miss
        // clears the document of the reading before.
        EXPECT_EQ(c.RegistroAbate.DIA.idDIA.isNull(), cadastrar == 1) << cadastrar;
    }
}

// The three refusals come in the order of the checks: no lot chosen, lot used up, nothing
// informed. None of them may mark the tag as read.
TEST_F(Identificacao, SemLoteLoteEsgotadoOuBrincoVazio) {
    c.operacaoTela.selecionouLoteAbate = false;
    ProcessarBrinco(c, kBrinco16);
    EXPECT_EQ(mensagem(), t("Selecione o Lote para informar o Brinco!"));
    EXPECT_EQ(corMensagem(), cores::vermelho);
    EXPECT_FALSE(c.operacaoTela.leuBrinco);

    c.operacaoTela.selecionouLoteAbate = true;
    c.RegistroAbate.quantidadeCbAbatidaLote = Value(10.0);
    ProcessarBrinco(c, kBrinco16);
    EXPECT_EQ(mensagem(), t("Lote Esgotado !"));
    // The lot is checked before the number is stored, so a refused tag does not linger in the
    // record and get confirmed later.
    EXPECT_TRUE(c.RegistroAbate.numeroBrinco.isNull());

    c.RegistroAbate.quantidadeCbAbatidaLote = Value(0.0);
    c.operacaoTela.atalhoAcionado = 117;
    ProcessarBrinco(c, t(" ? "));
    EXPECT_EQ(mensagem(), t("Informe o Número do BRINCO antes!"));
    // A lone question mark counts as an empty tag. From step 117 the operator is sent back to 113,
    // because the later steps need an ear tag first.
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, 113);
    EXPECT_FALSE(c.operacaoTela.leuBrinco);
}

TEST_F(Identificacao, CodigosDeQualquerTamanhoEConteudoNaoQuebram) {
    const QString casos[] = {t(""),
                             t("X"),
                             QString(500, QLatin1Char('9')),
                             t("'; DROP TABLE X; --"),
                             QString::fromUtf8("\x01\x02\xc3\xa9\xe2\x82\xac"),
                             t("SB "),
                             t("123456")};
    for (const QString& k : casos) {
        // An accepted reading may move the step on, so it is put back to have each text handled as
        // an ear tag.
        c.operacaoTela.atalhoAcionado = 113;
        ProcessarLeitura(c, k);
        // The rule that holds for whatever text arrives: the tag may count as read only when the
        // record holds a number. The count below adds that reading alone registers nothing, even
        // with quotes and SQL in the text.
        EXPECT_FALSE(c.operacaoTela.leuBrinco && c.RegistroAbate.numeroBrinco.isNull()) << k;
    }
    const long long linhas =
        db::selectValue(p.conn, t("SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE")).toInt64();
    EXPECT_EQ(linhas, 0);
}

// Typed text is checked more strictly than a reader's: letters among digits are refused, and the
// codes count only in capitals, so SB passes and sb does not.
TEST_F(Identificacao, DigitacaoInvalidaNoCampoDoBrinco) {
    const struct {
        const char* texto;
        bool aceito;
    } casos[] = {{"12A4", false}, {"?", false},    {"  ", false}, {"0105350001234567", true},
                 {"SB", true},    {"SB-EX", true}, {"sb", false}};
    for (const auto& k : casos) {
        c.operacaoTela.atalhoAcionado = 113;
        c.ui.limparMensagens();
        // Cleared for each row; otherwise the number accepted in an earlier row would hide a
        // refusal, or make one look like an acceptance.
        c.RegistroAbate.numeroBrinco = Value();
        c.definirTexto(t("edtBrinco"), t(k.texto));
        int tecla = VK_RETURN;
        edtBrincoKeyDown(c, tecla, {});
        // The key is passed by reference and set to zero in both outcomes, so Enter is used up
        // here and gets no second handling.
        EXPECT_EQ(tecla, 0);
        if (k.aceito) {
            // Only the invalid number message is ruled out. An accepted number without a document
            // still shows a message of its own.
            EXPECT_NE(mensagem(), t("NÚMERO DO BRINCO INVÁLIDO!")) << k.texto;
            EXPECT_FALSE(c.RegistroAbate.numeroBrinco.isNull()) << k.texto;
        } else {
            EXPECT_EQ(mensagem(), t("NÚMERO DO BRINCO INVÁLIDO!")) << k.texto;
            EXPECT_EQ(c.operacaoTela.atalhoAcionado, 113) << k.texto;
            EXPECT_TRUE(c.RegistroAbate.numeroBrinco.isNull()) << k.texto;
        }
    }
}

// Follows the field through its events. A digit marks the tag as typed by hand but is passed on,
// so it still reaches the text. While the field has the focus the form's key preview is off, and
// leaving turns it on again; entering also empties the old text.
TEST_F(Identificacao, CampoDoBrincoTeclasEMudanca) {
    c.operacaoTela.leuBrinco = true;
    c.definirTexto(t("edtBrinco"), t("1"));
    EXPECT_FALSE(c.operacaoTela.leuBrinco) << "any change of the text drops the read ear tag";
    int tecla = '7';
    c.operacaoTela.brincoManual = 0;
    edtBrincoKeyDown(c, tecla, {});
    EXPECT_EQ(c.operacaoTela.brincoManual, 1);
    EXPECT_EQ(tecla, '7');
    edtBrincoEnter(c);
    EXPECT_FALSE(c.ui.keyPreview);
    EXPECT_EQ(c.ui[t("edtBrinco")].text, QString());
    edtBrincoExit(c);
    EXPECT_TRUE(c.ui.keyPreview);
}

// The badge depends on the ear tag and on the identification method. Without a tag the operator
// goes back to 113; with method E the badge is ignored and the step moves to 116; with method C it
// is checked against the day's registrations and stored.
TEST_F(Identificacao, CrachaPorMetodoEUsoNoDia) {
    ProcessarCracha(c, t("55"));
    EXPECT_EQ(mensagem(), t("Informe o BRINCO para poder continuar!"));
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, 113);
    EXPECT_FALSE(c.operacaoTela.leuCracha);

    c.operacaoTela.leuBrinco = true;
    c.Parametros.metodoIdentificaAnimalAbate = Value("E");
    ProcessarCracha(c, t("55"));
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, 116);
    EXPECT_TRUE(c.RegistroAbate.numeroCracha.isNull());
    EXPECT_FALSE(c.operacaoTela.leuCracha);

    c.Parametros.metodoIdentificaAnimalAbate = Value("C");
    p.registro(1, {{t("CRACHA"), t("55")}});
    // Puts a red message on the line first, so that the refusal below can be seen to change the
    // text and leave the colour alone.
    c.ui.mensagem(t("antes"), cores::vermelho);
    ProcessarCracha(c, t("55"));
    EXPECT_EQ(mensagem(), t("Crachá já lido nesta data de abate (17/05/2024) !"));
    EXPECT_EQ(corMensagem(), cores::vermelho) << "keeps the line's colour";
    EXPECT_TRUE(c.RegistroAbate.numeroCracha.isNull());
    EXPECT_FALSE(c.operacaoTela.leuCracha);

    c.operacaoTela.atalhoAcionado = 115;
    ProcessarCracha(c, t("56"));
    EXPECT_EQ(c.RegistroAbate.numeroCracha, Value("56"));
    EXPECT_TRUE(c.operacaoTela.leuCracha);
    // An accepted badge moves the step from 115 to 116, where the RFID tag is expected.
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, 116);
}

// A blank badge is refused and the step stays at 115 for another try. At 118 the same blank field
// raises no message, since the check looks only at the field of the current step.
TEST_F(Identificacao, DigitacaoDoCracha) {
    c.operacaoTela.atalhoAcionado = 115;
    c.definirTexto(t("edtCracha"), t(" "));
    ValidarDigitacao(c);
    EXPECT_EQ(mensagem(), t("NÚMERO DO CRACHÁ INVÁLIDO!"));
    EXPECT_EQ(c.operacaoTela.atalhoAcionado, 115);
    // Any other step: nothing.
    c.ui.limparMensagens();
    c.operacaoTela.atalhoAcionado = 118;
    ValidarDigitacao(c);
    EXPECT_EQ(mensagem(), QString());
}

// Up to 15 characters the tag is kept whole, and from 16 to 33 its first 15 are taken. From 34 on,
// seven characters are skipped and the next 15 kept: the 40-character sample gives
// HIJKLMNOPQRSTUV. The cases at 33 and 34 hold the boundary.
TEST_F(Identificacao, NormalizarTagRFIDPorTamanho) {
    const QString base = t("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"); // 40
    const struct {
        int tamanho;
        QString esperado;
    } casos[] = {{10, base.left(10)},   {15, base.left(15)},   {16, base.left(15)}, {33, base.left(15)},
                 {34, base.mid(7, 15)}, {40, base.mid(7, 15)}, {0, QString()}};
    for (const auto& k : casos)
        EXPECT_EQ(NormalizarTagRFID(base.left(k.tamanho)), k.esperado) << k.tamanho;
    EXPECT_EQ(NormalizarTagRFID(t("  ") + base.left(10) + t("  ")), base.left(10));
}

TEST_F(Identificacao, TagRFIDRepetidaNoLoteBloqueiaEOTemporizadorLimpa) {
    c.parametroPeriferico.AtivaLeitor2 = 1;
    p.registro(1, {{t("TAG_RFID"), t("HIJKLMNOPQRSTUV")}});
    c.operacaoTela.atalhoAcionado = 116;
    // The packet has 36 characters, so the 15 after the first seven are used, and they are
    // compared in capitals: hijklmnopqrstuv matches the tag registered in the lot.
    ProcessarTagRFID(c, t("ABCDEFGhijklmnopqrstuvWXYZ0123456789"));
    EXPECT_EQ(c.ui[t("edtIdentificadorRFID")].text, t("HIJKLMNOPQRSTUV"));
    EXPECT_TRUE(c.operacaoTela.erroLeituraRFID);
    EXPECT_TRUE(c.RegistroAbate.tagRFID.isNull());
    EXPECT_EQ(mensagem(), t("O Identificador RFID já foi lido neste lote!"));
    EXPECT_EQ(c.ui[t("edtIdentificadorRFID")].color, cores::vermelho);
    EXPECT_TRUE(c.ui.timerLimpaMensagem);
    // Confirmation is blocked while the repeated tag is on show. The tag stays visible in the
    // field but not in the record, so it cannot be registered.
    EXPECT_FALSE(c.ui[t("btnConfirma")].enabled);

    // The handler is called directly, so the test does not wait. It has to switch its own timer
    // off, or it would go on clearing later messages.
    TimerLimpaMensagemTimer(c); // 2 seconds later
    EXPECT_FALSE(c.operacaoTela.erroLeituraRFID);
    EXPECT_FALSE(c.ui.timerLimpaMensagem);
    EXPECT_EQ(c.ui[t("edtIdentificadorRFID")].color, cores::faceBotao);
    EXPECT_EQ(mensagem(), QString());

    ProcessarTagRFID(c, t("NOVATAG0001"));
    EXPECT_FALSE(c.operacaoTela.erroLeituraRFID);
    EXPECT_EQ(c.RegistroAbate.tagRFID, Value("NOVATAG0001"));
}

TEST_F(Identificacao, TagRFIDNoPassoDoBrincoDevolveOFoco) {
    c.operacaoTela.atalhoAcionado = 113;
    // Recreates an operator inside the ear tag field, where key preview is off. The tag is stored
    // although the step is still the ear tag's, and the focus returns to that field so that the
    // reading does not interrupt the typing.
    c.ui.keyPreview = false;
    c.ui.focus.clear();
    ComDataPacketRFIDPacket(c, t("TAG1"));
    EXPECT_TRUE(c.ui.keyPreview);
    EXPECT_EQ(c.ui.focus, t("edtBrinco"));
    EXPECT_EQ(c.RegistroAbate.tagRFID, Value("TAG1"));
}

// The first two documents make 654321 ambiguous, which opens the notice; the third is the tag read
// while it is open. Handling that packet at once would change the animal underneath a reading that
// has not finished.
TEST_F(Identificacao, PacoteDoLeitorComAvisoAbertoEsperaOAviso) {
    p.documento(1001, t("0105350006543219"), 600, Value("M"), Value(20), Value(1));
    p.documento(1002, t("01053566543219"), 600, Value("F"), Value(20), Value(1));
    p.documento(1003, kBrinco16, 600, Value("M"), Value(20), Value(1));
    int lidosDuranteOAviso = 0;
    p.modal.onShown = [&](const QString&) {
        // The operator reads the next ear tag before confirming the notice.
        ComDataPacketPacket(c, kBrinco16);
        // Runs as soon as the inner call returns, still inside the notice. Zero at the end means
        // that the packet was only put aside at that point.
        lidosDuranteOAviso += c.RegistroAbate.numeroBrinco == Value(kBrinco16) ? 1 : 0;
    };
    c.operacaoTela.atalhoAcionado = 113;
    // The first reading still ends in SilentAbort. The waiting packet has to survive that
    // exception and be processed afterwards, or the operator would lose a tag the reader had
    // already taken.
    EXPECT_THROW(ComDataPacketPacket(c, t("654321")), SilentAbort);
    EXPECT_EQ(lidosDuranteOAviso, 0) << "nothing ran inside the notice";
    EXPECT_EQ(c.RegistroAbate.numeroBrinco, Value(kBrinco16)) << "the waiting read ran once it closed";
    EXPECT_TRUE(c.operacaoTela.leuBrinco);
    EXPECT_EQ(c.operacaoTela.brincoManual, 0);
}

// Each button opens the dialog of its own reader, 1 for the bar code and 2 for RFID, and the lamp
// shows whether the port opened. A failure in the dialog must not escape the click; it only leaves
// the lamp off.
TEST_F(Identificacao, BotoesDasPortasReabremEAcendemALampada) {
    B_PortaClick(c);
    EXPECT_EQ(p.portas.chamadas, (std::vector<QString>{t("dialogo 1")}));
    EXPECT_TRUE(c.ui[t("lampLeitorCodBar")].enabled);

    p.portas.chamadas.clear();
    p.portas.falharDialogo = true;
    EXPECT_NO_THROW(btnLeitorRFIDClick(c));
    EXPECT_EQ(p.portas.chamadas, (std::vector<QString>{t("dialogo 2")}));
    EXPECT_FALSE(c.ui[t("lampLeitorRFID")].enabled);
}

} // namespace
} // namespace pcr1::station::test
