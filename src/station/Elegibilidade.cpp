#include "station/Elegibilidade.h"

namespace pcr1::station {

void AtualizarDadosLote(StationContext&) {}
void CarregarContagensGta(StationContext&) {}
void ConfigurarValidacoes(StationContext&) {}
void CalcularResultadoClassificacao(StationContext&) {}
void GravarHistoricoAnomalias(StationContext&) {}
void RegistrarAnomalia(StationContext&, double, const QString&, const QString&, const QString&) {}
Value MotivoDesclassifica(StationContext&, const QString&, const Value&) {
    return {};
}

} // namespace pcr1::station
