#include "PgTestServer.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

TEST(PgServer, ReachableOverLoopbackAndSocketAndGoneAfterStop) {
    test::PgServer server;
    if (!server.start(QStringLiteral("probe"))) {
        if (test::PgServer::requiredByEnvironment())
            FAIL() << server.error().toStdString();
        GTEST_SKIP() << server.error().toStdString();
    }
    const QString dir = server.socketDir();
    EXPECT_TRUE(QFileInfo::exists(dir));
    {
        db::Connection c;
        c.setDriver(QStringLiteral("QPSQL"));
        c.setParam(QStringLiteral("Database"), server.url());
        c.open();
        EXPECT_EQ(db::selectValue(c, QStringLiteral("SELECT CURRENT_DATABASE() D FROM DUAL")).toString(),
                  QStringLiteral("probe"));
        c.close();
    }
    {
        db::Connection c;
        c.setDriver(QStringLiteral("QPSQL"));
        const auto params = server.socketParams();
        for (auto it = params.begin(); it != params.end(); ++it)
            c.setParam(it.key(), it.value());
        c.open();
        EXPECT_EQ(db::selectValue(c, QStringLiteral("SELECT 7/2 X FROM DUAL")).toDouble(), 3.5);
        c.close();
    }
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(QFileInfo::exists(dir)) << "the temporary folder is removed";
    db::Connection gone;
    gone.setDriver(QStringLiteral("QPSQL"));
    gone.setParam(QStringLiteral("Database"), server.url(QStringLiteral("probe")));
    EXPECT_THROW(gone.open(), DbError);
}

} // namespace
