/*
 * Runs the pcr1-demo-db program against a new PostgreSQL database and checks the plant it leaves
 * there. runTool() starts the program and hands back its exit code and text; the test then opens
 * the same database itself and counts rows. The first run has to succeed, and a second one has to
 * be turned down with the number of lots unchanged.
 */
#include "PgTestServer.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/fixtures/Backends.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// Answers the exit code, or -1 for a crash or a run longer than five minutes; after such a timeout
// *output keeps its old text. A recording path reaches the program through PCR1_RECORD_SQL, set in
// a copy of the environment so that this process's own stays as it was.
int runTool(const QStringList& args, QString* output, const QString& recording = {}) {
    QProcess p;
    if (!recording.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PCR1_RECORD_SQL"), recording);
        p.setProcessEnvironment(env);
    }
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
    // The service's password goes into its row as a bound value: the statements recorded hold
    // none of it.
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("sql.jsonl"));
    ASSERT_EQ(runTool({QStringLiteral("--station"), QStringLiteral("EST09"), url}, &out, recording), 0)
        << out.toStdString();
    QFile recorded(recording);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QByteArray statements = recorded.readAll();
    // Shows first that the recording covers the service's table; without that, the absent password
    // below would prove nothing.
    EXPECT_TRUE(statements.contains("VEXOR_MAT.INTEGRACAO_API"));
    EXPECT_FALSE(statements.contains("demo-ecotrace"));
    db::Connection c;
    fixtures::openDatabase(c, fixtures::Backend::PostgreSQL, url);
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
