/*
 * Checks how the current slaughter lot is chosen, by schedule or by the operator's pick, and how
 * identification codes are loaded for a lot. The tests seed rows through fixture helpers, call the
 * function on the shared ctx and read the outcome back from that ctx. What one call leaves there
 * carries into the next, so the order of calls within a test matters.
 */
#include "StationFixture.h"

#include "station/SelecaoLote.h"

namespace pcr1::station::test {

class SelecaoLote : public StationDb {};

// Lots of 10 and 5 heads: the schedule gives the first lot, the second after 10 registrations
// of the day, none after 15.
TEST_F(SelecaoLote, ScheduleFollowsTheRunningSumOfHeads) {
    lote(11, 1, 10);
    lote(12, 2, 5);
    struct Caso {
        int registros;
        Value lote;
    };
    // Values sit on both sides of each limit: 9 stays in lot 11, 10 moves to lot 12, 14 is still
    // below 10 + 5, and 15 gives a null lot.
    const Caso casos[] = {{0, Value(11)}, {9, Value(11)}, {10, Value(12)}, {14, Value(12)}, {15, Value()}};
    // Carries over between cases, so registros is a running total and must ascend; going from 9 to
    // 10 inserts one row.
    int feitos = 0;
    for (const auto& caso : casos) {
        for (; feitos < caso.registros; ++feitos)
            registro(1000 + feitos, feitos < 10 ? 11 : 12, feitos + 1);
        SelecionarLoteEscala(*ctx);
        EXPECT_EQ(ctx->RegistroAbate.idLoteAbate, caso.lote) << caso.registros << " registrations";
        EXPECT_EQ(ctx->operacaoTela.selecionouLoteAbate, !caso.lote.isNull());
    }
}

TEST_F(SelecaoLote, ScheduleCountsOnlyTheCompanyWhenSequencesArePerCompany) {
    lote(11, 1, 10);
    lote(12, 2, 5);
    // These ten rows would fill lot 11, but they belong to company 2, so only the "T" run counts
    // them.
    for (int i = 0; i < 10; ++i)
        registro(2000 + i, 11, i + 1, /*empresa*/ 2);
    ctx->Parametros.tipo_sequencia_abate = QStringLiteral("E");
    SelecionarLoteEscala(*ctx);
    EXPECT_EQ(ctx->RegistroAbate.idLoteAbate, Value(11));
    ctx->Parametros.tipo_sequencia_abate = QStringLiteral("T");
    SelecionarLoteEscala(*ctx);
    EXPECT_EQ(ctx->RegistroAbate.idLoteAbate, Value(12));
}

TEST_F(SelecaoLote, ManualChoiceCopiesTheRowAndCancelKeepsTheLot) {
    lote(11, 1, 10);
    lote(12, 2, 5, 1, 2);
    registro(3000, 12, 1);
    modal.answers.push_back(QStringLiteral("row 2")); // second row
    SelecionarLoteManual(*ctx);
    const auto& r = ctx->RegistroAbate;
    EXPECT_EQ(r.idLoteAbate, Value(12));
    EXPECT_EQ(r.quantidadeCbLote.toInt(), 5);
    EXPECT_EQ(r.quantidadeCbAbatidaLote.toInt(), 1);
    EXPECT_EQ(r.destino.siglaDestinoRebaixada.toString(), QStringLiteral("MI"));
    EXPECT_TRUE(ctx->operacaoTela.selecionouLoteAbate);

    // The lot and flag from the first pick are still set, so a cancel that cleared either would
    // fail here.
    modal.answers.push_back(QStringLiteral("cancel")); // cancel
    SelecionarLoteManual(*ctx);
    EXPECT_EQ(ctx->RegistroAbate.idLoteAbate, Value(12));
    EXPECT_TRUE(ctx->operacaoTela.selecionouLoteAbate);
}

TEST_F(SelecaoLote, IdentificationCodesComeFromTheViewOrKeepTheirValues) {
    lote(11, 1, 10, 1, 1);
    lote(12, 2, 10, 1, 2);
    linhas.identificationCode(2, QStringLiteral("NR"), QStringLiteral("NAO-RASTR"));
    CarregarSiglasRastreabilidade(*ctx, 11);
    EXPECT_EQ(ctx->SiglaRastreabilidade.NR, QStringLiteral("NR"));
    EXPECT_EQ(ctx->SiglaRastreabilidade.SB_EX, QStringLiteral("SB-EX"));
    // Marker value that shows whether loading lot 12 overwrites SB.
    ctx->SiglaRastreabilidade.SB = QStringLiteral("ANTES");
    CarregarSiglasRastreabilidade(*ctx, 12);
    EXPECT_EQ(ctx->SiglaRastreabilidade.NR, QStringLiteral("NAO-RASTR"));
    EXPECT_EQ(ctx->SiglaRastreabilidade.SB, QStringLiteral("ANTES"));
}

} // namespace pcr1::station::test
