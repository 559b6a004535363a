/*
 * Builds and runs INSERT statements from rows held as column and value pairs, and overlays one
 * such row on another.
 */
#include "hostdb/HostRows.h"

#include "platform/db/Connection.h"

namespace pcr1::hostdb {

void insertRow(db::Connection& connection, const QString& table, const Row& row) {
    QStringList columns;
    QStringList binds;
    std::vector<db::Bind> values;
    values.reserve(row.size());
    int n = 0;
    for (const auto& [column, value] : row) {
        columns << column;
        // Binds are named by position, so two columns give "(ID_LOTE, NOME) VALUES (:P1, :P2)".
        // Table and column names enter the SQL unquoted.
        const QString name = QStringLiteral("P%1").arg(++n);
        binds << QLatin1Char(':') + name;
        values.push_back(db::Bind{name, value, db::FieldType::Text});
    }
    connection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), binds.join(QStringLiteral(", "))),
                       values);
}

Row merged(Row base, const Row& extra) {
    for (const auto& [column, value] : extra) {
        bool replaced = false;
        // Base keeps its order and spelling. Appended columns are searched too, so the last
        // duplicate in extra wins.
        for (auto& [c, v] : base) {
            if (c.compare(column, Qt::CaseInsensitive) == 0) {
                v = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            base.emplace_back(column, value);
    }
    return base;
}

} // namespace pcr1::hostdb
