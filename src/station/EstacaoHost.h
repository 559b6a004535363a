#pragma once

// The workstation's peripheral settings as the station keeps them: the part of the peripherals'
// own reading (peripherals/U_Rotinas7.h) the station uses. The shared database routines (server
// time, company, settings, sequences, value lists) are the library's, in library/U_VEXOR7.h,
// called with the station's connection.

#include "station/StationState.h"

#include <QString>

namespace pcr1::db {
class Connection;
}
namespace pcr1 {
struct TParametrizacaoPeriferico;
}

namespace pcr1::station::host {

// The station's part of the workstation's row (pcr1::LoadPeripheralSettings reads all of it);
// the defaults when there is none.
TParametrizacaoPerifericoEstacao LoadStationPeripheralSettings(db::Connection& c, int empresa,
                                                               const QString& estacao);

// The station's part of settings already read (the reader ports' owner reads them once).
TParametrizacaoPerifericoEstacao ParteDaEstacao(const TParametrizacaoPeriferico& r);

} // namespace pcr1::station::host
