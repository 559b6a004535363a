#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteBackend.h"
#include "platform/os/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <thread>

using namespace pcr1;
using namespace pcr1::db;

namespace {

// Test routines, registered like the host's: one function, one procedure with per-connection state.
std::map<sqlite3*, long long>& stored() {
    static std::map<sqlite3*, long long> m;
    return m;
}
void registerTestRoutines() {
    static bool once = false;
    if (once)
        return;
    once = true;
    SqliteBackend::addExtension([](sqlite3* db) {
        sqlite3_create_function(
            db, "VEXOR__PKG_TESTE__DOBRO", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value** v) {
                sqlite3_result_int64(c, 2 * sqlite3_value_int64(v[0]));
            },
            nullptr, nullptr);
        sqlite3_create_function(
            db, "VEXOR__PKG_TESTE__GUARDA", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value** v) {
                stored()[sqlite3_context_db_handle(c)] = sqlite3_value_int64(v[0]);
                sqlite3_result_null(c);
            },
            nullptr, nullptr);
        sqlite3_create_function(
            db, "VEXOR__PKG_TESTE__GUARDADO", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value**) {
                sqlite3_result_int64(c, stored()[sqlite3_context_db_handle(c)]);
            },
            nullptr, nullptr);
    });
}

const char* kAnimalDdl = "CREATE TABLE VEXOR_PEC.ANIMAL (\n"
                         "  ID NUMBER(10) NOT NULL,\n"
                         "  IDADE NUMBER(2),\n"
                         "  CODIGO NUMBER(4),\n"
                         "  QTD NUMBER(6),\n"
                         "  PESO NUMBER(12,2),\n"
                         "  VALOR NUMBER,\n"
                         "  NOME VARCHAR2(20),\n"
                         "  DATA DATE,\n"
                         "  CONSTRAINT PK_ANIMAL PRIMARY KEY (ID))";

struct SqliteSemantics : ::testing::Test {
    void SetUp() override {
        registerTestRoutines();
        conn.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
        conn.open();
        conn.execute(QString::fromUtf8(kAnimalDdl));
    }
    void insert(int id, const Value& nome, const Value& data = Value(), const Value& peso = Value()) {
        Query q(conn, QStringLiteral(
                          "INSERT INTO VEXOR_PEC.ANIMAL (ID, IDADE, CODIGO, QTD, PESO, VALOR, NOME, DATA) "
                          "VALUES (:ID, 12, 7.0, 123456, :PESO, 2.5, :NOME, :DATA)"));
        q.bind(QStringLiteral("ID"), id);
        q.bind(QStringLiteral("NOME"), nome);
        q.bind(QStringLiteral("DATA"), data);
        q.bind(QStringLiteral("PESO"), peso);
        q.execute();
    }
    Value one(const QString& sql, const std::vector<Bind>& binds = {}) {
        return selectValue(conn, sql, binds);
    }
    Connection conn;
};

