#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <vector>

namespace pcr1::db {

enum class Dialect { Oracle, SQLite, PostgreSQL };

// Column types as the host's client reports them (NUMBER(p,0) by precision, NUMBER(p,s>0)
// as double, DATE as date-time).
enum class FieldType { Unknown, Int8, Int16, Int32, Int64, Double, DateTime, Text, Blob };

// The type the host's client reports for a declared column type: NUMBER(p,0) by precision
// (up to 2: Int8, 3-4: Int16, 5-8: Int32, more: Int64), NUMBER(p,s>0) and NUMBER without
// precision: Double, DATE: DateTime, character types: Text. Unknown for what it does not know.
FieldType fieldTypeFromDeclared(const QString& declared);

// The width of Value that carries an integer field type.
Value::Type valueTypeOf(FieldType t);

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

// The bind named `name` (letter case ignored; the last one given wins); throws ORA-01008 when
// the statement's placeholder has no value.
const Bind& bindFor(const std::vector<Bind>& binds, const QString& name);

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
