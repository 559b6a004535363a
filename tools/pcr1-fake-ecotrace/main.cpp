// pcr1-fake-ecotrace: a stand-in for the EcoTrace traceability service.
//
// HTTPS on a loopback port with a certificate it generates (or is given). Answers the token
// authentication, the bearer authentication and any resource path; a path's answer can be
// scripted (success true/false, an error status, an empty or non-JSON body, a delay, a huge
// or binary body). Every request is recorded as one JSON line for tests to read.
//
//   pcr1-fake-ecotrace [--port N] [--host H] [--cert F --key F] [--cert-dir D]
//                      [--record FILE] [--ready-file FILE] [--user U --password P]
//                      [--exit-with-parent] [--keep-alive N] [--script PATH=BEHAVIOUR]...
//
// Behaviours: ok | fail | empty | status:CODE:BODY | json:BODY | text:BODY | delay:MS |
// huge:BYTES | binary:BYTES. Giving one path several scripts queues them: each request takes
// the next, the last one stays. Control (not recorded): POST /__control/script with
// "PATH=BEHAVIOUR" lines adds scripts, POST /__control/clear forgets scripts and records.
#include "Pcr1Version.h"
#include <httplib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/prctl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

// Serves scripted HTTPS answers to tests. Text scripts are parsed into Behaviours, State queues
// them by path, and answer() turns one into a response. main reads the options, obtains a
// certificate, binds the port and announces it only then, before it starts to serve. One handler
// takes the requests in a fixed order: control paths, recording, a queued script, the two built-in
// authentication answers and last a plain success. Requests may run on several threads, so the
// script queues and the record file are used under the mutex in State.
struct Behaviour {
    // The default kind makes Behaviour{} the plain success answer, which the handler relies on for
    // paths without a script.
    QString kind = QStringLiteral("ok");
    // Read only for the kind "status"; the other kinds do not look at it.
    int status = 200;
    QByteArray body;
    // Milliseconds for "delay", a byte count for "huge" and "binary".
    long long number = 0;
};

