#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <utility>
#include <vector>

namespace pcr1::db {
class Connection;
}

namespace pcr1::hostdb {

// A column name of a row. Rows are written with their names as plain literals ({"ID_LOTE", 1}):
// names are ASCII identifiers, taken as Latin-1.
class ColumnName : public QString {
public:
    ColumnName(const char* name) : QString(QString::fromLatin1(name)) {}
    ColumnName(const QString& name) : QString(name) {}
};

// Column values of one row, in column order. A null Value writes NULL.
using Row = std::vector<std::pair<ColumnName, Value>>;

// INSERT INTO table (columns) VALUES (:binds), in Oracle SQL through the layer.
void insertRow(db::Connection& connection, const QString& table, const Row& row);

// The row with the values of `extra` replacing those of the same column (case-insensitive)
// and its other columns appended.
Row merged(Row base, const Row& extra);

} // namespace pcr1::hostdb
