/*
 * Runs the client's operations against a fake service and a host database, and checks what arrived
 * at the service, what was logged and whether the caller got a result or an exception. client()
 * ties a new client to the database connection, and most operations then take an open query whose
 * columns become the request. fake->script() sets the answers before a call; requestsTo() and
 * db->log() are read after it. Calling SetUp() again inside a test starts over with a new database
 * and no recorded requests, so a client made earlier must not be used afterwards.
 */
#include "FakeService.h"
#include "ServiceHostDb.h"

#include "integration/U_FMXEcoTrace.h"
#include "platform/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace pcr1;
using namespace pcr1::integration;
using pcr1::test::FakeServiceSuite;
using pcr1::test::ServiceHostDb;

namespace {

// The paths serve twice: to filter the recorded requests and as the left side of a script entry,
// which has the form path=behaviour.
const QString kCorrelacao = QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate");
const QString kAuth = QStringLiteral("/Ecotrace/Autenticacao");
const QString kPayload =
    QStringLiteral("{\"v_dt_abate\":\"2024-05-10\",\"v_forn_cpf_cnpj\":\"12345678000190\","
                   "\"v_forn_ie\":\"IE\\u00201\",\"v_forn_nfes\":\"10\\u002C11\","
                   "\"v_nr_lote_abate\":\"123-1\",\"v_nr_sequencial\":15,"
                   "\"v_nr_sequencial_final\":40,\"v_nr_escala_abate\":1}");
const QString kSocket = QStringLiteral("Autenticação falhou: Socket Error - Servidor não Localizado");

class EcoTrace : public FakeServiceSuite {
protected:
    // Also called by the tests themselves, between cases. Each call replaces the database, so
    // changes to its tables must come after it.
    void SetUp() override {
        FakeServiceSuite::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone. Without this check
        // the code would go on to use a fake that may not have started.
        if (HasFatalFailure())
            return;
        db = std::make_unique<ServiceHostDb>();
        db->configureService(fake->baseUrl());
    }
    std::unique_ptr<TFMXEcoTrace> client() { return client(db->conn); }
    // The client is given the address of conn, so the connection must outlive it. Company 1
    // selects the credentials, and the identifier set here is the one the log line must show.
    std::unique_ptr<TFMXEcoTrace> client(db::Connection& conn) {
        auto c = std::make_unique<TFMXEcoTrace>(QStringLiteral("127.0.0.1"), fake->port());
        c->setSQLConexao(&conn);
        c->setCodigoEmpresaAutenticacao(1);
        c->setIdentificador(QStringLiteral("Lote 123-1 - Sequêncial 15"));
        return c;
    }
    std::unique_ptr<db::Query> correlationRow() { return correlationRow(db->conn); }
    // Returns an open query with one made-up row, so no registration has to be inserted. The
    // column names are those the client reads. The overload with a connection serves the forked
    // process, which has its own.
    std::unique_ptr<db::Query> correlationRow(db::Connection& conn) {
        auto q = std::make_unique<db::Query>(
            conn,
            QStringLiteral("SELECT DATE '2024-05-10' AS data_abate, '12345678000190' AS st_forn_cpf_cnpj, "
                           "'IE 1' AS st_forn_ie, '10,11' AS forn_nfs, '123-1' AS nr_lote_abate, "
                           "15 AS nr_sequencial, 40 AS nr_sequencial_final, 1 AS id_escala_abate FROM DUAL"));
        q->open();
        return q;
    }
    // Runs a correlation; returns the result, or the raised text in *raised.
    bool correlate(QString* raised = nullptr) {
        auto q = correlationRow();
        auto c = client();
        try {
            return c->EnviaCorrelacionamentoAbateEcotraceMETODO(q.get());
        } catch (const Error& e) {
            if (raised)
                *raised = e.message();
            else
                ADD_FAILURE() << qPrintable(e.message());
        }
        return false;
    }
    // Looks for the password and for the beginning of the access token in the texts of each log
    // line. Both travel in the requests of the exchange, and neither may be copied into the table.
    void expectNoSecrets() {
        for (const auto& l : db->log()) {
            for (const QString& t : {l.jsonEnvio, l.jsonRetorno, l.mensagem, l.identificador}) {
                EXPECT_FALSE(t.contains(QStringLiteral("s3nh@"))) << qPrintable(t);
                EXPECT_FALSE(t.contains(QStringLiteral("token-fake"))) << qPrintable(t);
            }
        }
    }
    // Held by pointer so that SetUp() can replace it and the fork test can close it before the
    // process splits.
    std::unique_ptr<ServiceHostDb> db;
};

TEST_F(EcoTrace, CorrelationAcceptedIsLoggedOnce) {
    EXPECT_TRUE(correlate());
    const auto auth = fake->requestsTo(kAuth);
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(
        auth[0].value(QStringLiteral("body")).toString(),
        QStringLiteral(
            "{\"cnpj\":\"12345678000190\",\"email\":\"usuario@frigorifico.com.br\",\"password\":\"s3nh@\"}"));
    const auto sent = fake->requestsTo(kCorrelacao);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(sent[0].value(QStringLiteral("body")).toString(), kPayload);
    const QJsonObject h = sent[0].value(QStringLiteral("headers")).toObject();
    // The token comes from the fake's authentication answer, so this shows that the first exchange
    // feeds the second.
    EXPECT_EQ(h.value(QStringLiteral("x-access-token")).toString(), QStringLiteral("token-fake-ecotrace"));
    EXPECT_EQ(h.value(QStringLiteral("content-type")).toString(), QStringLiteral("application/json"));
    EXPECT_EQ(h.value(QStringLiteral("cache-control")).toString(), QStringLiteral("no-cache"));

    const auto log = db->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].situacao, QStringLiteral("Executada"));
    EXPECT_EQ(log[0].mensagem, QStringLiteral("Executada com sucesso"));
    EXPECT_EQ(log[0].identificador, QStringLiteral("Lote 123-1 - Sequêncial 15"));
    EXPECT_EQ(log[0].idRecurso, 11);
    EXPECT_EQ(log[0].chave, 11);
    EXPECT_EQ(log[0].jsonEnvio, kPayload);
    EXPECT_TRUE(log[0].jsonRetorno.contains(QStringLiteral("\"success\":true")));
    expectNoSecrets();
}

