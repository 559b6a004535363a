#pragma once

#include "platform/db/Query.h"
#include "tests/fixtures/HostDb.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <QMap>

namespace pcr1::test {

// The host database fixture with the workstation rows the peripheral tests need.
class PeripheralDb {
public:
    PeripheralDb() : conn(m_db.connection()) {}

    // The row of a workstation: exactly the columns given (the builder's reader defaults
    // overridden, the rest null).
    void insert(int company, const QString& station, const QMap<QString, Value>& columns = {}) {
        fixtures::Row row{{QStringLiteral("TIPO_LEITOR"), Value()},
                          {QStringLiteral("TIPO_LEITOR_2"), Value()},
                          {QStringLiteral("ATIVA_LEITOR_2"), Value()},
                          {QStringLiteral("TERMINAL_SEM_PORTA_SERIAL"), Value()},
                          {QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA"), Value()}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            row.emplace_back(it.key(), it.value());
        fixtures::Builder(conn).station(station, company, row);
    }

    // Sets one column of every row.
    void set(const QString& column, const Value& value) {
        db::execute(conn,
                    QStringLiteral("UPDATE VEXOR_PCP.PARAMETRO_BALANCA SET ") + column +
                        QStringLiteral(" = :V"),
                    {{QStringLiteral("V"), value}});
    }

private:
    fixtures::HostDb m_db;

public:
    db::Connection& conn;
};

} // namespace pcr1::test
