#include "platform/db/QtSqlBackend.h"
#include "platform/Error.h"
#include "platform/db/Query.h"

#include <QSqlField>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::db;

namespace {

TEST(QtSqlBackend, ColumnTypesByPrecisionAndScale) {
    struct Case {
        QMetaType::Type meta;
        int digits;
        int decimals;
        FieldType expected;
    };
    const Case cases[] = {
        {QMetaType::Double, 2, 0, FieldType::Int8},      {QMetaType::Double, 4, 0, FieldType::Int16},
        {QMetaType::Double, 8, 0, FieldType::Int32},     {QMetaType::Double, 10, 0, FieldType::Int64},
        {QMetaType::Double, 12, 2, FieldType::Double},   {QMetaType::Double, -1, -1, FieldType::Double},
        {QMetaType::Double, 0, 0, FieldType::Double},    {QMetaType::Int, 5, 0, FieldType::Int32},
        {QMetaType::LongLong, -1, -1, FieldType::Int64}, {QMetaType::QDateTime, -1, -1, FieldType::DateTime},
        {QMetaType::QDate, -1, -1, FieldType::DateTime}, {QMetaType::QString, 20, -1, FieldType::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.meta)) + " " + std::to_string(c.digits) + "," +
                     std::to_string(c.decimals));
        QSqlField f(QStringLiteral("X"), QMetaType(c.meta));
        f.setLength(c.digits);
        f.setPrecision(c.decimals);
        EXPECT_EQ(int(QtSqlBackend::fieldTypeOf(f)), int(c.expected));
    }
}

// The Qt SQL path without a server: Qt's own SQLite driver, text passed as written.
TEST(QtSqlBackend, AnyQtDriverByNameWithTheLayersSemantics) {
    QTemporaryDir dir;
    Connection c;
    c.setDriver(QStringLiteral("QSQLITE"));
    c.setParam(QStringLiteral("Database"), dir.filePath(QStringLiteral("q.db")));
    c.open();
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(int(c.dialect()), int(Dialect::Oracle));
    c.execute(QStringLiteral("CREATE TABLE T (ID INTEGER, nome VARCHAR(20))"));
    c.startTransaction();
    Query ins(c, QStringLiteral("INSERT INTO T (ID, nome) VALUES (:ID, :NOME)"));
    ins.bind(QStringLiteral("ID"), 1);
    ins.bind(QStringLiteral("NOME"), QString());
    EXPECT_EQ(ins.execute(), 1);
    c.commit();
    c.startTransaction();
    ins.bind(QStringLiteral("ID"), 2);
    ins.bind(QStringLiteral("NOME"), QStringLiteral("x"));
    ins.execute();
    c.rollback();
    Query q(c, QStringLiteral("SELECT id, nome \"Nome\", COUNT(*) OVER () n FROM T WHERE nome IS NULL"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1) << "empty text bound as NULL; the rolled back row is gone";
    EXPECT_EQ(q.columns()[0].name, QStringLiteral("ID"));
    EXPECT_EQ(q.columns()[1].name, QStringLiteral("Nome"));
    EXPECT_EQ(q.columns()[2].name, QStringLiteral("N"));
    EXPECT_EQ(q.field(QStringLiteral("ID")).toInt(), 1);
    try {
        c.execute(QStringLiteral("SELECT * FROM NAO_EXISTE"));
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NAO_EXISTE"))) << e.message().toStdString();
    }
    EXPECT_THROW(c.execute(QStringLiteral("SELECT * FROM T WHERE ID = :ID")), DbError);
    EXPECT_GE(c.stats().statements, 5);
    c.close();
    EXPECT_FALSE(c.isOpen());
}

TEST(QtSqlBackend, UnknownDriverAndRefusedLoginGiveClearErrors) {
    Connection c;
    c.setDriver(QStringLiteral("QNAOEXISTE"));
    try {
        c.open();
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não disponível"))) << e.message().toStdString();
    }
    // A PostgreSQL server that is not there: the driver's message, never the password.
    Connection pg;
    pg.setDriver(QStringLiteral("QPSQL"));
    pg.setParam(QStringLiteral("Database"), QStringLiteral("postgresql://u:segredo@127.0.0.1:1/db"));
    try {
        pg.open();
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível conectar")))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("segredo")));
    }
}

} // namespace