// Here the service does answer the correlation without an error status. Such an answer is never
// raised; its "success" member decides the log line. The string "true" counts as true, and an
// object without the member, like an empty body, leaves no line. Text that is no JSON object
// becomes the message as a whole, with a null json_retorno.
TEST_F(EcoTrace, CorrelationAnswers) {
    const struct {
        const char* name;
        QString behaviour;
        int lines;
        const char* situacao;
        QString mensagem;
        const char* retorno; // expected json_retorno, "" = any
    } cases[] = {
        {"success false", QStringLiteral("fail"), 1, "Falha na Execução",
         QStringLiteral("Registro recusado pelo servico"), ""},
        {"empty body: nothing to log", QStringLiteral("empty"), 0, "", QString(), ""},
        {"not JSON", QStringLiteral("text:Servico em manutencao"), 1, "Falha na Execução",
         QStringLiteral("Servico em manutencao"), "<null>"},
        {"truncated JSON", QStringLiteral("json:{\"msg\":\"ok\",\"succ"), 1, "Falha na Execução",
         QStringLiteral("{\"msg\":\"ok\",\"succ"), "<null>"},
        {"JSON of the wrong shape", QStringLiteral("json:[1,2]"), 1, "Falha na Execução",
         QStringLiteral("[1,2]"), "<null>"},
        {"JSON without success: no line", QStringLiteral("json:{\"msg\":\"x\"}"), 0, "", QString(), ""},
        {"success as a string", QStringLiteral("json:{\"msg\":\"m\",\"success\":\"true\"}"), 1, "Executada",
         QStringLiteral("m"), ""},
        {"without msg: the whole answer", QStringLiteral("json:{\"success\":true}"), 1, "Executada",
         QStringLiteral("{\"success\":true}"), ""},
    };
    for (const auto& c : cases) {
        SetUp();
        // A lone entry stays in force for each further request to its path.
        fake->script({kCorrelacao + QLatin1Char('=') + c.behaviour});
        // True even for "success false" and for unreadable text: the return value says that the
        // exchange took place, while the service's verdict is found in the log.
        EXPECT_TRUE(correlate()) << c.name;
        const auto log = db->log();
        ASSERT_EQ(int(log.size()), c.lines) << c.name;
        // Cases that expect no line have no log[0] to look at.
        if (c.lines) {
            EXPECT_EQ(log[0].situacao, QString::fromUtf8(c.situacao)) << c.name;
            EXPECT_EQ(log[0].mensagem, c.mensagem) << c.name;
            if (*c.retorno) {
                EXPECT_EQ(log[0].jsonRetorno, QString::fromUtf8(c.retorno)) << c.name;
            }
        }
    }
}