// Accepts a number only when it is in range, both ends included, and written plainly. out changes
// only on success, so callers keep their initial value after a refusal.
bool wholeNumber(const QString& text, long long low, long long high, long long& out) {
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    // toLongLong by itself ignores surrounding blanks and accepts a plus sign, so " 80" and "+80"
    // need the extra tests to be refused.
    if (!ok || v < low || v > high || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
        return false;
    out = v;
    return true;
}

// A behaviour as the command line and the control path write it; empty error when valid, so a
// typing mistake is refused instead of answering something no test asked for.
Behaviour parseBehaviour(const QString& text, QString& error) {
    Behaviour b;
    // Only the first colon separates kind and value, so a JSON body keeps its own colons:
    // json:{"a":1} gives the kind json and the value {"a":1}.
    const qsizetype c1 = text.indexOf(QLatin1Char(':'));
    b.kind = c1 < 0 ? text : text.left(c1);
    const QString rest = c1 < 0 ? QString() : text.mid(c1 + 1);
    // Shared by the kinds with a numeric value. It stores into b.number or sets error; the caller
    // must not use b once error is set.
    const auto number = [&](long long low, long long high, const char* what) {
        if (!wholeNumber(rest, low, high, b.number))
            error = QStringLiteral("%1 espera %2 (recebeu \"%3\")").arg(b.kind, QLatin1String(what), rest);
    };
    if (b.kind == QLatin1String("ok") || b.kind == QLatin1String("fail") ||
        b.kind == QLatin1String("empty")) {
        // Tests for the colon and not for an empty value, so "ok:" is refused as well.
        if (c1 >= 0)
            error = QStringLiteral("%1 não leva valor depois de \":\"").arg(b.kind);
    } else if (b.kind == QLatin1String("status")) {
        // A second colon starts the body, which may hold more colons. "status:503:busy" gives 503
        // with the body busy, and "status:204" gives 204 with no body.
        const qsizetype c2 = rest.indexOf(QLatin1Char(':'));
        long long code = 0;
        if (!wholeNumber(c2 < 0 ? rest : rest.left(c2), 100, 599, code))
            error = QStringLiteral("status espera um código HTTP de 100 a 599: status:CÓDIGO[:CORPO]");
        b.status = int(code);
        b.body = c2 < 0 ? QByteArray() : rest.mid(c2 + 1).toUtf8();
    } else if (b.kind == QLatin1String("json") || b.kind == QLatin1String("text")) {
        b.body = rest.toUtf8();
    } else if (b.kind == QLatin1String("delay")) {
        number(0, 3600000, "milissegundos de 0 a 3600000");
    } else if (b.kind == QLatin1String("huge") || b.kind == QLatin1String("binary")) {
        // answer() builds the whole body in memory, so the upper limit of 1 GiB also limits what
        // one request allocates.
        number(0, 1024LL * 1024 * 1024, "um número de bytes de 0 a 1073741824");
    } else {
        error = QStringLiteral("comportamento desconhecido \"%1\"; use ok, fail, empty, status:CÓDIGO:CORPO, "
                               "json:CORPO, text:CORPO, delay:MS, huge:BYTES ou binary:BYTES")
                    .arg(b.kind);
    }
    return b;
}

class State {
public:
    // Empty when the line "PATH=BEHAVIOUR" was taken; else why not.
    QString addScript(const QString& line) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Refuses a line with no equals sign (-1) and one with an empty path (0). The split is at
        // the first sign, so the behaviour may contain more of them but the path may not.
        if (eq <= 0)
            return QStringLiteral("roteiro sem CAMINHO=COMPORTAMENTO: \"%1\"").arg(line);
        QString error;
        // Parsing comes before the lock and before the map is touched, so a refused line leaves
        // the queues as they were.
        const Behaviour b = parseBehaviour(line.mid(eq + 1), error);
        if (!error.isEmpty())
            return QStringLiteral("roteiro \"%1\": %2").arg(line, error);
        std::lock_guard lock(m_mutex);
        m_scripts[line.left(eq).toStdString()].push_back(b);
        return {};
    }
    // Gives the behaviour for one request and moves the queue on, or returns false when the path
    // has no script. The path must match exactly. out is a copy, so the caller can answer, or
    // sleep, without holding the lock.
    bool next(const std::string& path, Behaviour& out) {
        std::lock_guard lock(m_mutex);
        auto it = m_scripts.find(path);
        if (it == m_scripts.end() || it->second.empty())
            return false;
        out = it->second.front();
        // The last entry is never removed. With fail and ok queued for a path, the first request
        // gets fail and every later one gets ok until more scripts are added.
        if (it->second.size() > 1)
            it->second.pop_front();
        return true;
    }
    // Forgets scripts and records under one lock, so no request can be recorded between the two
    // steps.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_scripts.clear();
        if (!m_recordPath.isEmpty()) {
            QFile f(m_recordPath);
            // Opening with Truncate is what empties the file; nothing is written. The file is left
            // in place for tests that read it.
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
    }
    // Takes no lock, so it must be called before the server starts: record() reads the path
    // without one too.
    void setRecordPath(const QString& p) { m_recordPath = p; }
    // Appends the request as one line of JSON; does nothing when no record file was asked for.
    void record(const httplib::Request& req) {
        if (m_recordPath.isEmpty())
            return;
        QJsonObject headers;
        // Names are put in lower case so that tests need not care how a client writes them. A JSON
        // object holds one value per name, so of a repeated header only the last one inserted
        // stays.
        for (const auto& [k, v] : req.headers)
            headers.insert(QString::fromStdString(k).toLower(), QString::fromStdString(v));
        QJsonObject o;
        o.insert(QStringLiteral("method"), QString::fromStdString(req.method));
        o.insert(QStringLiteral("path"), QString::fromStdString(req.path));
        // Built from the decoded parameters and not encoded again, so it is meant for easy
        // reading; a test that compares exact text needs the target field.
        std::string query;
        for (const auto& [k, v] : req.params)
            query += (query.empty() ? "" : "&") + k + "=" + v;
        o.insert(QStringLiteral("query"), QString::fromStdString(query));
        // The raw target keeps the query string exactly as sent (no decoding, order kept).
        o.insert(QStringLiteral("target"), QString::fromStdString(req.target));
        o.insert(QStringLiteral("headers"), headers);
        // The length is passed along so a zero byte does not cut the body short. Bytes that are
        // not valid UTF-8 become replacement characters.
        o.insert(QStringLiteral("body"), QString::fromUtf8(req.body.data(), qsizetype(req.body.size())));
        // Locked only for the write, after the JSON is ready. Without the lock, lines from two
        // requests could mix.
        std::lock_guard lock(m_mutex);
        QFile f(m_recordPath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // The compact form has no line breaks of its own, since those inside strings are
            // escaped, so one line is always one request.
            f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
            f.write("\n");
        }
    }

private:
    // Guards m_scripts and the record file's contents; m_recordPath is fixed before serving
    // starts.
    std::mutex m_mutex;
    // Queues are kept in the order the scripts were added, and a path gets an entry only together
    // with its first behaviour.
    std::map<std::string, std::deque<Behaviour>> m_scripts;
    QString m_recordPath;
};

