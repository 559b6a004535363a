#pragma once

#include "hostdb/Schema.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QMap>
#include <gtest/gtest.h>

namespace pcr1::test {

// An embedded host database holding the workstation peripherals table, built from the host
// database's own DDL.
class PeripheralDb {
public:
    PeripheralDb() {
        conn.setDriver(QStringLiteral("SQLite"));
        conn.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
        conn.open();
        QString ddl;
        const QStringList statements = hostdb::schemaStatements();
        for (const QString& s : statements)
            if (s.contains(QLatin1String("TABLE VEXOR_PCP.PARAMETRO_BALANCA"), Qt::CaseInsensitive))
                ddl = s;
        EXPECT_FALSE(ddl.isEmpty());
        try {
            db::execute(conn, ddl);
        } catch (const Error&) {
            // Layer without schema names yet: the schema as an attached database.
            db::execute(conn, QStringLiteral("ATTACH DATABASE ':memory:' AS VEXOR_PCP"));
            db::execute(conn, ddl);
        }
    }

    // Inserts the row of a workstation with the columns given (the others null).
    void insert(int company, const QString& station, const QMap<QString, Value>& columns = {}) {
        QString names = QStringLiteral("ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO");
        QString values = QStringLiteral(":ID, :EMPRESA, :ESTACAO");
        std::vector<db::Bind> binds{{QStringLiteral("ID"), Value(++m_id)},
                                    {QStringLiteral("EMPRESA"), Value(company)},
                                    {QStringLiteral("ESTACAO"), Value(station)}};
        int n = 0;
        for (auto it = columns.begin(); it != columns.end(); ++it, ++n) {
            names += QStringLiteral(", ") + it.key();
            values += QStringLiteral(", :V%1").arg(n);
            binds.push_back({QStringLiteral("V%1").arg(n), it.value()});
        }
        db::execute(conn,
                    QStringLiteral("INSERT INTO VEXOR_PCP.PARAMETRO_BALANCA (") + names +
                        QStringLiteral(") VALUES (") + values + QStringLiteral(")"),
                    binds);
    }

    // Sets one column of every row.
    void set(const QString& column, const Value& value) {
        db::execute(conn,
                    QStringLiteral("UPDATE VEXOR_PCP.PARAMETRO_BALANCA SET ") + column +
                        QStringLiteral(" = :V"),
                    {{QStringLiteral("V"), value}});
    }

    db::Connection conn;

private:
    int m_id = 0;
};

} // namespace pcr1::test
