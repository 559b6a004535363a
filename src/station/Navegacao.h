#pragma once

// The step controller, the screen-level keys, the reader code interpreter, the message timer.
// The painting of the panels is Paineis'.

#include "station/StationContext.h"

#include <QChar>

namespace pcr1::station {

// Makes this the context's step controller (StationContext::controlador): the units below
// reach it only through the context. Whoever builds a context calls it once.
void instalarControlador(StationContext& c);

void ExecutarPasso(StationContext& c);
void ProcessarLeitura(StationContext& c, const QString& codigo);

// Screen-level handlers; they run only while ui.keyPreview is on. `key` 0 / `ch` QChar() means
// consumed.
void FormKeyDown(StationContext& c, int& key, TShiftState shift);
void FormKeyPress(StationContext& c, QChar& ch);
void TimerLimpaMensagemTimer(StationContext& c);

} // namespace pcr1::station
