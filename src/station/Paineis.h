#pragma once

// How the screen's panels show the step and the animal: the shortcut panel of the current step,
// the fields in anomaly, what may be confirmed. Every unit repaints through here after it changes
// the step or the animal.

#include "station/StationContext.h"

namespace pcr1::station {

void FecharListas(StationContext& c);
void ResetarPaineis(StationContext& c);
void PintarAnomalias(StationContext& c);
void HabilitarConfirmacao(StationContext& c);
void DestacarAtalhos(StationContext& c);

// Shows or hides typification and quality and sets the screen's height (742 / 664).
void ajustarTipificacaoQualidade(StationContext& c);

// Panel that holds a field (a field takes the focus only while its panel is enabled); empty for
// a name that is no field.
QString painelDoCampo(const QString& campo);
// A field and its panel in the anomaly colours (red, white text) or the normal ones.
void pintarCampo(StationUi& ui, const char* painel, const char* campo, bool anomalia);
// The lot has no animal left to register.
bool loteEsgotado(const TRegistroAbate& r);

} // namespace pcr1::station
