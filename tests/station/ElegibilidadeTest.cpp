/*
 * Exercises the rules that decide whether a slaughtered animal qualifies for its lot's
 * destination, against a database the fixture fills with lot 11 and registration 500. The
 * destination switches a set of checks on or off; those flags and the disqualifications found on
 * the animal give a result code, and the anomalies are then written as history rows. The tests
 * change the shared station context directly, call the functions in that order, and compare the
 * context or the rows read back. Several tests also count database statements, so an extra round
 * trip fails them even when the data is right.
 */
#include "StationFixture.h"

#include "station/Elegibilidade.h"

namespace pcr1::station::test {

class Elegibilidade : public StationDb {
protected:
    void SetUp() override {
        StationDb::SetUp();
        lote(11, 1, 10);
        ctx->RegistroAbate.idLoteAbate = 11;
        ctx->RegistroAbate.destino.siglaDestinoAbate = QStringLiteral("UE");
        ctx->SiglaRastreabilidade = {QStringLiteral("NR"), QStringLiteral("SB"), QStringLiteral("SB-EX")};
        // Has to run after the destination is set, because the check flags are derived from it. A
        // test that changes the destination and wants matching flags must call it again.
        ConfigurarValidacoes(*ctx);
        // The history tests write against this id. It is also the one animal counted as
        // slaughtered in LotDataIsRefreshed.
        registro(500, 11, 1);
    }
    auto& a() { return ctx->RegistroAbate.anomalias; }
    // The chronology motive "CRONO", which disqualifies for UE.
    void motivoCronologia() {
        // The two rows meet on motive id 20, and the second ties it to destination 1, which is UE.
        // They don't switch the check on by themselves: the destination must also name CRONO as
        // its chronology motive, which each calling test arranges in its own way.
        linhas.motive(QStringLiteral("CRONO"),
                      {{"ID_MOTIVO_DESCLASSIFICACAO", 20}, {"DESCRICAO", "CRONO"}, {"VISIB_CALHA", 1}});
        linhas.insert(QStringLiteral("VEXOR_PEC.DESTINO_ABATE_MOTIVO"), {{"ID_DESTINO_ABATE_MOTIVO", 50},
                                                                         {"ID_DESTINO_ABATE", 1},
                                                                         {"ID_MOTIVO_DESCLASSIFICACAO", 20},
                                                                         {"DESCLASSIFICA", 1}});
    }
    // History rows of registration 500 as "motive/result/point", in insertion order.
    QStringList historico() {
        // Ordering by id lets the tests compare the order of writing as well as the content. A
        // null result would show as an empty middle part, as in "CRONO//CAL", and so fail the
        // comparison.
        db::Query q(conn,
                    QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, PONTO_CONTROLE "
                                   "FROM VEXOR_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 500 "
                                   "ORDER BY ID_HISTORICO_ANOMALIA"));
        q.open();
        QStringList r;
        for (; !q.eof(); q.next())
            r << q.field(0).toString() + QLatin1Char('/') + q.field(1).toString() + QLatin1Char('/') +
                     q.field(2).toString();
        return r;
    }
    // Calculates the result before writing the history, so that the code in the context belongs to
    // the animal being written and not to the previous case of a loop.
    void gravar() {
        ctx->RegistroAbate.idRegistroAbate = 500;
        CalcularResultadoClassificacao(*ctx);
        GravarHistoricoAnomalias(*ctx);
    }
};

TEST_F(Elegibilidade, ValidationsFollowTheDestination) {
    EXPECT_TRUE(a().DIA.validar);
    EXPECT_TRUE(a().sexo.validar);
    EXPECT_FALSE(a().idade.validar);
    EXPECT_FALSE(a().sexoRecebimento.validar);
    EXPECT_TRUE(a().validarPreAbate);
    EXPECT_EQ(a().formaClassificacao, QStringLiteral("DIA"));

    // A lot without destination leaves every flag false and the form as it was.
    ctx->RegistroAbate.destino.siglaDestinoAbate = QString();
    ConfigurarValidacoes(*ctx);
    EXPECT_FALSE(a().DIA.validar || a().sexo.validar);
    EXPECT_EQ(a().formaClassificacao, QStringLiteral("DIA"));
    // Moving to MI changes the form to GTA, which shows that the DIA seen just before was kept
    // from UE and is not a value given to every destination.
    ctx->RegistroAbate.destino.siglaDestinoAbate = QStringLiteral("MI");
    ConfigurarValidacoes(*ctx);
    EXPECT_EQ(a().formaClassificacao, QStringLiteral("GTA"));
}

