#pragma once

// The label buttons of the toolbar: "Segunda Via" and "Ultima Etiqueta".

#include "station/StationContext.h"

#include <QByteArray>
#include <QString>

namespace pcr1::station {

void B_SegundaViaClick(StationContext& c);
void B_UltimaEtiquetaClick(StationContext& c);

// The text "Ultima Etiqueta" would send, taken instead of printed (nothing reaches the printer
// and the layout is not marked used), with the resolution its template was chosen for. Empty
// when animals are not identified by label.
QByteArray CapturarUltimaEtiqueta(StationContext& c, QString& resolucao);

} // namespace pcr1::station