// Makes a self-signed certificate with a P-256 key and writes both as PEM. The certificate is its
// own authority, so a client can be given the same file as its CA.
bool makeCertificate(const QString& certPath, const QString& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        return false;
    X509* x = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(x, 2);
    std::random_device rd;
    // A random serial keeps certificates from different runs apart although their names are equal.
    // The mask leaves 31 bits, so the number is never negative.
    ASN1_INTEGER_set(X509_get_serialNumber(x), long(rd() & 0x7fffffff));
    // Valid from one hour ago, so a small clock difference does not make it look not yet valid,
    // and for 60 * 60 * 24 * 365 = 31,536,000 seconds, or 365 days, from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 365);
    X509_set_pubkey(x, key);
    // This pointer belongs to the certificate and must not be freed on its own.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("pcr1 fake EcoTrace"), -1, -1, 0);
    // Issuer equal to subject makes it self-signed. The name is copied, so its entries have to be
    // complete by now.
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject. The "hash" identifier below is
    // computed from the subject's public key, so the key must already be set.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // Clients match the host against the alternative names, hence localhost and both loopback
    // addresses; "IP:::1" is the prefix IP: followed by ::1. CA:TRUE and keyCertSign let the
    // certificate act as its own authority.
    const char* exts[][2] = {{"subjectAltName", "DNS:localhost,IP:127.0.0.1,IP:::1"},
                             {"basicConstraints", "critical,CA:TRUE"},
                             {"keyUsage", "critical,digitalSignature,keyCertSign"},
                             {"subjectKeyIdentifier", "hash"}};
    for (auto& e : exts) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
        if (ext) {
            // X509_add_ext stores a copy, so ext is still ours to free.
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(x, key, EVP_sha256());
    bool ok = false;
    if (FILE* f = std::fopen(certPath.toLocal8Bit().constData(), "wb")) {
        ok = PEM_write_X509(f, x) == 1;
        std::fclose(f);
    }
    if (FILE* f = std::fopen(keyPath.toLocal8Bit().constData(), "wb")) {
        ok = ok && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        std::fclose(f);
    }
    X509_free(x);
    EVP_PKEY_free(key);
    return ok;
}

// Carries out a behaviour that was already parsed, so the numbers are within the limits set there.
void answer(const Behaviour& b, httplib::Response& res) {
    const char* json = "application/json";
    if (b.kind == QLatin1String("ok")) {
        res.set_content(R"({"msg":"Executada com sucesso","success":true})", json);
    } else if (b.kind == QLatin1String("fail")) {
        res.set_content(R"({"msg":"Registro recusado pelo servico","success":false})", json);
    } else if (b.kind == QLatin1String("empty")) {
        res.status = 200;
    } else if (b.kind == QLatin1String("status")) {
        res.status = b.status;
        // Without a body no content type is set either, so a bare status has nothing for the
        // client to parse.
        if (!b.body.isEmpty())
            res.set_content(b.body.toStdString(), json);
    } else if (b.kind == QLatin1String("json")) {
        res.set_content(b.body.toStdString(), json);
    } else if (b.kind == QLatin1String("text")) {
        res.set_content(b.body.toStdString(), "text/plain");
    } else if (b.kind == QLatin1String("delay")) {
        // Sleeps on the thread that serves this request and then answers with success; State's
        // lock is not held meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(b.number));
        res.set_content(R"({"msg":"Executada com sucesso","success":true})", json);
    } else if (b.kind == QLatin1String("huge")) {
        res.set_content(std::string(size_t(b.number), 'x'), "text/plain");
    } else if (b.kind == QLatin1String("binary")) {
        std::string s(size_t(b.number), '\0');
        // The fixed seed gives the same bytes for the same size on each run, so a test can compare
        // or repeat them.
        std::mt19937 gen(7);
        for (char& c : s)
            c = char(gen() & 0xff);
        res.set_content(s, "application/octet-stream");
    } else {
        // parseBehaviour refuses unknown kinds, so this is met only if a kind is added there and
        // not here.
        res.status = 500;
        res.set_content(R"({"error":"Comportamento desconhecido no servico de teste"})", json);
    }
}

const char kUsage[] =
    "uso: pcr1-fake-ecotrace [--port N] [--host H] [--cert ARQUIVO --key ARQUIVO] [--cert-dir PASTA]\n"
    "                        [--record ARQUIVO] [--ready-file ARQUIVO] [--user U --password S]\n"
    "                        [--exit-with-parent] [--script CAMINHO=COMPORTAMENTO]...\n"
    "  Serviço EcoTrace de teste (HTTPS) para os testes e a demonstração.\n"
    "  --port: porta de 1 a 65535; 0 (o padrão) escolhe uma porta livre; uma porta em uso é recusada\n"
    "  --host: endereço onde escutar (padrão 127.0.0.1)\n"
    "  --cert/--key: certificado e chave PEM; sem eles, um certificado é gerado em --cert-dir\n"
    "  --record: grava cada requisição recebida como uma linha JSON\n"
    "  --ready-file: escreve \"PORT N\" e \"CA ARQUIVO\" quando estiver pronto para atender\n"
    "  --user/--password: exige estas credenciais na autenticação\n"
    "  --keep-alive: requisições atendidas por conexão antes de fechá-la (padrão 1)\n"
    "  --script: resposta de CAMINHO; comportamentos: ok, fail, empty, status:CÓDIGO:CORPO,\n"
    "            json:CORPO, text:CORPO, delay:MS, huge:BYTES, binary:BYTES\n";

// Returns the exit status 2, which main returns directly and the value() lambda passes to exit().
int wrongCommandLine(const QString& what) {
    std::fprintf(stderr, "pcr1-fake-ecotrace: %s\n%s", what.toUtf8().constData(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-fake-ecotrace"))
        return 0;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    int port = 0;
    int keepAlive = 1;
    QString host = QStringLiteral("127.0.0.1");
    QString cert, key, certDir, recordPath, readyFile, user, password;
    State state;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument and moves i past it. It must yield a string and cannot return
        // from main, so a missing value ends the process here.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                std::exit(wrongCommandLine(QStringLiteral("falta o valor de %1").arg(a)));
            return args[++i];
        };
        if (a == QLatin1String("--port")) {
            const QString text = value();
            long long n = 0;
            if (!wholeNumber(text, 0, 65535, n))
                return wrongCommandLine(
                    QStringLiteral(
                        "porta inválida \"%1\": use um número de 1 a 65535, ou 0 para uma porta livre")
                        .arg(text));
            port = int(n);
        } else if (a == QLatin1String("--host"))
            host = value();
        else if (a == QLatin1String("--cert"))
            cert = value();
        else if (a == QLatin1String("--key"))
            key = value();
        else if (a == QLatin1String("--cert-dir"))
            certDir = value();
        else if (a == QLatin1String("--record"))
            recordPath = value();
        else if (a == QLatin1String("--ready-file"))
            readyFile = value();
        else if (a == QLatin1String("--user"))
            user = value();
        else if (a == QLatin1String("--password"))
            password = value();
        else if (a == QLatin1String("--keep-alive")) {
            const QString text = value();
            long long n = 0;
            if (!wholeNumber(text, 1, 1000000, n))
                return wrongCommandLine(
                    QStringLiteral("--keep-alive inválido \"%1\": use um número de 1 a 1000000").arg(text));
            keepAlive = int(n);
        } else if (a == QLatin1String("--exit-with-parent"))
            prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that crashes leaves no service behind
        else if (a == QLatin1String("--script")) {
            // Scripts are checked while the options are read, so a typing mistake stops the start
            // instead of surfacing in a later test. Repeating a path adds to its queue in
            // command-line order.
            if (const QString error = state.addScript(value()); !error.isEmpty())
                return wrongCommandLine(error);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return wrongCommandLine(QStringLiteral("opção desconhecida: %1").arg(a));
        }
    }
    state.setRecordPath(recordPath);

    // True when just one of the two was given; a certificate is of no use without its own key.
    if (cert.isEmpty() != key.isEmpty()) {
        return wrongCommandLine(QStringLiteral("--cert e --key vão juntos"));
    }
    if (cert.isEmpty()) {
        // The process ID in the folder name keeps services that run side by side from overwriting
        // each other's certificate.
        if (certDir.isEmpty())
            certDir = QDir::tempPath() + QStringLiteral("/pcr1-fake-ecotrace-") +
                      QString::number(app.applicationPid());
        QDir().mkpath(certDir);
        cert = certDir + QStringLiteral("/cert.pem");
        key = certDir + QStringLiteral("/key.pem");
        if (!makeCertificate(cert, key)) {
            std::fprintf(stderr, "pcr1-fake-ecotrace: não foi possível gerar o certificado em %s\n",
                         qPrintable(certDir));
            return 1;
        }
    }

    httplib::SSLServer server(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
    // The constructor does not report a failure itself; an unreadable file or a key that does not
    // fit the certificate shows up only here.
    if (!server.is_valid()) {
        std::fprintf(stderr, "pcr1-fake-ecotrace: certificado ou chave inválidos\n");
        return 1;
    }
    // With the default of 1 the connection closes after each request, so a client has to connect
    // again for the next one.
    server.set_keep_alive_max_count(size_t(keepAlive));
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // 64 MiB, or 67,108,864 bytes; httplib refuses larger request bodies itself.
    server.set_payload_max_length(64 * 1024 * 1024);

    // Captures the local variables by reference, which works because main stays in
    // listen_after_bind for as long as requests are handled.
    auto handle = [&](const httplib::Request& req, httplib::Response& res) {
        // rfind with position 0 is a "starts with" test. This branch returns before record(),
        // which keeps control calls out of the record file.
        if (req.path.rfind("/__control/", 0) == 0) {
            if (req.path == "/__control/clear") {
                state.clear();
            } else if (req.path == "/__control/script") {
                const QStringList lines =
                    QString::fromStdString(req.body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                QStringList errors;
                // Goes through all lines even after an error, so the answer lists every mistake at
                // once. The valid lines among them are already queued when 400 is returned.
                for (const QString& l : lines)
                    if (const QString error = state.addScript(l.trimmed()); !error.isEmpty())
                        errors << error;
                if (!errors.isEmpty()) {
                    res.status = 400;
                    res.set_content(errors.join(QLatin1Char('\n')).toStdString(),
                                    "text/plain; charset=utf-8");
                    return;
                }
            }
            res.set_content("ok", "text/plain");
            return;
        }
        state.record(req);
        Behaviour b;
        // Scripts come before the built-in authentication, so a test can also script a failing
        // login.
        if (state.next(req.path, b)) {
            answer(b, res);
            return;
        }
        // Compares the last 22 characters, the length of the suffix, so any base path may stand in
        // front, as in /api/Ecotrace/Autenticacao. The size test must come first: on a shorter
        // path the unsigned subtraction would wrap and compare() would throw. The same holds for
        // the 15 characters below.
        const bool tokenAuth = req.path.size() >= 22 &&
                               req.path.compare(req.path.size() - 22, 22, "/Ecotrace/Autenticacao") == 0;
        const bool bearerAuth =
            req.path.size() >= 15 && req.path.compare(req.path.size() - 15, 15, "/auth/get-token") == 0;
        if (tokenAuth || bearerAuth) {
            // A body that is not JSON gives an empty object and so empty fields, which fail the
            // comparison when a user is required. Without --user any credentials are accepted,
            // whatever --password says.
            const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            if (!user.isEmpty() && (body.value(QStringLiteral("email")).toString() != user ||
                                    body.value(QStringLiteral("password")).toString() != password)) {
                res.status = 401;
                res.set_content(R"({"error":"Usuario ou senha invalidos"})", "application/json");
                return;
            }
            // Each kind of authentication has its own token, so a recorded request shows which one
            // the client used.
            res.set_content(tokenAuth ? R"({"token":"token-fake-ecotrace"})"
                                      : R"({"token":"bearer-fake-ecotrace"})",
                            "application/json");
            return;
        }
        answer(Behaviour{}, res);
    };
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Delete(".*", handle);

    // SO_REUSEADDR only: a restarted service may take its port back from TIME_WAIT, but a port
    // another process listens on is refused (with SO_REUSEPORT both would answer, half with the
    // wrong certificate).
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Cleared so that a value found after a failed bind comes from the bind and not from earlier
    // calls.
    errno = 0;
    // The two calls report differently, one with a port number and the other with a bool. Both are
    // brought to one form: the port in use, or -1 on failure.
    const int bound = port == 0 ? server.bind_to_any_port(host.toStdString())
                                : (server.bind_to_port(host.toStdString(), port) ? port : -1);
    if (bound <= 0) {
        // A port in use gets its own advice. A failure that left errno at 0 is shown with the text
        // for an unavailable address, so the message never reads as success.
        if (errno == EADDRINUSE)
            std::fprintf(stderr,
                         "pcr1-fake-ecotrace: a porta %d de %s já está em uso (outro serviço de teste "
                         "ainda rodando?); escolha outra com --port, ou --port 0 para uma porta livre\n",
                         port, qPrintable(host));
        else
            std::fprintf(stderr, "pcr1-fake-ecotrace: não foi possível escutar em %s:%d: %s\n",
                         qPrintable(host), port, std::strerror(errno ? errno : EADDRNOTAVAIL));
        return 1;
    }
    // Printed only after the bind, since with --port 0 the number is not known earlier. The flush
    // matters for a parent that waits on a pipe for these lines.
    std::printf("PORT %d\nCA %s\n", bound, qPrintable(QFileInfo(cert).absoluteFilePath()));
    std::fflush(stdout);
    if (!readyFile.isEmpty()) {
        // Written under another name and renamed once closed, so a test waiting for the ready file
        // never reads half of it.
        QFile f(readyFile + QStringLiteral(".tmp"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(QStringLiteral("PORT %1\nCA %2\n")
                        .arg(bound)
                        .arg(QFileInfo(cert).absoluteFilePath())
                        .toUtf8());
            f.close();
            // QFile::rename does not replace an existing file, so one left by an earlier run has
            // to go first.
            QFile::remove(readyFile);
            f.rename(readyFile);
        }
    }
    // Blocks here and serves requests on the socket bound above until the server stops.
    server.listen_after_bind();
    return 0;
}
