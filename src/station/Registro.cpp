#include "station/Registro.h"

namespace pcr1::station {

void btnConfirmaClick(StationContext&) {}
void CalcularSequenciaAbate(StationContext&) {}
bool VerificarTagRFIDLote(StationContext&) {
    return false;
}
bool ExisteClassificacaoPesagem(StationContext&, int, int) {
    return false;
}
bool SexoConfereGenero(StationContext&, int, const QString&) {
    return false;
}
void EnviarCorrelacionamento(StationContext&) {}
void AtualizarSequenciasGeradas(StationContext&) {}

} // namespace pcr1::station
