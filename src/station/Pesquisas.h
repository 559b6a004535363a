#pragma once

// The handling common to the five lookups (dblkRaca, DBLkGenero, dblkCarimbo, DBLkTipificacao,
// DBLkQualidade): incremental search by typing, and the capture each one runs when it is
// confirmed or left.

#include "station/StationContext.h"

#include <QChar>

namespace pcr1::station {

// `lookup` is the control name. KeyDown may change `key` (0 = consumed); `ch` is the character
// of the key, when it has one. CloseUp runs when the drop-down closes.
void LookupKeyDown(StationContext& c, const QString& lookup, int& key, QChar ch, TShiftState shift);
void LookupEnter(StationContext& c, const QString& lookup);
void LookupExit(StationContext& c, const QString& lookup);
void LookupCloseUp(StationContext& c, const QString& lookup);

// Moves a lookup to the first row whose shown column begins with `texto`, ignoring case;
// returns that row, or -1 (selection unchanged).
int PosicionarPesquisa(LookupState& l, const QString& texto);

} // namespace pcr1::station