TEST_F(EcoTrace, CorrelationFailuresRaiseAfterThreeAttempts) {
    // The raised text is taken from the answer: "error", "code" or "message" of a JSON body, else
    // the raw body, else the status line if the body is empty. The number 1e300 must come out as
    // "1e+300", since converting it to an integer would overflow. An answer of 6000000 bytes is
    // over the limit of 4194304 and is refused, and a token holding a line break is refused before
    // it can become a header.
    const struct {
        const char* name;
        QStringList script;
        bool unreachable;
        QString raised;
    } cases[] = {
        {"error status with error member",
         {kCorrelacao + QStringLiteral("=status:500:{\"error\":\"Lote inexistente\"}")},
         false,
         QStringLiteral("Lote inexistente")},
        {"error status with code only",
         {kCorrelacao + QStringLiteral("=status:422:{\"code\":\"E42\"}")},
         false,
         QStringLiteral("E42")},
        {"error status with a number beyond any integer",
         {kCorrelacao + QStringLiteral("=status:500:{\"code\":1e300}")},
         false,
         QStringLiteral("1e+300")},
        {"error status with text body",
         {kCorrelacao + QStringLiteral("=status:502:Bad gateway")},
         false,
         QStringLiteral("Bad gateway")},
        {"error status with empty body",
         {kCorrelacao + QStringLiteral("=status:503:")},
         false,
         QStringLiteral("HTTP/1.1 503 Service Unavailable")},
        {"authentication refused",
         {kAuth + QStringLiteral("=status:401:{\"message\":\"Credenciais invalidas\"}")},
         false,
         QStringLiteral("Credenciais invalidas")},
        {"authentication error body not JSON",
         {kAuth + QStringLiteral("=status:500:oops")},
         false,
         QStringLiteral("Autenticação falhou: oops")},
        {"authentication answer without token",
         {kAuth + QStringLiteral("=json:{\"tok\":1}")},
         false,
         QStringLiteral("Autenticação falhou: resposta do serviço sem o token de acesso.")},
        {"token that would add a header",
         {kAuth + QStringLiteral("=json:{\"token\":\"tk\\r\\nX-Injected: 1\",\"success\":true}")},
         false,
         QStringLiteral("Cabeçalho HTTP recusado: o valor de x-access-token contém caracteres de controle.")},
        {"oversized answer",
         {kCorrelacao + QStringLiteral("=huge:6000000")},
         false,
         QStringLiteral("A resposta do serviço excede o tamanho máximo de 4194304 bytes.")},
        {"unreachable service", {}, true, kSocket},
    };
    for (const auto& c : cases) {
        SetUp();
        // Must follow SetUp(), which has just stored the fake's address in the new database.
        // Nothing reaches the fake in this case, so its requests are not counted below.
        if (c.unreachable)
            db->exec(QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :U"),
                     {{QStringLiteral("U"),
                       Value(QStringLiteral("https://127.0.0.1:%1").arg(pcr1::test::closedPort()))}});
        fake->script(c.script);
        QString raised;
        EXPECT_FALSE(correlate(&raised)) << c.name;
        EXPECT_EQ(raised, c.raised) << c.name;
        const auto log = db->log();
        // Each attempt writes its own line, and the three are alike because the scripted answer
        // repeats.
        ASSERT_EQ(log.size(), 3u) << c.name;
        for (const auto& l : log) {
            EXPECT_EQ(l.jsonEnvio, kPayload) << c.name;
            EXPECT_EQ(l.situacao, QStringLiteral("Falha na Execução")) << c.name;
            EXPECT_EQ(l.mensagem, c.raised) << c.name;
        }
        if (!c.unreachable) {
            // Each attempt authenticates anew instead of reusing the token of the one before.
            EXPECT_EQ(fake->requestsTo(kAuth).size(), 3u) << c.name;
        }
        expectNoSecrets();
    }
}

TEST_F(EcoTrace, ServiceThatNeverAnswersIsBoundedByTheTimeouts) {
    fake->script({kCorrelacao + QStringLiteral("=delay:5000")});
    QElapsedTimer t;
    t.start();
    QString raised;
    EXPECT_FALSE(correlate(&raised));
    EXPECT_EQ(raised, QStringLiteral("Tempo esgotado aguardando a resposta do serviço."));
    EXPECT_EQ(db->log().size(), 3u);
    // Three attempts in less than 9000 ms leave under 3000 ms for each on average, so the client
    // must give up on its own before the scripted delay is over.
    EXPECT_LT(t.elapsed(), 9000);
}

TEST_F(EcoTrace, MissingResourceIsLoggedAndNotRaised) {
    db->removeResource(QStringLiteral("EnviaCorrelacionamentoAbate"));
    // Called without a place for the text, so an exception would fail the test.
    EXPECT_FALSE(correlate());
    const auto log = db->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].jsonEnvio,
              QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO"));
    EXPECT_EQ(log[0].mensagem,
              QStringLiteral("EnviaCorrelacionamentoAbate , Recurso não encontrado/não cadastrado"));
    EXPECT_EQ(log[0].situacao, QStringLiteral("Falha na Execução"));
    // No resource was found, so the line carries 0 instead of a resource id. The request list
    // stays empty because the lookup fails before the authentication is tried.
    EXPECT_EQ(log[0].idRecurso, 0);
    EXPECT_TRUE(fake->requests().empty());
    // Blanks count as missing too.
    SetUp();
    db->setResource(QStringLiteral("EnviaCorrelacionamentoAbate"), QStringLiteral("   "), 50);
    EXPECT_FALSE(correlate());
    EXPECT_EQ(db->log().size(), 1u);
}

TEST_F(EcoTrace, CorrelationWithoutResultSetOrBinding) {
    auto c = client();
    EXPECT_FALSE(c->EnviaCorrelacionamentoAbateEcotraceMETODO(nullptr));
    const auto log = db->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].mensagem,
              QStringLiteral("Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO."));
    // The query is bound to a working connection and only the client is not. The correlation turns
    // the failure into false, while the classification lets it out as an exception.
    TFMXEcoTrace unbound(QString(), 0);
    auto q = correlationRow();
    EXPECT_FALSE(unbound.EnviaCorrelacionamentoAbateEcotraceMETODO(q.get()));
    EXPECT_THROW(unbound.EnviaClassificaoAbateEcotraceMETODO(q.get()), Error);
}

