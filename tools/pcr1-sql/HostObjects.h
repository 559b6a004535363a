#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pcr1::sqltool {

// A table or view of the host database and the columns its DDL declares.
struct Relation {
    QString name; // SCHEMA.NAME as written in the DDL
    QStringList columns;
    bool view = false;
};

struct HostObjects {
    std::vector<Relation> relations; // in creation order
    QStringList sequences;
};

// Reads the tables, views and sequences out of Oracle DDL statements (CREATE TABLE, CREATE [OR
// REPLACE] VIEW, CREATE SEQUENCE); everything else is ignored. A view's columns are its column
// list, else the names its select list gives (alias, or the last part of a column reference);
// an unnamed expression contributes nothing.
HostObjects hostObjects(const QStringList& ddl);

} // namespace pcr1::sqltool
