#include "PgTestServer.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

int runTool(const QStringList& args, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(test::binDir() + QStringLiteral("/pcr1-demo-db"), args);
    if (!p.waitForFinished(300000))
        return -1;
    *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(DemoDbTool, BuildsTheDemoPlantOnPostgresOnceOnly) {
    PCR1_REQUIRE_PG();
    ASSERT_TRUE(test::pgServer()->createDatabase(QStringLiteral("demotool")))
        << test::pgServer()->error().toStdString();
    const QString url = test::pgServer()->url(QStringLiteral("demotool"));
    QString out;
    ASSERT_EQ(runTool({QStringLiteral("--station"), QStringLiteral("EST09"), url}, &out), 0)
        << out.toStdString();
    db::Connection c;
    c.setDriver(QStringLiteral("QPSQL"));
    c.setParam(QStringLiteral("Database"), url);
    c.open();
    EXPECT_EQ(db::selectValue(c, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.LOTE_ABATE")).toInt(), 4);
    EXPECT_EQ(db::selectValue(
                  c, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PCP.PARAMETRO_BALANCA WHERE ESTACAO = "
                                    "'EST09'"))
                  .toInt(),
              1);
    // A second run leaves the database as it is.
    EXPECT_EQ(runTool({url}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("nada foi alterado"))) << out.toStdString();
    EXPECT_EQ(db::selectValue(c, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.LOTE_ABATE")).toInt(), 4);
}

} // namespace