TEST_F(EcoTrace, UntrustedCertificateIsRefused) {
    auto c = client();
    // Works on a copy of the client's options, so the other settings stay as they were and the CA
    // file is the only change.
    http::Options o = c->httpOptions();
    o.caFile.clear(); // the system's trust store does not know the fake's certificate
    c->setHttpOptions(o);
    auto q = correlationRow();
    try {
        c->EnviaCorrelacionamentoAbateEcotraceMETODO(q.get());
        ADD_FAILURE() << "accepted an untrusted certificate";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Autenticação falhou: Falha na conexão segura")))
            << qPrintable(e.message());
    }
    // The handshake fails first, so not even the authentication, which carries the password, has
    // been sent.
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(EcoTrace, ClassificationSendsOneRequestPerRow) {
    const QString path = QStringLiteral("/Ecotrace/EnviaClassificacaoAbate");
    // Entries for one path are used up in order and the last one stays in force. The three
    // refusals meet the three attempts of row 1, and "ok" then serves rows 2 and 3.
    fake->script({path + QStringLiteral("=status:500:{\"error\":\"x\"}"),
                  path + QStringLiteral("=status:500:{\"error\":\"x\"}"),
                  path + QStringLiteral("=status:500:{\"error\":\"x\"}"), path + QStringLiteral("=ok")});
    db::Query q(db->conn, QStringLiteral(
                              "SELECT 1 AS nr_sequencial, 10.5 AS peso FROM DUAL UNION ALL SELECT 2, 11 FROM "
                              "DUAL UNION ALL SELECT 3, 12 FROM DUAL"));
    q.open();
    auto c = client();
    // The first row fails three times and is given up; the other two go through.
    EXPECT_TRUE(c->EnviaClassificaoAbateEcotraceMETODO(&q));
    const auto sent = fake->requestsTo(path);
    // Row 1 takes three requests and rows 2 and 3 one each, which makes 5. The log has a line for
    // each of them, and sent[3] is therefore the first request of row 2.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_TRUE(
        sent[3].value(QStringLiteral("body")).toString().contains(QStringLiteral("\"in_nr_sequencial\":2")));
    EXPECT_TRUE(
        sent[4].value(QStringLiteral("body")).toString().contains(QStringLiteral("\"in_nr_sequencial\":3")));
    EXPECT_EQ(db->log().size(), 5u);
    EXPECT_TRUE(q.eof());
}

