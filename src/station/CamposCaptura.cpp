#include "station/CamposCaptura.h"

// Placeholder bodies so the station links; the real ones replace them.

namespace pcr1::station {

void CarregarCarimbos(StationContext&, double) {}
void CapturarCarimbo(StationContext&) {}
void CapturarTipificacao(StationContext&, bool) {}
void CapturarQualidade(StationContext&, bool) {}
void MarcarDesclassificacaoManual(StationContext&) {}
void CarregarMotivosDesclassificacao(StationContext&) {}
void CarregarTipificacoes(StationContext&) {}
void CarregarQualidades(StationContext&) {}
void AtivarTipificacao(StationContext&) {}
void AtivarQualidade(StationContext&) {}
void AtivarDesclassificacao(StationContext&) {}
void AtivarCarimbo(StationContext&) {}
void dblkDesclassificacaoKeyDown(StationContext&, int&, TShiftState) {}
void dblkDesclassificacaoEnter(StationContext&) {}
void dblkDesclassificacaoExit(StationContext&) {}
void dblkDesclassificacaoCloseUp(StationContext&) {}

} // namespace pcr1::station
