/*
 * Runs the pcr1-sql program as a user would, against databases on the shared PostgreSQL server,
 * and judges it by exit code, standard output and standard error. demoPlant() makes a database of
 * its own for each test that needs data, by running pcr1-demo-db, so damage done in one test does
 * not reach another. runNative() goes round the tool and its translation with a plain Qt
 * connection, to break a schema or to read server state independently. The tests cover the schema
 * check, read-only mode, refused logins, messages for an empty database and Oracle date
 * arithmetic.
 */
#include "PgTestServer.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// Keeps the two streams apart, because the tests require errors on one and nothing on the other. A
// code of -1 means the program crashed or ran out of time; out is then empty and err says which
// tool it was.
struct ToolRun {
    int code;
    QString out, err;
};

// The environment can be replaced so that a test may pass a password without putting it among the
// arguments.
ToolRun runTool(const QString& tool, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(test::binDir() + QLatin1Char('/') + tool, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QString(), tool + QStringLiteral(" did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A database of its own on the shared server holding the demo plant, as pcr1-demo-db builds it.
QString demoPlant(const QString& name, QString* error) {
    // On failure the answer is an empty string and *error says why. Each caller needs a name not
    // used before on this server, as createdb refuses one that exists.
    if (!test::pgServer()->createDatabase(name)) {
        *error = test::pgServer()->error();
        return {};
    }
    const QString url = test::pgServer()->url(name);
    const ToolRun r = runTool(QStringLiteral("pcr1-demo-db"), {url});
    if (r.code != 0) {
        *error = r.out + r.err;
        return {};
    }
    return url;
}

// Statements PostgreSQL takes as written (the damage a plant's database may have); answers the
// last row's first column, or the error.
QString runNative(const QString& database, const QStringList& statements, bool* ok) {
    const QString name = QStringLiteral("sqltool-native");
    QString answer;
    *ok = false;
    {
        // A named connection leaves Qt's default one alone. The block around it matters: the
        // database handle and its queries must be destroyed before removeDatabase(), or Qt warns
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(test::pgServer()->port());
        db.setUserName(test::pgServer()->user());
        db.setDatabaseName(database);
        *ok = db.open();
        if (!*ok)
            answer = db.lastError().text();
        // Stops at the first failure, whose statement and error become the answer. Statements that
        // return no row, such as DROP, leave the answer as it was.
        for (int i = 0; *ok && i < statements.size(); ++i) {
            QSqlQuery q(db);
            *ok = q.exec(statements[i]);
            if (!*ok)
                answer = statements[i] + QStringLiteral(": ") + q.lastError().text();
            else if (q.next())
                answer = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return answer;
}

// Empty parts are dropped so that the newline at the end of the output adds no element and last()
// is the summary line.
QStringList lines(const QString& out) {
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(SqlToolOnPostgres, CheckFindsEveryObjectOnTheDemoPlant) {
    PCR1_REQUIRE_PG();
    QString error;
    const QString url = demoPlant(QStringLiteral("sqltool_check"), &error);
    ASSERT_FALSE(url.isEmpty()) << error.toStdString();
    const ToolRun r = runTool(QStringLiteral("pcr1-sql"), {QStringLiteral("--check"), url});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList out = lines(r.out);
    // One table, one view and one package routine stand for the kinds of object the check reports.
    EXPECT_TRUE(out.contains(QStringLiteral("OK VEXOR_PEC.REGISTRO_ABATE")));
    EXPECT_TRUE(out.contains(QStringLiteral("OK VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE")));
    EXPECT_TRUE(
        out.contains(QStringLiteral("OK VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("FALTA "))) << r.out.toStdString();
    ASSERT_FALSE(out.isEmpty());
    // The space before the 0 matters: without it a summary of 10 missing objects would match as
    // well.
    EXPECT_TRUE(out.last().contains(QStringLiteral(" 0 FALTA"))) << out.last().toStdString();
}

// A failed statement spoils a PostgreSQL transaction: each object is checked in its own, so one
// missing object does not hide the state of the others.
TEST(SqlToolOnPostgres, CheckNamesWhatIsMissingAndChecksTheRest) {
    PCR1_REQUIRE_PG();
    QString error;
    const QString url = demoPlant(QStringLiteral("sqltool_falta"), &error);
    ASSERT_FALSE(url.isEmpty()) << error.toStdString();
    struct Case {
        const char* damage;
        const char* line; // the FALTA line starts with this
        const char* why;  // and names this
    };
    // One case for each kind of damage: a lost column, a lost view and a lost routine. On
    // PostgreSQL a package routine is a function named with the package and routine joined by two
    // underscores, so the DROP uses PKG_LOTE_ABATE__CURRAIS while the report keeps the Oracle form
    // with a dot.
    const Case cases[] = {
        {"ALTER TABLE VEXOR.CONFIG_VEXOR DROP COLUMN CODIGO_PAIS_EMPRESA",
         "FALTA VEXOR.CONFIG_VEXOR: ", "codigo_pais_empresa"},
        {"DROP VIEW VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE",
         "FALTA VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE: ", "v_sigla_ident_rastreabilidade"},
        {"DROP FUNCTION VEXOR_PEC.PKG_LOTE_ABATE__CURRAIS",
         "FALTA VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS: ", "pkg_lote_abate__currais"},
    };
    QStringList damage;
    for (const Case& c : cases)
        damage << QString::fromLatin1(c.damage);
    bool ok = false;
    const QString failed = runNative(QStringLiteral("sqltool_falta"), damage, &ok);
    ASSERT_TRUE(ok) << failed.toStdString();

    const ToolRun r = runTool(QStringLiteral("pcr1-sql"), {QStringLiteral("--check"), url});
    EXPECT_EQ(r.code, 1);
    const QStringList out = lines(r.out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // Looks for the line by its beginning, since what follows the colon is the reason and is
        // checked by itself.
        const auto hit = std::find_if(out.begin(), out.end(),
                                      [&](const QString& l) { return l.startsWith(QLatin1String(c.line)); });
        ASSERT_NE(hit, out.end()) << r.out.toStdString();
        // PostgreSQL folds unquoted names to lower case in its messages, so the comparison ignores
        // case.
        EXPECT_TRUE(hit->contains(QLatin1String(c.why), Qt::CaseInsensitive)) << hit->toStdString();
    }
    // Exactly three: the damage must not make the check report objects that are still there. The
    // anchor keeps the summary, which also holds the word, out of the count.
    EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^FALTA "))).size(), 3) << r.out.toStdString();
    // Whole objects still have to be reported as OK in the same run as the missing ones.
    EXPECT_TRUE(out.contains(QStringLiteral("OK VEXOR_PEC.REGISTRO_ABATE")));
    EXPECT_TRUE(
        out.contains(QStringLiteral("OK VEXOR_PEC.PKG_NOTA_FISCAL_PRODUTOR.CONCATENA_NOTA_PRODUTOR")));
    EXPECT_TRUE(out.last().contains(QStringLiteral(" 3 FALTA"))) << out.last().toStdString();
}

// Queries pass the tool's own filter; what they would write is stopped by the read-only
// transaction on the server.
TEST(SqlToolOnPostgres, ReadOnlySessionWritesNothing) {
    PCR1_REQUIRE_PG();
    QString error;
    const QString url = demoPlant(QStringLiteral("sqltool_readonly"), &error);
    ASSERT_FALSE(url.isEmpty()) << error.toStdString();
    // Two counts that the writes tried below would change: the layouts with a date of use and the
    // slaughter registrations.
    const QString state = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM VEXOR_VEN.LAYOUT_EXP WHERE DATA_UTILIZACAO IS NOT NULL) USADOS, "
        "(SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE) REGISTROS FROM DUAL");
    const ToolRun before = runTool(QStringLiteral("pcr1-sql"), {QStringLiteral("--read-only"), url, state});
    ASSERT_EQ(before.code, 0) << before.err.toStdString();
    // Sequences need a look of their own, because a number drawn is not given back by a rollback.
    // is_called is read too: on a new sequence the first draw leaves last_value as it was and only
    // turns that flag from false to true.
    const QStringList sequence = {
        QStringLiteral("SELECT last_value || '/' || is_called FROM vexor_pec.sq_registro_abate")};
    bool ok = false;
    const QString drawn = runNative(QStringLiteral("sqltool_readonly"), sequence, &ok);
    ASSERT_TRUE(ok) << drawn.toStdString();

    struct Case {
        const char* what;
        const char* sql;
        const char* err;
    };
    // The expected text tells who refused. The DELETE is stopped by the tool before anything runs;
    // the other two are queries in form, reach the server and fail there with its read-only error.
    const Case cases[] = {
        {"a write is refused by the tool", "DELETE FROM VEXOR_PEC.REGISTRO_ABATE", "nada foi executado"},
        {"a sequence number", "SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL S FROM DUAL", "read-only"},
        {"a function that writes",
         "SELECT VEXOR_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO(ID_LAYOUT_EXP) V FROM VEXOR_VEN.LAYOUT_EXP",
         "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = runTool(QStringLiteral("pcr1-sql"),
                                  {QStringLiteral("--read-only"), url, QString::fromLatin1(c.sql)});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << r.err.toStdString();
        // A refused statement must not leave part of a result on standard output.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The same query through the same tool has to print the same text as before the attempts.
    EXPECT_EQ(runTool(QStringLiteral("pcr1-sql"), {QStringLiteral("--read-only"), url, state}).out,
              before.out);
    EXPECT_EQ(runNative(QStringLiteral("sqltool_readonly"), sequence, &ok), drawn) << "no number was drawn";
}

TEST(SqlToolOnPostgres, RefusedLoginSaysSoAndHidesThePassword) {
    PCR1_REQUIRE_PG();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PCR1_DB_PASSWORD"), QStringLiteral("Segredo42"));
    // One address carries a user name and the other none. Both have to end up with the name given
    // by --user, which the check on the message confirms.
    const QStringList targets = {test::pgServer()->url(), QStringLiteral("postgresql://127.0.0.1:%1/%2")
                                                              .arg(test::pgServer()->port())
                                                              .arg(test::pgServer()->database())};
    for (const QString& url : targets) {
        SCOPED_TRACE(url.toStdString());
        for (const QString& mode : {QStringLiteral("--check"), QStringLiteral("--read-only")}) {
            // The role does not exist on the server, so the login is refused whatever the password
            // is.
            QStringList args = {QStringLiteral("--user"), QStringLiteral("nao_existe"), mode, url};
            // Read-only mode is given a statement to run, while --check works without one.
            if (mode == QLatin1String("--read-only"))
                args << QStringLiteral("SELECT 1 X FROM DUAL");
            const ToolRun r = runTool(QStringLiteral("pcr1-sql"), args, env);
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("não foi possível entrar no banco")))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("nao_existe"))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("Segredo42"))) << r.err.toStdString();
        }
    }
}

// An empty database (no plant in it): the server's English becomes what is wrong and what to do.
TEST(SqlToolOnPostgres, EmptyDatabaseIsToldInPortuguese) {
    PCR1_REQUIRE_PG();
    ASSERT_TRUE(test::pgServer()->createDatabase(QStringLiteral("sqltool_vazio")))
        << test::pgServer()->error().toStdString();
    // Covers a call, a sequence and a plain table, since each meets the absent schema in its own
    // way: the first two are told of the schema, the last of the table.
    const struct {
        const char* sql;
        const char* sentence; // the beginning of what plant IT reads
        const char* detail;   // the server's words
    } cases[] = {
        {"BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;",
         "O banco de dados não tem o esquema VEXOR:", "schema \"vexor\" does not exist"},
        {"SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL S FROM DUAL",
         "O banco de dados não tem o esquema VEXOR_PEC:", "schema \"vexor_pec\" does not exist"},
        {"SELECT COUNT(*) N FROM VEXOR.CONFIG_VEXOR", "A tabela ou visão VEXOR.CONFIG_VEXOR não existe",
         "relation \"vexor.config_vexor\" does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const ToolRun r =
            runTool(QStringLiteral("pcr1-sql"),
                    {test::pgServer()->url(QStringLiteral("sqltool_vazio")), QString::fromUtf8(c.sql)});
        EXPECT_EQ(r.code, 1);
        // The Portuguese sentence has to open the message, right after the program's name; the
        // server's own words may come anywhere behind it.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pcr1-sql: ") + QString::fromUtf8(c.sentence)))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.detail))) << r.err.toStdString();
    }
}

} // namespace

namespace {

// Everyday Oracle date forms and || around window calls give Oracle's answers on the server too.
TEST(SqlToolOnPostgres, DateArithmeticAndConcatenationAnswerAsOracle) {
    PCR1_REQUIRE_PG();
    QString error;
    const QString url = demoPlant(QStringLiteral("sqltool_datas"), &error);
    ASSERT_FALSE(url.isEmpty()) << error.toStdString();
    // Read before the tool starts and compared again afterwards: past midnight the tool's SYSDATE
    // and this date could differ, so the test is then skipped instead of failing.
    const QDate today = QDate::currentDate();
    // Narrows a query to the lot with the lowest id, so it gives one row and a window count over
    // it is 1.
    const QString first = QStringLiteral(" FROM VEXOR_PEC.LOTE_ABATE L WHERE L.ID_LOTE_ABATE = (SELECT "
                                         "MIN(ID_LOTE_ABATE) FROM VEXOR_PEC.LOTE_ABATE)");
    // Seven statements in one run. The output has two lines for each, with the value on the
    // second, so statement n is read at index 2n - 1: the first at 1, the seventh at 13.
    const ToolRun r = runTool(
        QStringLiteral("pcr1-sql"),
        {url, QStringLiteral("SELECT TRUNC(SYSDATE) - 1 D FROM DUAL"),
         QStringLiteral("SELECT SYSDATE + 1 D FROM DUAL"),
         QStringLiteral("SELECT SYSDATE - TRUNC(SYSDATE) D FROM DUAL"),
         QStringLiteral(
             "SELECT COUNT(*) N FROM VEXOR_PEC.LOTE_ABATE WHERE DATA BETWEEN SYSDATE - 7 AND SYSDATE + 7 "
             "HAVING COUNT(*) = (SELECT COUNT(*) FROM VEXOR_PEC.LOTE_ABATE)"),
         QStringLiteral("SELECT TRUNC(L.DATA) + 30 VALIDADE") + first,
         QStringLiteral("SELECT 'a' || COUNT(*) OVER () N") + first,
         QStringLiteral("SELECT COUNT(*) OVER () || 'a' N") + first});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Split without dropping empty parts, unlike lines(), so that an empty value would not shift
    // the positions after it.
    const QStringList out = r.out.split(QLatin1Char('\n'));
    ASSERT_GE(out.size(), 14) << r.out.toStdString();
    if (QDate::currentDate() != today)
        GTEST_SKIP() << "the day changed while the tool ran";
    EXPECT_EQ(out[1], today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    // SYSDATE carries the time of day, so only the date part can be known beforehand.
    EXPECT_TRUE(out[3].startsWith(today.addDays(1).toString(QStringLiteral("yyyy-MM-dd "))))
        << out[3].toStdString();
    bool ok = false;
    // The difference between two dates is a number of days: at six in the morning it is 0.25. It
    // must be a plain number, not an interval.
    const double fraction = out[5].toDouble(&ok);
    EXPECT_TRUE(ok && fraction >= 0 && fraction < 1) << out[5].toStdString();
    // HAVING lets the row through only if the lots within seven days either way are all the lots
    // there are.
    EXPECT_NE(out[7].toInt(), 0) << "every lot of the demo is dated today: " << r.out.toStdString();
    EXPECT_EQ(out[9], today.addDays(30).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    // The concatenation has to take the whole window call as its operand, on whichever side it
    // stands.
    EXPECT_EQ(out[11], QStringLiteral("a1"));
    EXPECT_EQ(out[13], QStringLiteral("1a"));
}

} // namespace
