#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace pcr1::integration {

// Databases reachable "by name", beside the shared connection: whoever opens a connection
// registers it under a name; objects bound by name look it up at each use. Names ignore case.
// The registry does not own the connections.
void registerNamedConnection(const QString& name, db::Connection* connection);
void unregisterNamedConnection(const QString& name);
// Raises a Portuguese error when nothing is registered under the name.
db::Connection& namedConnection(const QString& name);

} // namespace pcr1::integration
