/*
 * Holds one PgServer for the whole process: pgServer() starts it on first use, pgNewDatabase()
 * adds databases to it, and an environment registered during static initialization destroys it
 * after the last test.
 */
#include "PgTestServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace pcr1::test {

namespace {

std::unique_ptr<PgServer> g_server;
QString g_error;
bool g_tried = false;

class StopServer : public ::testing::Environment {
public:
    void TearDown() override { g_server.reset(); }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new StopServer);

} // namespace

PgServer* pgServer() {
    if (!g_tried) {
        // Set before the attempt, so a failed start is not tried again and g_error keeps its
        // reason.
        g_tried = true;
        auto s = std::make_unique<PgServer>();
        if (s->start())
            g_server = std::move(s);
        else
            g_error = s->error();
    }
    return g_server.get();
}

QString pgServerError() {
    return g_error;
}

QString pgNewDatabase(const QString& prefix, QString* error) {
    static int counter = 0;
    PgServer* server = pgServer();
    if (!server) {
        if (error)
            *error = g_error;
        return {};
    }
    // The shared counter keeps names distinct: prefix "Abc" gives abc_1, then abc_2.
    const QString name = QStringLiteral("%1_%2").arg(prefix.toLower()).arg(++counter);
    if (!server->createDatabase(name)) {
        if (error)
            *error = server->error();
        return {};
    }
    return server->url(name);
}

} // namespace pcr1::test
