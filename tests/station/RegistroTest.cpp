// Confirmation of the animal: preconditions, slaughter sequences, the stored row, and what stays
// in the database when something fails inside or after the transaction.

#include "ServicoFalso.h"
#include "StationFixture.h"

#include "integration/EcoTraceSettings.h"

#include "platform/Error.h"
#include "station/Navegacao.h"
#include "station/Registro.h"
#include "station/SlaughterLabel.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

namespace pcr1::station::test {
namespace {

// Fixture that leaves the screen one F12 away from registering: lot 10 chosen, ear tag BR0001
// read, sex and age given. The label hook is replaced by a counter that can be told to fail, so
// tests can tell a stored animal from a printed one.
class Registro : public StationDb {
public:
    // Public because the case lambdas receive the fixture as a parameter and run their SQL through
    // it.
    void executar(const char* s) { sql(QString::fromUtf8(s)); }

protected:
    void SetUp() override {
        // Runs first because the lines below work on the context it prepares.
        StationDb::SetUp();
        // The arguments are the lot's id, its order in the day and its number of heads.
        lote(10, 1, 10);
        linhas.ageBand(QStringLiteral("2"), 13, 24, {{"ID_IDADE", 1}, {"DESCRICAO", "13 A 24 MESES"}});
        classificacaoPesagem();
        auto& c = *ctx;
        // With E the day's sequence is counted per company; with D it runs across companies.
        c.Parametros.tipo_sequencia_abate = QStringLiteral("E");
        c.SiglaRastreabilidade = {QStringLiteral("NR"), QStringLiteral("SB"), QStringLiteral("SBEX")};
        c.imprimirEtiqueta = [this](StationContext&) {
            // Counted before the failure is raised, so etiquetas is the number of attempts to
            // print and not of labels that came out.
            ++etiquetas;
            if (falhaEtiqueta)
                throw Error(QStringLiteral("Impressora desligada"));
        };
        animal(QStringLiteral("BR0001"));
    }

    // Fills in only what a plain confirmation needs. Breed, species, badge, RFID tag and document
    // keep their earlier values, so a test that sets them and loops must reset them itself.
    void animal(const QString& brinco) {
        auto& c = *ctx;
        c.RegistroAbate.idLoteAbate = 10;
        c.operacaoTela.selecionouLoteAbate = true;
        c.operacaoTela.leuBrinco = true;
        c.RegistroAbate.numeroBrinco = brinco;
        c.ui[QStringLiteral("edtBrinco")].text = brinco;
        c.RegistroAbate.sexo.value = QStringLiteral("M");
        // The typed text is the band's code, 2, while idFaixa holds its id, 1, as seeded in SetUp.
        // The two must name the same band.
        c.ui[QStringLiteral("edtIdade")].text = QStringLiteral("2");
        c.RegistroAbate.idade.idFaixa = 1;
    }

