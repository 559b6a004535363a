/*
 * Checks the life of a private PostgreSQL server: that it can be reached by both routes while it
 * runs, and that it leaves nothing behind when it ends. These tests start servers of their own,
 * since stopping a shared one would take it from other tests. For the abrupt end, one test runs
 * this same executable again as a child, which starts a server, prints where it is and kills
 * itself; the parent then watches the folder and the port until both are gone.
 */
#include "PgTestServer.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pcr1;

namespace {

TEST(PgServer, ReachableOverLoopbackAndSocketAndGoneAfterStop) {
    test::PgServer server;
    if (!server.start(QStringLiteral("probe"))) {
        if (test::PgServer::requiredByEnvironment())
            FAIL() << server.error().toStdString();
        GTEST_SKIP() << server.error().toStdString();
    }
    // Taken now because stop() clears the server's record of its folder.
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
        // Oracle divides to 3.5 where PostgreSQL's integer division gives 3, so this also shows
        // that statements are translated on the socket route.
        EXPECT_EQ(db::selectValue(c, QStringLiteral("SELECT 7/2 X FROM DUAL")).toDouble(), 3.5);
        c.close();
    }
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(QFileInfo::exists(dir)) << "the temporary folder is removed";
    db::Connection gone;
    gone.setDriver(QStringLiteral("QPSQL"));
    // The port and user outlive stop(), so this is the address that worked a moment ago.
    gone.setParam(QStringLiteral("Database"), server.url(QStringLiteral("probe")));
    EXPECT_THROW(gone.open(), DbError);
}

// Run only as the child of the test below: starts a server and dies at once, as a test process
// killed by its time limit does.
TEST(PgServer, DISABLED_ProcessKilledWithItsServerRunning) {
    auto* server = new test::PgServer; // never destroyed: the process does not get that far
    ASSERT_TRUE(server->start(QStringLiteral("orfao"))) << server->error().toStdString();
    std::printf("SERVER %s %d\n", qPrintable(server->socketDir()), server->port());
    // SIGKILL leaves no chance to flush, and output to a pipe is buffered: without this the parent
    // would never see the line.
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
}

TEST(PgServer, StoppedEvenWhenItsTestProcessIsKilled) {
    if (test::PgServer::findBinDir().isEmpty()) {
        if (test::PgServer::requiredByEnvironment())
            FAIL() << "PostgreSQL missing";
        GTEST_SKIP() << "PostgreSQL missing";
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=PgServer.DISABLED_ProcessKilledWithItsServerRunning")});
    ASSERT_TRUE(child.waitForFinished(300000));
    // Death by a signal counts as a crash for QProcess; a normal exit would mean the child failed
    // or skipped before reaching its kill.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("SERVER "));
    ASSERT_GE(at, 0) << out.toStdString();
    // Takes the line from its marker to the line end, past whatever googletest printed before it,
    // and splits it into the marker, the folder and the port. A folder name with a space would
    // break the count of three.
    const QStringList parts = out.mid(at).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 3);
    const QString dir = parts[1];
    const int port = parts[2].toInt();
    auto listening = [port] {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        return s.waitForConnected(2000);
    };
    // The guard stops the server within seconds; a minute leaves room for a loaded machine.
    QElapsedTimer t;
    t.start();
    // Waits until the folder is gone and the port is silent too, since the guard stops the server
    // first and removes the folder after.
    while ((QFileInfo::exists(dir) || listening()) && t.elapsed() < 60000)
        QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(dir)) << dir.toStdString();
    EXPECT_FALSE(listening()) << "port " << port;
}

} // namespace
