#include "platform/db/Query.h"
#include "tests/support/TestSupport.h"
#include "tools/pcr1-sql/BindArgs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

struct SqlTool : ::testing::Test {
    void SetUp() override {
        path = dir.filePath(QStringLiteral("t.db"));
        db::Connection c;
        c.setParam(QStringLiteral("Database"), path);
        c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
        c.open();
        c.execute(QStringLiteral(
            "CREATE TABLE VEXOR_PEC.LOTE (ID NUMBER(6), NOME VARCHAR2(20), DATA DATE, PESO NUMBER(8,2))"));
        c.execute(QStringLiteral(
            "INSERT INTO VEXOR_PEC.LOTE (ID, NOME, DATA, PESO) VALUES (1, 'um' || CHR(9) || 'dois', "
            "TO_DATE('17/05/2024 14:03:27', 'DD/MM/YYYY HH24:MI:SS'), 12.5)"));
        c.execute(QStringLiteral("INSERT INTO VEXOR_PEC.LOTE (ID, NOME) VALUES (2, 'B')"));
        c.execute(QStringLiteral("CREATE SEQUENCE VEXOR_PEC.SQ_LOTE"));
    }
    struct Run {
        int code;
        QString out, err;
    };
    Run run(const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(test::binDir() + QStringLiteral("/pcr1-sql"), args);
        EXPECT_TRUE(p.waitForFinished(60000)) << "pcr1-sql did not run from " << test::binDir().toStdString();
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(SqlTool, PrintsHeaderAndTabSeparatedRowsForEachQuery) {
    const Run r =
        run({QStringLiteral("--bind"), QStringLiteral("ID=1"), QStringLiteral("sqlite:") + path,
             QStringLiteral("SELECT ID, NOME, DATA, PESO FROM VEXOR_PEC.LOTE WHERE ID = :ID"),
             QStringLiteral("UPDATE VEXOR_PEC.LOTE SET PESO = 1 WHERE ID = :ID"),
             QStringLiteral("SELECT COUNT(*) N, SYSDATE \"Agora\" FROM VEXOR_PEC.LOTE WHERE PESO = 1")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ID\tNOME\tDATA\tPESO"));
    EXPECT_EQ(lines[1], QStringLiteral("1\tum\\tdois\t2024-05-17 14:03:27\t12.5"));
    EXPECT_EQ(lines[2], QStringLiteral("N\tAgora"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1\t"))) << lines[3].toStdString();
}

// --bind NAME=VALUE: finite numbers bind as numbers, anything else as text; no name, no bind.
TEST(SqlToolBinds, ArgumentsGiveANameAndAValue) {
    const struct {
        const char* arg;
        const char* name;
        Value value;
    } cases[] = {
        {"ID=12", "ID", Value(12)},
        {":ID=-3", "ID", Value(-3)},
        {"P=12.5", "P", Value(12.5)},
        {"P=1e3", "P", Value(1000.0)},
        {"T=12,5", "T", Value(QStringLiteral("12,5"))},
        {"T=+1.5", "T", Value(QStringLiteral("+1.5"))},
        {"T=inf", "T", Value(QStringLiteral("inf"))},
        {"T=-INF", "T", Value(QStringLiteral("-INF"))},
        {"T=nan", "T", Value(QStringLiteral("nan"))},
        {"T=1e999", "T", Value(QStringLiteral("1e999"))},
        {"N=", "N", Value()},
        {"E=a=b", "E", Value(QStringLiteral("a=b"))},
    };
    for (const auto& c : cases) {
        const auto b = sqltool::parseBindArgument(QString::fromLatin1(c.arg));
        ASSERT_TRUE(b.has_value()) << c.arg;
        EXPECT_EQ(b->name, QString::fromLatin1(c.name)) << c.arg;
        EXPECT_EQ(b->value.isNull(), c.value.isNull()) << c.arg;
        EXPECT_EQ(b->value.isNumeric(), c.value.isNumeric()) << c.arg;
        if (!c.value.isNull()) {
            EXPECT_EQ(Value::compare(b->value, c.value), 0) << c.arg;
        }
    }
    for (const char* semNome : {"=1", ":=1", "ID", ""})
        EXPECT_FALSE(sqltool::parseBindArgument(QString::fromLatin1(semNome)).has_value()) << semNome;
}

// Everyday Oracle date forms and || around window calls give Oracle's answers, not numbers
// taken from the first digits of a date.
TEST_F(SqlTool, DateArithmeticAndConcatenationAnswerAsOracle) {
    const QDate today = QDate::currentDate();
    const Run r =
        run({path, QStringLiteral("INSERT INTO VEXOR_PEC.LOTE (ID, DATA) VALUES (3, TRUNC(SYSDATE) - 1)"),
             QStringLiteral("SELECT TRUNC(SYSDATE) - 1 D FROM DUAL"),
             QStringLiteral("SELECT SYSDATE + 1 D FROM DUAL"),
             QStringLiteral("SELECT SYSDATE - TRUNC(SYSDATE) D FROM DUAL"),
             QStringLiteral("SELECT ID FROM VEXOR_PEC.LOTE WHERE DATA BETWEEN SYSDATE - 7 AND SYSDATE + 7"),
             QStringLiteral("SELECT L.DATA + 30 VALIDADE FROM VEXOR_PEC.LOTE L WHERE L.ID = 1"),
             QStringLiteral("SELECT 'a' || COUNT(*) OVER () N FROM VEXOR_PEC.LOTE WHERE ID = 1"),
             QStringLiteral("SELECT COUNT(*) OVER () || 'a' N FROM VEXOR_PEC.LOTE WHERE ID = 1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 14) << r.out.toStdString();
    if (QDate::currentDate() != today)
        GTEST_SKIP() << "the day changed while the tool ran";
    EXPECT_EQ(lines[1], today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    EXPECT_TRUE(lines[3].startsWith(today.addDays(1).toString(QStringLiteral("yyyy-MM-dd "))))
        << lines[3].toStdString();
    bool ok = false;
    const double fraction = lines[5].toDouble(&ok);
    EXPECT_TRUE(ok && fraction >= 0 && fraction < 1) << lines[5].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("3"));
    EXPECT_EQ(lines[9], QStringLiteral("2024-06-16 14:03:27"));
    EXPECT_EQ(lines[11], QStringLiteral("a1"));
    EXPECT_EQ(lines[13], QStringLiteral("1a"));
}

// Texts cut short, nested past any sensible depth, or asking for a text longer than Oracle's
// end with an error, never a crash or minutes of work.
TEST_F(SqlTool, BadStatementsEndInAnError) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PCR1_RECORD_SQL")); // not product SQL: keep it out of the grammar check
    const QString deep = QStringLiteral("SELECT ") + QStringLiteral("(").repeated(3000) +
                         QStringLiteral("1") + QStringLiteral(")").repeated(3000) +
                         QStringLiteral(" FROM DUAL");
    QString nvl = QStringLiteral("1");
    for (int k = 0; k < 1500; ++k)
        nvl = QStringLiteral("NVL((SELECT %1 FROM DUAL), 0)").arg(nvl);
    const QString bad[] = {QStringLiteral("CREATE VIEW"),
                           QStringLiteral("CREATE TABLE"),
                           QStringLiteral("CREATE TABLE X"),
                           QStringLiteral("CREATE OR REPLACE VIEW"),
                           deep,
                           QStringLiteral("SELECT ") + nvl + QStringLiteral(" FROM DUAL"),
                           QStringLiteral("SELECT RPAD('a', 2e9) X FROM DUAL"),
                           QStringLiteral("SELECT LPAD('a', 1e8, 'b') X FROM DUAL")};
    for (const QString& sql : bad) {
        SCOPED_TRACE(sql.left(60).toStdString());
        const Run r = run({path, sql}, env);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pcr1-sql: "))) << r.err.left(200).toStdString();
    }
    EXPECT_EQ(run({path, QStringLiteral("SELECT LENGTH(RPAD('a', 4000, 'b')) N FROM DUAL")}).out,
              QStringLiteral("N\n4000\n"));
}

// What the database says in English reaches plant IT as a Portuguese sentence (what is wrong, what
// to do), the database's words kept after it.
TEST_F(SqlTool, DatabaseErrorsAreToldInPortugueseWithTheDatabasesText) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PCR1_RECORD_SQL")); // not product SQL: keep it out of the grammar check
    QString sum = QStringLiteral("1");
    for (int k = 0; k < 20000; ++k)
        sum += QStringLiteral(" + 1");
    const struct Case {
        const char* what;
        QStringList args;
        const char* sentence; // the beginning of the Portuguese sentence
        const char* detail;   // the database's own words
    } cases[] = {
        {"100 nested NOTs",
         {path, QStringLiteral("SELECT 1 X FROM DUAL WHERE ") + QStringLiteral("NOT ").repeated(100) +
                    QStringLiteral("1 = 1")},
         "O comando SQL tem expressões encadeadas demais",
         "parser stack overflow"},
        {"a sum of 20,000 terms",
         {path, QStringLiteral("SELECT ") + sum + QStringLiteral(" X FROM DUAL")},
         "O comando SQL tem uma expressão grande demais",
         "Expression tree is too large"},
        {"control bytes in the text",
         {path, QStringLiteral("SELECT 1 X FROM DUAL WHERE 1 = 1 \x01\x02")},
         "O comando SQL contém um caractere que o banco de dados não reconhece",
         "unrecognized token"},
        {"NEXTVAL in a read-only run",
         {QStringLiteral("--read-only"), path,
          QStringLiteral("SELECT VEXOR_PEC.SQ_LOTE.NEXTVAL S FROM DUAL")},
         "O comando tenta gravar num banco de dados aberto somente para leitura",
         "readonly"},
        {"a table that is not there",
         {path, QStringLiteral("SELECT * FROM VEXOR_PEC.NAO_EXISTE")},
         "A tabela ou visão VEXOR_PEC.NAO_EXISTE não existe",
         "no such table: VEXOR_PEC.NAO_EXISTE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = run(c.args, env);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pcr1-sql: ") + QString::fromUtf8(c.sentence)))
            << r.err.left(300).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("detalhe do banco de dados: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.detail))) << r.err.left(300).toStdString();
    }
}

TEST_F(SqlTool, NextvalTwiceIncreasesAcrossRuns) {
    const QString next = QStringLiteral("SELECT VEXOR_PEC.SQ_LOTE.NEXTVAL SEQUENCIAL FROM DUAL");
    EXPECT_EQ(run({path, next}).out, QStringLiteral("SEQUENCIAL\n1\n"));
    EXPECT_EQ(run({path, next, next}).out, QStringLiteral("SEQUENCIAL\n2\nSEQUENCIAL\n3\n"));
}

TEST_F(SqlTool, FirstErrorGoesToStandardErrorWithNonZeroExit) {
    const Run r =
        run({path, QStringLiteral("SELECT ID FROM VEXOR_PEC.LOTE WHERE ID = 2"),
             QStringLiteral("SELECT * FROM VEXOR_PEC.NAO_EXISTE"), QStringLiteral("DELETE VEXOR_PEC.LOTE")});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("ID\n2\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("no such table: VEXOR_PEC.NAO_EXISTE"))) << r.err.toStdString();
    EXPECT_EQ(run({path, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.LOTE")}).out,
              QStringLiteral("N\n2\n"))
        << "stopped at the error";

    const Run missing = run({dir.filePath(QStringLiteral("nao.db")), QStringLiteral("SELECT 1 FROM DUAL")});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("não encontrado"))) << missing.err.toStdString();
    EXPECT_NE(run({path}).code, 0) << "usage";
    const Run unbound = run({path, QStringLiteral("SELECT ID FROM VEXOR_PEC.LOTE WHERE ID = :ID")});
    EXPECT_NE(unbound.code, 0);
    EXPECT_TRUE(unbound.err.contains(QStringLiteral(":ID")));
}

// Statements that change rows say how many, apart from the rows queries print.
TEST_F(SqlTool, ChangesReportTheRowsAffected) {
    const struct {
        const char* sql;
        const char* report;
    } cases[] = {
        {"INSERT INTO VEXOR_PEC.LOTE (ID, NOME) VALUES (3, 'C')", "INSERT: 1 linha afetada"},
        {"  update VEXOR_PEC.LOTE SET PESO = 2", "UPDATE: 3 linhas afetadas"},
        {"UPDATE VEXOR_PEC.LOTE SET PESO = 3 WHERE ID = 99", "UPDATE: 0 linhas afetadas"},
        {"/* limpeza */ DELETE FROM VEXOR_PEC.LOTE WHERE ID > 1", "DELETE: 2 linhas afetadas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const Run r = run({path, QString::fromUtf8(c.sql)});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QString()) << "standard output keeps only rows";
        EXPECT_EQ(r.err, QString::fromUtf8(c.report) + QLatin1Char('\n'));
    }
    const Run query = run({path, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.LOTE")});
    EXPECT_EQ(query.out, QStringLiteral("N\n1\n"));
    EXPECT_EQ(query.err, QString()) << "a query reports no count";
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST_F(SqlTool, ReadOnlyRunsQueriesAndNeverWrites) {
    const QByteArray before = fileHash(path);
    ASSERT_FALSE(before.isEmpty());
    struct Case {
        const char* what;
        QStringList statements;
        const char* err; // expected in standard error
        const char* out; // expected standard output
    };
    const Case cases[] = {
        {"a write is refused before anything runs",
         {QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.LOTE"),
          QStringLiteral("UPDATE VEXOR_PEC.LOTE SET PESO = 0")},
         "nada foi executado",
         ""},
        {"a second statement hidden after ';'",
         {QStringLiteral("SELECT 1 X FROM DUAL; DELETE FROM VEXOR_PEC.LOTE")},
         "nada foi executado",
         ""},
        {"a query that draws a sequence number is stopped by the database",
         {QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.LOTE"),
          QStringLiteral("SELECT VEXOR_PEC.SQ_LOTE.NEXTVAL S FROM DUAL")},
         "readonly",
         "N\n2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = run(QStringList{QStringLiteral("--read-only"), path} + c.statements);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << r.err.toStdString();
        EXPECT_EQ(r.out, QLatin1String(c.out));
        EXPECT_EQ(fileHash(path), before);
    }
    const Run ok =
        run({QStringLiteral("--read-only"), path,
             QStringLiteral("  /* comentário */ SELECT ID FROM VEXOR_PEC.LOTE ORDER BY ID"),
             QStringLiteral("WITH L AS (SELECT ID FROM VEXOR_PEC.LOTE) SELECT COUNT(*) N FROM L")});
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, QStringLiteral("ID\n1\n2\nN\n2\n"));
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(run({path, QStringLiteral("SELECT VEXOR_PEC.SQ_LOTE.NEXTVAL S FROM DUAL")}).out,
              QStringLiteral("S\n1\n"))
        << "the sequence did not move";
}

// Where the database is and who logs in, as the host's login names them; the password only
// from the environment and never shown.
TEST_F(SqlTool, LoginProblemsAreClearAndNeverShowThePassword) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PCR1_DB_PASSWORD"), QStringLiteral("Segredo42"));
    // Where Qt's Oracle driver is installed the login itself is refused.
    const char* oracle = QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")) ? "PLANTA01" : "driver QOCI";
    struct Case {
        const char* what;
        QStringList args;
        int code;
        const char* err;
    };
    const Case cases[] = {
        {"password in the URL",
         {QStringLiteral("postgresql://u:Segredo42@127.0.0.1:1/x"), QStringLiteral("SELECT 1 X FROM DUAL")},
         2,
         "PCR1_DB_PASSWORD"},
        {"a message repeating the secret",
         {QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("Segredo42.db")),
          QStringLiteral("SELECT 1 X FROM DUAL")},
         1,
         "não foi possível entrar no banco"},
        {"an Oracle identifier",
         {QStringLiteral("oracle:PLANTA01"), QStringLiteral("SELECT 1 X FROM DUAL")},
         1,
         oracle},
        {"a bare identifier is Oracle",
         {QStringLiteral("--user"), QStringLiteral("operador"), QStringLiteral("PLANTA01"),
          QStringLiteral("SELECT 1 X FROM DUAL")},
         1,
         oracle},
        {"a file that is not *.db", {dir.path(), QStringLiteral("SELECT 1 X FROM DUAL")}, 1, "use sqlite:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = run(c.args, env);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        EXPECT_FALSE(QString(r.out + r.err).contains(QStringLiteral("Segredo42"))) << r.err.toStdString();
    }
}

// A database with the host schema, built from the same DDL files the product compiles in.
struct SqlToolCheck : SqlTool {
    void SetUp() override {
        SqlTool::SetUp();
        path = dir.filePath(QStringLiteral("host.db"));
        db::Connection c;
        c.setParam(QStringLiteral("Database"), path);
        c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
        c.open();
        c.startTransaction();
        const QDir schema(test::sourceDir() + QStringLiteral("/hostdb/schema"));
        const QStringList files = schema.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty()) << schema.path().toStdString();
        static const QRegularExpression object(QStringLiteral("^CREATE\\s+(TABLE|VIEW)\\s+([\\w.]+)"));
        for (const QString& name : files) {
            QFile f(schema.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QStringList lines;
            for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
                if (!line.trimmed().startsWith(QLatin1String("--")))
                    lines << line;
            for (QString sql :
                 lines.join(QLatin1Char('\n')).split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
                sql = sql.trimmed();
                if (sql.endsWith(QLatin1Char(';')))
                    sql.chop(1);
                if (sql.isEmpty())
                    continue;
                c.execute(sql);
                const auto m = object.match(sql);
                if (m.hasMatch())
                    objects << m.captured(2);
            }
        }
        c.commit();
        ASSERT_GT(objects.size(), 40);
    }
    QStringList objects; // every table and view the DDL creates
};

TEST_F(SqlToolCheck, EveryTableViewAndFunctionIsThereOnAFreshSchema) {
    const QByteArray before = fileHash(path);
    const Run r = run({QStringLiteral("--check"), path});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& o : objects)
        EXPECT_TRUE(lines.contains(QStringLiteral("OK ") + o)) << o.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("OK VEXOR.PKG_VEXOR.GET_EMPRESA")));
    EXPECT_TRUE(lines.contains(QStringLiteral("OK VEXOR_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("FALTA ")));
    ASSERT_FALSE(lines.isEmpty());
    const QString summary = lines.last();
    EXPECT_TRUE(summary.contains(QStringLiteral(" 0 FALTA"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("VEXOR_PEC.SQ_REGISTRO_ABATE")))
        << "sequences are named as unchecked";
    EXPECT_TRUE(summary.contains(QStringLiteral("INSERT"))) << summary.toStdString();
    EXPECT_EQ(fileHash(path), before);
}

TEST_F(SqlToolCheck, WhatIsMissingIsNamedAndTheRestStillChecked) {
    struct Case {
        QStringList damage;
        const char* line; // the FALTA line starts with this
        const char* why;  // and names this
    };
    const Case cases[] = {
        // An older copy of the table, without its last column.
        {{QStringLiteral("DROP TABLE VEXOR.CONFIG_VEXOR"),
          QStringLiteral("CREATE TABLE VEXOR.CONFIG_VEXOR (ID_CONFIG_VEXOR NUMBER(2,0) NOT NULL, "
                         "BUSCAR_SEQ_RASTREABILIDADE "
                         "NUMBER(1,0), TIPO_SEQUENCIA_ABATE VARCHAR2(1))")},
         "FALTA VEXOR.CONFIG_VEXOR: ",
         "CODIGO_PAIS_EMPRESA"},
        {{QStringLiteral("DROP TABLE VEXOR_PEC.CARCACA_PESAGEM_ECOTRACE")},
         "FALTA VEXOR_PEC.CARCACA_PESAGEM_ECOTRACE: ",
         "CARCACA_PESAGEM_ECOTRACE"},
        {{QStringLiteral("DROP VIEW VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE")},
         "FALTA VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE: ",
         "V_SIGLA_IDENT_RASTREABILIDADE"},
    };
    {
        db::Connection c;
        c.setParam(QStringLiteral("Database"), path);
        c.open();
        for (const Case& k : cases)
            for (const QString& sql : k.damage)
                c.execute(sql);
    }
    const Run r = run({QStringLiteral("--check"), QStringLiteral("sqlite:") + path});
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        const auto hit = std::find_if(lines.begin(), lines.end(),
                                      [&](const QString& l) { return l.startsWith(QLatin1String(k.line)); });
        ASSERT_NE(hit, lines.end()) << r.out.toStdString();
        EXPECT_TRUE(hit->contains(QLatin1String(k.why))) << hit->toStdString();
    }
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^FALTA "))).size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("OK VEXOR_PEC.REGISTRO_ABATE")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral(" 3 FALTA"))) << lines.last().toStdString();
}

} // namespace
