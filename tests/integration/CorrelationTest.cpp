/*
 * Posts the correlation of one registration to a fake service and checks the request, the log
 * lines and the raised texts, then checks how resources, credentials and addresses are looked up.
 * registration() fills the host database with the rows from which the request is built.
 * configureService() stores the address that EnviarCorrelacionamento reads, so it has to run
 * before the call. The Resources cases need no running service: they build the lookup classes
 * straight on a database and read back what they find.
 */
#include "FakeService.h"
#include "ServiceHostDb.h"

#include "integration/Correlacionamento.h"
#include "integration/EcoTraceSettings.h"
#include "integration/U_FMXAutenticacao.h"
#include "integration/U_FMXRecursosAPI.h"
#include "library/LibrarySettings.h"
#include "platform/Error.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::integration;
using pcr1::test::FakeServiceSuite;
using pcr1::test::ServiceHostDb;

namespace {

// A lot of 40 heads (two pens) of purchase order 123, lot sequence 1, with two invoices; the
// registration under test is sequence 15 of the lot, whose first registered sequence is 11.
void registration(ServiceHostDb& db, bool withProperty = true) {
    const QDate day(2024, 5, 10);
    fixtures::Builder b(db.conn);
    b.entity(QStringLiteral("Joao"),
             {{"ID_ENTIDADE", 7}, {"CPF_CNPJ", "11122233344"}, {"RG_INSCRICAO", "RG9"}});
    b.species(QStringLiteral("Boi"), QStringLiteral("M"), {{"ID_ESPECIE_GADO", 1}});
    b.insert(QStringLiteral("VEXOR_PEC.ORDEM_COMPRA_GADO"), {{"ID_ORDEM_COMPRA_GADO", 123},
                                                             {"CODIGO_EMPRESA", 1},
                                                             {"DATA_ABATE", Value(day)},
                                                             {"ID_ENTIDADE_PROPRIETARIO", 7},
                                                             {"ID_PROPRIEDADE_RURAL", 3}});
    for (const auto& [id, invoice] : {std::pair{1, "1001"}, std::pair{2, "1002"}})
        b.insert(QStringLiteral("VEXOR_PEC.NOTA_FISCAL_PRODUTOR"),
                 {{"ID_NOTA_FISCAL_PRODUTOR", id},
                  {"ID_ORDEM_COMPRA_GADO", 123},
                  {"NUMERO_NOTA_FISCAL_PRODUTOR", invoice}});
    b.insert(QStringLiteral("VEXOR_PEC.RECEBIMENTO_GADO"),
             {{"ID_RECEBIMENTO_GADO", 50}, {"ID_ORDEM_COMPRA_GADO", 123}});
    b.insert(QStringLiteral("VEXOR_PEC.ITEM_RECEBIMENTO_GADO"), {{"ID_ITEM_RECEBIMENTO_GADO", 60},
                                                                 {"ID_RECEBIMENTO_GADO", 50},
                                                                 {"ID_ESPECIE_GADO", 1},
                                                                 {"QUANTIDADE", 40}});
    b.insert(QStringLiteral("VEXOR_PEC.LOTE_ABATE"), {{"ID_LOTE_ABATE", 500},
                                                      {"ID_ORDEM_COMPRA_GADO", 123},
                                                      {"DATA", Value(day)},
                                                      {"SEQUENCIA", 1},
                                                      {"NUMERO_LOTE", 1}});
    for (const auto& [id, heads] : {std::pair{1, 25}, std::pair{2, 15}})
        b.insert(QStringLiteral("VEXOR_PEC.LOTE_ABATE_CURRAL"), {{"ID_LOTE_ABATE_CURRAL", id},
                                                                 {"ID_LOTE_ABATE", 500},
                                                                 {"ID_ITEM_RECEBIMENTO_GADO", 60},
                                                                 {"QUANTIDADE", heads}});
    // Row 901 is the one sent, and row 900 gives the lot its first sequence. The pens hold 25 + 15
    // = 40 heads, so the lot ends at 11 + 40 - 1 = 50, the v_nr_sequencial_final expected below.
    for (const auto& [id, sequence] : {std::pair{900, 11}, std::pair{901, 15}})
        b.insert(QStringLiteral("VEXOR_PEC.REGISTRO_ABATE"), {{"ID_REGISTRO_ABATE", id},
                                                              {"DATA_ABATE", Value(day)},
                                                              {"CODIGO_EMPRESA", 1},
                                                              {"ID_LOTE_ABATE", 500},
                                                              {"SEQUENCIA_ABATE", sequence},
                                                              {"ID_ESPECIE", 1}});
    // The null CNPJ makes the request fall back to the owner's 11122233344, while the property's
    // IE-55 is taken instead of the owner's RG9.
    if (withProperty)
        b.farm(QStringLiteral("Fazenda Boa Vista"),
               {{"ID_PROPRIEDADE_RURAL", 3}, {"CNPJ_PROPRIEDADE", Value()}, {"INSCRICAO_PRODUTOR", "IE-55"}});
}

class Correlation : public FakeServiceSuite {
protected:
    ServiceHostDb db;
};

TEST_F(Correlation, PostsTheEightMembersOfTheRegistration) {
    db.configureService(fake->baseUrl());
    registration(db);
    // The transaction belongs to the caller: it is opened before the call and ended after it.
    db.conn.startTransaction();
    EnviarCorrelacionamento(db.conn, 1, Value(500), Value(901));
    db.conn.commit();
    const auto sent = fake->requestsTo(QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate"));
    ASSERT_EQ(sent.size(), 1u);
    // Property without CNPJ: the owner's; property's state registration; invoices joined.
    EXPECT_EQ(
        sent[0].value(QStringLiteral("body")).toString(),
        QStringLiteral(
            "{\"v_dt_abate\":\"2024-05-10\",\"v_forn_cpf_cnpj\":\"11122233344\",\"v_forn_ie\":\"IE-55\","
            "\"v_forn_nfes\":\"1001\\u002C1002\",\"v_nr_lote_abate\":\"123-1\",\"v_nr_sequencial\":15,"
            "\"v_nr_sequencial_final\":50,\"v_nr_escala_abate\":1}"));
    const auto log = db.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].identificador, QStringLiteral("Lote 123-1 - Sequêncial 15"));
    EXPECT_EQ(log[0].situacao, QStringLiteral("Executada"));
}

