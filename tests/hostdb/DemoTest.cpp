/*
 * Checks the demo plant's data by querying it, and then the pcr1-demo-db program that writes such
 * a database to a file. The Demo tests each get their own in-memory database, seeded for a fixed
 * day and one station, so their results do not depend on the date they run. The DemoTool tests
 * start the real program as a separate process on paths in a temporary directory, then look at its
 * exit code, its error output and the file. Dates matter there: the program's lots are expected on
 * the current day.
 */
#include "hostdb/DemoSeed.h"
#include "platform/db/Query.h"
#include "tests/fixtures/HostDb.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;
using fixtures::HostDb;

namespace {

// Both the seeding and the schedule query use this day. If they differed, the query would find no
// lots.
const QDate kDay(2024, 5, 17);

// `one` and `count` run their SQL on the fixture's own database, which is created and seeded again
// for every test, so no test sees another's changes.
struct Demo : ::testing::Test {
    Value one(const QString& sql, const std::vector<db::Bind>& binds = {}) {
        return db::selectValue(db.connection(), sql, binds);
    }
    int count(const QString& sql, const std::vector<db::Bind>& binds = {}) { return one(sql, binds).toInt(); }
    HostDb db{HostDb::Memory, HostDb::Demo, kDay, {QStringLiteral("ESTACAO-DEMO")}};
};

TEST_F(Demo, ScheduleOfTheDayHasLotsOfDifferentDestinationsWithTheirHeads) {
    // Heads, documents and GTAs are counted in separate subqueries. Joining pens and documents in
    // one query would multiply the rows: 2 pens and 20 documents would give 40. DOCUMENTOS reaches
    // the animals through their GTA, while CABECAS comes from the pens, so the two figures are
    // independent.
    db::Query q(
        db.connection(),
        QStringLiteral(
            "SELECT LA.ID_LOTE_ABATE, LA.SEQUENCIA, D.SIGLA, "
            "       (SELECT SUM(C.QUANTIDADE) FROM VEXOR_PEC.LOTE_ABATE_CURRAL C "
            "         WHERE C.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) CABECAS, "
            "       (SELECT COUNT(*) FROM VEXOR_PEC.DIA DI JOIN VEXOR_PEC.GTA G ON G.ID_GTA = DI.ID_GTA "
            "         WHERE G.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) DOCUMENTOS, "
            "       (SELECT COUNT(*) FROM VEXOR_PEC.GTA G WHERE G.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) GTAS "
            "  FROM VEXOR_PEC.LOTE_ABATE LA "
            "  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO "
            "  JOIN VEXOR_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = LA.ID_DESTINO_ABATE "
            " WHERE LA.DATA = :DIA AND OC.CODIGO_EMPRESA = 1 AND OC.DATA_ABATE = :DIA "
            " ORDER BY LA.SEQUENCIA"));
    // :DIA stands twice in the text, for the lot's date and the order's, and this one bind serves
    // both.
    q.bind(QStringLiteral("DIA"), Value(kDay));
    q.open();
    // An ASSERT, because with no rows the loop below would run through without checking anything.
    ASSERT_GE(q.recordCount(), 3);
    QStringList siglas;
    int withoutDocument = 0;
    for (; !q.eof(); q.next()) {
        SCOPED_TRACE(q.field(QStringLiteral("ID_LOTE_ABATE")).toString().toStdString());
        const int heads = q.field(QStringLiteral("CABECAS")).toInt();
        EXPECT_GE(heads, 10);
        EXPECT_LE(heads, 40);
        EXPECT_LE(q.field(QStringLiteral("DOCUMENTOS")).toInt(), heads);
        // Integer division rounds down: a lot of 25 heads needs at least 12 documents.
        EXPECT_GE(q.field(QStringLiteral("DOCUMENTOS")).toInt(), heads / 2) << "most animals have a document";
        EXPECT_GE(q.field(QStringLiteral("GTAS")).toInt(), 1);
        // Adds up the animals without a document over all lots: 30 heads with 28 documents add 2.
        // The check above keeps documents from exceeding heads, so in a passing run no lot can
        // cancel out another's gap.
        withoutDocument += heads - q.field(QStringLiteral("DOCUMENTOS")).toInt();
        if (!siglas.contains(q.field(QStringLiteral("SIGLA")).toString()))
            siglas << q.field(QStringLiteral("SIGLA")).toString();
    }
    // Counts distinct destinations, since each SIGLA was added to the list once however many lots
    // share it.
    EXPECT_GE(siglas.size(), 3);
    EXPECT_GT(withoutDocument, 0);
    // GTA head counts cover the heads received.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT SUM(FAIXA1_M + FAIXA1_F + FAIXA2_M + FAIXA2_F + FAIXA3_M + FAIXA3_F + FAIXA4_M + "
                  "FAIXA4_F + FAIXA5_M + FAIXA5_F) N FROM VEXOR_PEC.GTA")),
              count(QStringLiteral("SELECT SUM(QUANTIDADE) N FROM VEXOR_PEC.ITEM_RECEBIMENTO_GADO")));
}

