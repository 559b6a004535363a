/*
 * Runs database rows through lists of column, member name and type entries and compares the
 * resulting JSON or query string character by character. The first cases build small lists over a
 * table T_MAPA that the fixture creates, to fix the rules for each type, for nulls and for unknown
 * columns. The later ones take the ready lists of the integration code, check their member order,
 * and follow them into the barcode parameters and the schedule body. An expected text that differs
 * in order, escaping or number format fails.
 */
#include "ServiceHostDb.h"

#include "integration/U_DeDadosParaJSON.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::integration;
using pcr1::test::ServiceHostDb;

namespace {

// GoogleTest builds a new fixture object for each test, so each one gets its own in-memory
// database and an empty T_MAPA.
class Mapping : public ::testing::Test {
protected:
    // The numeric columns differ in shape because tpNumeric output depends on it: with no
    // decimals, 8 digits give a bare 17 and 12 digits give a quoted "99.00", while two decimals
    // give a quoted "1234.50".
    void SetUp() override {
        db.exec(
            QStringLiteral("CREATE TABLE T_MAPA (ID NUMBER(8,0), VALOR NUMBER(10,2), GRANDE NUMBER(12,0), "
                           "TEXTO VARCHAR2(40), DATA DATE, FLAG NUMBER(1,0))"));
    }
    // The text is spliced into the statement as it is, so the caller passes six SQL literals in
    // column order, with its own quotes.
    void row(const QString& values) {
        db.exec(QStringLiteral("INSERT INTO T_MAPA VALUES (") + values + QLatin1Char(')'));
    }
    // Only the current row after opening is converted, so tests using this insert a single row or
    // pass a condition that leaves none.
    QString objectOf(const TMapaJSON& mapa, const QString& where = QString()) {
        db::Query q(db.conn, QStringLiteral("SELECT * FROM T_MAPA ") + where);
        q.open();
        return GeraJSONObjeto(&q, mapa);
    }
    static TDeDadosParaJSON e(const char* col, const char* api, TJSONTipoCampo t) {
        return TDeDadosParaJSON(QString::fromLatin1(col), QString::fromLatin1(api), t);
    }
    // The key of each pair is taken from the entry itself, so the two column names cannot differ.
    // The list keeps its order and accepts a column twice, as DATA is used for both "d" and "dt"
    // below.
    static TMapaJSON mapa(std::initializer_list<TDeDadosParaJSON> es) {
        TMapaJSON m;
        for (const auto& x : es)
            m.emplace_back(x.NomeColunaDataSet(), x);
        return m;
    }
    ServiceHostDb db;
};

using T = TJSONTipoCampo;

TEST_F(Mapping, TypeRulesOfPresentColumns) {
    // The doubled quote is SQL for a single one. The text mixes characters that are escaped on
    // output (blank, comma, é, <, /, >) with some that stay (quote, hyphen, dot).
    row(QStringLiteral("17, 1234.5, 99, 'a b,é''-.</x>', DATE '2024-05-10', 1"));
    const struct {
        const char* name;
        TDeDadosParaJSON entry;
        const char* json;
    } cases[] = {
        {"integer column as numeric: bare number", e("ID", "v", T::tpNumeric), "{\"v\":17}"},
        {"decimal column as numeric: quoted two places", e("VALOR", "v", T::tpNumeric),
         "{\"v\":\"1234.50\"}"},
        {"wide integer column as numeric: floating", e("GRANDE", "v", T::tpNumeric), "{\"v\":\"99.00\"}"},
        {"integer", e("id", "v", T::tpInteger), "{\"v\":17}"},
        {"decimal column as integer rounds", e("VALOR", "v", T::tpInteger), "{\"v\":1235}"},
        {"string escapes", e("texto", "v", T::tpString),
         "{\"v\":\"a\\u0020b\\u002C\\u00E9'-.\\u003C\\/x\\u003E\"}"},
        {"number as string", e("ID", "v", T::tpString), "{\"v\":\"17\"}"},
        {"boolean", e("FLAG", "v", T::tpBoolean), "{\"v\":true}"},
        {"date", e("DATA", "v", T::tpDate), "{\"v\":\"2024-05-10\"}"},
        {"date and time", e("DATA", "v", T::tpDateTime), "{\"v\":\"2024-05-10T00\\u003A00\\u003A00.000\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(objectOf(mapa({c.entry})), QString::fromLatin1(c.json)) << c.name;
}

TEST_F(Mapping, NullsAndMissingColumnsKeepTheirMembers) {
    row(QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL"));
    // NAO_EXISTE is not a column of T_MAPA, and the last entry has a single blank as its column
    // name; neither may raise an error or drop its member.
    const TMapaJSON m =
        mapa({e("TEXTO", "s", T::tpString), e("ID", "i", T::tpInteger), e("DATA", "d", T::tpDate),
              e("DATA", "dt", T::tpDateTime), e("FLAG", "b", T::tpBoolean),
              e("NAO_EXISTE", "ms", T::tpString), e("NAO_EXISTE", "mn", T::tpNumeric),
              e("NAO_EXISTE", "mi", T::tpInteger), e("NAO_EXISTE", "mb", T::tpBoolean),
              e("NAO_EXISTE", "md", T::tpDate), e(" ", "blank", T::tpString)});
    // Null and missing columns give the same result by type: empty text, 0, false, and a JSON null
    // for dates. The member is written in all these cases, so the receiver sees a constant set of
    // names.
    EXPECT_EQ(objectOf(m),
              QStringLiteral("{\"s\":\"\",\"i\":0,\"d\":null,\"dt\":null,\"b\":false,\"ms\":\"\",\"mn\":0,"
                             "\"mi\":0,\"mb\":false,\"md\":null,\"blank\":\"\"}"));
    // An empty result set reads every column as null.
    EXPECT_EQ(objectOf(mapa({e("TEXTO", "s", T::tpString), e("DATA", "d", T::tpDate)}),
                       QStringLiteral("WHERE 1 = 0")),
              QStringLiteral("{\"s\":\"\",\"d\":null}"));
    // Without a dataset the result is an empty string, not "{}" or "[]".
    EXPECT_EQ(GeraJSONObjeto(nullptr, m), QString());
    EXPECT_EQ(GeraJSONArray(nullptr, m), QString());
}

// Unlike NULL, which quietly becomes 0 or null, a text such as 'abc' that cannot be converted must
// stop the conversion with an Error.
TEST_F(Mapping, TextThatIsNotANumberIsAConversionError) {
    row(QStringLiteral("1, 1, 1, 'abc', NULL, 0"));
    EXPECT_THROW(objectOf(mapa({e("TEXTO", "v", T::tpInteger)})), Error);
    EXPECT_THROW(objectOf(mapa({e("TEXTO", "v", T::tpDate)})), Error);
}

TEST_F(Mapping, ArrayWalksEveryRowAndNotesAreAppended) {
    row(QStringLiteral("1, 1.5, 1, 'x', NULL, 0"));
    row(QStringLiteral("2, 2, 2, 'y', NULL, 0"));
    // The order is fixed here because the array is compared as one exact text.
    db::Query q(db.conn, QStringLiteral("SELECT * FROM T_MAPA ORDER BY ID"));
    q.open();
    q.setRecNo(1);
    const TMapaJSON m = mapa({e("ID", "id", T::tpInteger), e("TEXTO", "t", T::tpString)});
    EXPECT_EQ(GeraJSONArray(&q, m), QStringLiteral("[{\"id\":1,\"t\":\"x\"},{\"id\":2,\"t\":\"y\"}]"));
    // The walk uses the caller's own cursor and leaves it at the end, hence the first() before
    // single objects are read.
    EXPECT_TRUE(q.eof());
    q.first();
    EXPECT_EQ(GeraJSONObjeto(&q, m, QStringLiteral("[{\"chave\":\"1 2\"}]"), true),
              QStringLiteral("{\"id\":1,\"t\":\"x\",\"notas_fiscais\":[{\"chave\":\"1\\u00202\"}]}"));
    // A cut-off text fails, and so does "{}", which is valid JSON but not an array.
    EXPECT_THROW(GeraJSONObjeto(&q, m, QStringLiteral("[{\"chave\""), true), Error);
    EXPECT_THROW(GeraJSONObjeto(&q, m, QStringLiteral("{}"), true), Error);
}

// Collects the API names in list order and ignores the columns, so renaming a column alone does
// not disturb the comparison below.
QStringList members(const TMapaJSON& m) {
    QStringList out;
    for (const auto& [col, entry] : m)
        out << entry.NomeColunaAPI();
    return out;
}

// Names are joined with blanks and compared whole, so an added, dropped or swapped member in a
// list fails its case.
TEST(MappingLists, MembersInOrder) {
    const struct {
        const char* name;
        const TMapaJSON& mapa;
        const char* members;
    } lists[] = {
        {"MapaEscalaAbate", MapaEscalaAbate(),
         "nr_op dt_abate cnpj_emp_destino faz_nome faz_num_car faz_num_incra faz_num_lar_lau "
         "faz_num_licenca_ambiental "
         "faz_num_licenca_operacao faz_num_nirf faz_num_sisbov faz_endereco faz_cidade faz_estado faz_cep "
         "nr_lote_abate "
         "nr_escala_abate nr_seq_abate nr_currais mercado qtde tipo_animal gtas prod_nome_razaosocial "
         "prod_cpf_cnpj "
         "prod_num_ie prod_rg prod_rg_orgaoemissor prod_dt_nascimento prod_endereco prod_cidade prod_estado "
         "prod_cep "
         "prod_email dt_alteracao_escala id_monitoramento"},
        {"MapaNotasFiscais", MapaNotasFiscais(), "chave numero serie"},
        {"MapaClassificacaoAbate", MapaClassificacaoAbate(),
         "in_id_acabamento in_id_conformacao in_flag_contusao in_dt_abate in_id_destino_abate "
         "in_id_destino_mercado "
         "in_st_genero_animal in_st_forn_cpf_cnpj in_nr_escala_abate in_id_empresa_abate in_st_forn_ie "
         "in_id_status_integracao in_nr_banda in_id_maturidade in_nr_lote_abate in_id_raca in_nr_sequencial "
         "in_nr_sequencial_final in_st_sisbov in_st_chip in_peso in_dif in_cod_barra_ind"},
        {"MapaAtualizaPesoResgate", MapaAtualizaPesoResgate(),
         "in_dt_abate in_nr_sequencial in_nr_banda in_peso in_nr_lote_abate"},
        {"MapaAtualizaPeso", MapaAtualizaPeso(), "in_dt_abate in_nr_sequencial in_nr_banda in_peso"},
        {"MapaCancelaPeso", MapaCancelaPeso(), "in_dt_abate in_nr_sequencial in_nr_banda in_nr_lote_abate"},
        {"MapaCorrelacionamento", MapaCorrelacionamento(),
         "v_dt_abate v_forn_cpf_cnpj v_forn_ie v_forn_nfes v_nr_lote_abate v_nr_sequencial "
         "v_nr_sequencial_final "
         "v_nr_escala_abate"},
        {"MapaCodigoBarras", MapaCodigoBarras(), "in_dt_abate in_nr_sequencial in_nr_lote_abate in_nr_lado"},
    };
    for (const auto& l : lists)
        EXPECT_EQ(members(l.mapa).join(QLatin1Char(' ')), QString::fromLatin1(l.members)) << l.name;
    // The members the service expects and the system does not supply.
    int blanks = 0;
    // A single blank as column name marks these entries. They still count as members in the list
    // above and come out with the empty value of their type.
    for (const auto& [col, entry] : MapaEscalaAbate())
        blanks += col == QLatin1String(" ") ? 1 : 0;
    EXPECT_EQ(blanks, 5);
    // Positions count from zero in the lists above: 5 is in_id_destino_mercado, 0 is v_dt_abate
    // and 20 is qtde. Inserting a member before one of them shifts the index.
    EXPECT_EQ(MapaClassificacaoAbate()[5].second.TipoDoCampoJSON(), T::tpNumeric);
    EXPECT_EQ(MapaCorrelacionamento()[0].second.TipoDoCampoJSON(), T::tpDate);
    EXPECT_EQ(MapaEscalaAbate()[20].second.TipoDoCampoJSON(), T::tpInteger);
}

TEST_F(Mapping, BarcodeQueryStringIsPlainText) {
    db::Query q(db.conn,
                QStringLiteral("SELECT DATE '2024-05-10' AS dt_abate, 15 AS nr_sequencial, '123-1 A' AS "
                               "nr_lote_abate, 1 AS nr_lado FROM DUAL"));
    q.open();
    // The values are neither JSON-escaped nor percent-encoded: the blank in "123-1 A" stays a
    // blank.
    EXPECT_EQ(
        MontaParametrosCodigoBarras(GeraObjeto(q, MapaCodigoBarras())),
        QStringLiteral("in_dt_abate=2024-05-10&in_nr_sequencial=15&in_nr_lote_abate=123-1 A&in_nr_lado=1"));
    db::Query vazio(db.conn, QStringLiteral("SELECT 1 AS X FROM DUAL WHERE 1 = 0"));
    vazio.open();
    // With no row the null rules still apply, so the date becomes the word "null", the numbers 0
    // and the lot an empty value.
    EXPECT_EQ(MontaParametrosCodigoBarras(GeraObjeto(vazio, MapaCodigoBarras())),
              QStringLiteral("in_dt_abate=null&in_nr_sequencial=0&in_nr_lote_abate=&in_nr_lado=0"));
}

TEST_F(Mapping, ScheduleBodyCarriesAllInvoicesUnescaped) {
    // Only two of the mapped columns are supplied; the others take their empty values, which is
    // why dt_abate is expected as null.
    db::Query escala(db.conn,
                     QStringLiteral("SELECT 'OP 1' AS NUMERO_ORDEM_PRODUCAO, 5 AS QUANTIDADE FROM DUAL "
                                    "UNION ALL SELECT 'OP 2', 7 FROM DUAL"));
    escala.open();
    db::Query notas(db.conn,
                    QStringLiteral("SELECT 'k1' AS CHAVE_ACESSO, '10' AS NUMERO_NOTA_FISCAL_PRODUTOR, '1' AS "
                                   "SERIE FROM DUAL UNION ALL SELECT 'k2', '11', '1' FROM DUAL UNION ALL "
                                   "SELECT 'k3', '12', 'é' FROM DUAL"));
    notas.open();
    const QString corpo = MontaCorpoEscalaAbate(&escala, &notas);
    const QString nf =
        QStringLiteral("\"notas_fiscais\":[{\"chave\":\"k1\",\"numero\":\"10\",\"serie\":\"1\"},"
                       "{\"chave\":\"k2\",\"numero\":\"11\",\"serie\":\"1\"},"
                       "{\"chave\":\"k3\",\"numero\":\"12\",\"serie\":\"é\"}]");
    EXPECT_TRUE(corpo.startsWith(QStringLiteral("[{\"nr_op\":\"OP 1\",\"dt_abate\":null,")))
        << qPrintable(corpo);
    EXPECT_TRUE(corpo.contains(QStringLiteral("\"qtde\":5,"))) << qPrintable(corpo);
    EXPECT_TRUE(corpo.contains(QStringLiteral("},{\"nr_op\":\"OP 2\""))) << qPrintable(corpo);
    // Both schedule rows must carry the full list of three notes, so the notes have to be read
    // from the start for the second row too.
    EXPECT_EQ(corpo.count(nf), 2) << qPrintable(corpo);
    EXPECT_TRUE(corpo.endsWith(nf + QStringLiteral("}]")));

    db::Query nada(db.conn, QStringLiteral("SELECT 1 AS X FROM DUAL WHERE 1 = 0"));
    nada.open();
    // An empty schedule gives an empty string and not "[]", even though the notes query has rows.
    EXPECT_EQ(MontaCorpoEscalaAbate(&nada, &notas), QString());
}

} // namespace
