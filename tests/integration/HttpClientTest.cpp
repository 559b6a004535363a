/*
 * Exercises http::perform against a real TLS server on loopback: what it sends, which responses it
 * returns and which failures it throws. Tests script the shared fake by path, perform a request,
 * then check both the response and what the fake recorded. Failure cases go through failureOf(),
 * which turns the thrown TransportError into a kind and a message to compare. Tests that need
 * different server behaviour or a second certificate start a FakeService of their own.
 */
#include "FakeService.h"

#include "platform/http/HttpClient.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace pcr1;
using pcr1::test::FakeService;
using pcr1::test::FakeServiceSuite;

namespace {

// Supplies the two inputs of http::perform for the shared fake. Both helpers read the static
// pointer when called, so they work only between the suite's set-up and tear-down.
class HttpClient : public FakeServiceSuite {
protected:
    http::Options options() const {
        http::Options o;
        // Without this the handshake with the fake fails as Kind::Tls; the other options, timeouts
        // included, keep their defaults.
        o.caFile = fake->caFile();
        return o;
    }
    http::Request get(const QString& path) const {
        http::Request r;
        r.url = fake->baseUrl() + path;
        return r;
    }
};

TEST_F(HttpClient, PostsBodyAndHeadersAndReadsAnyStatus) {
    // Only /err is scripted; /ok gets the fake's default answer, a 200 with a success body.
    fake->script({QStringLiteral("/err=status:500:{\"error\":\"falhou\"}")});
    http::Request r;
    r.method = "POST";
    r.url = fake->baseUrl() + QStringLiteral("/ok");
    r.headers = {{"x-access-token", "abc"}, {"Content-type", "application/json"}};
    r.body = "{\"a\":1}";
    const http::Response ok = http::perform(r, options());
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.body.contains("\"success\":true"));
    const auto reqs = fake->requestsTo(QStringLiteral("/ok"));
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(reqs[0].value(QStringLiteral("body")).toString(), QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(reqs[0]
                  .value(QStringLiteral("headers"))
                  .toObject()
                  .value(QStringLiteral("x-access-token"))
                  .toString(),
              QStringLiteral("abc"));

    // An HTTP error status is a normal return, not an exception: the caller still gets the body
    // and the status line, and ok() turns false. Only transport failures throw.
    const http::Response err = http::perform(get(QStringLiteral("/err")), options());
    EXPECT_EQ(err.status, 500);
    EXPECT_FALSE(err.ok());
    EXPECT_EQ(err.body, QByteArray("{\"error\":\"falhou\"}"));
    EXPECT_TRUE(err.statusLine.startsWith("HTTP/1.1 500")) << err.statusLine.constData();
}

// A station far from the service pays the TCP and TLS handshakes once, not on every call; each
// request still carries its own headers.
TEST_F(HttpClient, NextExchangeReusesTheOpenConnectionWithItsOwnHeaders) {
    // A private instance, because the suite's fake closes its connections and would give nothing
    // to reuse.
    FakeService servico({QStringLiteral("--keep-alive"), QStringLiteral("100")});
    ASSERT_TRUE(servico.started()) << qPrintable(servico.error());
    http::Options o;
    o.caFile = servico.caFile();
    http::Request r;
    r.url = servico.baseUrl() + QStringLiteral("/ok");
    (void)http::perform(r, o);
    // The unchecked call before the loop opens the connection, so both calls here must find it
    // open. The same request object gets a new token each time, which would expose headers left
    // over from the previous exchange.
    for (const char* token : {"primeiro", "segundo"}) {
        r.headers = {{"x-access-token", token}};
        const http::Response resposta = http::perform(r, o);
        EXPECT_EQ(resposta.status, 200);
        EXPECT_FALSE(resposta.newConnection) << token;
    }
    // A service that closes each connection costs a new one, and the request goes out all the same.
    const http::Response nova = http::perform(get(QStringLiteral("/ok")), options());
    EXPECT_EQ(nova.status, 200);
    const auto reqs = servico.requestsTo(QStringLiteral("/ok"));
    // One opening call plus two in the loop make three; the last call of the test went to the
    // other service. Entries are oldest first, so index 2 must carry the second token.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[2]
                  .value(QStringLiteral("headers"))
                  .toObject()
                  .value(QStringLiteral("x-access-token"))
                  .toString(),
              QStringLiteral("segundo"));
}

// Performs a request that is expected to fail and returns the kind of failure, copying the text to
// message when the pointer is not null. If nothing is thrown, the test is marked as failed but
// continues, Kind::Other is returned and message is left untouched.
http::TransportError::Kind failureOf(const http::Request& r, const http::Options& o,
                                     QString* message = nullptr) {
    try {
        http::perform(r, o);
    } catch (const http::TransportError& e) {
        if (message)
            *message = e.message();
        return e.kind();
    }
    ADD_FAILURE() << "no failure for " << qPrintable(r.url);
    return http::TransportError::Kind::Other;
}

