#pragma once

// Lot eligibility: lot data, GTA counts, which anomaly checks count for the destination, the
// result code and the anomaly history of a registration.

#include "station/StationContext.h"

#include <optional>

namespace pcr1::station {

void AtualizarDadosLote(StationContext& c);
// The registrations the day's highest slaughter sequence is taken from, as " FROM ... WHERE ..."
// with :DATA and, per company, :CODIGO_EMPRESA; empty when the sequence is taken within the lot.
QString RegistrosDaSequenciaDoDia(const StationContext& c);
void CarregarContagensGta(StationContext& c);
void ConfigurarValidacoes(StationContext& c);
void CalcularResultadoClassificacao(StationContext& c);
void GravarHistoricoAnomalias(StationContext& c);
void RegistrarAnomalia(StationContext& c, double idRegistroAbate, const QString& resultado,
                       const QString& motivo, const QString& ponto);

// Q_MotivoDesclassifica: DESCLASSIFICA of the motive for the destination; nullopt when no row.
std::optional<Value> MotivoDesclassifica(StationContext& c, const QString& siglaMotivo,
                                         const Value& siglaDestino);

} // namespace pcr1::station
