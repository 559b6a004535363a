/*
 * Checks the schema that the test database is created from, and the statement splitter and
 * tokenizer used on its script. Most tests open a new HostDb and look at the result through
 * queries: which objects exist, the column types reported to the client, sequences, a view and the
 * constraints on anomaly rows. The splitter tests need no database and compare plain lists of
 * strings. The last test opens two connections on one file to check that value lists stay private
 * to each session.
 */
#include "hostdb/Schema.h"
#include "platform/Error.h"
#include "platform/db/OracleTranslator.h"
#include "platform/db/Query.h"
#include "tests/fixtures/HostDb.h"
#include "tests/fixtures/HostDbBuilder.h"
#include "tests/fixtures/ValueLists.h"

#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// Every object the system's statements name.
const char* const kObjects[] = {
    "VEXOR.CONFIG_VEXOR",
    "VEXOR.CLAUSULA_IN",
    "VEXOR_FIS.EMPRESA",
    "VEXOR_FRO.EQUIPAMENTO",
    "VEXOR_VEN.ENTIDADE",
    "VEXOR_VEN.LAYOUT_EXP",
    "VEXOR_VEN.LAYOUT_EXP_REGISTRO",
    "VEXOR_VEN.LAYOUT_EXP_CAMPO",
    "VEXOR_VEN.LAYOUT_EXP_GRF",
    "VEXOR_PCP.PARAMETRO_BALANCA",
    "VEXOR_PCP.PACOTE_GRF",
    "VEXOR_PCP.ARQUIVOS_GRF",
    "VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO",
    "VEXOR_MAT.INTEGRACAO_API",
    "VEXOR_MAT.INTEGRACAO_RECURSO",
    "VEXOR_MAT.INTEGRACAO_LOG",
    "VEXOR_PEC.PARAMETROS",
    "VEXOR_PEC.IDADE",
    "VEXOR_PEC.GENERO",
    "VEXOR_PEC.GENERO_IDADE",
    "VEXOR_PEC.ESPECIE_GADO",
    "VEXOR_PEC.LINHA_ABATE",
    "VEXOR_PEC.RACA",
    "VEXOR_PEC.TIPIFICACAO_CARCACA",
    "VEXOR_PEC.QUALIDADE_CARCACA",
    "VEXOR_PEC.CLASSIFICACAO_PESAGEM",
    "VEXOR_PEC.MOTIVO_DESCLASSIFICACAO",
    "VEXOR_PEC.DESTINO_ABATE",
    "VEXOR_PEC.DESTINO_ABATE_MOTIVO",
    "VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE",
    "VEXOR_PEC.PROPRIEDADE_RURAL",
    "VEXOR_PEC.ORDEM_COMPRA_GADO",
    "VEXOR_PEC.ITEM_ORDEM_COMPRA_GADO",
    "VEXOR_PEC.NOTA_FISCAL_PRODUTOR",
    "VEXOR_PEC.RECEBIMENTO_GADO",
    "VEXOR_PEC.ITEM_RECEBIMENTO_GADO",
    "VEXOR_PEC.LOTE_ABATE",
    "VEXOR_PEC.LOTE_ABATE_CURRAL",
    "VEXOR_PEC.GTA",
    "VEXOR_PEC.DIA",
    "VEXOR_PEC.HISTORICO_ANOMALIA_GTA",
    "VEXOR_PEC.HISTORICO_ANOMALIA_DIA",
    "VEXOR_PEC.REGISTRO_CURRAL",
    "VEXOR_PEC.REGISTRO_ABATE",
    "VEXOR_PEC.HISTORICO_ANOMALIA",
    "VEXOR_PEC.CARCACA_PESAGEM_ECOTRACE",
};

// COUNT(*) works alike for tables and views, so one query covers both kinds of object. The zero
// also shows that creating the schema inserts no rows into them, which other tests rely on when
// they count.
TEST(Schema, EveryObjectTheStatementsNameExistsAndIsEmpty) {
    fixtures::HostDb db;
    for (const char* object : kObjects) {
        SCOPED_TRACE(object);
        EXPECT_EQ(db::selectValue(db.connection(),
                                  QStringLiteral("SELECT COUNT(*) N FROM ") + QLatin1String(object))
                      .toInt(),
                  0);
    }
}

TEST(Schema, SplitKeepsQuotedSemicolonsAndDropsComments) {
    const QStringList s =
        hostdb::splitStatements(QStringLiteral("-- head; comment\nCREATE TABLE A (X VARCHAR2(5) DEFAULT "
                                               "';');\n/* b; */ CREATE VIEW V AS SELECT 'a;b' Y "
                                               "FROM DUAL;\n;\n  \nCREATE INDEX I ON A (X)"));
    // Three statements remain: the lone semicolon and the blank stretch give no empty entries, and
    // the last statement counts although no semicolon ends it.
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], QStringLiteral("CREATE TABLE A (X VARCHAR2(5) DEFAULT ';')"));
    EXPECT_EQ(s[1], QStringLiteral("CREATE VIEW V AS SELECT 'a;b' Y FROM DUAL"));
    EXPECT_EQ(s[2], QStringLiteral("CREATE INDEX I ON A (X)"));
}

