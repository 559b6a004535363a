#pragma once

// The step controller, the screen-level keys, the reader code interpreter, the message timer.

#include "station/StationContext.h"

#include <QChar>

namespace pcr1::station {

void ExecutarPasso(StationContext& c);
void FecharListas(StationContext& c);
void ResetarPaineis(StationContext& c);
void PintarAnomalias(StationContext& c);
void HabilitarConfirmacao(StationContext& c);
void DestacarAtalhos(StationContext& c);
void ProcessarLeitura(StationContext& c, const QString& codigo);

// Screen-level handlers; they run only while ui.keyPreview is on. `key` 0 / `ch` QChar() means
// consumed.
void FormKeyDown(StationContext& c, int& key, TShiftState shift);
void FormKeyPress(StationContext& c, QChar& ch);
void TimerLimpaMensagemTimer(StationContext& c);

} // namespace pcr1::station
