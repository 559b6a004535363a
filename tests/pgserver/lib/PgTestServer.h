#pragma once

#include "PgServer.h"

namespace pcr1::test {

// The server shared by every test of this executable: started by the first test that asks,
// stopped when the tests end. Null when it could not start (see pgServerError()).
PgServer* pgServer();
QString pgServerError();
// A new empty database on that server, named from `prefix` and a counter; its URL, or an empty
// text (and the reason in `error`) when there is no server or it refused.
QString pgNewDatabase(const QString& prefix, QString* error = nullptr);

} // namespace pcr1::test

// Skips the test when no server runs, or fails it in CI, where the server must be there.
#define PCR1_REQUIRE_PG()                                                                                    \
    do {                                                                                                     \
        if (!::pcr1::test::pgServer()) {                                                                     \
            if (::pcr1::test::PgServer::requiredByEnvironment())                                             \
                FAIL() << "PostgreSQL: " << ::pcr1::test::pgServerError().toStdString();                     \
            GTEST_SKIP() << "PostgreSQL: " << ::pcr1::test::pgServerError().toStdString();                   \
        }                                                                                                    \
    } while (0)