TEST_F(Correlation, AddressWithoutPortOrWithPathDoesNotStopTheRegistration) {
    // The port is only carried along; the request goes to the stored address.
    db.configureService(fake->baseUrl());
    registration(db);
    // Text that is not a whole number gives 0. That covers an empty port and also "8443/api/v",
    // which SplitURL leaves as the port of an address with a path.
    EXPECT_EQ(portaComoInteiro(QStringLiteral("8443")), 8443);
    EXPECT_EQ(portaComoInteiro(QString()), 0);
    EXPECT_EQ(portaComoInteiro(QStringLiteral("8443/api/v")), 0);
    // Resource paths are appended to the stored address, so the authentication must arrive below
    // "/api". A single arrival also shows that no retry was needed.
    const QString withPath = fake->baseUrl() + QStringLiteral("/api");
    db.exec(QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :U"),
            {{QStringLiteral("U"), Value(withPath)}});
    EnviarCorrelacionamento(db.conn, 1, Value(500), Value(901));
    EXPECT_EQ(fake->requestsTo(QStringLiteral("/api/Ecotrace/Autenticacao")).size(), 1u);
}

TEST_F(Correlation, UnreachableServiceRaisesTheOperatorText) {
    db.configureService(QStringLiteral("https://127.0.0.1:%1").arg(pcr1::test::closedPort()));
    registration(db);
    db.conn.startTransaction();
    try {
        EnviarCorrelacionamento(db.conn, 1, Value(500), Value(901));
        // Reached only when nothing was thrown. Without it, a call that wrongly succeeds would
        // skip the catch block and the test would pass.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Autenticação falhou: Socket Error - Servidor não Localizado"));
    }
    db.conn.rollback();
    // The log lines are written on their own and survive the registration's rollback.
    EXPECT_EQ(db.log().size(), 3u);
}

TEST_F(Correlation, MissingAddressIsRaised) {
    // Blanks count as no address, so the error names the missing URL and not a failed connection.
    db.configureService(QStringLiteral("   "));
    registration(db);
    try {
        EnviarCorrelacionamento(db.conn, 1, Value(500), Value(901));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
    }
}

