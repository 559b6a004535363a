#pragma once

#include <QString>

namespace pcr1::db {

// The database's own words (SQLite, PostgreSQL) told to plant people: a Portuguese sentence
// saying what is wrong and what to do, then the database's text as the technical detail, so
// the IT staff still find it in a search. A text not recognised (one of ours, an ORA- message)
// comes back unchanged.
QString explainDatabaseError(const QString& databaseText);

} // namespace pcr1::db
