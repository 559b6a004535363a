#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <vector>

namespace pcr1::db {

enum class Dialect { Oracle, SQLite, PostgreSQL };

// Column types as the host's client reports them (NUMBER(p,0) by precision, NUMBER(p,s>0)
// as double, DATE as date-time).
enum class FieldType { Unknown, Int8, Int16, Int32, Int64, Double, DateTime, Text, Blob };

struct Column {
    QString name; // as reported: unquoted names and aliases in upper case
    FieldType type = FieldType::Unknown;
};

// A bind of a statement: ":name" in the text. A null bind carries the type it stands for.
struct Bind {
    QString name; // without the colon
    Value value;
    FieldType nullType = FieldType::Text;
};

using Row = std::vector<Value>;

// What one execution returns: columns and all rows (selects), or the affected count.
struct Result {
    std::vector<Column> columns;
    std::vector<Row> rows;
    long long rowsAffected = 0;
};

struct Stats {
    long long statements = 0; // statements executed (each execute call)
    long long roundTrips = 0; // calls that reached the server (for SQLite: steps into the engine)
};

} // namespace pcr1::db