// The lot's refresh switches the checks on as their own statement does, in its round trip.
TEST_F(Elegibilidade, LotRefreshSwitchesTheChecksAsTheirOwnStatement) {
    motivoCronologia();
    // Without a WHERE, both destinations name CRONO, but motivoCronologia links the motive to
    // destination 1. Hence the last digit expected below is 1 for destination 1 and 0 for
    // destination 2.
    sql("UPDATE VEXOR_PEC.DESTINO_ABATE SET MOTIVO_DESCLASS_CRONOLOGIA = 'CRONO'");
    ctx->operacaoTela.selecionouLoteAbate = true;
    const auto flags = [this]() -> QString {
        // Packs the state into one string: the form, one digit per check in the order of the list
        // below, then "pre" if the pre-slaughter check is on. "DIA 110001 pre" means that the
        // document, sex and chronology checks are on, and that reception sex, age and breed are
        // off.
        QString f = a().formaClassificacao + QLatin1Char(' ');
        for (const TAnomaliaItem* i :
             {&a().DIA, &a().sexo, &a().sexoRecebimento, &a().idade, &a().raca, &a().cronologia})
            f += i->validar ? QLatin1Char('1') : QLatin1Char('0');
        return f + (a().validarPreAbate ? QStringLiteral(" pre") : QString());
    };
    const struct {
        int destino;
        const char* esperado;
    } casos[] = {{1, "DIA 110001 pre"}, {2, "GTA 000000 pre"}};
    for (const auto& k : casos) {
        sql("UPDATE VEXOR_PEC.LOTE_ABATE SET ID_DESTINO_ABATE = :D", {{QStringLiteral("D"), k.destino}});
        const long long antes = conn.stats().statements;
        AtualizarDadosLote(*ctx);
        // A difference of 1 means the flags came with the lot's own query; a separate query for
        // the checks would make it 2.
        EXPECT_EQ(conn.stats().statements - antes, 1) << k.destino;
        EXPECT_EQ(flags(), QString::fromLatin1(k.esperado)) << k.destino;
        // Emptied so that the second comparison proves ConfigurarValidacoes sets the form itself.
        // Otherwise the value left by the refresh would satisfy it.
        a().formaClassificacao.clear();
        ConfigurarValidacoes(*ctx);
        EXPECT_EQ(flags(), QString::fromLatin1(k.esperado)) << k.destino;
    }
}

TEST_F(Elegibilidade, ResultCode) {
    struct Caso {
        const char* brinco;
        bool sexoDesclassificado;
        bool preAbate;
        bool recebimento;
        const char* resultado;
    };
    // The tag is decisive first: "SB" gives NR and "SB-EX" gives EX even with sex and
    // pre-slaughter both disqualified. For an ordinary tag such as "123", either of those two
    // gives NE, while a disqualified reception sex still gives EX.
    const Caso casos[] = {
        {"SB", true, true, false, "NR"},    {"NR", true, false, false, "NR"},
        {"SB-EX", true, true, false, "EX"}, {"123", true, false, false, "NE"},
        {"123", false, true, false, "NE"},  {"123", false, false, true, "EX"},
        {"123", false, false, false, "EX"},
    };
    for (const auto& c : casos) {
        ctx->RegistroAbate.numeroBrinco = QString::fromLatin1(c.brinco);
        a().sexo.desclassificado = c.sexoDesclassificado;
        a().desclassificadoPreAbate = c.preAbate;
        a().sexoRecebimento.desclassificado = c.recebimento;
        // The check is switched on together with its disqualification, so the EX of the sixth case
        // can't be explained by the check being off.
        a().sexoRecebimento.validar = c.recebimento;
        CalcularResultadoClassificacao(*ctx);
        EXPECT_EQ(ctx->RegistroAbate.resultadoClassificacao.toString(), QString::fromLatin1(c.resultado))
            << c.brinco;
    }
    // Without destination only the pre-slaughter check can give "NE".
    ctx->RegistroAbate.destino.siglaDestinoAbate = QString();
    // Clears the sex check's flag, which is why the sex disqualification set below no longer
    // counts and the tag "123" gives EX.
    ConfigurarValidacoes(*ctx);
    ctx->RegistroAbate.numeroBrinco = QStringLiteral("123");
    a().sexo.desclassificado = true;
    a().desclassificadoPreAbate = false;
    CalcularResultadoClassificacao(*ctx);
    EXPECT_EQ(ctx->RegistroAbate.resultadoClassificacao.toString(), QStringLiteral("EX"));
    a().desclassificadoPreAbate = true;
    CalcularResultadoClassificacao(*ctx);
    EXPECT_EQ(ctx->RegistroAbate.resultadoClassificacao.toString(), QStringLiteral("NE"));
}