// Numbers have 16 or 14 characters, and a short read uses six from the middle of a long one.
// SUBSTR counts from 1, so SUBSTR(N, 10, 6) takes characters 10 to 15 and leaves out the last:
// 1234567890123456 gives 012345. The grouped query lists the short numbers shared by several
// documents and must find none.
TEST_F(Demo, DocumentsHaveBothNumberLengthsAnomalyHistoryAndPenRegistrations) {
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.DIA WHERE LENGTH(NUMERO_DIA) = 16")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.DIA WHERE LENGTH(NUMERO_DIA) = 14")), 0);
    // The two counts above show that both lengths occur; this one shows that no other length does.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) N FROM VEXOR_PEC.DIA WHERE LENGTH(NUMERO_DIA) NOT IN (14, 16)")),
              0);
    // Short numbers are unique, so a short read finds one animal.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) N FROM (SELECT SUBSTR(NUMERO_DIA, 10, 6) S FROM VEXOR_PEC.DIA "
                  "WHERE LENGTH(NUMERO_DIA) = 16 GROUP BY SUBSTR(NUMERO_DIA, 10, 6) HAVING COUNT(*) > 1)")),
              0);
    // The inner join needs both sides, so a disqualified document counts only if it has a history
    // entry too.
    EXPECT_GT(
        count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.HISTORICO_ANOMALIA_DIA H JOIN VEXOR_PEC.DIA D "
                             "ON D.ID_DIA = H.ID_DIA WHERE D.DESCLASSIFICADO = 1")),
        0);
    EXPECT_GT(
        count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.HISTORICO_ANOMALIA_GTA H JOIN VEXOR_PEC.GTA G "
                             "ON G.ID_GTA = H.ID_GTA WHERE G.DESCLASSIFICADO = 1")),
        0);
    // Animals are registered in the pens but not yet slaughtered: the state of the plant before
    // the day's work begins.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_CURRAL")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE")), 0)
        << "nothing slaughtered yet";
}

// What a station reads in a lot: each document once (a receiving with items in two of the lot's
// pens joins its documents twice), in number order; those stating the sex are a part of them.
TEST_F(Demo, LotDocumentsComeOnceInNumberOrder) {
    for (const int lot : hostdb::demo::kLotIds) {
        SCOPED_TRACE(lot);
        const auto all = fixtures::lotDocuments(db.connection(), lot);
        const auto stated = fixtures::lotDocuments(db.connection(), lot, fixtures::Sex::Stated);
        // Leaves the whole test at the first empty lot, since the loops below would have nothing
        // to compare.
        ASSERT_FALSE(all.empty());
        // Strictly less than the neighbour proves two things at once: the order, and that no
        // number is repeated, because equal numbers would be adjacent. The numbers compare as
        // text, so a 14-character one starting with 9 comes after a 16-character one starting with
        // 1.
        for (size_t i = 1; i < all.size(); ++i)
            EXPECT_LT(all[i - 1].numero, all[i].numero);
        QStringList numbers;
        for (const auto& d : all)
            numbers << d.numero;
        // Finds the lot's documents by another route, from its pens to the receiving items, their
        // receivings and the GTAs of those. DISTINCT is needed in case documents share a number;
        // the IN list already keeps a receiving with several pens from counting its documents
        // again.
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(DISTINCT D.NUMERO_DIA) N FROM VEXOR_PEC.DIA D JOIN "
                                 "VEXOR_PEC.GTA G ON G.ID_GTA = D.ID_GTA WHERE G.ID_RECEBIMENTO_GADO IN "
                                 "(SELECT I.ID_RECEBIMENTO_GADO FROM VEXOR_PEC.ITEM_RECEBIMENTO_GADO I JOIN "
                                 "VEXOR_PEC.LOTE_ABATE_CURRAL LC ON LC.ID_ITEM_RECEBIMENTO_GADO = "
                                 "I.ID_ITEM_RECEBIMENTO_GADO WHERE LC.ID_LOTE_ABATE = :L)"),
                  {{QStringLiteral("L"), Value(lot)}}),
            int(all.size()));
        // Documents that state the sex must be a subset of the full list, each with the sex filled
        // in.
        for (const auto& d : stated) {
            EXPECT_FALSE(d.sexo.isEmpty()) << d.numero.toStdString();
            EXPECT_TRUE(numbers.contains(d.numero)) << d.numero.toStdString();
        }
    }
}

