#pragma once

// The label buttons of the toolbar: "Segunda Via" and "Ultima Etiqueta".

#include "station/StationContext.h"

namespace pcr1::station {

void B_SegundaViaClick(StationContext& c);
void B_UltimaEtiquetaClick(StationContext& c);

} // namespace pcr1::station