// Runs each way an exchange can fail through the same three checks: the kind of error, a fragment
// of its text and the time it took. The server in silent is already listening when closedPort() is
// called, so the two cannot end up on the same port.
TEST_F(HttpClient, FailuresAreBoundedInTime) {
    QTcpServer silent; // accepts (the kernel does) and never speaks TLS
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    fake->script({QStringLiteral("/slow=delay:4000"), QStringLiteral("/huge=huge:10000000")});
    const struct {
        const char* name;
        QString url;
        http::TransportError::Kind kind;
        const char* text;
    } cases[] = {
        {"refused", QStringLiteral("https://127.0.0.1:%1/x").arg(pcr1::test::closedPort()),
         http::TransportError::Kind::Connect, "Socket Error"},
        {"never answers", fake->baseUrl() + QStringLiteral("/slow"), http::TransportError::Kind::Timeout,
         "Tempo esgotado"},
        {"never completes the handshake", QStringLiteral("https://127.0.0.1:%1/x").arg(silent.serverPort()),
         http::TransportError::Kind::Timeout, "Tempo esgotado"},
        {"oversized answer", fake->baseUrl() + QStringLiteral("/huge"), http::TransportError::Kind::TooLarge,
         "tamanho"},
        {"garbage address", QStringLiteral("ht!tp:/\x01//::"), http::TransportError::Kind::BadUrl,
         "inválido"},
        {"no scheme", QStringLiteral("/Ecotrace/Autenticacao"), http::TransportError::Kind::BadUrl,
         "inválido"},
    };
    http::Options o = options();
    // The limit is 1,048,576 bytes, well below the 10,000,000 asked of /huge, so that answer has
    // to be cut off.
    o.maxResponseBytes = 1024 * 1024;
    for (const auto& c : cases) {
        http::Request r;
        r.url = c.url;
        QElapsedTimer t;
        t.start();
        QString msg;
        EXPECT_EQ(failureOf(r, o, &msg), c.kind) << c.name << ": " << qPrintable(msg);
        // The expected fragments hold accented letters in UTF-8, hence fromUtf8().
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.text))) << c.name << ": " << qPrintable(msg);
        // No timeout is set in this test, so the client's default limits must end the stalled
        // cases within 3.5 seconds.
        EXPECT_LT(t.elapsed(), 3500) << c.name;
    }
}

TEST_F(HttpClient, UntrustedCertificateIsRefused) {
    http::Options o; // the system's trust store does not know the fake's certificate
    QString msg;
    EXPECT_EQ(failureOf(get(QStringLiteral("/ok")), o, &msg), http::TransportError::Kind::Tls)
        << qPrintable(msg);
    // Another service's own certificate does not vouch for this one either.
    FakeService other;
    ASSERT_TRUE(other.started());
    o.caFile = other.caFile();
    EXPECT_EQ(failureOf(get(QStringLiteral("/ok")), o), http::TransportError::Kind::Tls);
    // A CA file that cannot be read must fail the request, not fall back to the system's store,
    // and the message has to name the path.
    o.caFile = QStringLiteral("/nao/existe/ca.pem");
    QString msg2;
    EXPECT_EQ(failureOf(get(QStringLiteral("/ok")), o, &msg2), http::TransportError::Kind::Tls);
    EXPECT_TRUE(msg2.contains(QStringLiteral("/nao/existe/ca.pem"))) << qPrintable(msg2);
    // Refusal comes during the handshake, so none of the three attempts got as far as sending a
    // request.
    EXPECT_TRUE(fake->requests().empty());
}

// A header that would break its line (a token from a service's answer, say) is refused whole:
// nothing reaches the server, and the message names the header, never its value.
TEST_F(HttpClient, ControlCharactersNeverReachAHeaderLine) {
    // Covers CR LF, a bare LF, NUL, DEL and ESC in values, then a line break, a space and
    // emptiness in names. The NUL case gives its length, 7, because a plain literal would end at
    // "abc".
    const struct {
        QByteArray name, value;
    } cases[] = {
        {"x-access-token", "abc\r\nX-Injected: 1"},
        {"x-access-token", "abc\nX-Injected: 1"},
        {"x-access-token", QByteArray("abc\0def", 7)},
        {"Authorization", "Bearer a\x7f"},
        {"Authorization", "Bearer \x1b[2J"},
        {"X-Bad\r\nX-Injected", "1"},
        {"X Bad", "1"},
        {"", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        http::Request r = get(QStringLiteral("/ok"));
        // The valid header comes first to show that one bad entry rejects the whole request
        // instead of being left out.
        r.headers = {{"Cache-Control", "no-cache"}, {c.name, c.value}};
        QString msg;
        EXPECT_EQ(failureOf(r, options(), &msg), http::TransportError::Kind::BadHeader);
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Cabeçalho HTTP recusado"))) << qPrintable(msg);
        // The first three values contain "abc", so finding it here would mean the message leaked a
        // token.
        EXPECT_FALSE(msg.contains(QStringLiteral("abc"))) << qPrintable(msg);
    }
    EXPECT_TRUE(fake->requests().empty());
    // A tab is part of a value's blanks.
    http::Request tab = get(QStringLiteral("/ok"));
    tab.headers = {{"x-access-token", "a\tb"}};
    EXPECT_EQ(http::perform(tab, options()).status, 200);
}

TEST_F(HttpClient, BinaryAndEmptyBodiesComeBackAsTheyAre) {
    // An empty body is a success with status 200, not a transport failure, and the 5000 binary
    // bytes must arrive without being cut short.
    fake->script({QStringLiteral("/bin=binary:5000"), QStringLiteral("/vazio=empty")});
    const http::Response bin = http::perform(get(QStringLiteral("/bin")), options());
    EXPECT_EQ(bin.body.size(), 5000);
    const http::Response vazio = http::perform(get(QStringLiteral("/vazio")), options());
    EXPECT_EQ(vazio.status, 200);
    EXPECT_TRUE(vazio.body.isEmpty());
}

} // namespace