TEST_F(Demo, ExportMarketDisqualifiesOnDocumentAnomaliesAndTheDomesticOneDoesNot) {
    // One rule text serves both destinations; only the binds change. NVL counts a motive whose
    // ATIVO is null as active.
    const QString rule =
        QStringLiteral("SELECT DM.DESCLASSIFICA FROM VEXOR_PEC.DESTINO_ABATE_MOTIVO DM "
                       "JOIN VEXOR_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE "
                       "JOIN VEXOR_PEC.MOTIVO_DESCLASSIFICACAO M "
                       "  ON M.ID_MOTIVO_DESCLASSIFICACAO = DM.ID_MOTIVO_DESCLASSIFICACAO "
                       "WHERE D.SIGLA = :D AND M.SIGLA = :M AND NVL(M.ATIVO, 1) = 1");
    // Each motive is asked for twice: it must disqualify for UE and must not for MI, so a seed
    // that treated both markets alike would fail on one of the two.
    for (const char* motive : {"B#D.I.A.", "S#D.I.A.", "I#D.I.A.", "R#D.I.A.", "VAC", "GTA-VENC"}) {
        SCOPED_TRACE(motive);
        EXPECT_EQ(one(rule, {{QStringLiteral("D"), "UE"}, {QStringLiteral("M"), motive}}).toInt(), 1);
        EXPECT_EQ(one(rule, {{QStringLiteral("D"), "MI"}, {QStringLiteral("M"), motive}}).toInt(), 0);
    }
    EXPECT_GT(
        count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.MOTIVO_DESCLASSIFICACAO WHERE VISIB_CALHA = 1 "
                             "AND NVL(ATIVO, 1) = 1")),
        1);
    EXPECT_EQ(
        count(QStringLiteral(
            "SELECT COUNT(*) N FROM VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE V JOIN VEXOR_PEC.DESTINO_ABATE D "
            "ON D.ID_DESTINO_ABATE = V.ID_DESTINO_PROCEDENCIA WHERE D.SIGLA = 'UE'")),
        3);
    // One lot is downgraded, and the database says to what.
    EXPECT_EQ(
        count(QStringLiteral(
            "SELECT COUNT(*) N FROM VEXOR_PEC.LOTE_ABATE "
            "WHERE VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0, ID_LOTE_ABATE) "
            "IS NOT NULL")),
        1);
}

TEST_F(Demo, ClassificationTablesStationLayoutsPackagesAndService) {
    // Only asks that each table has rows. A table name cannot be a bind parameter, so it is joined
    // to the text, and the trace names the table that failed.
    for (const char* table : {"VEXOR_PEC.IDADE", "VEXOR_PEC.RACA", "VEXOR_PEC.ESPECIE_GADO",
                              "VEXOR_PEC.GENERO", "VEXOR_PEC.GENERO_IDADE", "VEXOR_PEC.TIPIFICACAO_CARCACA",
                              "VEXOR_PEC.QUALIDADE_CARCACA", "VEXOR_PEC.LINHA_ABATE", "VEXOR_FRO.EQUIPAMENTO",
                              "VEXOR_PEC.CLASSIFICACAO_PESAGEM", "VEXOR_PEC.NOTA_FISCAL_PRODUTOR"}) {
        SCOPED_TRACE(table);
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) N FROM ") + QLatin1String(table)), 0);
    }
    // A race pointing to a slaughter line that does not exist drops out of the join. With 5 races
    // that name a line and one of them dangling, the left side would be 4 and the right 5.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.RACA R JOIN VEXOR_PEC.LINHA_ABATE L "
                             "ON L.ID_LINHA_ABATE = R.ID_LINHA_ABATE")),
        count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.RACA WHERE ID_LINHA_ABATE IS NOT NULL")));
    // The station name is the one given to the fixture's seed. Exactly one row is wanted, so that
    // the station's settings are unambiguous.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) N FROM VEXOR_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'ESTACAO-DEMO' "
                  "AND CODIGO_EMPRESA = 1")),
              1);
    // Follows the parameter to the layout it names and requires a complete ZPL label, from ^XA to
    // ^XZ, in all three resolution columns. The layout's query must also take the slaughter
    // registration as a parameter.
    EXPECT_EQ(
        count(QStringLiteral(
            "SELECT COUNT(*) N FROM VEXOR_PEC.PARAMETROS P JOIN VEXOR_VEN.LAYOUT_EXP L "
            "ON L.ID_LAYOUT_EXP = P.ID_LAYOUT_ETQ_IDENTIFICA_ABATE WHERE L.NOVO_LAYOUT = 1 AND L.ATIVO = 1 "
            "AND L.LAYOUT_ETIQUETA LIKE '^XA%^XZ' AND L.LAYOUT_ETIQUETA_300dpi LIKE '^XA%^XZ' "
            "AND L.LAYOUT_ETIQUETA_600dpi LIKE '^XA%^XZ' AND L.SQL LIKE '%:ID_REGISTRO_ABATE%'")),
        1);
    // Layouts of the other kind, with NOVO_LAYOUT 0, are built from records and fields, so the
    // check walks from field to record to layout.
    EXPECT_GT(count(QStringLiteral(
                  "SELECT COUNT(*) N FROM VEXOR_VEN.LAYOUT_EXP_CAMPO C JOIN VEXOR_VEN.LAYOUT_EXP_REGISTRO R "
                  "ON R.ID_LAYOUT_EXP_REGISTRO = C.ID_LAYOUT_EXP_REGISTRO JOIN VEXOR_VEN.LAYOUT_EXP L "
                  "ON L.ID_LAYOUT_EXP = R.ID_LAYOUT_EXP WHERE L.NOVO_LAYOUT = 0 AND C.TIPO = 'V'")),
              0);
    // ~DG is the ZPL command that downloads a graphic to the printer. The join shows that a
    // layout's graphics package really holds such a file.
    EXPECT_GT(count(QStringLiteral(
                  "SELECT COUNT(*) N FROM VEXOR_VEN.LAYOUT_EXP_GRF G JOIN VEXOR_PCP.ARQUIVOS_GRF A "
                  "ON A.ID_PACOTE_GRF = G.ID_PACOTE_GRF WHERE A.ARQUIVO LIKE '~DG%'")),
              0);
    // Compared with the seed's own constant, so a changed service address does not need changing
    // here as well.
    EXPECT_EQ(one(QStringLiteral("SELECT URL FROM VEXOR_MAT.INTEGRACAO_API WHERE UPPER(NOME) = 'ECOTRACE'"))
                  .toString(),
              QString::fromLatin1(hostdb::demo::kServiceUrl));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = "
                                   "'EnviaCorrelacionamentoAbate'")),
              1);
    EXPECT_EQ(one(QStringLiteral("SELECT TIPO_SEQUENCIA_ABATE FROM VEXOR.CONFIG_VEXOR")).toString(),
              QStringLiteral("E"));
}