TEST_F(SqliteSemantics, ColumnTypesFollowDeclaredTypesNotStorage) {
    insert(1, "BOI", QDate(2024, 5, 17), 3); // PESO stored as an integer, CODIGO bound as 7.0
    for (const char* sql :
         {"SELECT * FROM VEXOR_PEC.ANIMAL", "SELECT T.* FROM (SELECT * FROM VEXOR_PEC.ANIMAL) T"}) {
        SCOPED_TRACE(sql);
        Query q(conn, QString::fromUtf8(sql));
        q.open();
        const std::vector<std::pair<const char*, FieldType>> expected{
            {"ID", FieldType::Int64},  {"IDADE", FieldType::Int8},   {"CODIGO", FieldType::Int16},
            {"QTD", FieldType::Int32}, {"PESO", FieldType::Double},  {"VALOR", FieldType::Double},
            {"NOME", FieldType::Text}, {"DATA", FieldType::DateTime}};
        ASSERT_EQ(q.columns().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(q.columns()[i].name.toStdString(), expected[i].first);
            EXPECT_EQ(int(q.columns()[i].type), int(expected[i].second)) << expected[i].first;
        }
        EXPECT_EQ(q.field(QStringLiteral("CODIGO")).type(), Value::Type::Int16);
        EXPECT_EQ(q.field(QStringLiteral("IDADE")).type(), Value::Type::Int8);
        EXPECT_EQ(q.field(QStringLiteral("PESO")).type(), Value::Type::Double);
        EXPECT_EQ(q.field(QStringLiteral("DATA")).toDateTime(), QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
    }
    // Expressions: numbers are NUMBER (double), dates stay dates, texts are texts.
    Query e(conn, QStringLiteral(
                      "SELECT COUNT(*) QTD, MAX(DATA) ULTIMA, TRUNC(SYSDATE) HOJE, NVL(NOME, 'x') N, 1 UM "
                      "FROM VEXOR_PEC.ANIMAL"));
    e.open();
    EXPECT_EQ(int(e.columns()[0].type), int(FieldType::Double));
    EXPECT_EQ(int(e.columns()[1].type), int(FieldType::DateTime));
    EXPECT_EQ(int(e.columns()[2].type), int(FieldType::DateTime));
    EXPECT_EQ(int(e.columns()[3].type), int(FieldType::Text));
    EXPECT_EQ(e.field(QStringLiteral("ULTIMA")).toDateTime(), QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
    EXPECT_EQ(e.field(QStringLiteral("HOJE")).toDate(), Clock::serverNow().date());
}

TEST_F(SqliteSemantics, NamesReportedUpperCaseUnlessQuoted) {
    insert(1, "BOI");
    Query q(conn,
            QStringLiteral(
                "select id, nome apelido, a.data, SYSDATE \"Agora\", 1 \"x y\" from vexor_pec.animal a"));
    q.open();
    QStringList names;
    for (const Column& c : q.columns())
        names << c.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("ID"), QStringLiteral("APELIDO"), QStringLiteral("DATA"),
                                  QStringLiteral("Agora"), QStringLiteral("x y")}));
    EXPECT_TRUE(q.field(QStringLiteral("Agora")).isDateTime());
    EXPECT_EQ(q.field(QStringLiteral("apelido")).toString(), QStringLiteral("BOI"));
}

TEST_F(SqliteSemantics, EmptyTextIsNullAndDatesStoreWithABlank) {
    insert(1, QStringLiteral(""), QDateTime(QDate(2024, 5, 17), QTime(14, 3, 27)));
    insert(2, Value(), QDate(2024, 5, 18));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL WHERE NOME IS NULL")).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL WHERE NOME = ''")).toInt(), 0);
    // Stored text form: blank between date and time, never T; a date binds as midnight.
    sqlite3* h = static_cast<SqliteBackend*>(conn.currentBackend())->handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT DATA FROM \"VEXOR_PEC.ANIMAL\" ORDER BY ID", -1, &st, nullptr);
    QStringList raw;
    while (sqlite3_step(st) == SQLITE_ROW)
        raw << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    EXPECT_EQ(raw,
              (QStringList{QStringLiteral("2024-05-17 14:03:27"), QStringLiteral("2024-05-18 00:00:00")}));
    EXPECT_EQ(one(QStringLiteral("SELECT ID FROM VEXOR_PEC.ANIMAL WHERE DATA = :D"),
                  {{QStringLiteral("D"), QDate(2024, 5, 18)}})
                  .toInt(),
              2);
}

TEST_F(SqliteSemantics, NullsSortLastAscendingFirstDescending) {
    insert(1, "B");
    insert(2, Value());
    insert(3, "A");
    auto ids = [&](const char* sql) {
        Query q(conn, QString::fromUtf8(sql));
        q.open();
        QList<int> r;
        for (; !q.eof(); q.next())
            r << q.field(QStringLiteral("ID")).toInt();
        return r;
    };
    EXPECT_EQ(ids("SELECT ID FROM VEXOR_PEC.ANIMAL ORDER BY NOME"), (QList<int>{3, 1, 2}));
    EXPECT_EQ(ids("SELECT ID FROM VEXOR_PEC.ANIMAL ORDER BY NOME DESC"), (QList<int>{2, 1, 3}));
}