TEST(Schema, SplitReadsQuotesAndCommentsAsTheSqlLexerDoes) {
    struct Case {
        const char* script;
        std::vector<const char*> statements;
    };
    const std::vector<Case> cases{
        {"A 'it''s;' \"X;\"\"Y\"; B", {"A 'it''s;' \"X;\"\"Y\"", "B"}},
        {"A -- c; d\nB; C --", {"A \nB", "C"}},
        {"A/* ; */B; C /* ; never closed", {"A B", "C"}},
        {"A 'never; closed", {"A 'never; closed"}},
        {"X ::= :Y; ;;", {"X ::= :Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        QStringList expected;
        for (const char* s : c.statements)
            expected << QString::fromUtf8(s);
        // Comparing whole lists checks the number, order and exact text of the statements at once.
        EXPECT_EQ(hostdb::splitStatements(QString::fromUtf8(c.script)), expected);
    }
}

// The client reads NUMBER(p,0) by precision and NUMBER(p,s>0) as floating point: the widths
// chosen here are what the station's code converts from.
TEST(Schema, ColumnsReportTheTypesTheCodeReads) {
    fixtures::HostDb db;
    // Both tables are empty in a new database, so the join returns no rows and the types have to
    // come from the column declarations, not from stored values.
    db::Query q(
        db.connection(),
        QStringLiteral(
            "SELECT R.ID_REGISTRO_ABATE, R.CODIGO_EMPRESA, R.SEQUENCIA_ABATE, R.IDADE_MESES, R.MANUAL, "
            "R.DATA_ABATE, R.NUMERO_BRINCO, P.BITS_PARADA_LEITOR "
            "FROM VEXOR_PEC.REGISTRO_ABATE R, VEXOR_PCP.PARAMETRO_BALANCA P"));
    q.open();
    using T = db::FieldType;
    // In the order of the SELECT list above. Changing a column's precision or scale in the schema
    // can change the type reported here, and with it the conversion the reading code needs.
    const T expected[] = {T::Int64, T::Int32, T::Int32, T::Int16, T::Int8, T::DateTime, T::Text, T::Double};
    // Fatal, because the loop indexes both arrays by the same i.
    ASSERT_EQ(q.columns().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(q.columns()[i].name.toStdString());
        EXPECT_EQ(q.columns()[i].type, expected[i]);
    }
}

TEST(Schema, SequencesGiveIncreasingValues) {
    fixtures::HostDb db;
    for (const char* seq : {"VEXOR_PEC.SQ_REGISTRO_ABATE", "VEXOR_PEC.SQ_HISTORICO_ANOMALIA",
                            "VEXOR_PCP.SQ_ARQUIVOS_GRF_IMPRESSAO"}) {
        SCOPED_TRACE(seq);
        const QString sql = QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(QLatin1String(seq));
        const double a = db::selectValue(db.connection(), sql).toDouble();
        const double b = db::selectValue(db.connection(), sql).toDouble();
        EXPECT_GE(a, 1);
        // Strictly greater, not exactly one more: gaps are allowed, repeats are not.
        EXPECT_GT(b, a);
    }
}

TEST(Schema, IdentificationCodesViewShowsActiveCodesByDestination) {
    fixtures::HostDb db;
    auto& c = db.connection();
    c.execute(
        QStringLiteral("INSERT INTO VEXOR_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA) VALUES (7, 'UE')"));
    c.execute(
        QStringLiteral("INSERT INTO VEXOR_PEC.SIGLA_IDENT_RASTREABILIDADE (ID_SIGLA_IDENT_RASTREABILIDADE, "
                       "ID_DESTINO_ABATE, "
                       "SIGLA, IDENTIFICACAO_SIGLA, ATIVO) VALUES (1, 7, 'NR', 'NR-UE', 1)"));
    // Differs from the first code in its id, its texts and ATIVO, which is 0. Both belong to
    // destination 7, so only the active flag can keep this row out of the view.
    c.execute(
        QStringLiteral("INSERT INTO VEXOR_PEC.SIGLA_IDENT_RASTREABILIDADE (ID_SIGLA_IDENT_RASTREABILIDADE, "
                       "ID_DESTINO_ABATE, "
                       "SIGLA, IDENTIFICACAO_SIGLA, ATIVO) VALUES (2, 7, 'SB', 'SB-UE', 0)"));
    // The view exposes the destination as ID_DESTINO_PROCEDENCIA, while the table underneath calls
    // it ID_DESTINO_ABATE.
    db::Query q(
        c, QStringLiteral("SELECT SIGLA, IDENTIFICACAO_SIGLA FROM VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE "
                          "WHERE ID_DESTINO_PROCEDENCIA = :D"));
    q.bind(QStringLiteral("D"), 7);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("IDENTIFICACAO_SIGLA")).toString(), QStringLiteral("NR-UE"));
}

