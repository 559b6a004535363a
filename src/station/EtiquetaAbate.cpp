#include "station/EtiquetaAbate.h"

namespace pcr1::station {

void B_UltimaEtiquetaClick(StationContext& c) {
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return;
    c.ultimaEtiqueta = true;
    if (c.imprimirEtiqueta)
        c.imprimirEtiqueta(c);
}

// The print happens when the operator confirms the sequence with Enter.
void B_SegundaViaClick(StationContext& c) {
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return;
    c.segundaVia = true;
    c.ui["PanelSequenciaAbate"].visible = true;
    c.ui["edtSequenciaAbate"].fontColor = cores::azul;
    c.ui.focar(QStringLiteral("edtSequenciaAbate"), true);
}

} // namespace pcr1::station
