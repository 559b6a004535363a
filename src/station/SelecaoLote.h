#pragma once

// Choice of the slaughter lot: by the operator in the lot dialog, or from the day's schedule.

#include "station/StationContext.h"

namespace pcr1::station {

void SelecionarLoteManual(StationContext& c);
void SelecionarLoteEscala(StationContext& c);
void CarregarSiglasRastreabilidade(StationContext& c, double idLoteAbate);

// Statements, shared with the benchmarks and the lot dialog.
QString sqlPesquisaLote();
QString sqlLoteAbateAutomaticoEscala();

} // namespace pcr1::station