TEST(Schema, RejectsAnAnomalyRowOfAnUnknownRegistrationAndARepeatedOne) {
    fixtures::HostDb db;
    auto& c = db.connection();
    fixtures::Builder b(c);
    const qint64 reg = b.registration(b.lot(QDate(2024, 5, 17), 1, 10), 1);
    // Each run draws a new ID_HISTORICO_ANOMALIA from the sequence, so the repeated insert cannot
    // fail on that id. It has to be refused because the same anomaly is already recorded for the
    // registration.
    const QString insert =
        QStringLiteral("INSERT INTO VEXOR_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
                       "RESULTADO_CLASSIFICACAO, MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE) "
                       "VALUES (VEXOR_PEC.SQ_HISTORICO_ANOMALIA.NEXTVAL, :R, 'NE', 'S#D.I.A.', 'CAL')");
    // No registration 999 exists in this database, so the reference itself must be refused. The
    // next insert differs only in the id and succeeds, which rules out a mistake in the statement.
    EXPECT_THROW(c.execute(insert, {{QStringLiteral("R"), 999}}), DbError);
    EXPECT_NO_THROW(c.execute(insert, {{QStringLiteral("R"), reg}}));
    EXPECT_THROW(c.execute(insert, {{QStringLiteral("R"), reg}}), DbError);
}

} // namespace

namespace {

// Rows a test adds and rows the station then writes draw their ids from the same sequences.
TEST(Schema, FixtureRegistrationsAndTheStationsNextOneDoNotCollide) {
    fixtures::HostDb db;
    fixtures::Builder b(db.connection());
    const auto lot = b.lot(QDate(2024, 5, 17), 1, 10);
    const qint64 first = b.registration(lot, 1);
    const qint64 second = b.registration(lot, 2);
    b.anomaly(second, QStringLiteral("S#D.I.A."));
    // If the fixture chose ids without the sequence, NEXTVAL would start below them and the
    // station's next insert could hit an id already in use.
    EXPECT_GT(db::selectValue(db.connection(),
                              QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL ID FROM DUAL"))
                  .toInt64(),
              std::max(first, second));
    EXPECT_GT(db::selectValue(db.connection(),
                              QStringLiteral("SELECT VEXOR_PEC.SQ_HISTORICO_ANOMALIA.NEXTVAL ID FROM DUAL"))
                  .toInt64(),
              db::selectValue(
                  db.connection(),
                  QStringLiteral("SELECT MAX(ID_HISTORICO_ANOMALIA) M FROM VEXOR_PEC.HISTORICO_ANOMALIA"))
                  .toInt64());
}

} // namespace

namespace {

// The same script creates test databases on Oracle, where names have at most 30 characters.
TEST(Schema, NamesFitOracle) {
    for (const QString& statement : hostdb::schemaStatements()) {
        for (const db::SqlToken& t : db::tokenizeSql(statement)) {
            // Only words can be names; literals and other kinds of token may be longer than the
            // limit.
            if (t.kind != db::SqlToken::Word)
                continue;
            // The limit holds for each part of a qualified name.
            // VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE has 39 characters but passes as 9 and 29,
            // and the column ID_SIGLA_IDENT_RASTREABILIDADE is exactly 30.
            for (const QString& part : t.text.split(QLatin1Char('.')))
                EXPECT_LE(part.size(), 30) << part.toStdString();
        }
    }
}

} // namespace

// Two stations on one file: each rewrites and reads its own value lists, even while the other
// holds the file's write lock.
TEST(Schema, ValueListsBelongToTheSession) {
    fixtures::HostDb db(fixtures::HostDb::File);
    // Configures and opens a connection on the shared file. It is also handed to the helper below,
    // so that connections opened there get the same settings.
    auto open = [&db](db::Connection& c) {
        fixtures::HostDb::configure(c, db.path());
        c.open();
    };
    db::Connection a;
    // Set before the connection is opened. A low value keeps a wait for the other session's lock
    // short, so a value list that did need the file's lock would soon show as a failure.
    a.setParam(QStringLiteral("BUSYTIMEOUT"), QStringLiteral("200"));
    open(a);
    auto b = db.openConnection();
    fixtures::expectValueListsPrivateToTheSession(a, *b, open);
}