TEST_F(EcoTrace, BarcodeResponseIsStoredByTheClientBoundByName) {
    const QString path = QStringLiteral("/Ecotrace/SolicitaCodigoBarras");
    fake->script(
        {path + QStringLiteral("=json:{\"msg\":{\"cod_barra\":\"7891\",\"dt_abate\":\"2024-05-10T08:30:00\","
                               "\"nr_sequencial\":15,\"nr_lote_abate\":\"123-1\",\"tipo_selo\":\"SIF\","
                               "\"pesoVivo\":450.5,\"pesoPagadoria\":250,\"nr_lado\":1},\"success\":true}")});
    // ID_CARCACA_PESAGEM is not sent. It is the key under which the answer is stored, so it must
    // be in the result set beside the columns of the request.
    db::Query q(db->conn,
                QStringLiteral("SELECT DATE '2024-05-10' AS dt_abate, 15 AS nr_sequencial, '123-1' AS "
                               "nr_lote_abate, 1 AS nr_lado, 900 AS ID_CARCACA_PESAGEM FROM DUAL"));
    q.open();
    // Empty host and port 0 do no harm, because the request goes to the address stored in the
    // database. The connection handed in with the log name is enough for lookup, log and result
    // table.
    TFMXEcoTrace c(QString(), 0);
    c.setDataBaseNameLog(QStringLiteral("HOSTDB"), db->conn);
    c.setCodigoEmpresaAutenticacao(1);
    EXPECT_TRUE(c.SolicitaCodigoBarrasEcotraceMETODO(&q));

    const auto sent = fake->requestsTo(path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    // The query string holds the columns in their order, each with "in_" put before its name.
    EXPECT_EQ(sent[0].value(QStringLiteral("target")).toString(),
              path + QStringLiteral(
                         "?in_dt_abate=2024-05-10&in_nr_sequencial=15&in_nr_lote_abate=123-1&in_nr_lado=1"));
    db::Query row(db->conn, QStringLiteral("SELECT ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE, SEQUENCIAL, "
                                           "PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO "
                                           "FROM VEXOR_PEC.CARCACA_PESAGEM_ECOTRACE"));
    row.open();
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(row.field(QStringLiteral("ID_CARCACA_PESAGEM")).toInt(), 900);
    EXPECT_EQ(row.field(QStringLiteral("CODIGO_BARRA")).toString(), QStringLiteral("7891"));
    // The answer carries 08:30 as well; the comparison is on the date alone.
    EXPECT_EQ(row.field(QStringLiteral("DATA_ABATE")).toDate(), QDate(2024, 5, 10));
    EXPECT_EQ(row.field(QStringLiteral("PESO_VIVO")).toDouble(), 450.5);
    // The answer has pesoVivo and pesoPagadoria but no carcass weight, and the stored value is
    // then 0.
    EXPECT_EQ(row.field(QStringLiteral("PESO_CARCACA")).toDouble(), 0.0);
    const auto log = db->log();
    ASSERT_EQ(log.size(), 1u);
    // No identifier was set on this client: the operation builds one from sequence, side and lot
    // of the row.
    EXPECT_EQ(log[0].identificador, QStringLiteral("Sequência: 15 Banda: 1 Lote: 123-1"));
    EXPECT_EQ(log[0].mensagem, QStringLiteral("Código Solicitado com Sucesso"));
    EXPECT_EQ(c.SeqCodBarras(), QStringLiteral("Sequência: 15"));
    EXPECT_EQ(TFMXEcoTrace::InverteData(QStringLiteral("2024/05/10")), QStringLiteral("10/05/2024"));
}

TEST_F(EcoTrace, BarcodeAnswerMissingAMemberFailsTheAttempt) {
    fake->script({QStringLiteral(
        "/Ecotrace/SolicitaCodigoBarras=json:{\"msg\":{\"cod_barra\":\"1\"},\"success\":true}")});
    db::Query q(db->conn, QStringLiteral("SELECT 15 AS nr_sequencial, 1 AS ID_CARCACA_PESAGEM FROM DUAL"));
    q.open();
    TFMXEcoTrace c(QString(), 0);
    c.setDataBaseNameLog(QStringLiteral("HOSTDB"), db->conn);
    c.setCodigoEmpresaAutenticacao(1);
    // "success" is true, yet the code comes without the other members, so the attempt counts as
    // failed and is repeated. After the third one the operation returns false and raises nothing.
    EXPECT_FALSE(c.SolicitaCodigoBarrasEcotraceMETODO(&q));
    const auto log = db->log();
    ASSERT_EQ(log.size(), 3u);
    // The answer had arrived: it is what the line records as sent.
    EXPECT_TRUE(log[0].jsonEnvio.contains(QStringLiteral("cod_barra"))) << qPrintable(log[0].jsonEnvio);
    EXPECT_EQ(log[0].situacao, QStringLiteral("Falha na Execução"));
}

TEST_F(EcoTrace, SequenceQueryUsesTheBearerTransport) {
    auto c = client();
    // Starts with a text of its own, so that the checks show it overwritten by an answer and
    // emptied by a failure.
    QString retorno = QStringLiteral("antes");
    fake->script({QStringLiteral(
        "/Ecotrace/ConsultaSequencial=json:{\"msg\":\"achou\",\"success\":true,\"seq\":15}")});
    // The time of 13:00 is dropped: slaughterDt holds the date alone.
    EXPECT_TRUE(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 5, 10), QTime(13, 0)),
                                               QStringLiteral("15"), 2, retorno));
    EXPECT_EQ(retorno, QStringLiteral("{\"msg\":\"achou\",\"success\":true,\"seq\":15}"));
    const auto sent = fake->requestsTo(QStringLiteral("/Ecotrace/ConsultaSequencial"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("target")).toString(),
              QStringLiteral("/Ecotrace/ConsultaSequencial?sequenceNr=15&sideNr=2&slaughterDt=2024-05-10"));
    EXPECT_EQ(
        sent[0].value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
        QStringLiteral("Bearer bearer-fake-ecotrace"));
    // This operation gets its token from another path than the others, with a body that has no
    // cnpj, and sends it as an Authorization header.
    ASSERT_EQ(fake->requestsTo(QStringLiteral("/auth/get-token")).size(), 1u);
    EXPECT_EQ(fake->requestsTo(QStringLiteral("/auth/get-token"))[0].value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"email\":\"usuario@frigorifico.com.br\",\"password\":\"s3nh@\"}"));

    SetUp();
    fake->script({QStringLiteral("/Ecotrace/ConsultaSequencial=status:404:{\"message\":\"nao achou\"}")});
    auto c2 = client();
    // retorno still holds the first answer at this point, so finding it empty afterwards proves
    // that a failure clears it. The three failed attempts are logged and not raised.
    EXPECT_FALSE(c2->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 5, 10), QTime()), QStringLiteral("15"),
                                                 2, retorno));
    EXPECT_TRUE(retorno.isEmpty());
    const auto log = db->log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(
        log[0].mensagem,
        QStringLiteral("O Serviço (/Ecotrace/ConsultaSequencial) falhou. Código: 404 Mensagem: nao achou"));
    SetUp();
    // The status comes with an empty body, so the message has no text from the service and ends in
    // "Erro desconhecido".
    fake->script({QStringLiteral("/auth/get-token=status:403:")});
    auto c3 = client();
    EXPECT_FALSE(c3->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 5, 10), QTime()), QStringLiteral("1"),
                                                 1, retorno));
    ASSERT_EQ(db->log().size(), 3u);
    EXPECT_EQ(db->log()[0].mensagem,
              QStringLiteral("Autenticação falhou. Código: 403 Mensagem:  Erro desconhecido"));
}

