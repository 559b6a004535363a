#include "OracleCorpus.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// The corpus of Oracle statements on the embedded database: the rows Oracle gives.
TEST(OracleConformance, EmbeddedDatabaseAnswersAsOracle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    db::Connection c;
    c.setParam(QStringLiteral("DATABASE"), dir.filePath(QStringLiteral("corpus.db")));
    c.setParam(QStringLiteral("CREATE"), QStringLiteral("1"));
    c.open();
    for (const char* sql : test::corpus::kSetup)
        ASSERT_NO_THROW(c.execute(QString::fromUtf8(sql))) << sql;
    for (const auto& k : test::corpus::kCases) {
        SCOPED_TRACE(std::string(k.topic) + ": " + k.sql);
        try {
            EXPECT_EQ(test::corpus::rows(c.execute(QString::fromUtf8(k.sql))).toStdString(), k.rows);
        } catch (const Error& e) {
            ADD_FAILURE() << "erro: " << e.message().toStdString();
        }
    }
    for (const auto& k : test::corpus::kRefusals) {
        SCOPED_TRACE(k.sql);
        try {
            const db::Result r = c.execute(QString::fromUtf8(k.sql));
            ADD_FAILURE() << "answered " << test::corpus::rows(r).toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.named))) << e.message().toStdString();
        }
    }
}

} // namespace
