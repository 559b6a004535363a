#pragma once

// Confirmation of the animal and the slaughter sequences.

#include "station/StationContext.h"

namespace pcr1::station {

void btnConfirmaClick(StationContext& c);
void CalcularSequenciaAbate(StationContext& c);
bool VerificarTagRFIDLote(StationContext& c);
bool ExisteClassificacaoPesagem(StationContext& c, int empresa, int especie);
bool SexoConfereGenero(StationContext& c, int especie, const QString& sexo);
void EnviarCorrelacionamento(StationContext& c);
// Reopens the list; with somenteNovas, adds to it the registrations made since it was last read
// (a list of another date or company is reopened).
void AtualizarSequenciasGeradas(StationContext& c, bool somenteNovas = false);

} // namespace pcr1::station
