#include "platform/db/Connection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace pcr1::db;

namespace {

// Points PCR1_RECORD_SQL at a file of its own and puts the caller's value back afterwards (the
// test run itself may be recording).
class RecordSql : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (const char* v = std::getenv("PCR1_RECORD_SQL"))
            previous = std::string(v);
        file = dir.filePath(QStringLiteral("sql.jsonl"));
        setenv("PCR1_RECORD_SQL", file.toLocal8Bit().constData(), 1);
        conn.setDriver(QStringLiteral("SQLite"));
        conn.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
        conn.open();
    }
    void TearDown() override {
        conn.close();
        if (previous)
            setenv("PCR1_RECORD_SQL", previous->c_str(), 1);
        else
            unsetenv("PCR1_RECORD_SQL");
    }
    void run(const QString& sql) {
        try {
            conn.execute(sql, {});
        } catch (...) {
            // the recording is what is checked, not whether the embedded engine accepts it
        }
    }
    QStringList recorded() const {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.isEmpty())
                continue;
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            EXPECT_TRUE(doc.isObject()) << line.constData();
            out << doc.object().value(QStringLiteral("sql")).toString();
        }
        return out;
    }

    QTemporaryDir dir;
    QString file;
    std::optional<std::string> previous;
    Connection conn;
};

TEST_F(RecordSql, EachDistinctTextOnceAsOneJsonLineKeepingLineBreaks) {
    const QString multi = QStringLiteral("SELECT 2 AS \"N\"\n  FROM DUAL\n WHERE 1 = 1");
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    run(multi);
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    run(QStringLiteral("SELECT X FROM TABELA_QUE_NAO_EXISTE")); // failing statements count too
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("SELECT 1 FROM DUAL"), multi,
                                       QStringLiteral("SELECT X FROM TABELA_QUE_NAO_EXISTE")}));
}

TEST_F(RecordSql, StatementsCarryingAPasswordAreNeverWritten) {
    for (const char* sql :
         {"SET ROLE VEXOR_USER IDENTIFIED BY segredo1", "set role vexor_user identified\n by segredo2",
          "ALTER USER X IDENTIFIED BY segredo3"})
        run(QString::fromUtf8(sql));
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_EQ(recorded(), QStringList{QStringLiteral("SELECT 1 FROM DUAL")});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("segredo"));
}

TEST_F(RecordSql, NothingIsWrittenWithoutTheVariable) {
    unsetenv("PCR1_RECORD_SQL");
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
