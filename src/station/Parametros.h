#pragma once

// Station parameters, layout by parameters, clearing of the animal, and the screen's
// creation, show and close.

#include "station/StationContext.h"

namespace pcr1::station {

void CarregarParametros(StationContext& c);
void AjustarLayoutParametros(StationContext& c);
void ExibirQuadroSequencias(StationContext& c);
void LimparAnimal(StationContext& c);
void LimparTagRFID(StationContext& c);
void DesmarcarDesclassificacoes(StationContext& c);
// One unchecked item per disqualification motive, its text the motive's SIGLA.
void ReconstruirListaDesclassificacao(StationContext& c);

void FormCreate(StationContext& c, int alturaTela);
void FormShow(StationContext& c);
void FormClose(StationContext& c);

} // namespace pcr1::station
