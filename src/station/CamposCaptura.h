#pragma once

// Capture fields: reception stamp, carcass typification and quality, manual disqualification.

#include "station/StationContext.h"

namespace pcr1::station {

void CarregarCarimbos(StationContext& c, double idLoteAbate);
void CapturarCarimbo(StationContext& c);
void CapturarTipificacao(StationContext& c, bool confirmacao);
void CapturarQualidade(StationContext& c, bool confirmacao);
void MarcarDesclassificacaoManual(StationContext& c);

// Lists loaded when the screen is shown: motives (Q_MotivoDesclassificacao into
// ui.lookups["dblkDesclassificacao"], columns SIGLA and DESCRICAO), typifications
// (ui.lookups["DBLkTipificacao"]) and qualities (ui.lookups["DBLkQualidade"]).
void CarregarMotivosDesclassificacao(StationContext& c);
void CarregarTipificacoes(StationContext& c);
void CarregarQualidades(StationContext& c);

// Activations by the step controller, called only with an ear tag read (F1 and F11 only while
// their panel is shown, F10 only while the stamp container is shown).
void AtivarTipificacao(StationContext& c);
void AtivarQualidade(StationContext& c);
void AtivarDesclassificacao(StationContext& c);
void AtivarCarimbo(StationContext& c);

// Handlers of the check list dblkDesclassificacao.
void dblkDesclassificacaoKeyDown(StationContext& c, int& key, TShiftState shift);
void dblkDesclassificacaoEnter(StationContext& c);
void dblkDesclassificacaoExit(StationContext& c);
void dblkDesclassificacaoCloseUp(StationContext& c);

} // namespace pcr1::station
