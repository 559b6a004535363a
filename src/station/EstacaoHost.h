#pragma once

// Shared database utilities and peripheral settings the station uses. They follow the shared
// utility unit and the peripherals unit; the station calls them only through here so that it
// can switch to those units in one place.

#include "station/StationState.h"

#include <QDateTime>

namespace pcr1::db {
class Connection;
}

namespace pcr1::station::host {

QDateTime ServerDateTime(db::Connection& c);
int CurrentCompany(db::Connection& c);
Value ReadGlobalConfig(db::Connection& c, const QString& coluna);
double NextSequenceValue(db::Connection& c, const QString& nome);
void ClearInClause(db::Connection& c, int chave);
void AddInClauseValue(db::Connection& c, int chave, const Value& valor);
bool HasNonDigit(const QString& texto);
// The workstation's name as the label unit keeps it (upper case).
QString StationName();
TParametrizacaoPerifericoEstacao LoadPeripheralSettings(db::Connection& c, int empresa,
                                                        const QString& estacao);

} // namespace pcr1::station::host
