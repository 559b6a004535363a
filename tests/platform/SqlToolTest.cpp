#include "platform/db/Query.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

struct SqlTool : ::testing::Test {
    void SetUp() override {
        path = dir.filePath(QStringLiteral("t.db"));
        db::Connection c;
        c.setParam("Database", path);
        c.setParam("Create", "1");
        c.open();
        c.execute(
            "CREATE TABLE VEXOR_PEC.LOTE (ID NUMBER(6), NOME VARCHAR2(20), DATA DATE, PESO NUMBER(8,2))");
        c.execute("INSERT INTO VEXOR_PEC.LOTE (ID, NOME, DATA, PESO) VALUES (1, 'um' || CHR(9) || 'dois', "
                  "TO_DATE('17/05/2024 14:03:27', 'DD/MM/YYYY HH24:MI:SS'), 12.5)");
        c.execute("INSERT INTO VEXOR_PEC.LOTE (ID, NOME) VALUES (2, 'B')");
        c.execute("CREATE SEQUENCE VEXOR_PEC.SQ_LOTE");
    }
    struct Run {
        int code;
        QString out, err;
    };
    Run run(const QStringList& args) {
        QProcess p;
        p.start(test::binDir() + QStringLiteral("/pcr1-sql"), args);
        EXPECT_TRUE(p.waitForFinished(60000)) << "pcr1-sql did not run from " << test::binDir().toStdString();
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(SqlTool, PrintsHeaderAndTabSeparatedRowsForEachQuery) {
    const Run r = run({"--bind", "ID=1", "sqlite:" + path,
                       "SELECT ID, NOME, DATA, PESO FROM VEXOR_PEC.LOTE WHERE ID = :ID",
                       "UPDATE VEXOR_PEC.LOTE SET PESO = 1 WHERE ID = :ID",
                       "SELECT COUNT(*) N, SYSDATE \"Agora\" FROM VEXOR_PEC.LOTE WHERE PESO = 1"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ID\tNOME\tDATA\tPESO"));
    EXPECT_EQ(lines[1], QStringLiteral("1\tum\\tdois\t2024-05-17 14:03:27\t12.5"));
    EXPECT_EQ(lines[2], QStringLiteral("N\tAgora"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1\t"))) << lines[3].toStdString();
}

TEST_F(SqlTool, NextvalTwiceIncreasesAcrossRuns) {
    const QString next = QStringLiteral("SELECT VEXOR_PEC.SQ_LOTE.NEXTVAL SEQUENCIAL FROM DUAL");
    EXPECT_EQ(run({path, next}).out, QStringLiteral("SEQUENCIAL\n1\n"));
    EXPECT_EQ(run({path, next, next}).out, QStringLiteral("SEQUENCIAL\n2\nSEQUENCIAL\n3\n"));
}

TEST_F(SqlTool, FirstErrorGoesToStandardErrorWithNonZeroExit) {
    const Run r = run({path, "SELECT ID FROM VEXOR_PEC.LOTE WHERE ID = 2",
                       "SELECT * FROM VEXOR_PEC.NAO_EXISTE", "DELETE VEXOR_PEC.LOTE"});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("ID\n2\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("no such table: VEXOR_PEC.NAO_EXISTE"))) << r.err.toStdString();
    EXPECT_EQ(run({path, "SELECT COUNT(*) N FROM VEXOR_PEC.LOTE"}).out, QStringLiteral("N\n2\n"))
        << "stopped at the error";

    const Run missing = run({dir.filePath(QStringLiteral("nao.db")), "SELECT 1 FROM DUAL"});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("não encontrado"))) << missing.err.toStdString();
    EXPECT_NE(run({path}).code, 0) << "usage";
    const Run unbound = run({path, "SELECT ID FROM VEXOR_PEC.LOTE WHERE ID = :ID"});
    EXPECT_NE(unbound.code, 0);
    EXPECT_TRUE(unbound.err.contains(QStringLiteral(":ID")));
}

} // namespace
