#include "station/Parametros.h"

namespace pcr1::station {

void CarregarParametros(StationContext&) {}
void AjustarLayoutParametros(StationContext&) {}
void ExibirQuadroSequencias(StationContext&) {}
void LimparAnimal(StationContext&) {}
void LimparTagRFID(StationContext&) {}
void DesmarcarDesclassificacoes(StationContext&) {}
void ReconstruirListaDesclassificacao(StationContext&) {}
void FormCreate(StationContext&, int) {}
void FormShow(StationContext&) {}
void FormClose(StationContext&) {}

} // namespace pcr1::station
