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
    test::corpus::expectOracleAnswers(c);
}

} // namespace
