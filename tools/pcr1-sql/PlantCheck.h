#pragma once

#include "platform/db/Connection.h"
#include "platform/db/ReadOnly.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace pcr1::sqltool {

// The Qt SQL driver and database a name given on a command line means: "oracle:IDENT", a
// PostgreSQL URL, or an embedded database file (as the host's login names them).
struct DatabaseTarget {
    QString driver;
    QString database;
};
DatabaseTarget databaseTarget(const QString& name);

// The objects the plug-in expects on a plant database, each probed read-only: every table and
// view of the host schema with every column, and the host functions that only read.
struct PlantCheckSummary {
    int ok = 0;
    int missing = 0;
    QStringList missingNames;
    QStringList sequences;  // not probed: reading one would advance it
    QStringList procedures; // not probed: they write or change the session
};

// `each` gets every object's name and, when it is missing or unreadable, why (empty when OK).
// A transaction that cannot start raises: that says nothing about the objects.
PlantCheckSummary
checkPlantDatabase(db::Connection& conn, db::ReadOnlySession& session,
                   const std::function<void(const QString& name, const QString& fault)>& each);

} // namespace pcr1::sqltool