TEST_F(SqliteSemantics, OracleFunctionsGiveOracleResults) {
    struct Case {
        const char* expr;
        Value expected;
    };
    const Case cases[] = {
        {"NVL(NULL, 5)", 5},
        {"NVL('', 'vazio')", "vazio"},
        {"DECODE(2, 1, 'um', 2, 'dois', 'outro')", "dois"},
        {"DECODE(3, 1, 'um', 'outro')", "outro"},
        {"DECODE(NULL, NULL, 'nulo', 'x')", "nulo"},
        {"DECODE('1', 1, 'texto igual a número', 'x')", "texto igual a número"},
        {"NVL2(NULL, 'a', 'b')", "b"},
        {"RPAD('ab', 5, '*')", "ab***"},
        {"RPAD('abcdef', 3)", "abc"},
        {"RPAD(12, 4) || '|'", "12  |"},
        {"LPAD('7', 3, '0')", "007"},
        {"TRIM('  a b  ')", "a b"},
        {"TRIM('   ')", Value()},
        {"SUBSTR('abcdef', 0, 2)", "ab"},
        {"SUBSTR('abcdef', 2, 3)", "bcd"},
        {"SUBSTR('abcdef', -3)", "def"},
        {"SUBSTR('abc', 5)", Value()},
        {"UPPER('ação çé')", "AÇÃO ÇÉ"},
        {"LOWER('ÉLAN ÀS')", "élan às"},
        {"'a' || NULL || 'b'", "ab"},
        {"NULL || ''", Value()},
        {"'n' || 1.5 || 0.25", "n1.5.25"},
        {"7/2", 3.5},
        {"MOD(7, 3)", 1},
        {"TO_CHAR(1234.5, 'FM999G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')", "1.234,50"},
        {"TO_CHAR(0.5, '990D99')", "   0.50"},
        {"TO_CHAR(-12, '9999')", "  -12"},
        {"TO_CHAR(12345, '999')", "####"},
        {"TO_CHAR(TO_DATE('17/05/2024 14:03:27', 'DD/MM/YYYY HH24:MI:SS'), 'YYYY-MM-DD HH24:MI:SS')",
         "2024-05-17 14:03:27"},
        {"TO_CHAR(TO_DATE('2024-05-07', 'YYYY-MM-DD'), 'DD/MM/YY')", "07/05/24"},
        {"TO_CHAR(TO_DATE('17/05/2024 09:03:27', 'DD/MM/YYYY HH24:MI:SS'), 'HH24')", "09"},
        {"TO_CHAR(TO_DATE('17/05/2024', 'DD/MM/YYYY'), 'HH24')", "00"},
        {"TO_CHAR(TO_DATE('17/05/2024 23:59:59', 'DD/MM/YYYY HH24:MI:SS'), 'hh24')", "23"},
        {"TO_NUMBER('12,5', '99D9', 'NLS_NUMERIC_CHARACTERS='',.''')", 12.5},
        {"TO_NUMBER('42')", 42},
        {"TRUNC(TO_DATE('17/05/2024 14:03', 'DD/MM/YYYY HH24:MI'))", QDate(2024, 5, 17)},
        {"TRUNC(7.89)", 7},
        {"TRUNC(7.891, 2)", 7.89},
        {"MONTHS_BETWEEN(TO_DATE('2024-03-31', 'YYYY-MM-DD'), TO_DATE('2024-02-29', 'YYYY-MM-DD'))", 1},
        {"MONTHS_BETWEEN(TO_DATE('2024-05-17', 'YYYY-MM-DD'), TO_DATE('2023-05-17', 'YYYY-MM-DD'))", 12},
        {"ADD_MONTHS(TO_DATE('2024-01-31', 'YYYY-MM-DD'), 1)", QDate(2024, 2, 29)},
        {"GREATEST(1, 5, 3)", 5},
        {"CASE WHEN '' IS NULL THEN 'nulo' END", "nulo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        try {
            const Value v = one(QStringLiteral("SELECT %1 R FROM DUAL").arg(QString::fromUtf8(c.expr)));
            EXPECT_EQ(v, c.expected) << v.debugString().toStdString();
        } catch (const Error& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST_F(SqliteSemantics, WindowSumGivesRunningTotals) {
    conn.execute(QStringLiteral("CREATE TABLE VEXOR_PEC.ESCALA (SEQ NUMBER(4), QTD NUMBER(4))"));
    for (auto [s, q] : {std::pair{2, 20}, {1, 10}, {3, 5}})
        execute(conn, QStringLiteral("INSERT INTO VEXOR_PEC.ESCALA (SEQ, QTD) VALUES (:S, :Q)"),
                {{QStringLiteral("S"), s}, {QStringLiteral("Q"), q}});
    Query q(
        conn,
        QStringLiteral(
            "SELECT SEQ, SUM(QTD) OVER (ORDER BY SEQ ROWS UNBOUNDED PRECEDING) MAXIMA FROM VEXOR_PEC.ESCALA "
            "ORDER BY SEQ"));
    q.open();
    QList<int> m;
    for (; !q.eof(); q.next())
        m << q.field(QStringLiteral("MAXIMA")).toInt();
    EXPECT_EQ(m, (QList<int>{10, 30, 35}));
}

TEST_F(SqliteSemantics, RoutinesAndSingleCallBlocks) {
    EXPECT_EQ(one(QStringLiteral("SELECT VEXOR.PKG_TESTE.DOBRO(21) X FROM DUAL")).toInt(), 42);
    Query b(conn, QStringLiteral("BEGIN VEXOR.PKG_TESTE.GUARDA(:v); END;"));
    b.bind(QStringLiteral("v"), 7.0);
    b.execute();
    EXPECT_EQ(one(QStringLiteral("select VEXOR.PKG_TESTE.Guardado G from dual")).toInt(), 7);
    Query three(conn);
    three.addLine(QStringLiteral(" begin "));
    three.addLine(QStringLiteral("   vexor.pkg_teste.guarda(:x); "));
    three.addLine(QStringLiteral(" end; "));
    three.bind(QStringLiteral("X"), 9);
    three.execute();
    EXPECT_EQ(one(QStringLiteral("select VEXOR.PKG_TESTE.Guardado G from dual")).toInt(), 9);
    EXPECT_THROW(conn.execute(QStringLiteral("BEGIN VEXOR.PKG_TESTE.NAO_EXISTE(1); END;")), DbError);
    conn.execute(QStringLiteral("SET ROLE VEXOR_USER IDENTIFIED BY QUALQUER")); // accepted, nothing to do
}

TEST_F(SqliteSemantics, SequencesIncreaseAndUnknownOnesFail) {
    conn.execute(QStringLiteral("CREATE SEQUENCE VEXOR_PEC.SQ_TESTE START WITH 5 INCREMENT BY 1"));
    const QString next = QStringLiteral("SELECT VEXOR_PEC.SQ_TESTE.NEXTVAL SEQUENCIAL FROM DUAL");
    EXPECT_EQ(one(next).toInt(), 5);
    EXPECT_EQ(one(next).toInt(), 6);
    EXPECT_EQ(one(QStringLiteral("SELECT SQ_TESTE.NEXTVAL FROM DUAL")).toInt(), 7)
        << "unqualified name finds the one sequence";
    EXPECT_EQ(one(QStringLiteral("SELECT VEXOR_PEC.SQ_TESTE.CURRVAL FROM DUAL")).toInt(), 7);
    try {
        one(QStringLiteral("SELECT VEXOR_PEC.SQ_NAO_EXISTE.NEXTVAL FROM DUAL"));
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("SQ_NAO_EXISTE"))) << e.message().toStdString();
    }
    conn.execute(QStringLiteral("INSERT INTO VEXOR_PEC.ANIMAL (ID) VALUES (VEXOR_PEC.SQ_TESTE.NEXTVAL)"));
    EXPECT_EQ(one(QStringLiteral("SELECT MAX(ID) FROM VEXOR_PEC.ANIMAL")).toInt(), 8);
}

TEST_F(SqliteSemantics, BadStatementsCarryTheDatabasesMessage) {
    insert(1, "BOI");
    struct Case {
        const char* sql;
        std::vector<Bind> binds;
        const char* message;
    };
    const std::vector<Case> cases{
        {"SELECT FROM WHERE", {}, "syntax error"},
        {"SELECT * FROM VEXOR_PEC.NAO_EXISTE", {}, "no such table: VEXOR_PEC.NAO_EXISTE"},
        {"SELECT NAO_EXISTE FROM VEXOR_PEC.ANIMAL", {}, "no such column: NAO_EXISTE"},
        {"SELECT * FROM VEXOR_PEC.ANIMAL WHERE ID = :ID", {}, ":ID"},
        {"UPDATE VEXOR_PEC.ANIMAL SET PESO = :P",
         {{QStringLiteral("P"), "muito"}},
         "valor inválido para PESO"},
        {"UPDATE VEXOR_PEC.ANIMAL SET IDADE = 100", {}, "valor inválido para IDADE"},
        {"UPDATE VEXOR_PEC.ANIMAL SET NOME = :N",
         {{QStringLiteral("N"), QString(21, QLatin1Char('x'))}},
         "valor inválido para NOME"},
        {"UPDATE VEXOR_PEC.ANIMAL SET DATA = '17/05/2024'", {}, "valor inválido para DATA"},
        {"INSERT INTO VEXOR_PEC.ANIMAL (ID) VALUES (1)", {}, "UNIQUE constraint failed"},
        {"SELECT TO_NUMBER('abc') FROM DUAL", {}, "ORA-01722"},
        {"SELECT NAO_EXISTE(1) FROM DUAL", {}, "no such function: NAO_EXISTE"},
        {"SELECT \"texto\" X FROM DUAL", {}, "no such column: texto"}, // a name, as in Oracle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            conn.execute(QString::fromUtf8(c.sql), c.binds);
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(one(QStringLiteral("SELECT NOME FROM VEXOR_PEC.ANIMAL")).toString(), QStringLiteral("BOI"))
        << "nothing changed";
}

TEST_F(SqliteSemantics, RollbackAfterAFailedStatementLeavesNothing) {
    conn.startTransaction();
    insert(1, "A");
    insert(2, "B");
    EXPECT_THROW(insert(1, "duplicado"), DbError);
    EXPECT_TRUE(conn.inTransaction());
    conn.rollback();
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL")).toInt(), 0);

    conn.startTransaction();
    insert(3, "C");
    conn.commit();
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL")).toInt(), 1);
    // COMMIT and ROLLBACK as statement texts act on the same transaction.
    conn.startTransaction();
    insert(4, "D");
    conn.execute(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL")).toInt(), 1);
}

// A routine that writes in a transaction of its own unless its caller holds one open.
TEST_F(SqliteSemantics, RunInTransactionOwnsATransactionOnlyWhenNoneIsOpen) {
    runInTransaction(conn, [&] {
        EXPECT_TRUE(conn.inTransaction());
        insert(1, "A");
    });
    EXPECT_FALSE(conn.inTransaction()) << "its own transaction is committed";
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL")).toInt(), 1);

    EXPECT_THROW(runInTransaction(conn,
                                  [&] {
                                      insert(2, "B");
                                      insert(1, "duplicado");
                                  }),
                 DbError);
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL")).toInt(), 1)
        << "its own transaction is rolled back";

    // Inside the caller's transaction: neither committed nor rolled back by the routine.
    conn.startTransaction();
    runInTransaction(conn, [&] { insert(3, "C"); });
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_THROW(runInTransaction(conn, [&] { insert(3, "duplicado"); }), DbError);
    EXPECT_TRUE(conn.inTransaction());
    conn.rollback();
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL")).toInt(), 1);
}

TEST_F(SqliteSemantics, CountsStatementsAndRoundTrips) {
    conn.resetStats();
    conn.startTransaction();
    insert(1, "A");
    one(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.ANIMAL"));
    conn.commit();
    EXPECT_EQ(conn.stats().statements, 2);
    EXPECT_EQ(conn.stats().roundTrips, 4);
}

TEST_F(SqliteSemantics, ReusedStatementSeesNewBinds) {
    insert(1, "A");
    insert(2, "B");
    for (int id : {1, 2, 1})
        EXPECT_EQ(one(QStringLiteral("SELECT NOME FROM VEXOR_PEC.ANIMAL WHERE ID = :ID"),
                      {{QStringLiteral("ID"), id}})
                      .toString(),
                  id == 1 ? QStringLiteral("A") : QStringLiteral("B"));
}

struct SqliteFiles : ::testing::Test {
    QTemporaryDir dir;
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
    static QString openError(const QString& db, const QMap<QString, QString>& extra = {}) {
        Connection c;
        c.setParam(QStringLiteral("Database"), db);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            c.setParam(it.key(), it.value());
        try {
            c.open();
        } catch (const DbError& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(SqliteFiles, MissingNotADatabaseAndFoldersGiveClearErrors) {
    EXPECT_TRUE(openError(path("nao_existe.db")).contains(QStringLiteral("não encontrado")));
    EXPECT_FALSE(QFile::exists(path("nao_existe.db"))) << "opening must not create it";
    QFile f(path("texto.db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_TRUE(openError(path("texto.db")).contains(QStringLiteral("não é um banco de dados")))
        << openError(path("texto.db")).toStdString();
    EXPECT_TRUE(openError(dir.path()).contains(QLatin1String("pasta")));
}

// A file that is not a host database is refused at connect and left as it was: an empty file
// is not turned into a database (the station would only meet "no such table" later).
TEST_F(SqliteFiles, FileThatIsNotAHostDatabaseIsRefusedAtConnect) {
    {
        // A database of SQLite's own with no table at all.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(path("sem_tabelas.db").toUtf8().constData(), &h), SQLITE_OK);
        sqlite3_exec(h, "PRAGMA user_version = 7", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    QFile vazio(path("vazio.db"));
    ASSERT_TRUE(vazio.open(QIODevice::WriteOnly));
    vazio.close();
    const struct {
        const char* arquivo;
        const char* motivo;
    } casos[] = {{"vazio.db", "está vazio"}, {"sem_tabelas.db", "não contém nenhuma tabela"}};
    for (const auto& c : casos) {
        const QByteArray antes = [&] {
            QFile f(path(c.arquivo));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QString erro = openError(path(c.arquivo));
        EXPECT_EQ(erro,
                  QStringLiteral("O arquivo %1 não é um banco de dados do sistema: %2. Verifique o banco "
                                 "informado.")
                      .arg(path(c.arquivo), QString::fromUtf8(c.motivo)));
        QFile f(path(c.arquivo));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), antes) << c.arquivo;
    }
    // Creating one on purpose still works.
    EXPECT_EQ(openError(path("vazio.db"), {{QStringLiteral("Create"), QStringLiteral("1")}}), QString());
}

TEST_F(SqliteFiles, ReadOnlyFileReadsButRefusesWrites) {
    {
        Connection c;
        c.setParam(QStringLiteral("Database"), QStringLiteral("sqlite:") + path("ro.db"));
        c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
        c.open();
        c.execute(QStringLiteral("CREATE TABLE VEXOR.T (A NUMBER(4))"));
        c.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (1)"));
        c.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
    }
    QFile::setPermissions(path("ro.db"), QFile::ReadOwner);
    Connection c;
    c.setParam(QStringLiteral("Database"), path("ro.db"));
    c.open();
    EXPECT_EQ(selectValue(c, QStringLiteral("SELECT A FROM VEXOR.T")).toInt(), 1);
    try {
        c.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (2)"));
        if (::geteuid() != 0)
            ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("somente leitura"))) << e.message().toStdString();
    }
    QFile::setPermissions(path("ro.db"), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(SqliteFiles, LockedPastTheBusyTimeoutAndNextvalAcrossConnections) {
    Connection a, b;
    for (Connection* c : {&a, &b}) {
        c->setParam(QStringLiteral("Database"), path("shared.db"));
        c->setParam(QStringLiteral("Create"), QStringLiteral("1"));
        c->setParam(QStringLiteral("BusyTimeout"), QStringLiteral("100"));
        c->open();
    }
    a.execute(QStringLiteral("CREATE SEQUENCE VEXOR_PEC.SQ_REGISTRO_ABATE"));
    a.execute(QStringLiteral("CREATE TABLE VEXOR.T (A NUMBER(4))"));
    const QString next = QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL SEQUENCIAL FROM DUAL");
    EXPECT_EQ(selectValue(a, next).toInt(), 1);
    EXPECT_EQ(selectValue(b, next).toInt(), 2);
    EXPECT_EQ(selectValue(a, next).toInt(), 3);

    a.startTransaction();
    a.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (1)"));
    try {
        b.startTransaction();
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("ocupado"))) << e.message().toStdString();
    }
    EXPECT_THROW(selectValue(b, next), DbError);
    a.commit();
    EXPECT_EQ(selectValue(b, next).toInt(), 4);
    EXPECT_EQ(selectValue(b, QStringLiteral("SELECT COUNT(*) FROM VEXOR.T")).toInt(), 1);
}

// A station queued behind another's registration waits for it within the busy timeout and gets
// the lock once it is committed, and the wait is counted from its own start each time.
TEST_F(SqliteFiles, WaitsForTheLockWithinTheBusyTimeout) {
    Connection a, b;
    for (Connection* c : {&a, &b}) {
        c->setParam(QStringLiteral("Database"), path("queue.db"));
        c->setParam(QStringLiteral("Create"), QStringLiteral("1"));
        c->setParam(QStringLiteral("BusyTimeout"), QStringLiteral("20000"));
        c->open();
    }
    a.execute(QStringLiteral("CREATE TABLE VEXOR.T (A NUMBER(4))"));
    for (int round = 1; round <= 2; ++round) {
        a.startTransaction();
        a.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (1)"));
        std::thread holder([&a] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            a.commit();
        });
        b.startTransaction(); // waits for the commit above
        b.execute(QStringLiteral("INSERT INTO VEXOR.T (A) VALUES (2)"));
        b.commit();
        holder.join();
        EXPECT_EQ(selectValue(b, QStringLiteral("SELECT COUNT(*) FROM VEXOR.T")).toInt(), 2 * round);
    }
}

} // namespace
