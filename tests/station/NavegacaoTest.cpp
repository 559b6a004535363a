/*
 * Checks how the station moves between steps by feeding keys, typed characters and reader codes to
 * FormKeyDown, FormKeyPress and ProcessarLeitura and reading the results back from StationContext.
 * The current step is atalhoAcionado, numbered by function key codes plus special values such as
 * PassoInicio, which ExecutarPasso carries out. A step whose precondition fails shows a message
 * and may move elsewhere, so the step found after a key is often not that key's own. Dialogs take
 * their answers from modal.answers, which must be filled before the input that opens them.
 */
#include "StationFixture.h"

#include "library/U_VEXOR7.h"
#include "station/Navegacao.h"
#include "station/Paineis.h"
#include "station/Parametros.h"
#include "station/Registro.h"

namespace pcr1::station::test {

class Navegacao : public StationDb {
protected:
    void tecla(int key, TShiftState s = {}) { FormKeyDown(*ctx, key, s); }
    // Works on a copy of each character, because FormKeyPress sets the one it consumes to null.
    void caracteres(const QString& texto) {
        for (QChar ch : texto)
            FormKeyPress(*ctx, ch);
    }
    QString msg() const { return ctx->ui.textoMensagem(); }
    int passo() const { return ctx->operacaoTela.atalhoAcionado; }
    // True as soon as one of the eight entry panels is enabled, so a false result means that all
    // of them are disabled.
    bool algumCampoHabilitado() {
        for (const char* p : {"pnlEdtBrinco", "pnlEdtCracha", "pnlEdtSexo", "pnlEdtIdade", "pnlEdtRaca",
                              "pnlEdtDesclassificacao", "pnlEdtTipificacao", "pnlEdtQualidade"})
            if (ctx->ui[QString::fromLatin1(p)].enabled)
                return true;
        return false;
    }
};

// Each step checks its own precondition and falls back with a message.
TEST_F(Navegacao, FallBacksWithoutLotOrEarTag) {
    struct Caso {
        int tecla;
        bool comLote;
        const char* mensagem;
        int passo;
    };
    // F2 needs a lot and sends the user to F3. F6, F7 and F8 need an ear tag and go back to F2. F5
    // shows the same message but stays on its own step.
    const Caso casos[] = {
        {VK_F2, false, "Selecione o Lote para informar o Brinco!", VK_F3},
        {VK_F6, true, "É necessário LER O BRINCO antes !", VK_F2},
        {VK_F7, true, "É necessário LER O BRINCO antes !", VK_F2},
        {VK_F8, true, "É necessário LER O BRINCO antes !", VK_F2},
        {VK_F5, true, "É necessário LER O BRINCO antes !", VK_F5},
    };
    for (const auto& c : casos) {
        // The cases share one context, so the flag is set again each time. The messages are
        // cleared because four cases expect the same text, and a leftover one would let a silent
        // key pass.
        ctx->operacaoTela.selecionouLoteAbate = c.comLote;
        ctx->ui.limparMensagens();
        tecla(c.tecla);
        EXPECT_EQ(msg(), QString::fromUtf8(c.mensagem)) << c.tecla;
        EXPECT_EQ(passo(), c.passo) << c.tecla;
    }
}

TEST_F(Navegacao, F1AndF11HiddenLeaveEveryFieldDisabled) {
    ctx->operacaoTela.selecionouLoteAbate = true;
    ctx->operacaoTela.leuBrinco = true;
    for (int k : {VK_F1, VK_F11}) {
        // F2 enables the ear tag field first, so the check further down proves that F1 or F11
        // disabled it. The empty message and the step equal to the key show that neither fell
        // back.
        tecla(VK_F2);
        ASSERT_TRUE(ctx->ui[QStringLiteral("pnlEdtBrinco")].enabled);
        ctx->ui.limparMensagens();
        tecla(k);
        EXPECT_FALSE(ctx->ui[QStringLiteral("pnlTipificacaoQualidade")].visible);
        EXPECT_FALSE(algumCampoHabilitado());
        EXPECT_EQ(msg(), QString());
        EXPECT_EQ(passo(), k);
    }
}

// Follows a whole cycle: the initial step goes on to F3 with "?" as the lot, and choosing a lot
// goes on to F2 in its waiting state. Pressing F2 there swaps the waiting panel for the editable
// field.
TEST_F(Navegacao, CycleFromShowThroughF3ToTheEarTagStep) {
    lote(11, 1, 10);
    ctx->operacaoTela.atalhoAcionado = PassoInicio;
    ExecutarPasso(*ctx);
    EXPECT_EQ(passo(), VK_F3);
    EXPECT_EQ(ctx->ui[QStringLiteral("pnlAtalhoLote")].color, cores::amareloClaro);
    EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoLote")].text, QStringLiteral("?"));

    modal.answers.push_back(QStringLiteral("row 1"));
    tecla(VK_F3);
    EXPECT_EQ(passo(), VK_F2);
    EXPECT_TRUE(ctx->operacaoTela.selecionouLoteAbate);
    EXPECT_TRUE(ctx->ui[QStringLiteral("pnlAguardandoBrinco")].visible);
    // Animals registered and lot size: none of 10 so far, which also makes the next sequence 1.
    EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoQtd")].text, QStringLiteral("0 - 10"));
    EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoSeqAbate")].text, QStringLiteral("1"));
    EXPECT_EQ(ctx->ui[QStringLiteral("pnlAtalhoBrinco")].color, cores::amareloClaro);

    tecla(VK_F2);
    EXPECT_TRUE(ctx->ui[QStringLiteral("pnlEdtBrinco")].enabled);
    EXPECT_FALSE(ctx->ui[QStringLiteral("pnlAguardandoBrinco")].visible);
    EXPECT_EQ(ctx->ui.focus, QStringLiteral("edtBrinco"));
    // A lot alone is not enough to confirm; no ear tag has been read yet.
    EXPECT_FALSE(ctx->ui[QStringLiteral("btnConfirma")].enabled);
}

// No answer is queued, so the empty unanswered list proves that F3 took lot 11 from the schedule
// without opening the picker.
TEST_F(Navegacao, ScheduleModeTakesTheLotAndSaysSo) {
    lote(11, 1, 10);
    ctx->Parametros.utilizaSeqLoteAutomatica = 1;
    tecla(VK_F3);
    EXPECT_EQ(msg(), QStringLiteral("Está parametrizado para seguir a sequência da ESCALA DE ABATE."));
    EXPECT_EQ(ctx->RegistroAbate.idLoteAbate, Value(11));
    EXPECT_TRUE(modal.unanswered.isEmpty()) << modal.unanswered.join(QLatin1Char(';')).toStdString();
}

// The lot holds 2 animals and both are registered, so asking for the next one closes it.
TEST_F(Navegacao, FullLotIsClosedAtTheNextAnimal) {
    lote(11, 1, 2);
    registro(1, 11, 1);
    registro(2, 11, 2);
    modal.answers.push_back(QStringLiteral("row 1"));
    tecla(VK_F3);
    ctx->operacaoTela.atalhoAcionado = PassoProximoAnimal;
    ExecutarPasso(*ctx);
    EXPECT_EQ(msg(), QStringLiteral("LOTE ENCERRADO!"));
    EXPECT_EQ(ctx->ui[QStringLiteral("lblMensagem")].fontColor, cores::vermelho);
    // With the ear tag marked as read, the only thing left to keep the button disabled is the full
    // lot.
    ctx->operacaoTela.leuBrinco = true;
    HabilitarConfirmacao(*ctx);
    EXPECT_FALSE(ctx->ui[QStringLiteral("btnConfirma")].enabled);
}

// One animal of 5 is registered, so the lot stays open: the count shows "1 - 5" and the highest
// sequence 1 gives 2 for the next.
TEST_F(Navegacao, NextAnimalInALotWithRoomWaitsForTheEarTag) {
    lote(11, 1, 5);
    registro(1, 11, 1);
    modal.answers.push_back(QStringLiteral("row 1"));
    tecla(VK_F3);
    ctx->operacaoTela.atalhoAcionado = PassoProximoAnimal;
    ExecutarPasso(*ctx);
    EXPECT_EQ(msg(), QStringLiteral("Aguardando Leitura do BRINCO!"));
    EXPECT_EQ(passo(), VK_F2);
    EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoQtd")].text, QStringLiteral("1 - 5"));
    EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoSeqAbate")].text, QStringLiteral("2"));
}

// The next animal's preview of the sequence comes with the lot's refresh (per company and across
// companies); it is taken once: a preview without a refresh reads the day again.
TEST_F(Navegacao, NextAnimalPreviewComesWithTheLotRefresh) {
    lote(11, 1, 50);
    registro(1, 11, 4);
    registro(2, 11, 9, 2); // another company's
    modal.answers.push_back(QStringLiteral("row 1"));
    tecla(VK_F3);
    // With E only the company's own records count: the highest is 4, so the preview is 5, and 8
    // once a 7 is added. With T the other company's 9 counts too, giving 10, and the added 7 does
    // not change that.
    const struct {
        const char* tipo;
        const char* previa;
        const char* depois;
    } casos[] = {{"E", "5", "8"}, {"T", "10", "10"}};
    for (const auto& k : casos) {
        ctx->Parametros.tipo_sequencia_abate = QString::fromLatin1(k.tipo);
        ctx->operacaoTela.atalhoAcionado = PassoProximoAnimal;
        ExecutarPasso(*ctx);
        EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoSeqAbate")].text, QString::fromLatin1(k.previa))
            << k.tipo;
        // The value fetched with the lot has been used up by the preview, which forces the next
        // calculation to query the records again.
        EXPECT_FALSE(ctx->maiorSequenciaComLote) << k.tipo;
        registro(3, 11, 7); // another station of the company
        CalcularSequenciaAbate(*ctx);
        EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoSeqAbate")].text, QString::fromLatin1(k.depois))
            << k.tipo;
        // The next case inserts record 3 again and must start from the same data as this one.
        sql("DELETE FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 3");
    }
}

// A wedge reader types X, the code and Enter; the code is handled as a read.
TEST_F(Navegacao, WedgeProtocolCollectsTheCodeAfterX) {
    // A lowercase x starts the collection too, and the buffer keeps it along with the code.
    caracteres(QStringLiteral("xf5"));
    EXPECT_EQ(ctx->vCodigoBarraUSB, QStringLiteral("xf5"));
    // Enter hands over the collected code, empties the buffer and is swallowed by being set to
    // null, so it does not go on to act as an ordinary Enter.
    QChar enter(13);
    FormKeyPress(*ctx, enter);
    EXPECT_TRUE(enter.isNull());
    EXPECT_EQ(passo(), VK_F5);
    EXPECT_EQ(msg(), QStringLiteral("É necessário LER O BRINCO antes !"));
    EXPECT_TRUE(ctx->vCodigoBarraUSB.isEmpty());

    QChar a(u'a');
    FormKeyPress(*ctx, a); // empty buffer: passes on
    EXPECT_EQ(a, QChar(u'a'));
}

TEST_F(Navegacao, CtrlShiftDChangesTheSlaughterDateOrFallsBackToTheServerDate) {
    const TShiftState cs{true, true, false};
    // Three answers, three results: a valid date is taken, a date that does not exist falls back
    // to the server's day, and blanks leave the current date alone.
    modal.answers.push_back(QStringLiteral("05/03/2026"));
    tecla(68, cs);
    EXPECT_EQ(ctx->dataAbate(), QDate(2026, 3, 5));
    EXPECT_EQ(ctx->ui[QStringLiteral("edtDataAbate")].text, QStringLiteral("05/03/2026"));
    modal.answers.push_back(QStringLiteral("31/02/2026"));
    // 100 is the character code of lowercase d and 68 that of uppercase D; both open the date
    // dialog.
    tecla(100, cs);
    EXPECT_EQ(ctx->dataAbate(), ServerDateTime(conn).date());
    modal.answers.push_back(QStringLiteral("   "));
    // Set to a day other than the one the previous step left, so that an unchanged date can be
    // told from another fall back to the server's.
    ctx->setDataAbate(QDate(2026, 1, 1));
    tecla(68, cs);
    EXPECT_EQ(ctx->dataAbate(), QDate(2026, 1, 1));
}

TEST_F(Navegacao, EnterWithoutSecondCopyHidesTheEntryAndPrintsNothing) {
    int impressoes = 0;
    // A counter stands in for printing, so the test sees how often a label was asked for.
    ctx->imprimirEtiqueta = [&](StationContext&) { ++impressoes; };
    ctx->segundaVia = true;
    ctx->ui[QStringLiteral("PanelSequenciaAbate")].visible = true;
    // A sequence of 0 selects no label: Enter hides the panel, clears the text and the flag, and
    // prints nothing.
    ctx->ui[QStringLiteral("edtSequenciaAbate")].text = QStringLiteral("0");
    int k = VK_RETURN;
    tecla(k);
    EXPECT_EQ(impressoes, 0);
    EXPECT_FALSE(ctx->ui[QStringLiteral("PanelSequenciaAbate")].visible);
    EXPECT_FALSE(ctx->segundaVia);
    EXPECT_TRUE(ctx->ui[QStringLiteral("edtSequenciaAbate")].text.isEmpty());
    // The flag is already false at this point, yet a sequence of 12 prints one label: the number
    // is what decides.
    ctx->ui[QStringLiteral("edtSequenciaAbate")].text = QStringLiteral("12");
    tecla(k);
    EXPECT_EQ(impressoes, 1);
}

// Reader commands: whole-code commands first, then value prefixes, then "DM".
TEST_F(Navegacao, ReaderCommandsSelectStepsAndValues) {
    ctx->operacaoTela.selecionouLoteAbate = true;
    struct Caso {
        const char* codigo;
        int passo;
    };
    // Reader codes are not key names: F9 leads to the step of key F6, while F6 ends at F2. A
    // prefix selects the step of its value even when the value is unknown, as SX does. The rows
    // ending at F2 either fall back to it or leave the starting step as it was.
    const Caso casos[] = {{"F1", VK_F1}, {"F3", VK_F3},   {"F4", VK_F4},  {"F5", VK_F5},  {"F6", VK_F2},
                          {"F9", VK_F6}, {"F11", VK_F11}, {"S1", VK_F5},  {"SX", VK_F5},  {"I03", VK_F2},
                          {"R7", VK_F2}, {"T2", VK_F1},   {"Q1", VK_F11}, {"F10", VK_F2}, {"F12", VK_F2}};
    for (const auto& c : casos) {
        // Every case starts at F2, so no result depends on the code before it.
        ctx->operacaoTela.atalhoAcionado = VK_F2;
        // Codes such as F3 can open a dialog; the queued cancel closes it without choosing a lot.
        modal.answers.push_back(QStringLiteral("cancel"));
        ProcessarLeitura(*ctx, QString::fromLatin1(c.codigo));
        EXPECT_EQ(passo(), c.passo) << c.codigo;
    }
    // Blanks around the code are ignored. S1 gives M and S2 gives F, while the unknown S9 leaves F
    // in place.
    ProcessarLeitura(*ctx, QStringLiteral("  S1 "));
    EXPECT_EQ(ctx->ui[QStringLiteral("edtSexo")].text, QStringLiteral("M"));
    ProcessarLeitura(*ctx, QStringLiteral("S2"));
    EXPECT_EQ(ctx->ui[QStringLiteral("edtSexo")].text, QStringLiteral("F"));
    ProcessarLeitura(*ctx, QStringLiteral("S9"));
    EXPECT_EQ(ctx->ui[QStringLiteral("edtSexo")].text, QStringLiteral("F"));
    ProcessarLeitura(*ctx, QStringLiteral("I03"));
    // The digits are taken as a number, so 03 loses its leading zero.
    EXPECT_EQ(ctx->ui[QStringLiteral("edtIdade")].text, QStringLiteral("3"));

    auto& racas = ctx->ui.lookups[QStringLiteral("dblkRaca")];
    racas.setRows({{QStringLiteral("ID_RACA"), db::FieldType::Int32},
                   {QStringLiteral("DESCRICAO"), db::FieldType::Text},
                   {QStringLiteral("CODIGO_RACA"), db::FieldType::Int32}},
                  {{Value(1), Value("NELORE"), Value(7)}, {Value(2), Value("ANGUS"), Value(8)}});
    // The code is looked up in CODIGO_RACA but the key kept is ID_RACA: 8 finds ANGUS and stores
    // 2. R99 matches no row, so the key stays at 2.
    ProcessarLeitura(*ctx, QStringLiteral("R8"));
    EXPECT_EQ(racas.key, Value(2));
    ProcessarLeitura(*ctx, QStringLiteral("R99"));
    EXPECT_EQ(racas.key, Value(2));
}

// A reading whose number a field cannot hold leaves the field as it was, like one that is not a
// number.
TEST_F(Navegacao, ReaderNumbersOutOfRangeAreRefused) {
    ctx->operacaoTela.selecionouLoteAbate = true;
    // The largest accepted value here has 15 digits, 999999999999999; one more, 1e15, is refused.
    // The infinities, nan and 400 nines, which overflow a double, are refused as well, while a
    // negative such as -12 passes.
    const struct {
        QString codigo;
        const char* idade;
    } casos[] = {
        {QStringLiteral("I1e72"), "7"},
        {QStringLiteral("Iinf"), "7"},
        {QStringLiteral("I-INF"), "7"},
        {QStringLiteral("Inan"), "7"},
        {QStringLiteral("I1e15"), "7"},
        {QStringLiteral("I") + QString(400, QLatin1Char('9')), "7"},
        {QStringLiteral("I999999999999999"), "999999999999999"},
        {QStringLiteral("I-12"), "-12"},
    };
    for (const auto& c : casos) {
        // Puts 7 in the field before each case, so a refused reading shows up as 7 still being
        // there.
        ProcessarLeitura(*ctx, QStringLiteral("I7"));
        ProcessarLeitura(*ctx, c.codigo);
        EXPECT_EQ(ctx->ui[QStringLiteral("edtIdade")].text, QString::fromLatin1(c.idade))
            << c.codigo.left(20).toStdString();
    }
}

TEST_F(Navegacao, DmReadsCollectCheckedMotives) {
    auto& motivos = ctx->ui.lookups[QStringLiteral("dblkDesclassificacao")];
    motivos.setRows({{QStringLiteral("SIGLA"), db::FieldType::Text}},
                    {{Value("HEMAT")}, {Value("CONTUS")}, {Value("FRAT")}});
    // Motives pile up in reading order, already checked. A blank after DM is skipped, and NADA is
    // left out because no lookup row has that SIGLA.
    ProcessarLeitura(*ctx, QStringLiteral("DMHEMAT"));
    ProcessarLeitura(*ctx, QStringLiteral("DM CONTUS"));
    ProcessarLeitura(*ctx, QStringLiteral("DMNADA"));
    ASSERT_EQ(ctx->ui.desclassificacoes.size(), 2u);
    EXPECT_EQ(ctx->ui.desclassificacoes[0].text, QStringLiteral("HEMAT"));
    EXPECT_EQ(ctx->ui.desclassificacoes[1].text, QStringLiteral("CONTUS"));
    EXPECT_TRUE(ctx->ui.desclassificacoes[0].checked && ctx->ui.desclassificacoes[1].checked);
    EXPECT_EQ(passo(), VK_F2); // F8 without an ear tag falls back
}

// Any sequence of keys and codes, with or without a lot, leaves a usable state.
TEST_F(Navegacao, ArbitraryInputNeverBreaksTheState) {
    lote(11, 1, 3);
    const QString codigos[] = {QString(),
                               QStringLiteral("X"),
                               QString(400, QLatin1Char('9')),
                               QStringLiteral("\x01\x02\xff"),
                               QStringLiteral("DM"),
                               QStringLiteral("S"),
                               QStringLiteral("G"),
                               QStringLiteral("IABC"),
                               QStringLiteral("900000")};
    // The first round starts without a lot and its F3 picks one, so the second round repeats the
    // same input with a lot selected.
    for (int rodada = 0; rodada < 2; ++rodada) {
        for (const QString& c : codigos)
            EXPECT_NO_THROW(ProcessarLeitura(*ctx, c)) << c.size();
        for (int k = VK_F1; k <= VK_F12; ++k) {
            // An answer is queued for every key, though not all of them open a dialog, so none is
            // left waiting for one.
            modal.answers.push_back(QStringLiteral("row 1"));
            EXPECT_NO_THROW(tecla(k));
        }
        // A wedge code with a control character inside, ended by the carriage return that submits
        // it.
        caracteres(QStringLiteral("X\x01Z\r"));
    }
    // The lot chosen in the first round has survived all the input after it.
    EXPECT_TRUE(ctx->operacaoTela.selecionouLoteAbate);
}

TEST_F(Navegacao, MessageTimerClearsTheRfidError) {
    ctx->operacaoTela.erroLeituraRFID = true;
    ctx->ui.mensagem(QStringLiteral("O Identificador RFID já foi lido neste lote!"));
    ctx->ui.timerLimpaMensagem = true;
    // The handler is called directly, so the test need not wait for a real timer. It also switches
    // the timer off, which makes the clearing happen once per message.
    TimerLimpaMensagemTimer(*ctx);
    EXPECT_FALSE(ctx->operacaoTela.erroLeituraRFID);
    EXPECT_FALSE(ctx->ui.timerLimpaMensagem);
    EXPECT_TRUE(msg().isEmpty());
    EXPECT_TRUE(ctx->ui[QStringLiteral("edtIdentificadorRFID")].text.isEmpty());
}

} // namespace pcr1::station::test