TEST_F(Elegibilidade, HistoryOfAPlainTagInOrderAndOnlyOnce) {
    ctx->RegistroAbate.numeroBrinco = QStringLiteral("105000123456789");
    a().DIA.desclassificado = true;
    a().sexo.desclassificado = true;
    a().desclassificadoCanaleta = true;
    ctx->ui.desclassificacoes = {{QStringLiteral("HEMAT"), true},
                                 {QStringLiteral("CONTUS"), true},
                                 {QStringLiteral("FRAT"), true},
                                 {QStringLiteral("S#D.I.A."), false}};
    a().desclassificadoPreAbate = true;
    a().preAbate = {{QStringLiteral("HEMAT"), false, false, QStringLiteral("NE")},
                    {QStringLiteral("CONTUS"), false, false, QStringLiteral("NE")}};
    gravar();
    // The document and sex entries come first, then the motives marked on screen, then the
    // pre-slaughter ones at CUR. HEMAT appears twice because CAL and CUR are different points.
    // CONTUS is written as EX at CAL and has no CUR row, although its pre-slaughter item says NE;
    // FRAT is marked but leaves no row.
    const QStringList esperado = {QStringLiteral("B#D.I.A./NE/CAL"), QStringLiteral("S#D.I.A./NE/CAL"),
                                  QStringLiteral("HEMAT/NE/CAL"), QStringLiteral("CONTUS/EX/CAL"),
                                  QStringLiteral("HEMAT/NE/CUR")};
    EXPECT_EQ(historico(), esperado);
    // Writing the same registration again must add nothing, since each motive and point is already
    // there.
    gravar();
    EXPECT_EQ(historico(), esperado);
}

// A registration's history rows go in one statement, the destination's motive checked in it; rows
// repeating a motive and point go one by one, so that the repeat is not written.
TEST_F(Elegibilidade, HistoryRowsInOneStatementWithTheirMotiveCheck) {
    ctx->RegistroAbate.numeroBrinco = QStringLiteral("105000123456789");
    a().desclassificadoPreAbate = true;
    const TAnomaliaItem hemat{QStringLiteral("HEMAT"), false, false, QStringLiteral("NE")};
    const TAnomaliaItem contus{QStringLiteral("CONTUS"), false, false, QStringLiteral("NE")};
    const TAnomaliaItem semMotivo{QStringLiteral("SEM-MOTIVO"), false, false, QStringLiteral("NE")};
    const struct {
        const char* nome;
        std::vector<TAnomaliaItem> itens;
        const char* destino;
        long long comandos;
        QStringList linhas;
    } casos[] = {
        {"three rows", {hemat, contus, semMotivo}, "UE", 1, {QStringLiteral("HEMAT/NE/CUR")}},
        {"one row", {hemat}, "UE", 1, {QStringLiteral("HEMAT/NE/CUR")}},
        {"a repeated row", {hemat, hemat}, "UE", 2, {QStringLiteral("HEMAT/NE/CUR")}},
        {"a destination naming none", {hemat, contus}, "MI", 1, {}},
    };
    for (const auto& k : casos) {
        // Rows left by the previous case would make HEMAT at CUR a repeat, and the next case would
        // find it already written.
        sql("DELETE FROM VEXOR_PEC.HISTORICO_ANOMALIA");
        a().preAbate = k.itens;
        // Set without calling ConfigurarValidacoes, so the flags stay those of UE and the MI case
        // differs just in the motives its destination accepts.
        ctx->RegistroAbate.destino.siglaDestinoAbate = QString::fromLatin1(k.destino);
        // The count spans the whole of gravar, so where a single statement writes the row,
        // calculating the result has cost none.
        const long long antes = conn.stats().statements;
        gravar();
        EXPECT_EQ(conn.stats().statements - antes, k.comandos) << k.nome;
        EXPECT_EQ(historico(), k.linhas) << k.nome;
    }
}

