#include "station/SelecaoLote.h"

namespace pcr1::station {

void SelecionarLoteManual(StationContext&) {}
void SelecionarLoteEscala(StationContext&) {}
void CarregarSiglasRastreabilidade(StationContext&, double) {}
QString sqlPesquisaLote() {
    return {};
}
QString sqlLoteAbateAutomaticoEscala() {
    return {};
}

} // namespace pcr1::station