// pcr1-demo-db itself.
struct DemoTool : ::testing::Test {
    // Runs the built program to its end and returns its exit code; the error output is collected
    // only if asked for. The wait is checked with EXPECT because ASSERT returns without a value
    // and cannot be used in a function that returns int. A program that fails to start or takes
    // over two minutes fails the test there.
    int run(const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.start(test::binDir() + QStringLiteral("/pcr1-demo-db"), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    // New for each test and deleted with it, so the paths used below do not exist until the test
    // or the program creates them.
    QTemporaryDir dir;
};

TEST_F(DemoTool, CreatesTheDemoDatabaseDatedTodayWithTheStationsGiven) {
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    // The station is given in lower case and looked up below as LINHA-02: the program must store
    // it in upper case.
    ASSERT_EQ(run({QStringLiteral("--station"), QStringLiteral("linha-02"), path}), 0);
    db::Connection c;
    // Opens the file with the same connection settings the in-memory fixture class provides, so
    // the queries can keep their Oracle form, such as TRUNC(SYSDATE).
    fixtures::HostDb::configure(c, path);
    c.open();
    EXPECT_GE(
        db::selectValue(
            c, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.LOTE_ABATE WHERE DATA = TRUNC(SYSDATE)"))
            .toInt(),
        3);
    EXPECT_EQ(db::selectValue(
                  c, QStringLiteral(
                         "SELECT COUNT(*) N FROM VEXOR_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'LINHA-02'"))
                  .toInt(),
              1);
    // At least two rows: the station given and the machine the program ran on.
    EXPECT_GE(
        db::selectValue(c, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PCP.PARAMETRO_BALANCA")).toInt(), 2)
        << "and the machine's own name";
}

TEST_F(DemoTool, RefusesAnExistingFileAndLeavesItAlone) {
    const QString path = dir.filePath(QStringLiteral("existente.db"));
    {
        // The inner block closes the file before the program starts, so the text is on disk and no
        // open handle can be the reason for the refusal.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dados do usuario");
    }
    QString err;
    EXPECT_NE(run({path}, &err), 0);
    // `run` decodes the error output as UTF-8, which the accented letter needs in order to match.
    EXPECT_TRUE(err.contains(QStringLiteral("já existe"))) << err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A non-zero exit is not enough: the content is read back to show that the program neither
    // emptied nor rewrote the user's file.
    EXPECT_EQ(f.readAll(), "dados do usuario");
}

TEST_F(DemoTool, WithoutAPathItShowsUsage) {
    QString err;
    // A missing path has to be an error for the calling script too, so the exit code is checked as
    // well as the usage text on the error output.
    EXPECT_NE(run({}, &err), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("uso:")));
}

} // namespace