// The plant's pcr1.ini alone must be enough to trust the service: no CA set in code and no
// PCR1_CA_FILE. Both ways of finding the file are tried; a file without [Tls] shows the
// service's certificate is not trusted otherwise.
TEST_F(Correlation, CaFileOfTheSettingsFileIsEnoughToReachTheService) {
    // Saves the variables when built and puts everything back in its destructor, which also runs
    // when a failed ASSERT returns early. Environment, file override and CA setting belong to the
    // whole process, so leftovers would reach later tests. This local struct can name fake only
    // because fake is a static member.
    struct Restore {
        QByteArray caEnv = qgetenv("PCR1_CA_FILE");
        QByteArray configEnv = qgetenv("PCR1_CONFIG");
        // qgetenv returns an empty array for an unset variable as well as for an empty one, so
        // these flags tell the two apart on restoring.
        bool hadCaEnv = qEnvironmentVariableIsSet("PCR1_CA_FILE");
        bool hadConfigEnv = qEnvironmentVariableIsSet("PCR1_CONFIG");
        ~Restore() {
            hadCaEnv ? qputenv("PCR1_CA_FILE", caEnv) : qunsetenv("PCR1_CA_FILE");
            hadConfigEnv ? qputenv("PCR1_CONFIG", configEnv) : qunsetenv("PCR1_CONFIG");
            LibrarySettings::setFilePathOverride(QString());
            setEcoTraceCaFile(fake->caFile());
        }
    } restore;
    // These three lines must stay below the declaration of restore, which has saved the old values
    // by then.
    setEcoTraceCaFile(QString());
    qunsetenv("PCR1_CA_FILE");
    qunsetenv("PCR1_CONFIG");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString withCa = dir.filePath(QStringLiteral("pcr1.ini"));
    const QString withoutCa = dir.filePath(QStringLiteral("sem-ca.ini"));
    // A failed ASSERT returns from the lambda alone, which must therefore return void. The file is
    // closed when f goes out of scope, so its content is written before the settings are read.
    auto write = [](const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    // Written as the plant would, with a comment after the value.
    write(withCa, "[Database]\nBusyTimeoutMs=60000\n[Tls]\nCaFile=" + QFile::encodeName(fake->caFile()) +
                      "   ; CA que assina o certificado do servico\n");
    write(withoutCa, "[Database]\nBusyTimeoutMs=60000\n");

    const struct {
        const char* name;
        QString file;
        bool viaEnvironment;
        bool reaches;
    } cases[] = {
        {"override", withCa, false, true},
        {"PCR1_CONFIG", withCa, true, true},
        {"without [Tls]", withoutCa, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fake, so it is cleared to make the counts below those of this case.
        fake->clear();
        // Each branch undoes the other route, so a file set by the previous case cannot be the one
        // found.
        if (c.viaEnvironment) {
            LibrarySettings::setFilePathOverride(QString());
            qputenv("PCR1_CONFIG", QFile::encodeName(c.file));
        } else {
            qunsetenv("PCR1_CONFIG");
            LibrarySettings::setFilePathOverride(c.file);
        }
        ServiceHostDb hostDb;
        hostDb.configureService(fake->baseUrl());
        registration(hostDb);
        if (c.reaches) {
            EXPECT_NO_THROW(EnviarCorrelacionamento(hostDb.conn, 1, Value(500), Value(901)));
            EXPECT_EQ(fake->requestsTo(QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate")).size(), 1u);
            const auto log = hostDb.log();
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().situacao, QStringLiteral("Executada"));
        } else {
            EXPECT_THROW(EnviarCorrelacionamento(hostDb.conn, 1, Value(500), Value(901)), Error);
            // The TLS handshake fails before an HTTP request can be sent, so the fake has recorded
            // none.
            EXPECT_TRUE(fake->requests().empty());
        }
    }
}

TEST(Resources, LookupByNameInAnyCaseOrById) {
    ServiceHostDb db;
    db.configureService(QStringLiteral("https://eco.example:8443"));
    db.exec(QStringLiteral(
        "INSERT INTO VEXOR_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (7, 'Outra', 'x')"));
    db.exec(QStringLiteral(
        "INSERT INTO VEXOR_MAT.INTEGRACAO_RECURSO VALUES (70, 7, 'EscalaAbate', ' /outra/escala ')"));
    // This row bears the method's own name but must not be picked: ConsultaSequencialIA() has to
    // answer with the address of row 18, not with the "/errado" of row 71.
    db.exec(QStringLiteral(
        "INSERT INTO VEXOR_MAT.INTEGRACAO_RECURSO VALUES (71, 1, 'ConsultaSequencialIA', '/errado')"));

    // An id of 0 leaves the choice of the API to the name, whose letter case does not matter.
    TFMXRecursosAPI byName(&db.conn, QStringLiteral("ecotrace"), 0);
    EXPECT_EQ(byName.EscalaAbate(), QStringLiteral("/Ecotrace/EscalaAbate"));
    // The id is that of the latest lookup, so it must be read before the next one: 10 here, 18
    // after the second call, 0 after a failed lookup.
    EXPECT_EQ(byName.ULTIMOIDINTEGRACAO(), 10);
    EXPECT_EQ(byName.ConsultaSequencialIA(), QStringLiteral("/Ecotrace/ConsultaSequencial"));
    EXPECT_EQ(byName.ULTIMOIDINTEGRACAO(), 18);
    // An id selects the API whatever the name says; addresses are trimmed.
    TFMXRecursosAPI byId(&db.conn, QStringLiteral("ECOTRACE"), 7);
    EXPECT_EQ(byId.EscalaAbate(), QStringLiteral("/outra/escala"));
    try {
        byId.CancelaPeso();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("CancelaPeso , Recurso não encontrado/não cadastrado"));
    }
    EXPECT_EQ(byId.ULTIMOIDINTEGRACAO(), 0);
    // A hostile API name is only ever a value.
    TFMXRecursosAPI hostile(&db.conn, QStringLiteral("X' OR '1'='1"), 0);
    EXPECT_THROW(hostile.EscalaAbate(), Error);

    // Bound by name, on the database its owner hands in under that name.
    TFMXRecursosAPI named(QStringLiteral("FABRICA"), db.conn, QStringLiteral("EcoTrace"), 0);
    EXPECT_FALSE(named.IsDBX());
    EXPECT_EQ(named.DBNAME(), QStringLiteral("FABRICA"));
    EXPECT_EQ(named.AtualizaPeso(), QStringLiteral("/Ecotrace/AtualizaPeso"));
    // Bound to no connection at all, every lookup fails.
    TFMXRecursosAPI unbound(nullptr, QStringLiteral("EcoTrace"), 0);
    EXPECT_THROW(unbound.AtualizaPeso(), Error);
}

TEST(Resources, CredentialsAndAddressSplitting) {
    ServiceHostDb db;
    db.configureService(QStringLiteral("https://eco.example:8443"));
    // Everything is read while the object is built. The getters are const, and a missing URL is
    // thrown by the constructor itself, as the line with API 5 shows.
    const TFMXAutenticacao a(&db.conn, 1, QStringLiteral("ECOTRACE"), 0);
    EXPECT_EQ(a.CNPJ(), QStringLiteral("12345678000190"));
    EXPECT_EQ(a.EMAIL(), QStringLiteral("usuario@frigorifico.com.br"));
    EXPECT_EQ(a.SENHA(), QStringLiteral("s3nh@"));
    EXPECT_EQ(a.HOST(), QStringLiteral("eco.example"));
    EXPECT_EQ(a.PORTA(), QStringLiteral("8443"));
    EXPECT_TRUE(a.IsDBX());
    // A company without credentials is no error: construction succeeds and the CNPJ stays empty.
    const TFMXAutenticacao unknownCompany(&db.conn, 99, QStringLiteral("ECOTRACE"), 0);
    EXPECT_TRUE(unknownCompany.CNPJ().isEmpty());
    EXPECT_THROW(TFMXAutenticacao(&db.conn, 1, QStringLiteral("ECOTRACE"), 5), Error); // no API 5: no URL

    // The port is cut after ten characters here, so "8443/api/v1/ecotrace" comes out as
    // "8443/api/v". When the address has no port, the host keeps the path.
    const struct {
        const char* url;
        const char* host;
        const char* porta;
    } cases[] = {
        {"https://eco.example:8443", "eco.example", "8443"},
        {"https://eco.example", "eco.example", ""},
        {"https://eco.example:8443/api/v1/ecotrace", "eco.example", "8443/api/v"},
        {"https://eco.example/api", "eco.example/api", ""},
        {"eco.example:99", "co.example", "99"},
    };
    for (const auto& c : cases) {
        QString host, porta;
        TFMXAutenticacao::SplitURL(QString::fromLatin1(c.url), host, porta);
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(porta, QString::fromLatin1(c.porta)) << c.url;
    }
}

} // namespace
