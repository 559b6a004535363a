#pragma once

// The station's side of the slaughter label: the label routine on the screen's state and the
// label buttons of the toolbar, "Segunda Via" and "Ultima Etiqueta". The label itself is the
// labels area's (labels/SlaughterLabel.h).

#include "station/StationContext.h"

#include <QByteArray>
#include <QString>

namespace pcr1::station {

// The label of the registration just made, the second copy (segundaVia) or the last label
// (ultimaEtiqueta). What the label routine says goes to the modal door as notices, and the one
// it stopped at to avisoDaEtiqueta; may raise.
void PrintSlaughterLabel(StationContext& c);

// Prints through StationContext::imprimirEtiqueta when one is set, through PrintSlaughterLabel
// otherwise.
void emitirEtiqueta(StationContext& c);

// The badge number a registration carries: where animals are identified by a label read at this
// point, the slaughter sequence the label shows (four digits); otherwise the badge read.
Value crachaDoRegistro(const StationContext& c);
// The same on a registration's record; daEtiqueta: animals are identified by a label issued here
// (crachaDaEtiqueta).
bool crachaDaEtiqueta(const TParametros& p);
Value crachaDoRegistro(bool daEtiqueta, const TRegistroAbate& r);

void B_SegundaViaClick(StationContext& c);
void B_UltimaEtiquetaClick(StationContext& c);

// The text "Ultima Etiqueta" would send, taken instead of printed (nothing reaches the printer
// and the layout is not marked used), with the resolution its template was chosen for. Empty
// when animals are not identified by label.
QByteArray CapturarUltimaEtiqueta(StationContext& c, QString& resolucao);

} // namespace pcr1::station
