/*
 * Keeps a process-wide table from names, trimmed and upper-cased, to borrowed connections.
 * Unregister a connection before destroying it, or lookups return a dangling reference.
 */
#include "integration/NamedConnections.h"

#include "platform/Error.h"

#include <QHash>

namespace pcr1::integration {

static QHash<QString, db::Connection*>& registry() {
    static QHash<QString, db::Connection*> r;
    return r;
}

void registerNamedConnection(const QString& name, db::Connection* connection) {
    // Registering a name again replaces its earlier connection.
    registry().insert(name.trimmed().toUpper(), connection);
}

void unregisterNamedConnection(const QString& name) {
    registry().remove(name.trimmed().toUpper());
}

db::Connection& namedConnection(const QString& name) {
    db::Connection* c = registry().value(name.trimmed().toUpper());
    // An unknown name and one registered with null both raise.
    if (!c)
        throw Error(QStringLiteral("Banco de dados \"%1\" não está registrado.").arg(name));
    return *c;
}

} // namespace pcr1::integration
