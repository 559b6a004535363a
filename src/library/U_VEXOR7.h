#pragma once

#include "platform/db/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// Shared routines of the screens: small statements and facts about the workstation. Each
// database routine runs its own statement on the connection it is given and keeps nothing.
namespace pcr1 {

namespace db {
class Connection;
}

QDateTime ServerDateTime(db::Connection& connection);
int CurrentCompany(db::Connection& connection);
// The column of VEXOR.CONFIG_VEXOR's first row, or null when the table is empty.
Value ReadGlobalConfig(db::Connection& connection, const QString& column);
// Next value of a sequence (may carry a schema prefix); any failure raises
// "Sequence <name> não existe!".
double NextSequenceValue(db::Connection& connection, const QString& sequenceName);
// The column's value as text for the row whose key column equals `keyValue` (empty text for a
// null column), or null when no row matches. `condition` (may be empty) is ANDed in.
Value LookupValue(db::Connection& connection, const QString& table, const QString& column,
                  const QString& keyColumn, const QString& condition, const Value& keyValue);
// Value lists of VEXOR.CLAUSULA_IN, rebuilt by ClearInClause then one AddInClauseValue per value.
// A value of a type without a column (null included: it would match nothing) is refused.
void ClearInClause(db::Connection& connection, int key);
void AddInClauseValue(db::Connection& connection, int key, const Value& value);
void MarkLayoutUsed(db::Connection& connection, double layoutId);

QString TempFolder();
// Name under which the workstation's settings are kept: the terminal client name when usable,
// else the computer name; upper case.
QString StationName();
// The label unit's form: reads at most 15 characters of the client name and does not refuse
// "?" or "ÿ". A longer client name does not fit, so the computer name is used.
QString LabelStationName();
// Both forms over given inputs (nullopt: "ClientName" unset).
QString stationNameFrom(const std::optional<QString>& clientName, const QString& computerName,
                        bool labelForm);

bool HasNonDigit(const QString& text);
// The text without the blanks and control characters at either end.
QString trimControls(const QString& text);
// Pairs of hexadecimal digits read as bytes, the bytes as little-endian UTF-16. A character that
// is not a hexadecimal digit ends the conversion; what was read up to it is returned.
QString HexToWideText(const QByteArray& hex);

// One control of a toolbar, for ArrangeToolbar.
struct ToolbarItem {
    int tag = 0;
    bool visible = true;
    int width = 0;
    int left = 0; // updated in place
};
// Places visible controls left to right in tag order 0, 1, ... count-1 (the first control of
// each tag); invisible ones keep their place, others are not moved.
void arrangeToolbarItems(std::vector<ToolbarItem>& items);

} // namespace pcr1
