#pragma once

// Lot eligibility: lot data, GTA counts, which anomaly checks count for the destination, the
// result code and the anomaly history of a registration.

#include "platform/db/Query.h"
#include "station/StationContext.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace pcr1::station {

void AtualizarDadosLote(StationContext& c);
// The registrations the day's highest slaughter sequence is taken from, as " FROM ... WHERE ..."
// with :DATA and, per company, :CODIGO_EMPRESA; empty when the sequence is taken within the lot.
QString RegistrosDaSequenciaDoDia(const StationContext& c);
// The same for the rules of a registration: per company, within the lot's range.
QString RegistrosDaSequenciaDoDia(bool porEmpresa, bool doLote);
void CarregarContagensGta(StationContext& c);
void ConfigurarValidacoes(StationContext& c);
// Both at once, for a lot just chosen: the GTA counts with the destination's answer for each
// motive of the checks (the highest, as the lot's refresh reads them) in one round trip.
// With the preview's day maximum (maiorSequenciaComLote) and, when given, more columns of the
// lot (expressions over :ID_LOTE_ABATE), read by `ler`.
// `linhas`, a statement of rows of the lot (its columns `colunasDasLinhas`, ordered by the last),
// comes in the same round trip too, read by `lerLinhas`.
struct ColunasDoLote {
    QStringList colunas; // "expression ALIAS"
    std::function<void(const db::Query&)> ler;
    QString linhas;
    QStringList colunasDasLinhas;
    std::function<void(const std::vector<db::Column>&, const std::vector<db::Row>&)> lerLinhas;
};
void CarregarContagensEValidacoes(StationContext& c, const ColunasDoLote* mais = nullptr);
// The result code of the animal on the screen (RegistroAbate.resultadoClassificacao).
void CalcularResultadoClassificacao(StationContext& c);
// The anomaly history of the registration on the screen (its id, result and the checked manual
// motives).
void GravarHistoricoAnomalias(StationContext& c);
void RegistrarAnomalia(StationContext& c, double idRegistroAbate, const QString& resultado,
                       const QString& motivo, const QString& ponto);

// The same on a registration's record, for the registration service (Registro): the result code
// of an animal, and the history of registration r.idRegistroAbate with result
// r.resultadoClassificacao and the manual motives checked for it.
Value ResultadoClassificacao(const TRegistroAbate& r, const TSiglaRastreabilidade& s);
void GravarHistoricoAnomalias(db::Connection& conn, const TRegistroAbate& r, const TSiglaRastreabilidade& s,
                              const std::vector<QString>& motivosManuais);
void RegistrarAnomalia(db::Connection& conn, double idRegistroAbate, const QString& resultado,
                       const QString& motivo, const QString& ponto);
// Q_MotivoDesclassifica: DESCLASSIFICA of the motive for the destination; nullopt when no row.
std::optional<Value> MotivoDesclassifica(db::Connection& conn, const QString& siglaMotivo,
                                         const Value& siglaDestino);

} // namespace pcr1::station
