#pragma once

// The step controller, the screen-level keys, the reader code interpreter, the message timer.
// The painting of the panels is Paineis'.

#include "station/StationContext.h"

#include <QChar>

namespace pcr1::station {

void ExecutarPasso(StationContext& c);
// Resumes the screen-level keys and hands a key pressed in a field to the step controller:
// Enter as "no step", a function key as its own step.
void entregarTecla(StationContext& c, int key);
void ProcessarLeitura(StationContext& c, const QString& codigo);

// Screen-level handlers; they run only while ui.keyPreview is on. `key` 0 / `ch` QChar() means
// consumed.
void FormKeyDown(StationContext& c, int& key, TShiftState shift);
void FormKeyPress(StationContext& c, QChar& ch);
void TimerLimpaMensagemTimer(StationContext& c);

} // namespace pcr1::station
