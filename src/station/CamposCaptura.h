#pragma once

// Capture fields: reception stamp, carcass typification and quality, manual disqualification.

#include "station/StationContext.h"

namespace pcr1::station {

// The lot's reception stamps; those read with the lot's choice (CarimbosLidos) are not asked for
// again.
void CarregarCarimbos(StationContext& c, double idLoteAbate);
// The stamps of the lot :ID_LOTE_ABATE (columns ID_RECEBIMENTO_GADO and CARIMBO_RECEPCAO, ordered
// by the stamp), for a statement that reads them with more of the lot.
QString CarimbosSql();
void CarimbosLidos(StationContext& c, double idLoteAbate, const std::vector<db::Column>& colunas,
                   const std::vector<db::Row>& linhas);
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