    int contar(const char* tabela) {
        return db::selectValue(conn,
                               QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.") + QLatin1String(tabela))
            .toInt();
    }
    Value coluna(const char* nome, const char* onde = "1 = 1") {
        // The highest id comes first, so without a condition the newest registration is the one
        // looked at.
        return db::selectValue(conn, QStringLiteral("SELECT ") + QLatin1String(nome) +
                                         QStringLiteral(" FROM VEXOR_PEC.REGISTRO_ABATE WHERE ") +
                                         QLatin1String(onde) +
                                         QStringLiteral(" ORDER BY ID_REGISTRO_ABATE DESC"));
    }

    // The weighing class of the species, which a registration looks up.
    void classificacaoPesagem() {
        linhas.insert(QStringLiteral("VEXOR_PEC.CLASSIFICACAO_PESAGEM"), {{"ID_CLASSIFICACAO_PESAGEM", 1},
                                                                          {"CODIGO_EMPRESA", 1},
                                                                          {"ID_ESPECIE_GADO", 1},
                                                                          {"DESCRICAO", "BOI"}});
    }

    int etiquetas = 0;
    bool falhaEtiqueta = false;
};

// One missing precondition: preparar spoils a screen that would otherwise register, and the rest
// is what the operator must then see, including the key of the step to return to.
struct Parada {
    const char* nome;
    std::function<void(StationContext&, Registro&)> preparar;
    const char* mensagem;
    Rgb cor;
    int passo;
};

TEST_F(Registro, CadaCondicaoQueFaltaParaComMensagemCorEPassoSemGravarNada) {
    // The checks stop at the first failure, so each case has to satisfy those that come before its
    // own. That is why some cases set parameters unrelated to the message they expect.
    const Parada casos[] = {
        {"sem lote", [](StationContext& c, Registro&) { c.operacaoTela.selecionouLoteAbate = false; },
         "Selecione o LOTE para poder CONFIRMAR!", cores::branco, VK_F3},
        {"sem brinco", [](StationContext& c, Registro&) { c.operacaoTela.leuBrinco = false; },
         "Informe o BRINCO para poder CONFIRMAR!", cores::branco, VK_F2},
        {"brinco curto",
         [](StationContext& c, Registro&) { c.RegistroAbate.numeroBrinco = QStringLiteral(" 1 "); },
         "Informe o BRINCO para poder CONFIRMAR!", cores::branco, VK_F2},
        {"sem crachá",
         [](StationContext& c, Registro&) {
             // Point 1 with method C makes the badge compulsory. The flag leuCracha is not set in
             // the new context, so the confirmation goes back to F4.
             c.Parametros.pontoLeituraCracha = 1;
             c.Parametros.metodoIdentificaAnimalAbate = QStringLiteral("C");
         },
         "Informe o CRACHÁ para poder CONFIRMAR!", cores::branco, VK_F4},
        {"crachá ?",
         [](StationContext& c, Registro&) {
             c.Parametros.pontoLeituraCracha = 1;
             c.Parametros.metodoIdentificaAnimalAbate = QStringLiteral("C");
             // The flag alone is not enough: a question mark as the badge number still counts as
             // no badge.
             c.operacaoTela.leuCracha = true;
             c.RegistroAbate.numeroCracha = QStringLiteral("?");
         },
         "Informe o CRACHÁ para poder CONFIRMAR!", cores::branco, VK_F4},
        {"sem sexo",
         [](StationContext& c, Registro&) {
             // With point 1 but without method C the confirmation passes the badge check and
             // reaches the sex.
             c.Parametros.pontoLeituraCracha = 1;
             c.RegistroAbate.sexo.value = Value();
         },
         "Informe o SEXO para poder CONFIRMAR!", cores::branco, VK_F5},
        {"sem idade",
         [](StationContext& c, Registro&) {
             c.Parametros.pontoLeituraCracha = 1;
             c.RegistroAbate.idade.idFaixa = Value();
             // Blanks count as nothing typed, which asks for the age; the next case types
             // something and gets a different message for the same step.
             c.ui[QStringLiteral("edtIdade")].text = QStringLiteral("  ");
         },
         "Informe a IDADE para poder CONFIRMAR!", cores::branco, VK_F6},
        {"idade não cadastrada",
         [](StationContext& c, Registro&) {
             c.Parametros.pontoLeituraCracha = 1;
             c.RegistroAbate.idade.idFaixa = Value();
             // Only a band with code 2 was seeded here, so 9 is typed but matches none.
             c.ui[QStringLiteral("edtIdade")].text = QStringLiteral("9");
         },
         "IDADE informada não cadastrada!!", cores::branco, VK_F6},
        {"sem raça", [](StationContext& c, Registro&) { c.Parametros.obriga_raca_primeiro_ponto = 1; },
         "Informe a RAÇA para poder CONFIRMAR!", cores::branco, VK_F7},
        {"sem gênero", [](StationContext& c, Registro&) { c.Parametros.informa_genero_primeiro_ponto = 1; },
         "Informe o GÊNERO para poder CONFIRMAR!", cores::branco, VK_F9},
        {"gênero sem classificação",
         [](StationContext& c, Registro& t) {
             c.Parametros.informa_genero_primeiro_ponto = 1;
             // The species stays valid and just loses its weighing class, which separates this
             // message from the one for a missing gender. The loop puts the class back afterwards.
             t.executar("DELETE FROM VEXOR_PEC.CLASSIFICACAO_PESAGEM");
             c.RegistroAbate.especie.idEspecieGado = 1;
         },
         "Não existe Classificação Pesagem para o Gênero Selecionado!", cores::vermelho, VK_F9},
        {"sexo do gênero",
         [](StationContext& c, Registro&) {
             c.Parametros.informa_genero_primeiro_ponto = 1;
             c.RegistroAbate.especie.idEspecieGado = 1;
             // Species 1 exists and has its class, so the check that fails is the comparison of
             // its sex with the F typed here.
             c.RegistroAbate.sexo.value = QStringLiteral("F");
         },
         "Sexo informado difere do Sexo do Gênero Selecionado!", cores::vermelho, VK_F5},
        {"sem carimbo", [](StationContext& c, Registro&) { c.Parametros.informar_veiculo_ponto1 = 1; },
         "Informe o CARIMBO para poder CONFIRMAR!", cores::vermelho, VK_F10},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new context per case keeps the parameters of one case, such as a compulsory breed,
        // from stopping the next. It also loses what the fixture had set, so the controller,
        // company, date and label hook are given again.
        ctx = std::make_unique<StationContext>(conn, modal);
        instalarControlador(*ctx);
        ctx->Parametros.defaultCompany = 1;
        ctx->setDataAbate(hoje);
        ctx->imprimirEtiqueta = [](StationContext&) {};
        animal(QStringLiteral("BR0001"));
        // Starting values that no case expects: if the confirmation left the step or the message
        // alone, the comparisons below would fail.
        ctx->operacaoTela.atalhoAcionado = VK_F12;
        ctx->ui.mensagem(QStringLiteral("antes"));
        caso.preparar(*ctx, *this);
        btnConfirmaClick(*ctx);
        EXPECT_EQ(ctx->ui.textoMensagem(), QString::fromUtf8(caso.mensagem));
        EXPECT_TRUE(ctx->ui[QStringLiteral("lblMensagem")].fontColor == caso.cor);
        EXPECT_EQ(ctx->operacaoTela.atalhoAcionado, caso.passo);
        EXPECT_EQ(contar("REGISTRO_ABATE"), 0);
        EXPECT_FALSE(conn.inTransaction());
        // Deleted and inserted again because one case removes the row; inserting without the
        // delete would repeat id 1 in the other cases.
        sql("DELETE FROM VEXOR_PEC.CLASSIFICACAO_PESAGEM");
        classificacaoPesagem();
    }
}

TEST_F(Registro, TagRfidJaLidaNoLoteParaSemGravar) {
    // The arguments are the id, the lot and the slaughter sequence. This row plays the animal
    // registered earlier in the lot.
    registro(500, 10, 1);
    // No condition is needed, since the table holds just the row above.
    sql("UPDATE VEXOR_PEC.REGISTRO_ABATE SET TAG_RFID = 'TAG-1'");
    ctx->parametroPeriferico.AtivaLeitor2 = 1;
    ctx->RegistroAbate.tagRFID = QStringLiteral("TAG-1");
    btnConfirmaClick(*ctx);
    EXPECT_EQ(ctx->ui.textoMensagem(), QStringLiteral("O Identificador RFID já foi lido neste lote!"));
    EXPECT_TRUE(ctx->operacaoTela.erroLeituraRFID);
    // The one row is the one planted before the confirmation, so nothing was added.
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
}

// Another station registered the animal between this station's read and its F12: the
// registration asks the read's rules again under its lock, writes nothing, prints no label and
// shows what the read shows of an animal already registered. What the rules let through still
// registers.
TEST_F(Registro, AnimalRegistradoPorOutraEstacaoDepoisDaLeituraNaoSeRegistraDeNovo) {
    // A second lot, so that a registration can sit in another lot than the one on screen.
    lote(11, 2, 10);
    ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
    // The cases come in contrasting pairs: a known document is refused even from another lot,
    // while a bare ear tag is refused only within its own lot and day. If this animal has a
    // document, an equal tag number on a row without that document does not block it.
    const struct Caso {
        const char* nome;
        std::function<void(StationContext&)> animal;
        const char* outraEstacao; // the other station's registration (id 500), as it was written
        JaRegistrado regra;       // Nao: this one registers
        const char* mensagem;
        int passo;
    } casos[] = {
        {"the document, in another lot", [](StationContext& c) { c.RegistroAbate.DIA.idDIA = 77; },
         "UPDATE VEXOR_PEC.REGISTRO_ABATE SET ID_DIA = 77, ID_LOTE_ABATE = 11", JaRegistrado::Documento,
         "Brinco já foi lido", VK_F2},
        {"the ear tag of an animal without document, in the lot", [](StationContext&) {},
         "UPDATE VEXOR_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'BR0001'", JaRegistrado::Brinco,
         "Brinco já foi lido", VK_F2},
        {"the same ear tag in another lot", [](StationContext&) {},
         "UPDATE VEXOR_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'BR0001', ID_LOTE_ABATE = 11",
         JaRegistrado::Nao, "CONFIRMADO!", VK_F2},
        {"the same ear tag on another day", [](StationContext&) {},
         "UPDATE VEXOR_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'BR0001', DATA_ABATE = DATA_ABATE - 1",
         JaRegistrado::Nao, "CONFIRMADO!", VK_F2},
        {"the document found, registered under another number",
         [](StationContext& c) { c.RegistroAbate.DIA.idDIA = 78; },
         "UPDATE VEXOR_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'BR0001'", JaRegistrado::Nao, "CONFIRMADO!",
         VK_F2},
        {"the badge, on the date",
         [](StationContext& c) {
             // The badge rule needs the badge method and the reading point, which the start of the
             // loop sets back for other cases.
             c.Parametros.metodoIdentificaAnimalAbate = QStringLiteral("C");
             c.Parametros.pontoLeituraCracha = 1;
             c.RegistroAbate.numeroCracha = QStringLiteral("C-9");
         },
         "UPDATE VEXOR_PEC.REGISTRO_ABATE SET CRACHA = 'C-9'", JaRegistrado::Cracha,
         "Crachá já lido nesta data de abate (10/03/2026) !", VK_F4},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Rows and the fields changed by earlier cases are put back first, because the context is
        // shared by the whole table.
        sql("DELETE FROM VEXOR_PEC.REGISTRO_ABATE");
        ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
        ctx->Parametros.pontoLeituraCracha = Value();
        animal(QStringLiteral("BR0001"));
        ctx->RegistroAbate.DIA.idDIA = Value();
        ctx->RegistroAbate.numeroCracha = Value();
        // Set in every case so that finding it false later shows that the badge refusal cleared
        // it.
        ctx->operacaoTela.leuCracha = true;
        caso.animal(*ctx);
        // The read found nothing; the other station's F12 came after it.
        registro(500, 10, 1);
        // The update has no condition: the table was emptied above, so it changes row 500 alone.
        sql(caso.outraEstacao);
        const int antes = etiquetas;
        btnConfirmaClick(*ctx);
        EXPECT_EQ(ctx->ui.textoMensagem(), QString::fromUtf8(caso.mensagem));
        EXPECT_EQ(ctx->operacaoTela.atalhoAcionado, caso.passo);
        EXPECT_FALSE(conn.inTransaction());
        // When no rule applies there are two rows, the planted one and the new one, and one more
        // label. The remaining expectations describe a refusal, hence the continue.
        if (caso.regra == JaRegistrado::Nao) {
            EXPECT_EQ(contar("REGISTRO_ABATE"), 2);
            EXPECT_EQ(etiquetas, antes + 1);
            continue;
        }
        EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
        EXPECT_EQ(contar("HISTORICO_ANOMALIA"), 0);
        EXPECT_EQ(etiquetas, antes) << "no label";
        // Being already registered is an answer for the operator and not a technical failure, so
        // that line stays empty.
        EXPECT_TRUE(ctx->ui.textoMensagemTecnica().isEmpty()) << ctx->ui.textoMensagemTecnica().toStdString();
        EXPECT_FALSE(ctx->ui.controls[QStringLiteral("btnConfirma")].enabled);
        // Just the reading that clashed is dropped: a repeated badge clears the badge, and a
        // repeated document or ear tag clears the tag, so the operator repeats one step.
        if (caso.regra == JaRegistrado::Cracha) {
            EXPECT_FALSE(ctx->operacaoTela.leuCracha);
            EXPECT_TRUE(ctx->RegistroAbate.numeroCracha.isNull());
        } else {
            EXPECT_FALSE(ctx->operacaoTela.leuBrinco);
        }
    }
}

// The registration's own answer, rule by rule, the RFID tag included (the confirmation asks for
// the tag before the transaction too, so only a station in between finds it there).
TEST_F(Registro, RegistroDizQualRegraAchouOAnimalJaRegistrado) {
    // The animal carries a tag, a badge and an ear tag at once, so whichever of them the other
    // station stored can be matched.
    ctx->parametroPeriferico.AtivaLeitor2 = 1;
    ctx->RegistroAbate.tagRFID = QStringLiteral("TAG-1");
    ctx->RegistroAbate.numeroCracha = QStringLiteral("C-1");
    registro(500, 10, 1);
    // The updates build on one another: each clears the column matched before it and sets the
    // next, leaving one match at a time. Reordering the entries would let an earlier value answer
    // for a later rule.
    const struct {
        const char* outraEstacao;
        JaRegistrado regra;
    } casos[] = {
        {"UPDATE VEXOR_PEC.REGISTRO_ABATE SET TAG_RFID = 'TAG-1'", JaRegistrado::TagRFID},
        {"UPDATE VEXOR_PEC.REGISTRO_ABATE SET TAG_RFID = NULL, CRACHA = 'C-1'", JaRegistrado::Cracha},
        {"UPDATE VEXOR_PEC.REGISTRO_ABATE SET CRACHA = NULL, NUMERO_BRINCO = 'BR0001'", JaRegistrado::Brinco},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.outraEstacao);
        sql(caso.outraEstacao);
        // Both ways of drawing the sequence carry the question: the day's and the lot's.
        for (const bool doLote : {false, true}) {
            // Taken again in each pass, then switched between the day's sequence and the lot's,
            // because the two are drawn in different ways and both must ask the question.
            AbateARegistrar abate = AbateDaTela(*ctx);
            abate.sequencia.doLote = doLote;
            AbateRegistrado feito;
            try {
                RegistrarAbate(conn, abate, feito);
                // Reached only if the call returns normally. An exception of another type is not
                // caught here and fails the test too.
                ADD_FAILURE() << "registered again";
            } catch (const AnimalJaRegistrado& e) {
                EXPECT_EQ(int(e.regra), int(caso.regra));
            }
            // The exception must leave no open transaction, or the next pass would start inside
            // it.
            EXPECT_FALSE(conn.inTransaction());
            EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
        }
    }
}

TEST_F(Registro, ConfirmacaoGravaCadaColunaEPassaAoProximoAnimal) {
    // The optional fields that animal leaves alone are filled with distinct values where possible,
    // so a value written to the wrong column shows up below.
    auto& r = ctx->RegistroAbate;
    r.raca.idRaca = 3;
    r.especie.idEspecieGado = 1;
    r.idLinhaAbate = 2;
    r.id_recebimento_gado = 10;
    r.tagRFID = QStringLiteral("TAG-9");
    r.numeroCracha = QStringLiteral("C-77");
    // The exact months are stored beside the band: 18 goes to IDADE_MESES, while the band 13 to 24
    // goes to ID_IDADE as 1.
    r.idade.meses = 18;
    ctx->operacaoTela.brincoManual = 1;
    btnConfirmaClick(*ctx);
    // An assertion and not an expectation, since the field checks below need a row; on failure it
    // prints the technical message.
    ASSERT_EQ(contar("REGISTRO_ABATE"), 1) << ctx->ui.textoMensagemTecnica().toStdString();
    db::Query q(conn, QStringLiteral("SELECT * FROM VEXOR_PEC.REGISTRO_ABATE"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("CODIGO_EMPRESA")).toInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("DATA_ABATE")).toDateTime().date(), hoje);
    EXPECT_EQ(q.field(QStringLiteral("NUMERO_BRINCO")).toString(), QStringLiteral("BR0001"));
    EXPECT_EQ(q.field(QStringLiteral("CRACHA")).toString(), QStringLiteral("C-77"));
    EXPECT_EQ(q.field(QStringLiteral("ID_LOTE_ABATE")).toInt(), 10);
    // First registration of the day, so the sequence starts at 1.
    EXPECT_EQ(q.field(QStringLiteral("SEQUENCIA_ABATE")).toInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("SEXO")).toString(), QStringLiteral("M"));
    EXPECT_EQ(q.field(QStringLiteral("ID_IDADE")).toInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("IDADE_MESES")).toInt(), 18);
    EXPECT_EQ(q.field(QStringLiteral("ID_RACA")).toInt(), 3);
    // BR0001 is not one of the identification codes, and the result is EX; a later test shows a
    // code giving NR.
    EXPECT_EQ(q.field(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString(), QStringLiteral("EX"));
    EXPECT_EQ(q.field(QStringLiteral("MANUAL")).toInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("ID_LINHA_ABATE")).toInt(), 2);
    EXPECT_EQ(q.field(QStringLiteral("ID_ESPECIE")).toInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("ID_RECEBIMENTO_GADO")).toInt(), 10);
    EXPECT_EQ(q.field(QStringLiteral("TAG_RFID")).toString(), QStringLiteral("TAG-9"));
    // No typification or quality was entered, so both are stored as null and not as 0.
    EXPECT_TRUE(q.field(QStringLiteral("ID_TIPIFICACAO")).isNull());
    EXPECT_TRUE(q.field(QStringLiteral("ID_QUALIDADE")).isNull());
    EXPECT_EQ(ctx->ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
    EXPECT_EQ(ctx->operacaoTela.atalhoAcionado, VK_F2);
    // The ear tag flag is down again: the screen is already waiting for the next animal.
    EXPECT_FALSE(ctx->operacaoTela.leuBrinco);
    EXPECT_EQ(etiquetas, 0); // identified by badge: no label here
    EXPECT_FALSE(conn.inTransaction());
}

