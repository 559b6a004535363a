#pragma once

#include "station/StationContext.h"

class QWidget;

namespace pcr1::station {

// Shows the last label of the day as it would print, with "Imprimir" doing "Ultima Etiqueta".
// Errors and notices are shown here; nothing leaves.
void VerUltimaEtiqueta(StationContext& c, QWidget* owner);

} // namespace pcr1::station