TEST_F(EcoTrace, WeightOperations) {
    db::Query rows(db->conn,
                   QStringLiteral("SELECT DATE '2024-05-10' AS DATA_ABATE, 1 AS SEQUENCIA, 1 AS CARCACA, "
                                  "250.5 AS PESO, '123-1' AS ID_LOTE_ECOTRACE FROM DUAL UNION ALL "
                                  "SELECT DATE '2024-05-10', 2, 2, 251, '123-1' FROM DUAL UNION ALL "
                                  "SELECT DATE '2024-05-10', 3, 1, 252, '123-2' FROM DUAL"));
    rows.open();
    auto c = client();
    // The cancellation sends the last row only.
    EXPECT_TRUE(c->CancelaPesoEcotraceMETODO(&rows));
    auto sent = fake->requestsTo(QStringLiteral("/Ecotrace/CancelaPeso"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"in_dt_abate\":\"2024-05-10\",\"in_nr_sequencial\":3,\"in_nr_banda\":1,"
                             "\"in_nr_lote_abate\":\"123-2\"}"));
    // The updates send the current row; their method is the authentication's POST.
    rows.first();
    EXPECT_TRUE(c->AtualizaPesoEcotraceMETODO(&rows));
    EXPECT_TRUE(c->AtualizaPesoResgateEcotraceMETODO(&rows));
    sent = fake->requestsTo(QStringLiteral("/Ecotrace/AtualizaPeso"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    // The weight is sent as text with two decimals: 250.5 becomes "250.50".
    EXPECT_EQ(sent[0].value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"in_dt_abate\":\"2024-05-10\",\"in_nr_sequencial\":1,\"in_nr_banda\":1,\"in_"
                             "peso\":\"250.50\"}"));
    sent = fake->requestsTo(QStringLiteral("/Ecotrace/AtualizaPesoResgate"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]
                    .value(QStringLiteral("body"))
                    .toString()
                    .endsWith(QStringLiteral(",\"in_nr_lote_abate\":\"123-1\"}")));
    // One line for each of the three accepted operations.
    EXPECT_EQ(db->log().size(), 3u);
    // A missing resource is raised to the caller by every operation but the correlation.
    db->removeResource(QStringLiteral("CancelaPeso"));
    try {
        c->CancelaPesoEcotraceMETODO(&rows);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("CancelaPeso , Recurso não encontrado/não cadastrado"));
    }
}

// The operations that send one body to one resource: what each logs when it has nothing to
// send, when the body is accepted and when the service refuses it three times.
TEST_F(EcoTrace, SingleObjectOperations) {
    const QString escalaPrefixo =
        QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na "
                       "comunicação! Por favor, contacte o Setor de TI!\r");
    // Sends with or without a result set (none: nothing to send).
    using Envio = std::function<bool(TFMXEcoTrace&, db::Connection&, bool)>;
    // Turns a pointer to one of the weight operations into an Envio. The query is made inside the
    // returned function, on the connection passed in, because SetUp() replaces the database
    // between rounds. The pointer is captured by value, since the parameter is gone when the
    // function runs.
    auto pesagem = [](bool (TFMXEcoTrace::*operacao)(db::Query*)) -> Envio {
        return [operacao](TFMXEcoTrace& c, db::Connection& conn, bool com) {
            db::Query q(conn,
                        QStringLiteral("SELECT DATE '2024-05-10' AS DATA_ABATE, 1 AS SEQUENCIA, "
                                       "1 AS CARCACA, 250.5 AS PESO, '123-1' AS ID_LOTE_ECOTRACE FROM DUAL"));
            q.open();
            // The three operations have the same signature, so one adapter is enough for them.
            return (c.*operacao)(com ? &q : nullptr);
        };
    };
    const struct {
        const char* name;
        QString path;
        QString rotina;
        QString falha; // the log's message for a refusal with {"error":"Recusado"}
        Envio envia;
    } cases[] = {
        {"weight update", QStringLiteral("/Ecotrace/AtualizaPeso"), QStringLiteral("AtualizaPesoMETODO"),
         QStringLiteral("Recusado"), pesagem(&TFMXEcoTrace::AtualizaPesoEcotraceMETODO)},
        {"rescued weight update", QStringLiteral("/Ecotrace/AtualizaPesoResgate"),
         QStringLiteral("AtualizaPesoResgateMETODO"), QStringLiteral("Recusado"),
         pesagem(&TFMXEcoTrace::AtualizaPesoResgateEcotraceMETODO)},
        {"weight cancellation", QStringLiteral("/Ecotrace/CancelaPeso"), QStringLiteral("CancelaPesoMETODO"),
         QStringLiteral("Recusado"), pesagem(&TFMXEcoTrace::CancelaPesoEcotraceMETODO)},
        // Only the schedule puts its own text before the service's.
        {"slaughter schedule", QStringLiteral("/Ecotrace/EscalaAbate"),
         QStringLiteral("EscalaAbateEcotraceMETODO"), escalaPrefixo + QStringLiteral("Recusado"),
         [](TFMXEcoTrace& c, db::Connection& conn, bool com) {
             db::Query escala(conn, QStringLiteral("SELECT 'OP 1' AS NUMERO_ORDEM_PRODUCAO FROM DUAL"));
             escala.open();
             db::Query notas(conn, QStringLiteral("SELECT 'k1' AS CHAVE_ACESSO FROM DUAL"));
             notas.open();
             return c.EscalaAbateEcotraceMETODO(com ? &escala : nullptr, &notas);
         }},
    };
    for (const auto& k : cases) {
        SetUp();
        // The temporary client lives until the end of the full expression, so it exists for the
        // whole call.
        EXPECT_FALSE(k.envia(*client(), db->conn, false)) << k.name;
        auto log = db->log();
        ASSERT_EQ(log.size(), 1u) << k.name;
        EXPECT_EQ(log[0].jsonEnvio, QStringLiteral("Problema com a geração do JSON em ") + k.rotina)
            << k.name;
        EXPECT_EQ(log[0].mensagem,
                  QStringLiteral("Não foi possível gerar o JSON em ") + k.rotina + QLatin1Char('.'))
            << k.name;
        EXPECT_TRUE(fake->requests().empty()) << k.name;

        SetUp();
        EXPECT_TRUE(k.envia(*client(), db->conn, true)) << k.name;
        auto sent = fake->requestsTo(k.path);
        ASSERT_EQ(sent.size(), 1u) << k.name;
        EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST")) << k.name;
        log = db->log();
        ASSERT_EQ(log.size(), 1u) << k.name;
        // The logged text must be the very body that arrived, not one generated again for the log.
        EXPECT_EQ(log[0].jsonEnvio, sent[0].value(QStringLiteral("body")).toString()) << k.name;
        EXPECT_EQ(log[0].situacao, QStringLiteral("Executada")) << k.name;

        SetUp();
        // The one entry answers all three attempts, and each of them authenticates first.
        fake->script({k.path + QStringLiteral("=status:400:{\"error\":\"Recusado\"}")});
        EXPECT_FALSE(k.envia(*client(), db->conn, true)) << k.name;
        sent = fake->requestsTo(k.path);
        ASSERT_EQ(sent.size(), 3u) << k.name;
        EXPECT_EQ(fake->requestsTo(kAuth).size(), 3u) << k.name;
        log = db->log();
        ASSERT_EQ(log.size(), 3u) << k.name;
        for (const auto& l : log) {
            EXPECT_EQ(l.jsonEnvio, sent[0].value(QStringLiteral("body")).toString()) << k.name;
            EXPECT_EQ(l.situacao, QStringLiteral("Falha na Execução")) << k.name;
            EXPECT_EQ(l.mensagem, k.falha) << k.name;
        }
    }
}

