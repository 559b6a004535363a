#pragma once

// Confirmation of the animal and the slaughter sequences.

#include "station/StationContext.h"

namespace pcr1::station {

void btnConfirmaClick(StationContext& c);
void CalcularSequenciaAbate(StationContext& c);
bool VerificarTagRFIDLote(StationContext& c);
// The species chosen against the company's weighing classification and the species' own sex.
struct GeneroConferido {
    bool classificacaoPesagem = false; // the company classifies the species at weighing
    bool sexoConfere = false;          // the species has no sex of its own, or `sexo` is it
};
GeneroConferido ConferirGenero(StationContext& c, int empresa, int especie, const QString& sexo);
void EnviarCorrelacionamento(StationContext& c);
// Reopens the list; with somenteNovas, adds to it the registrations made since it was last read
// (a list of another date or company is reopened).
void AtualizarSequenciasGeradas(StationContext& c, bool somenteNovas = false);

} // namespace pcr1::station
