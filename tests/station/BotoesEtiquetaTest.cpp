/*
 * Drives the two label buttons and the label routine directly on a station context, with no
 * widgets. The buttons work only under identification method E: one opens the sequence entry for a
 * second copy, the other prints at once through the context's print callback. The second test
 * follows the entry on to the label routine and its notice.
 */
#include "StationFixture.h"

#include "station/SlaughterLabel.h"

namespace pcr1::station::test {

class BotoesEtiqueta : public StationDb {};

TEST_F(BotoesEtiqueta, LabelButtonsActOnlyWhenAnimalsAreIdentifiedByLabel) {
    int impressoes = 0;
    bool ultimaNaImpressao = false;
    // The flag is read inside the callback, so the test sees its value at the moment of printing.
    ctx->imprimirEtiqueta = [&](StationContext& c) {
        ++impressoes;
        ultimaNaImpressao = c.ultimaEtiqueta;
    };
    for (const char* metodo : {"C", "E"}) {
        const bool etiqueta = QLatin1String(metodo) == QLatin1String("E");
        ctx->Parametros.metodoIdentificaAnimalAbate = QString::fromLatin1(metodo);
        ctx->ui[QStringLiteral("PanelSequenciaAbate")].visible = false;
        B_SegundaViaClick(*ctx);
        EXPECT_EQ(ctx->segundaVia, etiqueta);
        EXPECT_EQ(ctx->ui[QStringLiteral("PanelSequenciaAbate")].visible, etiqueta);
        // Still zero on the E pass too: the second-copy button only opens the entry.
        EXPECT_EQ(impressoes, 0);
        B_UltimaEtiquetaClick(*ctx);
        // The counter runs across both passes, so 1 after E also shows that C printed nothing.
        EXPECT_EQ(impressoes, etiqueta ? 1 : 0);
    }
    EXPECT_TRUE(ultimaNaImpressao);
    EXPECT_EQ(ctx->ui.focus, QStringLiteral("edtSequenciaAbate"));
}

// What the label routine tells the operator reaches the station's door as a notice, boxes too: a
// second copy of a sequence never registered says so and closes the entry.
TEST_F(BotoesEtiqueta, SecondCopyNotFoundIsAStationNotice) {
    ctx->Parametros.metodoIdentificaAnimalAbate = QStringLiteral("E");
    B_SegundaViaClick(*ctx);
    ctx->ui[QStringLiteral("edtSequenciaAbate")].text = QStringLiteral("99");
    PrintSlaughterLabel(*ctx);
    EXPECT_EQ(modal.notices, QStringList{QStringLiteral("Etiqueta não encontrada")});
    ASSERT_EQ(modal.noticeDetails.size(), 1u);
    EXPECT_EQ(modal.noticeDetails[0].fontSize, 15);
    EXPECT_TRUE(modal.boxes.empty());
    EXPECT_FALSE(ctx->segundaVia);
    EXPECT_FALSE(ctx->ui[QStringLiteral("PanelSequenciaAbate")].visible);
}

} // namespace pcr1::station::test