TEST_F(Registro, CrachaComSequenciaDeQuatroDigitosQuandoAEtiquetaEImpressaAqui) {
    // With this point and method the badge number is not read but made from the slaughter
    // sequence.
    ctx->Parametros.pontoLeituraCracha = 1;
    ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
    // Four digits is a minimum, not a limit: after 6 comes 7, stored as 0007, while after 12344
    // comes 12345, stored whole.
    for (int anterior : {6, 12344}) {
        SCOPED_TRACE(anterior);
        sql("DELETE FROM VEXOR_PEC.REGISTRO_ABATE");
        // The previous animal fixes the last sequence of the day. Its id is placed high, 900006 or
        // 912344, to stay clear of those drawn from the database sequence.
        registro(900000 + anterior, 10, anterior);
        animal(QStringLiteral("BR") + QString::number(anterior));
        btnConfirmaClick(*ctx);
        EXPECT_EQ(
            coluna("CRACHA", anterior == 6 ? "SEQUENCIA_ABATE = 7" : "SEQUENCIA_ABATE = 12345").toString(),
            anterior == 6 ? QStringLiteral("0007") : QStringLiteral("12345"));
        EXPECT_EQ(ctx->ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
    }
    EXPECT_EQ(etiquetas, 2);
}

TEST_F(Registro, CodigoSbGravadoComoNaoRastreadoEComEtiqueta) {
    ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
    // SB is in SiglaRastreabilidade, so it is an identification code and not a tag number. It is
    // kept as typed in NUMERO_BRINCO, while the result becomes NR.
    animal(QStringLiteral("SB"));
    btnConfirmaClick(*ctx);
    EXPECT_EQ(coluna("RESULTADO_CLASSIFICACAO").toString(), QStringLiteral("NR"));
    EXPECT_EQ(coluna("NUMERO_BRINCO").toString(), QStringLiteral("SB"));
    EXPECT_EQ(etiquetas, 1);
}

TEST_F(Registro, SequenciaPorLoteEPorDia) {
    auto& c = *ctx;
    auto& r = c.RegistroAbate;
    // Removes the lots of the fixture, from the rows that refer to others up to the orders, so
    // that just the three lots below shape the blocks.
    sql("DELETE FROM VEXOR_PEC.LOTE_ABATE_CURRAL");
    sql("DELETE FROM VEXOR_PEC.LOTE_ABATE");
    sql("DELETE FROM VEXOR_PEC.ITEM_RECEBIMENTO_GADO");
    sql("DELETE FROM VEXOR_PEC.RECEBIMENTO_GADO");
    sql("DELETE FROM VEXOR_PEC.ORDEM_COMPRA_GADO");
    lote(1, 1, 10);
    lote(2, 2, 20);
    lote(3, 3, 5);
    // Reserves each lot a block as long as its heads, in the order of the day. Lots of 10, 20 and
    // 5 heads start at 1, then 1 + 10 = 11, then 11 + 20 = 31.
    c.Parametros.buscaSequenciaRastreabilidade = 1;
    // Changes the chosen lot on the shared screen record and reads back the sequence calculated
    // for it.
    const auto seq = [&](int idLote) {
        r.idLoteAbate = idLote;
        CalcularSequenciaAbate(c);
        return r.sequenciaAbate.toInt();
    };
    EXPECT_EQ(seq(1), 1);
    EXPECT_EQ(seq(2), 11);
    EXPECT_EQ(seq(3), 31);
    EXPECT_EQ(seq(99), 0); // not among the day's purchase orders
    for (int s = 1; s <= 10; ++s)
        registro(100 + s, 1, s);
    // With 1 to 10 taken, the next number follows the last one used and is not held to the lot's
    // ten heads.
    EXPECT_EQ(seq(1), 11); // past the end of its block
    EXPECT_EQ(c.ui[QStringLiteral("lblDescricaoSeqAbate")].text, QStringLiteral("11"));

    // Without blocks the sequence follows the highest one of the day.
    c.Parametros.buscaSequenciaRastreabilidade = 0;
    sql("DELETE FROM VEXOR_PEC.REGISTRO_ABATE");
    EXPECT_EQ(seq(1), 1); // first of the day
    // Three rows to tell the filters apart: 40 from company 2, 7 from company 1, and 90 from
    // company 1 on the previous day. Counting per company gives 7 + 1 = 8.
    registro(200, 1, 40, 2);
    registro(201, 1, 7, 1);
    registro(202, 1, 90, 1, hoje.addDays(-1));
    EXPECT_EQ(seq(1), 8); // per company
    // Now company 2 counts as well, so 40 + 1 = 41; the 90 stays out, because the date still
    // applies.
    c.Parametros.tipo_sequencia_abate = QStringLiteral("D");
    EXPECT_EQ(seq(1), 41); // every company of the day
}

TEST_F(Registro, ErroNaTransacaoDesfazTudoEMantemOAnimal) {
    // A rejected insert: the identifier the sequence gives next is taken.
    const Value proximo =
        db::selectValue(conn, QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL FROM DUAL"));
    // The query above used up one number, so the registration will draw the following one, and
    // this row already holds it. Its sequence 50 also makes the next one 51.
    registro(proximo.toInt() + 1, 10, 50);
    // An anomaly to validate and marked as disqualifying writes a history row when the
    // registration succeeds, as the end of this test shows, so its absence after the error means
    // something.
    ctx->RegistroAbate.anomalias.DIA.desclassificado = true;
    ctx->RegistroAbate.anomalias.DIA.validar = true;
    btnConfirmaClick(*ctx);
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
    EXPECT_EQ(contar("HISTORICO_ANOMALIA"), 0);
    // The database's English told in Portuguese, its words kept for the IT staff.
    EXPECT_TRUE(ctx->ui.textoMensagemTecnica().startsWith(
        QStringLiteral("Mensagem Técnica: Já existe um registro com a mesma chave")))
        << ctx->ui.textoMensagemTecnica().toStdString();
    // These are SQLite's own words for a duplicate key.
    EXPECT_TRUE(ctx->ui.textoMensagemTecnica().contains(QStringLiteral("UNIQUE constraint failed")))
        << ctx->ui.textoMensagemTecnica().toStdString();
    EXPECT_NE(ctx->ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
    // The animal stays on the screen after the error, so F12 can simply be pressed again.
    EXPECT_EQ(ctx->RegistroAbate.numeroBrinco.toString(), QStringLiteral("BR0001"));
    EXPECT_FALSE(conn.inTransaction());

    // The same animal confirmed again once the conflict is gone.
    sql("DELETE FROM VEXOR_PEC.REGISTRO_ABATE");
    btnConfirmaClick(*ctx);
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
    // This time the history row is stored along with the registration.
    EXPECT_EQ(contar("HISTORICO_ANOMALIA"), 1);
    EXPECT_EQ(ctx->ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
}

TEST_F(Registro, OServicoGravaORegistroQueRecebeSemLerATela) {
    // A copy of what the screen holds now; the changes made right after must not reach it.
    const AbateARegistrar abate = AbateDaTela(*ctx);
    // The screen moves on: the service reads only its record.
    animal(QStringLiteral("BR0002"));
    // Lot 11 and tag BR0002 would appear in the stored row if the service looked at the context.
    ctx->RegistroAbate.idLoteAbate = 11;

    // A rejected insert (the identifier the sequence gives next is taken): nothing stays, and the
    // result says what was drawn before it.
    const Value proximo =
        db::selectValue(conn, QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL FROM DUAL"));
    registro(proximo.toInt() + 1, 10, 50);
    AbateRegistrado falhou;
    // The result goes out through a parameter and not as a return value, so it can still be read
    // after the exception.
    EXPECT_ANY_THROW(RegistrarAbate(conn, abate, falhou));
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
    EXPECT_FALSE(conn.inTransaction());
    // The planted row has sequence 50, so 51 had been drawn; the id is the one that clashed.
    EXPECT_EQ(falhou.sequenciaAbate.toInt(), 51);
    EXPECT_EQ(falhou.idRegistroAbate.toInt(), proximo.toInt() + 1);

    // Removes the clash and also the sequence 50, so the next attempt starts at 1 again.
    sql("DELETE FROM VEXOR_PEC.REGISTRO_ABATE");
    AbateRegistrado feito;
    RegistrarAbate(conn, abate, feito);
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
    // Tag and lot come from the copy, not from the changed screen.
    EXPECT_EQ(coluna("NUMERO_BRINCO").toString(), QStringLiteral("BR0001"));
    EXPECT_EQ(coluna("ID_LOTE_ABATE").toInt(), 10);
    EXPECT_EQ(coluna("SEQUENCIA_ABATE").toInt(), 1);
    // The id reported to the caller must be the one stored, because the result is the caller's
    // link to the new row.
    EXPECT_EQ(coluna("ID_REGISTRO_ABATE").toInt(), feito.idRegistroAbate.toInt());
    EXPECT_EQ(feito.sequenciaAbate.toInt(), 1);
    EXPECT_EQ(feito.resultadoClassificacao.toString(), QStringLiteral("EX"));
    EXPECT_TRUE(feito.sequenciaCompleta);
    EXPECT_FALSE(feito.numeroBrinco); // the company's country keeps the ear tag
    // The screen is told nothing: applying the result is the confirmation's.
    EXPECT_TRUE(ctx->RegistroAbate.idRegistroAbate.isNull());
    EXPECT_EQ(ctx->RegistroAbate.numeroBrinco.toString(), QStringLiteral("BR0002"));
}

TEST_F(Registro, FalhaDoServicoDesfazORegistroEOHistorico) {
    // Service configured but without an address: the correlation raises.
    linhas.insert(QStringLiteral("VEXOR_MAT.INTEGRACAO_API"),
                  {{"ID_INTEGRACAO_API", 1}, {"NOME", "ECOTRACE"}});
    // As in the insert error, this makes a history row due, so finding none shows that the history
    // was undone with the registration.
    ctx->RegistroAbate.anomalias.DIA.desclassificado = true;
    ctx->RegistroAbate.anomalias.DIA.validar = true;
    btnConfirmaClick(*ctx);
    // The correlation fails before the commit, so the insert that preceded it is rolled back.
    EXPECT_EQ(contar("REGISTRO_ABATE"), 0);
    EXPECT_EQ(contar("HISTORICO_ANOMALIA"), 0);
    EXPECT_EQ(ctx->ui.textoMensagem(), QStringLiteral("Falha na Integração Ecotrace - Correlacionamento"));
    EXPECT_TRUE(ctx->ui[QStringLiteral("lblMensagem")].fontColor == cores::vermelho);
    // The step stays on F12, so the operator can confirm the same animal again.
    EXPECT_EQ(ctx->operacaoTela.atalhoAcionado, VK_F12);
    EXPECT_TRUE(ctx->ui.textoMensagemTecnica().startsWith(QStringLiteral("Mensagem Técnica: ")));
    EXPECT_FALSE(conn.inTransaction());
}

// The service answers (HTTP 200) but refuses the correlation: the registration and its label stand,
// and the technical line says so in red, with the service's words, so the operator calls the office.
TEST_F(Registro, RecusaDoServicoApareceEmVermelhoEORegistroFica) {
    if (!QFileInfo::exists(pcr1::test::binDir() + QStringLiteral("/pcr1-fake-ecotrace")))
        GTEST_SKIP() << "pcr1-fake-ecotrace not found in " << pcr1::test::binDir();
    servicoDeCorrelacao(QString());
    ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
    // What the technical line quotes depends on the reply: the msg of a JSON body, or the body
    // itself when it is plain text. A success sent as the string "false" counts as a refusal too.
    const struct {
        const char* resposta; // the fake service's behaviour
        const char* tecnica;  // the technical line after "CONFIRMADO!"
        const char* situacao; // the line of the integration log
    } casos[] = {
        {"fail", "Serviço recusou: Registro recusado pelo servico", "Falha na Execução"},
        {"json:{\"msg\":\"Sequencial fora da escala\",\"success\":\"false\"}",
         "Serviço recusou: Sequencial fora da escala", "Falha na Execução"},
        {"text:Servico em manutencao", "Serviço recusou: Servico em manutencao", "Falha na Execução"},
        {"ok", "", "Executada"},
    };
    // Rows are not deleted between cases, so this is both the expected count and the part that
    // makes the ear tags differ.
    int registros = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.resposta);
        // The service starts anew for each case in its own directory, so its certificate and port
        // change, and both must be given to the integration before the confirmation.
        QTemporaryDir dir;
        ServicoFalso servico;
        QString erro;
        const int porta = servico.iniciar(
            dir, QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate=") + QString::fromUtf8(caso.resposta),
            &erro);
        // A port of 0 or less means the service did not start, and erro says why.
        ASSERT_GT(porta, 0) << erro.toStdString();
        integration::setEcoTraceCaFile(dir.filePath(QStringLiteral("cert/cert.pem")));
        sql("UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :U",
            {{QStringLiteral("U"), QStringLiteral("https://127.0.0.1:%1").arg(porta)}});
        // Emptied so that the log line read at the end belongs to this case.
        sql("DELETE FROM VEXOR_MAT.INTEGRACAO_LOG");
        animal(QStringLiteral("BR10%1").arg(registros));
        ctx->RegistroAbate.especie.idEspecieGado = 1;
        const int antes = etiquetas;
        btnConfirmaClick(*ctx);
        EXPECT_EQ(ctx->ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
        // The registration stands in the refused cases as well, so the count grows by one on each
        // pass.
        EXPECT_EQ(contar("REGISTRO_ABATE"), ++registros);
        EXPECT_EQ(etiquetas, antes + 1);
        EXPECT_EQ(ctx->ui.textoMensagemTecnica(), QString::fromUtf8(caso.tecnica));
        // An accepted correlation leaves the line empty, so there is no colour to check.
        if (*caso.tecnica) {
            EXPECT_TRUE(ctx->ui[QStringLiteral("lblMensagemTecnica")].fontColor == cores::vermelho);
        }
        EXPECT_EQ(
            db::selectValue(conn, QStringLiteral("SELECT SITUACAO FROM VEXOR_MAT.INTEGRACAO_LOG")).toString(),
            QString::fromUtf8(caso.situacao));
    }
    // The setting lives outside the fixture and points into a directory that is gone by now, so it
    // is cleared for the tests that follow.
    integration::setEcoTraceCaFile(QString());
}

TEST_F(Registro, ErroDaEtiquetaNaoRegistraDuasVezes) {
    // Method E makes this station print the label, so the failure below has a label to hit.
    ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
    falhaEtiqueta = true;
    btnConfirmaClick(*ctx);
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1); // committed before the label
    EXPECT_EQ(ctx->ui.textoMensagemTecnica(),
              QStringLiteral(
                  "Mensagem Técnica: Impressora desligada - imprima a etiqueta em \"Ultima Etiqueta\"."));
    EXPECT_NE(ctx->ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
    EXPECT_EQ(ctx->ui[QStringLiteral("edtBrinco")].text, QStringLiteral("BR0001")); // still on the screen

    falhaEtiqueta = false;
    // The screen still shows the animal although its row is committed. The confirmation must
    // recognise it and add no second row.
    btnConfirmaClick(*ctx); // F12 again on the same animal
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
    EXPECT_TRUE(ctx->ui.textoMensagem().startsWith(QStringLiteral("Animal já registrado")))
        << ctx->ui.textoMensagem().toStdString();
    // The one attempt is the one that failed: the second F12 does not try to print, and leaves
    // that to "Ultima Etiqueta".
    EXPECT_EQ(etiquetas, 1);

    animal(QStringLiteral("BR0002")); // the next ear tag is registered normally
    btnConfirmaClick(*ctx);
    EXPECT_EQ(contar("REGISTRO_ABATE"), 2);
    EXPECT_EQ(ctx->ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
}

// A label stopped after the commit (a notice of the layout, or an error) used to leave "Brinco OK"
// on the main line: nothing said the animal was registered nor how to get its label.
TEST_F(Registro, EtiquetaQueNaoSaiDepoisDoRegistroDizQueORegistroFoiFeitoEComoImprimir) {
    ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
    // The reason reaches the operator by two routes: an exception from the label hook, or a notice
    // shown by the layout code. Both must end in the same two lines on the screen.
    struct Caso {
        const char* nome;
        const char* brinco;
        std::function<void(StationContext&)> preparar;
        QString motivo;
    } casos[] = {
        {"erro da impressora", "BR0001", [this](StationContext&) { falhaEtiqueta = true; },
         QStringLiteral("Impressora desligada")},
        {"layout inativo (aviso)", "BR0002",
         [](StationContext& c) {
             // Puts the actual label routine in place of the fixture's hook, so the failure flag
             // left on by the first case no longer plays a part.
             c.imprimirEtiqueta = PrintSlaughterLabel;
             c.Parametros.idLayoutEtqIdentificaAbate = 1;
             // The layout number is known but marked inactive, which stops the label with a
             // notice.
             c.Parametros.layout_etiqueta_ativo = 0;
         },
         QStringLiteral("O Layout (1) parametrizado nos Parâmetros de Compra Gado, encontrasse \"Inativo\", "
                        "alterar o Layout no cadastro de Parâmetros de Compra Gado!")},
    };
    // Works as row count and slaughter sequence together, since these are the first two
    // registrations of the day.
    int sequencia = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        animal(QString::fromLatin1(caso.brinco));
        // An older message, so the test notices if the main line were left unchanged.
        ctx->ui.mensagem(QStringLiteral("Brinco OK"));
        caso.preparar(*ctx);
        btnConfirmaClick(*ctx);
        ++sequencia;
        EXPECT_EQ(contar("REGISTRO_ABATE"), sequencia);
        EXPECT_EQ(ctx->ui.textoMensagem(),
                  QStringLiteral("REGISTRADO na sequência %1 - ETIQUETA NÃO IMPRESSA!").arg(sequencia));
        EXPECT_TRUE(ctx->ui[QStringLiteral("lblMensagem")].fontColor == cores::vermelho);
        EXPECT_EQ(ctx->ui.textoMensagemTecnica(),
                  QStringLiteral("Mensagem Técnica: ") + caso.motivo +
                      QStringLiteral(" - imprima a etiqueta em \"Ultima Etiqueta\"."));
    }
    // Just the inactive layout opens a notice; the printer error is told on the screen alone.
    EXPECT_EQ(modal.notices, QStringList{casos[1].motivo});
}

TEST_F(Registro, LeitorDeTecladoVoltaAoBrincoEmTodaTentativa) {
    // With reader type L the readings are typed into the focused field, so the focus must return
    // to the ear tag even when the confirmation stops. Otherwise the next reading would land
    // elsewhere.
    ctx->Parametros.tipo_leitor = QStringLiteral("L");
    ctx->Parametros.informar_veiculo_ponto1 = 1;
    // Emptied so that the focus found afterwards was set by the confirmation.
    ctx->ui.focus.clear();
    btnConfirmaClick(*ctx); // stopped at the stamp
    EXPECT_EQ(contar("REGISTRO_ABATE"), 0);
    // Without this reader type a missing stamp sends the operator to F10.
    EXPECT_EQ(ctx->operacaoTela.atalhoAcionado, VK_F2);
    EXPECT_EQ(ctx->ui.focus, QStringLiteral("edtBrinco"));

    ctx->Parametros.informar_veiculo_ponto1 = 0;
    ctx->ui.focus.clear();
    btnConfirmaClick(*ctx); // registered
    EXPECT_EQ(contar("REGISTRO_ABATE"), 1);
    EXPECT_EQ(ctx->operacaoTela.atalhoAcionado, VK_F2);
    EXPECT_EQ(ctx->ui.focus, QStringLiteral("edtBrinco"));
}

// A station far from its database answers "CONFIRMADO!" as soon as the registration is committed;
// the next animal's preparation and the day's grid come after, and before anything the operator does
// next, so no step meets the animal just registered or a grid without it.
TEST_F(Registro, ProximoAnimalEGradeDepoisDaRespostaEAntesDoPassoSeguinte) {
    auto& c = *ctx;
    c.ui[QStringLiteral("pnlSequenciaGerada")].visible = true;
    std::vector<std::function<void()>> agendados;
    // Keeps the deferred work instead of running it, so the test decides whether the operator or
    // the screen comes first.
    c.agendar = [&agendados](std::function<void()> trabalho) { agendados.push_back(std::move(trabalho)); };
    // Three ways to reach the deferred work: pressing a step key, a command coming from the
    // reader, and the screen getting round to the calls it was given.
    const struct {
        const char* como; // what the operator does next
        std::function<void()> fazer;
    } seguintes[] = {
        {"F2",
         [&c] {
             c.operacaoTela.atalhoAcionado = VK_F2;
             ExecutarPasso(c);
         }},
        {"leitura", [&c] { ProcessarLeitura(c, QStringLiteral("F2")); }},
        {"a tela",
         [&agendados] {
             for (auto& t : agendados)
                 t();
         }},
    };
    int registros = 0;
    for (const auto& seguinte : seguintes) {
        SCOPED_TRACE(seguinte.como);
        // Drops the calls of the previous pass, so the count below refers to this confirmation.
        agendados.clear();
        animal(QStringLiteral("BR20%1").arg(registros));
        sql("UPDATE VEXOR_PEC.REGISTRO_ABATE SET ID_IDADE = 1");
        // The number of grid rows before the confirmation; inside the loop this name hides the
        // fixture's row builder.
        const size_t linhas = c.ui.sequenciasGeradas.rows.size();
        btnConfirmaClick(c);
        ASSERT_EQ(contar("REGISTRO_ABATE"), ++registros) << c.ui.textoMensagemTecnica().toStdString();
        EXPECT_EQ(c.ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
        ASSERT_EQ(agendados.size(), 1u); // one call for all of it
        // The answer is already on screen, but the old animal's flag and the old grid are still
        // there: the deferred work has not run.
        EXPECT_TRUE(c.operacaoTela.leuBrinco);
        EXPECT_EQ(c.ui.sequenciasGeradas.rows.size(), linhas);

        seguinte.fazer();
        // Whichever way was taken, the pending work ran first, so the step started from a cleared
        // animal.
        EXPECT_FALSE(c.operacaoTela.leuBrinco);
        EXPECT_EQ(c.operacaoTela.atalhoAcionado, VK_F2);
        ASSERT_EQ(c.ui.sequenciasGeradas.rows.size(), linhas + 1);
        // The newest registration is put at the front, and its first column is the slaughter
        // sequence, which here equals the number of animals registered.
        EXPECT_EQ(c.ui.sequenciasGeradas.rows.front().value(0), QString::number(registros));
        // The screen's own call, coming after, finds nothing left to do.
        for (auto& t : agendados)
            t();
        // A grid row added twice would show here as linhas + 2.
        EXPECT_EQ(c.ui.sequenciasGeradas.rows.size(), linhas + 1);
    }
}

} // namespace
} // namespace pcr1::station::test

namespace pcr1::station::test {
namespace {

// "Sequências Geradas" holds the newest registrations of the date and company; a confirmation
// adds what was registered since (its own and other stations'), and another date reopens it.
TEST_F(Registro, SequenciasGeradasMostramAsMaisNovasEAcrescentamAsNovas) {
    auto& c = *ctx;
    c.ui[QStringLiteral("pnlSequenciaGerada")].visible = true;
    // Every station draws its ids from the registrations' sequence.
    auto id = [this] {
        return db::selectValue(conn, QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL N FROM DUAL"))
            .toInt();
    };
    // More rows than the grid holds, so that its limit is reached.
    for (int i = 1; i <= 150; ++i)
        registro(id(), 10, i);
    registro(id(), 10, 1, 2);                   // another company
    // Both extra rows have sequence 1 and newer ids than the 150 before them; without the company
    // and date filters they would head the list.
    registro(id(), 10, 1, 1, hoje.addDays(-1)); // another day
    sql("UPDATE VEXOR_PEC.REGISTRO_ABATE SET ID_IDADE = 1");
    // Reads the first column of the grid, the slaughter sequence, from top to bottom.
    auto sequencias = [&c] {
        QStringList s;
        for (const QStringList& linha : c.ui.sequenciasGeradas.rows)
            s << linha.value(0);
        return s;
    };

    AtualizarSequenciasGeradas(c);
    // The limit is 100 rows: from 150 down to 150 - 100 + 1 = 51.
    ASSERT_EQ(sequencias().size(), 100);
    EXPECT_EQ(sequencias().first(), QStringLiteral("150"));
    EXPECT_EQ(sequencias().last(), QStringLiteral("51"));

    // Stored without passing through this screen, so the grid can learn of it only at its next
    // update.
    registro(id(), 10, 151); // another station's
    sql("UPDATE VEXOR_PEC.REGISTRO_ABATE SET ID_IDADE = 1");
    btnConfirmaClick(c);
    ASSERT_EQ(c.ui.textoMensagem(), QStringLiteral("CONFIRMADO!"));
    ASSERT_EQ(sequencias().size(), 100);
    // The confirmation drew 152 and brought in the other station's 151 with it, in order.
    EXPECT_EQ(sequencias().mid(0, 3),
              (QStringList{QStringLiteral("152"), QStringLiteral("151"), QStringLiteral("150")}));
    // Two rows came in, so the two oldest, 51 and 52, left, and the grid keeps its 100.
    EXPECT_EQ(sequencias().last(), QStringLiteral("53"));

    // After the change of date nothing of today may remain: the previous day has a single row,
    // with sequence 1.
    c.setDataAbate(hoje.addDays(-1));
    AtualizarSequenciasGeradas(c, true);
    EXPECT_EQ(sequencias(), QStringList{QStringLiteral("1")});
}

} // namespace
} // namespace pcr1::station::test
