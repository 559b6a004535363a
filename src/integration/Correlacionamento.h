#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

namespace pcr1::integration {

// The one row the slaughter correlation sends for a registration: the eight members of the
// correlation payload. Binds: id_lote_abate_1, id_lote_abate_2 (the lot), id_registro_abate.
extern const char* const Q_Correlacionamento;

// Sends the correlation of a registration just inserted (the caller's transaction stays
// open: the integration log writes on its own). Raises when the service address is missing
// or after the client's third failed attempt; a correlation the client reports as not sent
// (false) is only in the integration log. Returns the service's message when it answered and
// refused the correlation (TFMXEcoTrace::RecusaDoServico), else empty.
QString EnviarCorrelacionamento(db::Connection& conexao, int defaultCompany, const Value& idLoteAbate,
                                const Value& idRegistroAbate);

// The port text of the service address as a number; anything but a whole number is 0 (the
// port is never used to reach the service, so it must not stop a registration).
int portaComoInteiro(const QString& porta);

} // namespace pcr1::integration
