/*
 * Serves the toolbar's label reprints, which do nothing unless metodoIdentificaAnimalAbate is E.
 * Each sets its flag on the context, ultimaEtiqueta or segundaVia, before any printing starts.
 */
#include "station/EtiquetaAbate.h"

#include "labels/LabelOutput.h"
#include "station/Registro.h"

namespace pcr1::station {

void B_UltimaEtiquetaClick(StationContext& c) {
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return;
    c.ultimaEtiqueta = true;
    if (c.imprimirEtiqueta)
        c.imprimirEtiqueta(c);
}

QByteArray CapturarUltimaEtiqueta(StationContext& c, QString& resolucao) {
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return {};
    // Must be constructed before the print call so that the label's text lands here; resolution
    // and bytes are read after printing returns.
    labels::LabelCapture captura;
    c.ultimaEtiqueta = true;
    ImprimirEtiquetaAbate(c);
    resolucao = captura.resolutionUsed();
    return captura.bytes();
}

// The print happens when the operator confirms the sequence with Enter.
void B_SegundaViaClick(StationContext& c) {
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return;
    c.segundaVia = true;
    c.ui[QStringLiteral("PanelSequenciaAbate")].visible = true;
    c.ui[QStringLiteral("edtSequenciaAbate")].fontColor = cores::azul;
    c.ui.focar(QStringLiteral("edtSequenciaAbate"), true);
}

} // namespace pcr1::station