TEST_F(Elegibilidade, HistoryOfAnAnimalWithoutEarTag) {
    // SB with documents in the lot's GTAs: entry 2 only; the plain-tag entries are skipped.
    linhas.insert(QStringLiteral("VEXOR_PEC.GTA"),
                  {{"ID_GTA", 1}, {"ID_RECEBIMENTO_GADO", 11}, {"FAIXA1_M", 10}});
    linhas.insert(QStringLiteral("VEXOR_PEC.DIA"),
                  {{"ID_DIA", 1}, {"ID_GTA", 1}, {"NUMERO_DIA", "1050001234567890"}});
    // Runs after both inserts because it counts what they add: 10 males from the GTA and one
    // document.
    CarregarContagensGta(*ctx);
    EXPECT_EQ(ctx->RegistroAbate.Gta.qtdMacho, 10);
    EXPECT_EQ(ctx->RegistroAbate.Gta.qtdDIAGTA, 1.0);
    ctx->RegistroAbate.numeroBrinco = QStringLiteral("SB");
    for (auto* i : {&a().DIA, &a().sexo, &a().idade, &a().raca})
        i->desclassificado = true;
    gravar();
    // The registration gets NR, while its single history row carries NE: the two results are
    // separate values.
    EXPECT_EQ(ctx->RegistroAbate.resultadoClassificacao.toString(), QStringLiteral("NR"));
    EXPECT_EQ(historico(), QStringList{QStringLiteral("SB/NE/CAL")});
}

TEST_F(Elegibilidade, ChronologyEntryAlwaysCarriesAResult) {
    motivoCronologia();
    ctx->RegistroAbate.destino.motivoDesclassCronologia = QStringLiteral("CRONO");
    ConfigurarValidacoes(*ctx);
    ASSERT_TRUE(a().cronologia.validar);
    struct Caso {
        const char* brinco;
        const char* proprio; // the item's own result, when something set it
        const char* linha;
    };
    // With no result of its own, the entry gets NE for an ordinary tag and EX for "SB-EX". In the
    // last case the item's own EX wins over the NE that the same tag gave in the first.
    const Caso casos[] = {
        {"105000123456789", "", "CRONO/NE/CAL"},
        {"SB-EX", "", "CRONO/EX/CAL"},
        {"105000123456789", "EX", "CRONO/EX/CAL"},
    };
    for (const auto& c : casos) {
        // All three cases write CRONO at CAL for the same registration, so without this the second
        // would be dropped as a repeat.
        sql("DELETE FROM VEXOR_PEC.HISTORICO_ANOMALIA");
        ctx->RegistroAbate.numeroBrinco = QString::fromLatin1(c.brinco);
        a().cronologia.desclassificado = true;
        a().cronologia.siglaMotivo = QStringLiteral("CRONO");
        a().cronologia.resultadoClassificacao = QString::fromLatin1(c.proprio);
        gravar();
        EXPECT_EQ(historico(), QStringList{QString::fromLatin1(c.linha)}) << c.brinco << " " << c.proprio;
    }
}

TEST_F(Elegibilidade, RegistrarAnomaliaTakesANullPointAsCal) {
    // The null point is stored as CAL, which makes the second call a repeat that writes nothing.
    // The third has another point and gets its own row, so three calls leave two rows.
    RegistrarAnomalia(*ctx, 500, QStringLiteral("NE"), QStringLiteral("X1"), QString());
    RegistrarAnomalia(*ctx, 500, QStringLiteral("NE"), QStringLiteral("X1"), QStringLiteral("CAL"));
    RegistrarAnomalia(*ctx, 500, QStringLiteral("NE"), QStringLiteral("X1"), QStringLiteral("CUR"));
    EXPECT_EQ(historico(), (QStringList{QStringLiteral("X1/NE/CAL"), QStringLiteral("X1/NE/CUR")}));
}

TEST_F(Elegibilidade, LotDataIsRefreshed) {
    ctx->operacaoTela.selecionouLoteAbate = true;
    AtualizarDadosLote(*ctx);
    EXPECT_EQ(ctx->RegistroAbate.quantidadeCbLote.toDouble(), 10.0);
    EXPECT_EQ(ctx->RegistroAbate.quantidadeCbAbatidaLote.toDouble(), 1.0);
    EXPECT_EQ(ctx->RegistroAbate.qtdeMachoRecebimento.toInt(), 10);
    // The label joins the animals slaughtered and the lot's size: registration 500 gives the 1,
    // and the lot created in SetUp gives the 10.
    EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoQtd")].text, QStringLiteral("1 - 10"));
    EXPECT_EQ(ctx->ui[QStringLiteral("lblDescricaoDestino")].text, QStringLiteral("UE"));
}

} // namespace pcr1::station::test
