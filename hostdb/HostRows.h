#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <utility>
#include <vector>

namespace pcr1::db {
class Connection;
}

namespace pcr1::hostdb {

// Column values of one row, in column order. A null Value writes NULL.
using Row = std::vector<std::pair<QString, Value>>;

// INSERT INTO table (columns) VALUES (:binds), in Oracle SQL through the layer.
void insertRow(db::Connection& connection, const QString& table, const Row& row);

// The row with the values of `extra` replacing those of the same column (case-insensitive)
// and its other columns appended.
Row merged(Row base, const Row& extra);

} // namespace pcr1::hostdb