TEST_F(EcoTrace, DeadWeightCancellation) {
    auto c = client();
    // The only operation here without a query: it posts an empty body, and success leaves no log
    // line.
    EXPECT_TRUE(c->CancelaPesoMortoEcotraceMETODO());
    const auto sent = fake->requestsTo(QStringLiteral("/Ecotrace/CancelaPesoMorto"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_TRUE(sent[0].value(QStringLiteral("body")).toString().isEmpty());
    EXPECT_TRUE(db->log().empty());

    SetUp();
    fake->script({kAuth + QStringLiteral("=status:401:{\"error\":\"Usuario ou senha invalidos\"}")});
    auto c2 = client();
    EXPECT_FALSE(c2->CancelaPesoMortoEcotraceMETODO());
    // One line per failed authentication; the last answer has no "success" member, so the
    // token line is not written.
    const auto log = db->log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(
        log[0].jsonEnvio,
        QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "));
    // The line holds the status line, although the body has an "error" text.
    EXPECT_EQ(log[0].mensagem, QStringLiteral("HTTP/1.1 401 Unauthorized"));
    EXPECT_EQ(fake->requestsTo(kAuth).size(), 3u);
    EXPECT_TRUE(fake->requestsTo(QStringLiteral("/Ecotrace/CancelaPesoMorto")).empty());
    expectNoSecrets();

    SetUp();
    // The first authentication fails by status and writes its line. The second is answered without
    // a token and with "success" false, which writes the token line instead, so two lines are
    // expected.
    fake->script({kAuth + QStringLiteral("=status:500:{\"error\":\"x\"}"),
                  kAuth + QStringLiteral("=json:{\"msg\":\"sem token\",\"success\":false}")});
    auto c3 = client();
    EXPECT_FALSE(c3->CancelaPesoMortoEcotraceMETODO());
    const auto log3 = db->log();
    ASSERT_EQ(log3.size(), 2u);
    EXPECT_EQ(log3[1].jsonEnvio, QStringLiteral("Problema com a geração do Token"));
    EXPECT_EQ(log3[1].mensagem, QStringLiteral("sem token"));
}

TEST_F(EcoTrace, ScheduleErrorsCarryTheScheduleText) {
    const QString path = QStringLiteral("/Ecotrace/EscalaAbate");
    fake->script({path + QStringLiteral("=status:400:{\"error\":\"Escala fechada\"}")});
    db::Query escala(db->conn, QStringLiteral("SELECT 'OP 1' AS NUMERO_ORDEM_PRODUCAO FROM DUAL"));
    escala.open();
    db::Query notas(db->conn, QStringLiteral("SELECT 'k1' AS CHAVE_ACESSO FROM DUAL"));
    notas.open();
    auto c = client();
    EXPECT_FALSE(c->EscalaAbateEcotraceMETODO(&escala, &notas));
    const auto sent = fake->requestsTo(path);
    ASSERT_EQ(sent.size(), 3u);
    // The body is an array, unlike the single objects of the weight operations.
    EXPECT_TRUE(
        sent[0].value(QStringLiteral("body")).toString().startsWith(QStringLiteral("[{\"nr_op\":\"OP 1\"")));
    const auto log = db->log();
    ASSERT_EQ(log.size(), 3u);
    // The schedule's prefix comes first, then the service's message (its "msg").
    EXPECT_TRUE(log[0].mensagem.contains(
        QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na "
                       "comunicação! Por favor, contacte o Setor de TI!\rEscala fechada")))
        << qPrintable(log[0].mensagem);
    // An empty schedule is a generation failure.
    db::Query vazia(db->conn, QStringLiteral("SELECT 1 AS X FROM DUAL WHERE 1 = 0"));
    vazia.open();
    EXPECT_FALSE(c->EscalaAbateEcotraceMETODO(&vazia, &notas));
    // The log still holds the three refusals from above, so the last line is the one to look at.
    EXPECT_EQ(db->log().back().mensagem,
              QStringLiteral("Não foi possível gerar o JSON em EscalaAbateEcotraceMETODO."));
}

TEST_F(EcoTrace, LogSurvivesTheCallersRollbackAndNeverRaises) {
    // The rollback undoes what the caller's transaction wrote. The line is still there afterwards,
    // so it cannot have been part of that transaction.
    db->conn.startTransaction();
    EXPECT_TRUE(correlate());
    db->conn.rollback();
    EXPECT_EQ(db->log().size(), 1u);
    // A log that cannot be written does not stop the exchange.
    db->exec(QStringLiteral("DROP TABLE VEXOR_MAT.INTEGRACAO_LOG"));
    EXPECT_TRUE(correlate());
}

// On a database file the line of an exchange waits for the registration's lock in a journal beside
// the database. A station that stops dead after the service accepted its correlation, before its
// registration ended, leaves that line to the next start; a registration rolled back keeps the
// lines of its failed attempts.
TEST_F(EcoTrace, StationThatStopsAfterTheAnswerLeavesItsLineToTheNextStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("host.db"));
    // Creates the file with its tables and the service's address, which the child process needs.
    // It is closed before the fork so that the child inherits no open connection and opens its
    // own.
    db = std::make_unique<ServiceHostDb>(path);
    db->configureService(fake->baseUrl());
    db.reset();
    const pid_t station = fork();
    ASSERT_GE(station, 0);
    if (station == 0) {
        db::Connection c;
        c.setParam(QStringLiteral("Database"), path);
        c.open();
        c.startTransaction();
        // The open write keeps the database locked, so the log line cannot reach its table yet.
        // Company 9 also serves as a mark: it must be gone after the restart.
        c.execute(
            QStringLiteral("INSERT INTO VEXOR_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (9, 'X')"));
        auto q = correlationRow(c);
        const bool sent = client(c)->EnviaCorrelacionamentoAbateEcotraceMETODO(q.get());
        // std::_Exit runs no destructors, so the transaction is neither committed nor rolled back
        // and the connection is not closed. The exit code tells the parent whether the correlation
        // was accepted.
        std::_Exit(sent ? 0 : 1);
    }
    int status = 0;
    // The checks go from the wait to the kind of exit to its code, because WEXITSTATUS has a
    // meaning only after a normal exit.
    ASSERT_EQ(waitpid(station, &status, 0), station);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(fake->requestsTo(kCorrelacao).size(), 1u);

    db = std::make_unique<ServiceHostDb>(path); // the next start
    // Zero shows that the registration was lost with the process, while its log line, read next,
    // was recovered.
    EXPECT_EQ(db::selectValue(db->conn, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_FIS.EMPRESA WHERE "
                                                       "CODIGO_EMPRESA = 9"))
                  .toInt(),
              0);
    auto log = db->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].situacao, QStringLiteral("Executada"));
    EXPECT_EQ(log[0].mensagem, QStringLiteral("Executada com sucesso"));
    EXPECT_EQ(log[0].jsonEnvio, kPayload);
    expectNoSecrets();

    // A registration that fails its correlation is rolled back; the three attempts stay logged.
    fake->script({kCorrelacao + QStringLiteral("=status:500:{\"error\":\"Lote inexistente\"}")});
    db->conn.startTransaction();
    QString raised;
    // The result is not used. Passing raised keeps the expected exception from being recorded as a
    // failure.
    correlate(&raised);
    db->conn.rollback();
    log = db->log();
    // One recovered line plus three failed attempts make 4, so the loop below starts at index 1.
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_EQ(log[i].situacao, QStringLiteral("Falha na Execução"));
    // Every line reached the table: the journal of this station holds nothing to replay.
    const QFileInfo f(path);
    // Journals are named after the database file, with a varying part before the extension.
    // Exactly one is left, so the journal of the stopped process is gone once its line has been
    // replayed.
    const auto journals = f.dir().entryInfoList({f.fileName() + QStringLiteral("-servicelog-*.journal")});
    ASSERT_EQ(journals.size(), 1);
    EXPECT_EQ(journals[0].size(), 0);
}

} // namespace
