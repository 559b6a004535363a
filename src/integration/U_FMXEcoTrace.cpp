/*
 * Sends slaughter data to the EcoTrace service and records each exchange in the host's integration
 * log. An operation builds its payload, obtains a token, and EnviaRecurso picks the service
 * address and one of two transports, which leave the answer in FMSGRetorno. Much of the state is
 * shared between those steps: authentication sets m_method and m_lastUrl, which the next
 * ExecutaRequisicao relies on, and FIntegracao decides the texts used in errors and log lines. A
 * log line is opened before the request and completed, closed or taken back afterwards. A database
 * must be bound first, by connection or by name.
 */
#include "integration/U_FMXEcoTrace.h"

#include "hostdb/ServiceLogJournal.h"
#include "integration/EcoTraceSettings.h"
#include "integration/JsonText.h"
#include "integration/U_DeDadosParaJSON.h"
#include "integration/U_FMXAutenticacao.h"
#include "platform/Error.h"
#include "platform/os/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>
#include <utility>

namespace pcr1::integration {

namespace {

// Must stay in upper case: the credentials query compares it, unchanged, with UPPER(NOME).
const QString kApi = QStringLiteral("ECOTRACE");
const QString kSocket = QStringLiteral("Socket Error - Servidor não Localizado");

// What the operator reads for a failure to reach the service.
QString socketText(const QString& message) {
    // Matches in any letter case and replaces the whole message; a failure of another kind passes
    // through as it came.
    return message.toUpper().contains(QLatin1String("SOCKET ERROR")) ? kSocket : message;
}

// Writes `out` only on success. An empty body, broken JSON, or a top level that is an array or
// plain value all give false.
bool parseObject(const QByteArray& body, QJsonObject& out) {
    QJsonParseError err;
    const QJsonDocument d = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !d.isObject())
        return false;
    out = d.object();
    return true;
}

// Gives a JSON value as plain text: strings without quotes, nested values as compact JSON, and
// null or an absent member as empty text.
QString memberText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers print without a fraction; the range check comes first, since casting a
        // double beyond qint64 (a service may answer 1e300) is undefined.
        if (std::fabs(d) < 9007199254740992.0 && d == std::trunc(d))
            return QString::number(qint64(d));
        // Fractions keep up to 15 significant digits, so 1.5 prints "1.5"; very large values take
        // the exponent form.
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

// The text of an error answer: the first of the members given that is present, else nothing.
bool firstMember(const QByteArray& body, std::initializer_list<const char*> names, QString& out) {
    QJsonObject o;
    if (!parseObject(body, o))
        return false;
    // The order of the names is the order of preference. A member that is present but null still
    // ends the search, with empty text; when nothing is found `out` keeps its earlier value.
    for (const char* n : names) {
        const QString key = QString::fromLatin1(n);
        if (o.contains(key)) {
            out = memberText(o.value(key));
            return true;
        }
    }
    return false;
}

// The service's answer; a request that never reached it fails with `prefix` and what the
// operator reads for the failure.
http::Response performOrFail(const http::Request& request, const http::Options& options,
                             const QString& prefix) {
    // Only a transport failure is translated. An answer with an error status is returned like any
    // other, so each caller must test the status itself.
    try {
        return http::perform(request, options);
    } catch (const http::TransportError& e) {
        throw Error(prefix + socketText(e.message()));
    }
}

// The " Mensagem: ..." that follows the status code of a refused request: the answer's "message"
// member, or `whenEmpty` for an empty answer.
QString refusalMessage(const QByteArray& body, const QString& whenEmpty) {
    if (body.isEmpty())
        return whenEmpty;
    // A body without a "message" member leaves m empty, and the text then ends right after "
    // Mensagem: ".
    QString m;
    firstMember(body, {"message"}, m);
    return QStringLiteral(" Mensagem: ") + m;
}

// Goes to the log in the place of the payload when there was none to send.
QString geracaoFalhou(const char* rotina) {
    return QStringLiteral("Problema com a geração do JSON em ") + QLatin1String(rotina);
}
// Shaped like a service answer, with "msg" and "success", because leResposta has to read it for
// the failure to get a log line.
QString naoGerou(const char* rotina) {
    return QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em ") + QLatin1String(rotina) +
           QStringLiteral(".\",\"success\":false}");
}

// Put before both transport failures and refusals, but only in ExecutaRequisicao and only for the
// slaughter schedule.
const QString kPrefixoEscala =
    QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na "
                   "comunicação! Por favor, contacte o Setor de TI!\r");

} // namespace

// Ignores both arguments and binds no database. Until setSQLConexao or setDataBaseNameLog is
// called, anything that needs the resource object raises.
TFMXEcoTrace::TFMXEcoTrace(const QString&, int) : m_options(ecoTraceHttpOptions()) {}

// The last request may still have an open record. Closing it can use the bound database, which
// therefore has to outlive this object.
TFMXEcoTrace::~TFMXEcoTrace() {
    fechaRegistroPendente();
}

void TFMXEcoTrace::setSQLConexao(db::Connection* v) {
    // The flag is tested as well as the pointer: a client bound by name holds a null pointer, and
    // setting null on it must still switch the binding.
    if (v == FSQLConnection && FIsDBX)
        return;
    FDataBaseNameLog.clear();
    m_bancoDoNome = nullptr;
    FSQLConnection = v;
    FIsDBX = true;
    // The resource object belongs to one binding, so it is rebuilt whenever the binding changes.
    FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, kApi, FIdApiIntegracao);
}

void TFMXEcoTrace::setDataBaseNameLog(const QString& v, db::Connection& database) {
    // The name alone is not enough, since the same name may later be given with another
    // connection; the address of the database is compared too.
    if (v == FDataBaseNameLog && &database == m_bancoDoNome && !FIsDBX && FRecursoAPI)
        return;
    FDataBaseNameLog = v;
    m_bancoDoNome = &database;
    FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, database, kApi, FIdApiIntegracao);
    FSQLConnection = nullptr;
    FIsDBX = false;
}

// Turns an unbound client into an error the operator can read instead of a null dereference.
TFMXRecursosAPI& TFMXEcoTrace::recurso() {
    if (!FRecursoAPI)
        throw Error(QStringLiteral("Cliente EcoTrace sem ligação com o banco de dados."));
    return *FRecursoAPI;
}

// FIsDBX chooses which pointer is valid. For a client bound by name, the database handed to
// setDataBaseNameLog is used directly, with no lookup by name here.
db::Connection& TFMXEcoTrace::conexaoBinding() {
    if (FIsDBX) {
        if (!FSQLConnection)
            throw Error(QStringLiteral("Cliente EcoTrace sem ligação com o banco de dados."));
        return *FSQLConnection;
    }
    if (FDataBaseNameLog.isEmpty() || !m_bancoDoNome)
        throw Error(QStringLiteral("Cliente EcoTrace sem ligação com o banco de dados."));
    return *m_bancoDoNome;
}

// Reads the database on each call, so changed credentials or a new address take effect at the next
// request. Id 0 finds the service by name, any other value by its id.
TFMXAutenticacao TFMXEcoTrace::carregarCredenciais(int AIDAPI) {
    if (FIsDBX)
        return TFMXAutenticacao(&conexaoBinding(), FCodigoEmpresaAutenticacao, kApi, AIDAPI);
    return TFMXAutenticacao(FDataBaseNameLog, conexaoBinding(), FCodigoEmpresaAutenticacao, kApi, AIDAPI);
}

// The message goes in as it is. When the result is valid JSON the log shows the message; when the
// message's own quotes break it, leResposta logs the whole text, still as a failure.
QString TFMXEcoTrace::MontaRetornoFalha(const QString& AMensagem) {
    return QStringLiteral("{\"msg\":\"") + AMensagem + QStringLiteral("\",\"success\":false}");
}

// Works by position: "2024/05/03" gives "03/05/2024". The separators at the fifth and eighth
// places are not read, so "2024-05-03" gives the same.
QString TFMXEcoTrace::InverteData(const QString& AData) {
    return AData.mid(8, 2) + QLatin1Char('/') + AData.mid(5, 2) + QLatin1Char('/') + AData.mid(0, 4);
}

http::Response TFMXEcoTrace::post(const QString& url, const QByteArray& body, bool tokenTransport) {
    http::Request req;
    req.method = "POST";
    req.url = url;
    req.body = body;
    req.headers = m_headers;
    // Leaves the method and address that ExecutaRequisicao starts from: a bare service path is
    // resolved against this URL. They are set before the request, so they change even when it
    // fails.
    if (tokenTransport) {
        m_method = "POST";
        m_lastUrl = url;
    }
    return http::perform(req, m_options);
}

// ---- authentication ---------------------------------------------------------------------

http::Response TFMXEcoTrace::postAutenticacao() {
    // Replaces all headers, so an access token from an earlier request is not sent with the login.
    m_headers = {{"Cache-Control", "no-cache"}, {"Content-Type", "application/json"}};
    // Id 0 means this login always uses the row found under the service's name, whatever
    // FIdApiIntegracao holds.
    const TFMXAutenticacao cred = carregarCredenciais(0);
    JsonValue body = JsonValue::object();
    body.add(QStringLiteral("cnpj"), JsonValue::string(cred.CNPJ()));
    body.add(QStringLiteral("email"), JsonValue::string(cred.EMAIL()));
    body.add(QStringLiteral("password"), JsonValue::string(cred.SENHA()));
    return post(cred.BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"), body.toJson().toUtf8(), true);
}

// The login for senders that retry: every refusal raises, and the caller logs it and tries again.
// An accepted answer with an empty body gives an empty token without raising.
QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO() {
    http::Response r;
    try {
        r = postAutenticacao();
    } catch (const http::TransportError& e) {
        throw Error(QStringLiteral("Autenticação falhou: ") + socketText(e.message()));
    }
    if (!r.ok()) {
        QString text;
        // "error" is preferred to "message". With neither, or with a body that is not a JSON
        // object, the raw body is shown after a fixed prefix.
        if (firstMember(r.body, {"error", "message"}, text))
            throw Error(text);
        throw Error(QStringLiteral("Autenticação falhou: ") + QString::fromUtf8(r.body));
    }
    if (r.body.isEmpty())
        return QString();
    QJsonObject o;
    // An accepted answer without a token would make the next request fail with a less clear
    // message, so it raises here.
    if (!parseObject(r.body, o) || !o.contains(QStringLiteral("token")))
        throw Error(QStringLiteral("Autenticação falhou: resposta do serviço sem o token de acesso."));
    return memberText(o.value(QStringLiteral("token")));
}

// The login that does not raise for a failed attempt: it tries up to three times, logs each
// failure and returns empty text. m_lastAuthBody then holds the last answer, for the caller to
// log.
QString TFMXEcoTrace::AutenticacaoEcoTraceMETODO() {
    QByteArray last;
    bool answered = false;
    m_lastAuthBody.clear();
    for (int tentativa = 0; tentativa < 3 && !answered; ++tentativa) {
        QString falha;
        try {
            const http::Response r = postAutenticacao();
            // Kept for a refused answer as well, so that its body can be handed on through
            // m_lastAuthBody.
            last = r.body;
            if (r.ok())
                answered = true;
            else
                falha =
                    QString::fromUtf8(r.statusLine.isEmpty() ? QByteArray::number(r.status) : r.statusLine);
        } catch (const std::exception& e) {
            falha = socketText(errorMessage(e));
        }
        // Reached for refusals and exceptions alike; `falha` holds the status line, or the bare
        // code when there is none, or the exception's text.
        if (!answered)
            GravaLogEcoTrace(
                QStringLiteral(
                    "Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "),
                QStringLiteral("{\"msg\": \"%1\", \"success\": false}").arg(falha));
    }
    // No attempt brought a body: m_lastAuthBody stays empty, and logging it later writes no line.
    if (last.isEmpty())
        return QString();
    QJsonObject o;
    if (parseObject(last, o) && o.contains(QStringLiteral("token"))) {
        const QString token = memberText(o.value(QStringLiteral("token")));
        if (!token.isEmpty())
            return token;
    }
    m_lastAuthBody = QString::fromUtf8(last);
    return QString();
}

// Logs in with e-mail and password only, using the row chosen by FIdApiIntegracao. It builds its
// own request and does not touch m_headers, m_method or m_lastUrl, which ExecutaRequisicaoREST
// does not need.
QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO_IA() {
    const TFMXAutenticacao cred = carregarCredenciais(FIdApiIntegracao);
    JsonValue body = JsonValue::object();
    body.add(QStringLiteral("email"), JsonValue::string(cred.EMAIL()));
    body.add(QStringLiteral("password"), JsonValue::string(cred.SENHA()));
    http::Request req;
    req.method = "POST";
    req.url = cred.BASEURL() + QStringLiteral("/auth/get-token");
    req.headers = {{"Content-Type", "application/json"}};
    req.body = body.toJson().toUtf8();
    const http::Response r = performOrFail(req, m_options, QStringLiteral("Autenticação falhou: "));
    // Accepts exactly 200, where the other logins accept whatever ok() does.
    if (r.status != 200)
        throw Error(QStringLiteral("Autenticação falhou. Código: ") + QString::number(r.status) +
                    refusalMessage(r.body, QStringLiteral(" Mensagem:  Erro desconhecido")));
    QJsonObject o;
    if (!parseObject(r.body, o))
        throw Error(QStringLiteral("Autenticação falhou: resposta do serviço sem o token de acesso."));
    return memberText(o.value(QStringLiteral("token")));
}

// ---- transports -------------------------------------------------------------------------

QString TFMXEcoTrace::resolveUrl(const QString& address) const {
    if (address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return address;
    // A bare path keeps the scheme, host and port of the previous request.
    const QUrl prev(m_lastUrl);
    // With no usable previous request the address is returned unchanged; there is nothing to
    // complete it from.
    if (m_lastUrl.isEmpty() || !prev.isValid() || prev.host().isEmpty())
        return address;
    // Only scheme, host and port are reused, not the earlier path. After a login on srv:8080, both
    // "x/y" and "/x/y" become /x/y on srv:8080.
    const QString base = prev.scheme() + QStringLiteral("://") + prev.authority(QUrl::FullyEncoded);
    return base + (address.startsWith(QLatin1Char('/')) ? address : QLatin1Char('/') + address);
}

// Sends the payload with the token in its own header, using the method left in m_method. Every
// failure raises, so the result is true whenever it returns.
bool TFMXEcoTrace::ExecutaRequisicao(const QString& AToken, const QString& APayload) {
    m_headers = {{"Cache-Control", "no-cache"},
                 {"Content-type", "application/json"},
                 {"x-access-token", AToken.toUtf8()}};
    http::Request req;
    req.method = m_method;
    req.headers = m_headers;
    const QString url = resolveUrl(FServico);
    // For GET the payload is a ready query string and goes in the address as given; otherwise it
    // is the body.
    if (m_method == "GET") {
        req.url = url + QLatin1Char('?') + APayload;
    } else {
        req.url = url;
        req.body = APayload.toUtf8();
    }
    // Stored without the query string, so the next bare path resolves against the same server.
    m_lastUrl = url;
    const QString prefixo = FIntegracao == TIntegracao::tiEscalaAbate ? kPrefixoEscala : QString();
    // Must come before the send: it leaves the trace of a request whose answer may never arrive.
    anotaRequisicao(APayload);
    const http::Response r = performOrFail(req, m_options, prefixo);
    if (!r.ok()) {
        // Looks for "error", then "message", then "code", and falls back to the raw body.
        QString text;
        if (!firstMember(r.body, {"error", "message", "code"}, text))
            text = QString::fromUtf8(r.body);
        // An empty error body would leave the operator with no text at all.
        if (text.isEmpty())
            text = QString::fromUtf8(r.statusLine.isEmpty() ? QByteArray::number(r.status) : r.statusLine);
        throw Error(prefixo + text);
    }
    // Set only for an accepted answer. After a failure it still holds the previous answer, so
    // callers should read it only once the send has returned.
    FMSGRetorno = QString::fromUtf8(r.body);
    return true;
}

// The GET transport with a bearer token. It takes the base address from freshly read credentials,
// so it depends neither on m_method nor on m_lastUrl.
bool TFMXEcoTrace::ExecutaRequisicaoREST(const QString& AToken, const QString& APayload) {
    const TFMXAutenticacao cred = carregarCredenciais(FIdApiIntegracao);
    const QString recurso = FServico + QLatin1Char('?') + APayload;
    QString url;
    if (recurso.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        recurso.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        url = recurso;
    } else {
        QString base = cred.BASEURL();
        // Strips every trailing slash so that the join has exactly one: "srv/api/" and "/x" give
        // "srv/api/x". Unlike resolveUrl, the path of the base address is kept.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        url = base + (recurso.startsWith(QLatin1Char('/')) ? recurso : QLatin1Char('/') + recurso);
    }
    http::Request req;
    req.method = "GET";
    req.url = url;
    req.headers = {{"Authorization", "Bearer " + AToken.toUtf8()}};
    anotaRequisicao(APayload);
    const http::Response r = performOrFail(
        req, m_options, QStringLiteral("O Serviço (") + FServico + QStringLiteral(") falhou. "));
    if (r.status != 200)
        throw Error(QStringLiteral("O Serviço (") + FServico + QStringLiteral(") falhou. Código: ") +
                    QString::number(r.status) +
                    refusalMessage(r.body, QStringLiteral(" Mensagem: Erro desconhecido")));
    FMSGRetorno = QString::fromUtf8(r.body);
    return true;
}

// Sets the shared state for one send. FIntegracao comes first because the transport reads it for
// the error prefix and for the log identifier. The transports report failure by raising, so their
// results are not tested.
void TFMXEcoTrace::EnviaRecurso(TIntegracao AIntegracao, QString (TFMXRecursosAPI::*AAcessor)(),
                                const QString& AToken, const QString& APayload, bool ABearer) {
    FIntegracao = AIntegracao;
    FisMSGCodigoBarras = AIntegracao == TIntegracao::tiCodigoDeBarra;
    FServico = (recurso().*AAcessor)();
    if (ABearer)
        ExecutaRequisicaoREST(AToken, APayload);
    else
        ExecutaRequisicao(AToken, APayload);
}

// Each attempt logs in again and writes its own log line. No exception derived from std::exception
// leaves the loop: three failures give false, and the reasons are found in the log.
bool TFMXEcoTrace::TresTentativas(const QString& APayload, const std::function<void(const QString&)>& AEnvia,
                                  QString (TFMXEcoTrace::*AAutentica)()) {
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        try {
            const QString token = (this->*AAutentica)();
            AEnvia(token);
            // GravaLogEcoTrace catches the errors of its own write, so a log that cannot be
            // written does not make an accepted request be sent again.
            GravaLogEcoTrace(APayload, FMSGRetorno);
            return true;
        } catch (const std::exception& e) {
            GravaLogEcoTrace(APayload, MontaRetornoFalha(errorMessage(e)));
        }
    }
    return false;
}

// ---- integration log --------------------------------------------------------------------

// Every exchange is logged, and the row must outlive a rollback of the caller's transaction (the
// service did receive the request). On a database server the row is written by a second session
// of the station, which commits it at once: no extension or grant of the server is needed for it.
// SQLite has its own way: the line goes to a journal beside the database at once and the embedded
// routine writes it to the table as soon as the lock allows (ServiceLogJournal). A second session
// that cannot be opened leaves the row to the caller's.
db::Connection& TFMXEcoTrace::conexaoDoLog() {
    db::Connection& c = conexaoBinding();
    // Without an open transaction there is no rollback to survive, so the caller's connection will
    // do.
    if (c.dialect() == db::Dialect::SQLite || !c.inTransaction())
        return c;
    try {
        // The second session is kept for later lines and opened again only when it is found
        // closed.
        if (!m_sessaoLog || !m_sessaoLog->isOpen())
            m_sessaoLog = c.openSession();
        return *m_sessaoLog;
    } catch (const std::exception&) {
        // Dropping the session makes the next line try to open a new one.
        m_sessaoLog.reset();
        return c;
    }
}

// For a barcode request it joins the three texts set just before the send, for example "Sequência:
// 12 Banda: 1 Lote: 7". Other operations use FIdentificador.
QString TFMXEcoTrace::identificadorDoLog() const {
    if (FIntegracao == TIntegracao::tiCodigoDeBarra)
        return FSeqCodBarras + FBandaCodBarras + FLoteCodBarras;
    return FIdentificador;
}

// The line a request will log is written before the request goes out, so a station that stops
// before its answer is logged still leaves the line of a request the service may have received:
// on an embedded database in the journal (ServiceLogJournal), on a database server as a line of
// the log (on its own session while a registration is open), committed at once, which the answer
// then completes.
void TFMXEcoTrace::anotaRequisicao(const QString& APayload) {
    try {
        // Only one record can be pending. One left by an earlier request is closed here, before
        // its fields are overwritten.
        fechaRegistroPendente();
        db::Connection& conexao = conexaoDoLog();
        hostdb::ServiceLogJournal* diario = hostdb::ServiceLogJournal::of(conexao);
        // SQLite without a journal gets no line in advance; the line is written when the answer is
        // logged.
        if (!diario && conexao.dialect() == db::Dialect::SQLite)
            return;
        const int id = FRecursoAPI ? FRecursoAPI->ULTIMOIDINTEGRACAO() : 0;
        const QString registro = hostdb::ServiceLogJournal::newRecord();
        // The order must match the names in executaLinhaDoLog. The situation is a failure from the
        // start, since that is what the line should say if no answer ever completes it.
        const QJsonArray linha{id,
                               Clock::localNow().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")),
                               identificadorDoLog(),
                               id,
                               QStringLiteral("Falha na Execução"),
                               APayload,
                               QJsonValue(QJsonValue::Null),
                               QStringLiteral("Sem resposta registrada: a estação parou antes de receber a "
                                              "resposta do serviço.")};
        // Server case: the line is inserted at once and its id kept, so the answer can update it
        // or fechaRegistroPendente can delete it. CURRVAL belongs to the session, so both
        // statements use the same connection.
        if (!diario) {
            executaLinhaDoLog(conexao, linha, QString());
            // The routine drew the line's id on this session.
            m_linhaEnviada =
                db::selectValue(conexao, QStringLiteral("SELECT VEXOR_MAT.SQ_INTEGRACAO_LOG.CURRVAL "
                                                        "ID_INTEGRACAO_LOG FROM DUAL"))
                    .toDouble();
            return;
        }
        // The record is remembered only once the journal has accepted it; otherwise there would be
        // nothing to close.
        if (diario->write(registro, "enviado", linha)) {
            m_diarioLog = diario;
            m_registroLog = registro;
        }
    } catch (...) {
        // The log never stops an exchange.
    }
}

// A request whose answer writes no line (or is never logged): its record is closed, its line on a
// server taken back.
void TFMXEcoTrace::fechaRegistroPendente() {
    // Does nothing when no record is pending, so calling it repeatedly does no harm: each field is
    // cleared as it is handled.
    if (m_diarioLog && !m_registroLog.isEmpty())
        m_diarioLog->write(m_registroLog, "sem-linha");
    m_diarioLog = nullptr;
    m_registroLog.clear();
    // The id is cleared before the delete runs, so a delete that fails is not tried again and
    // never reaches the caller.
    if (const std::optional<double> linha = std::exchange(m_linhaEnviada, std::nullopt)) {
        try {
            db::execute(conexaoDoLog(),
                        QStringLiteral("DELETE FROM VEXOR_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = :ID"),
                        {{QStringLiteral("ID"), Value(*linha)}});
        } catch (...) {
        }
    }
}

// Interprets an answer for the log. No value means it cannot be described: it is blank, or a JSON
// object lacking the members needed. Text that is not a JSON object counts as a failure with the
// whole text as its message.
std::optional<TFMXEcoTrace::RespostaLida> TFMXEcoTrace::leResposta(const QString& AJSONRetorno) const {
    if (AJSONRetorno.trimmed().isEmpty())
        return std::nullopt;
    RespostaLida r;
    QJsonObject o;
    if (!parseObject(AJSONRetorno.toUtf8(), o)) {
        r.mensagem = AJSONRetorno;
        r.falhou = true;
        return r;
    }
    r.retorno = AJSONRetorno;
    // "msg" comes first for both bindings. Without it, a client bound by connection takes the
    // whole answer as the message, while one bound by name needs an "error" member.
    if (o.contains(QStringLiteral("msg")))
        r.mensagem = memberText(o.value(QStringLiteral("msg")));
    else if (FIsDBX)
        r.mensagem = AJSONRetorno;
    else if (o.contains(QStringLiteral("error")))
        r.mensagem = memberText(o.value(QStringLiteral("error")));
    else
        return std::nullopt;
    // Without "success" the outcome is unknown: {"msg":"ok"} gives no value and therefore no log
    // line.
    if (!o.contains(QStringLiteral("success")))
        return std::nullopt;
    const QString sucesso = memberText(o.value(QStringLiteral("success")));
    // memberText makes the boolean false and the text "false" equal, and both forms are built here
    // as failure texts. A null or empty "success" also counts as failed.
    r.falhou = sucesso.isEmpty() || sucesso == QLatin1String("false");
    return r;
}

// Judges the last accepted answer, since a request can succeed while its body reports a refusal.
// Empty text means no refusal was recognised, which includes answers leResposta cannot describe.
QString TFMXEcoTrace::RecusaDoServico() const {
    const std::optional<RespostaLida> lida = leResposta(FMSGRetorno);
    if (!lida || !lida->falhou)
        return QString();
    // A refusal with a blank message gives the raw answer, so the result is not mistaken for "no
    // refusal".
    return lida->mensagem.trimmed().isEmpty() ? FMSGRetorno.trimmed() : lida->mensagem.trimmed();
}

void TFMXEcoTrace::GravaLogEcoTrace(const QString& AJSONEnvio, const QString& AJSONRetorno) {
    // Runs on every way out, early returns and caught errors included, so no record stays pending
    // after this method. When a line was written its fields are already cleared and the destructor
    // finds nothing to do.
    struct Fecha {
        TFMXEcoTrace& c;
        ~Fecha() { c.fechaRegistroPendente(); }
    } fecha{*this};
    try {
        // Nothing to log; the guard above then closes or takes back the line opened before the
        // request.
        if (AJSONRetorno.trimmed().isEmpty())
            return;
        const std::optional<RespostaLida> lida = leResposta(AJSONRetorno);
        if (!lida)
            return; // an answer the log cannot describe
        db::Connection& conexao = conexaoDoLog();
        const int id = FRecursoAPI ? FRecursoAPI->ULTIMOIDINTEGRACAO() : 0;
        const QJsonValue retorno = lida->retorno;
        QString mensagem = lida->mensagem;
        const bool falhou = lida->falhou;
        // A barcode answer's own message is replaced by a fixed text when it succeeded; failures
        // keep theirs.
        if (FIntegracao == TIntegracao::tiCodigoDeBarra && !falhou)
            mensagem = QStringLiteral("Código Solicitado com Sucesso");
        // The routine's eight values, in its order.
        const QJsonArray linha{id,
                               Clock::localNow().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")),
                               identificadorDoLog(),
                               id,
                               falhou ? QStringLiteral("Falha na Execução") : QStringLiteral("Executada"),
                               AJSONEnvio,
                               retorno,
                               mensagem};
        // On an embedded database the line goes to the journal first, under the request's record
        // when there is one; the routine then writes it once and closes the record.
        QString registro;
        if (hostdb::ServiceLogJournal* diario = hostdb::ServiceLogJournal::of(conexao)) {
            // Reusing the request's record lets the answer replace the line noted before the send,
            // instead of adding a second one.
            registro = m_registroLog.isEmpty() ? hostdb::ServiceLogJournal::newRecord() : m_registroLog;
            if (diario->write(registro, "linha", linha)) {
                m_registroLog.clear(); // the routine closes it now
                m_diarioLog = nullptr;
            } else {
                // An empty record makes the routine run without its extra parameter. The fields
                // kept from the request are left alone, so the guard closes that record.
                registro.clear();
            }
        }
        if (m_linhaEnviada) {
            // The line written before the request gets the answer; should that fail, the line
            // stays as it was written (a request without its answer), never taken back.
            const double linhaEnviada = *std::exchange(m_linhaEnviada, std::nullopt);
            // Only identifier, situation, texts and message change; the date and resource id stay
            // as inserted before the send. The indexes 2, 4, 5 and 7 refer to the order of `linha`
            // above.
            db::Query q(conexao);
            q.addLine(QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_LOG"));
            q.addLine(QStringLiteral("   SET IDENTIFICADOR = :identificador, SITUACAO = :situacao,"));
            q.addLine(QStringLiteral("       JSON_ENVIO = :json_envio, JSON_RETORNO = :json_retorno,"));
            q.addLine(QStringLiteral("       MENSAGEM_RETORNO = :mensagem_retorno"));
            q.addLine(QStringLiteral(" WHERE ID_INTEGRACAO_LOG = :id_integracao_log"));
            q.bind(QStringLiteral("identificador"), Value(linha.at(2).toString()));
            q.bind(QStringLiteral("situacao"), Value(linha.at(4).toString()));
            q.bind(QStringLiteral("json_envio"), Value(linha.at(5).toString()));
            // An answer that was not a JSON object has no value to store here; its text is in the
            // message instead.
            if (retorno.isNull())
                q.bindNull(QStringLiteral("json_retorno"), db::FieldType::Text);
            else
                q.bind(QStringLiteral("json_retorno"), Value(retorno.toString()));
            q.bind(QStringLiteral("mensagem_retorno"), Value(linha.at(7).toString()));
            q.bind(QStringLiteral("id_integracao_log"), Value(linhaEnviada));
            q.execute();
            return;
        }
        executaLinhaDoLog(conexao, linha, registro);
    } catch (...) {
        // The log never stops an exchange.
    }
}

// The host's routine that appends the line (on an embedded database with the journal's record).
void TFMXEcoTrace::executaLinhaDoLog(db::Connection& conexao, const QJsonArray& linha,
                                     const QString& registro) {
    db::Query q(conexao);
    // The extra parameter is added only when there is a record, and it must then be bound below
    // under the same condition.
    q.setSql(QStringLiteral("BEGIN vexor_mat.pkg_integracao_log.inserir_log_ecotrace(:id_integracao_recurso, "
                            ":datahora, :identificador, :chave, :situacao, :json_envio, :json_retorno, "
                            ":mensagem_retorno") +
             (registro.isEmpty() ? QString() : QStringLiteral(", :registro")) + QStringLiteral("); END;"));
    static const char* const kNomes[] = {
        "id_integracao_recurso", "datahora",        "identificador", "chave", "situacao", "json_envio",
        "json_retorno",          "mensagem_retorno"};
    // Pairs names and values by position, so kNomes and `linha` have to change together. Nulls are
    // bound as text, numbers as integers and the rest as strings.
    for (int i = 0; i < 8; ++i) {
        const QString nome = QString::fromLatin1(kNomes[i]);
        const QJsonValue v = linha.at(i);
        if (v.isNull())
            q.bindNull(nome, db::FieldType::Text);
        else if (v.isDouble())
            q.bind(nome, Value(v.toInt()));
        else
            q.bind(nome, Value(v.toString()));
    }
    if (!registro.isEmpty())
        q.bind(QStringLiteral("registro"), Value(registro));
    q.execute();
}

// ---- operations -------------------------------------------------------------------------

bool TFMXEcoTrace::EnviaCorrelacionamentoAbateEcotraceMETODO(db::Query* ADataSet) {
    // Unlike the other senders, this one raises the last error after three failed sends. It
    // returns false only when no payload could be built, so callers must handle both outcomes.
    static const char* rotina = "EnviaCorrelacionamentoAbateMETODO";
    auto retorno = [](const QString& m) -> QString {
        return QStringLiteral("{\"msg\":\"") + m + QStringLiteral("\",\"success\":\"false\"}");
    };
    // Set ahead of EnviaRecurso because a failure while building the payload is logged too, and
    // the log reads it.
    FIntegracao = TIntegracao::tiCorrelacionamento;
    QString payload;
    // Covers the resource lookup as well as the conversion, so a client with no database bound
    // also ends in false here rather than raising.
    try {
        FServico = recurso().EnviaCorrelacionamentoAbate();
        m_method = "POST";
        payload = GeraJSONObjeto(ADataSet, MapaCorrelacionamento());
    } catch (const std::exception& e) {
        GravaLogEcoTrace(geracaoFalhou(rotina), retorno(errorMessage(e)));
        return false;
    }
    if (payload.isEmpty()) {
        GravaLogEcoTrace(
            geracaoFalhou(rotina),
            QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO.\","
                           "\"success\":\"false\"}"));
        return false;
    }
    // Has no end condition: it leaves by returning after a success or by raising on the third
    // failure. Each attempt is logged before that decision.
    for (int tentativa = 1;; ++tentativa) {
        try {
            const QString token = AutenticacaoExceptionEcoTraceMETODO();
            EnviaRecurso(TIntegracao::tiCorrelacionamento, &TFMXRecursosAPI::EnviaCorrelacionamentoAbate,
                         token, payload);
            GravaLogEcoTrace(payload, FMSGRetorno);
            return true;
        } catch (const std::exception& e) {
            const QString msg = errorMessage(e);
            GravaLogEcoTrace(payload, retorno(msg));
            if (tentativa >= 3)
                throw Error(msg);
        }
    }
}

// Sends one request per row, starting at the current row without rewinding, and leaves the result
// set at its end. True means at least one row was accepted, not all of them.
bool TFMXEcoTrace::EnviaClassificaoAbateEcotraceMETODO(db::Query* ADataSet) {
    FIntegracao = TIntegracao::tiClassificacaoAbate;
    FServico = recurso().EnviaClassificacaoAbate();
    m_method = "POST";
    if (!ADataSet)
        return false;
    bool enviou = false;
    while (!ADataSet->eof()) {
        QString payload;
        // A row that fails to convert is logged and leaves the payload empty, so the test below
        // skips it and the following rows are still sent.
        try {
            payload = GeraJSONObjeto(ADataSet, MapaClassificacaoAbate());
        } catch (const std::exception& e) {
            GravaLogEcoTrace(geracaoFalhou("EnviaClassificacaoAbateMETODO"),
                             MontaRetornoFalha(errorMessage(e)));
        }
        if (payload.isEmpty()) {
            GravaLogEcoTrace(geracaoFalhou("EnviaClassificacaoAbateMETODO"),
                             naoGerou("EnviaClassificacaoAbateMETODO"));
        } else if (TresTentativas(payload, [&](const QString& token) {
                       EnviaRecurso(TIntegracao::tiClassificacaoAbate,
                                    &TFMXRecursosAPI::EnviaClassificacaoAbate, token, payload);
                   })) {
            enviou = true;
        }
        ADataSet->next();
    }
    return enviou;
}

// Asks for one barcode per row, from the first row on, with up to three attempts each. True means
// at least one was obtained and handled; a row that fails does not stop the next.
bool TFMXEcoTrace::SolicitaCodigoBarrasEcotraceMETODO(db::Query* ADataSet) {
    FIntegracao = TIntegracao::tiCodigoDeBarra;
    if (!ADataSet) {
        GravaLogEcoTrace(geracaoFalhou("SolicitaCodigoBarrasMETODO"), naoGerou("SolicitaCodigoBarrasMETODO"));
        return false;
    }
    bool obteve = false;
    try {
        ADataSet->first();
        while (!ADataSet->eof()) {
            // Built once per row, outside the attempts, since a conversion error would repeat
            // every time. Such an error goes to the outer handler and ends the remaining rows.
            const JsonValue objeto = GeraObjeto(*ADataSet, MapaCodigoBarras());
            for (int tentativa = 0; tentativa < 3; ++tentativa) {
                QString parametros, resposta;
                bool respondeu = false;
                try {
                    const QString token = AutenticacaoExceptionEcoTraceMETODO();
                    // Has to follow the login, which sets m_method back to POST. Before it, the
                    // parameters would be sent as a body.
                    m_method = "GET";
                    parametros = MontaParametrosCodigoBarras(objeto);
                    // These texts form the log identifier and must be set before EnviaRecurso,
                    // because the line is opened before the request goes out.
                    FSeqCodBarras = QStringLiteral("Sequência: ") +
                                    plainText(memberOf(objeto, QStringLiteral("in_nr_sequencial")));
                    FLoteCodBarras = QStringLiteral(" Lote: ") +
                                     plainText(memberOf(objeto, QStringLiteral("in_nr_lote_abate")));
                    FBandaCodBarras = QStringLiteral(" Banda: ") +
                                      plainText(memberOf(objeto, QStringLiteral("in_nr_lado")));
                    EnviaRecurso(TIntegracao::tiCodigoDeBarra, &TFMXRecursosAPI::SolicitaCodigoBarras, token,
                                 parametros);
                    resposta = FMSGRetorno;
                    // Separates a failed request from an answer that could not be stored: the log
                    // then shows the answer instead of the parameters.
                    respondeu = true;
                    // Inside the attempt on purpose of the flow: if storing fails, the attempt
                    // counts as failed and the service is asked again.
                    GravaCarcacaPesagem(resposta,
                                        ADataSet->field(QStringLiteral("ID_CARCACA_PESAGEM")).toInt());
                    GravaLogEcoTrace(parametros, resposta);
                    obteve = true;
                    break;
                } catch (const Error& e) {
                    GravaLogEcoTrace(respondeu ? resposta : parametros, MontaRetornoFalha(e.message()));
                } catch (const std::exception& e) {
                    GravaLogEcoTrace(respondeu ? resposta : parametros, MontaRetornoFalha(errorMessage(e)));
                }
            }
            ADataSet->next();
        }
    } catch (const std::exception& e) {
        GravaLogEcoTrace(
            QStringLiteral("Ocorreu uma exceção na rotina de \"SolicitaCodigoBarrasEcotraceMETODO\". "),
            MontaRetornoFalha(errorMessage(e)));
    }
    return obteve;
}

// Stores one barcode answer. It raises for a missing member before the insert runs, so a row is
// written complete or not at all.
void TFMXEcoTrace::GravaCarcacaPesagem(const QString& AResposta, int AIdCarcacaPesagem) {
    if (FIsDBX)
        return; // only a client bound by name keeps the barcodes
    QJsonObject resposta;
    if (!parseObject(AResposta.toUtf8(), resposta))
        throw Error(QStringLiteral("Resposta do código de barras não é um JSON válido."));
    const QJsonValue msgValue = resposta.value(QStringLiteral("msg"));
    if (!msgValue.isObject())
        throw Error(QStringLiteral("Resposta do código de barras sem o membro \"msg\"."));
    const QJsonObject msg = msgValue.toObject();
    // An absent member raises with its name; a member that is present but null gives empty text.
    auto texto = [&](const char* name) {
        const QString key = QString::fromLatin1(name);
        if (!msg.contains(key))
            throw Error(QStringLiteral("Resposta do código de barras sem o membro \"%1\".").arg(key));
        return memberText(msg.value(key));
    };
    // "2024-05-03T00:00:00" is cut to "2024-05-03", becomes "2024/05/03", and InverteData turns it
    // into "03/05/2024", the form the TO_DATE mask expects.
    QString data = texto("dt_abate");
    const qsizetype t = data.indexOf(QLatin1Char('T'));
    if (t >= 0)
        data.truncate(t);
    data.replace(QLatin1Char('-'), QLatin1Char('/'));

    // Uses the client's bound connection, not the log session, so this insert belongs to the
    // caller's transaction when one is open.
    db::Query q(conexaoBinding());
    q.addLine(QStringLiteral(
        "INSERT INTO VEXOR_PEC.CARCACA_PESAGEM_ECOTRACE (ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE,"));
    q.addLine(QStringLiteral(
        "  SEQUENCIAL, NUMERO_LOTE_ABATE, TIPO_SELO, PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO)"));
    q.addLine(QStringLiteral("VALUES (:ID_CARCACA_PESAGEM, :CODIGO_BARRA, TO_DATE(:DATA_ABATE, "
                             "'DD/MM/YYYY'), :SEQUENCIAL, :NUMERO_LOTE_ABATE,"));
    q.addLine(QStringLiteral("  :TIPO_SELO, :PESO_VIVO, :PESO_CARCACA, :PESO_PAGADORIA, :NUMERO_LADO)"));
    q.bind(QStringLiteral("ID_CARCACA_PESAGEM"), Value(AIdCarcacaPesagem));
    q.bind(QStringLiteral("CODIGO_BARRA"), Value(texto("cod_barra")));
    q.bind(QStringLiteral("DATA_ABATE"), Value(InverteData(data)));
    q.bind(QStringLiteral("SEQUENCIAL"), Value(texto("nr_sequencial")));
    q.bind(QStringLiteral("NUMERO_LOTE_ABATE"), Value(texto("nr_lote_abate")));
    q.bind(QStringLiteral("TIPO_SELO"), Value(texto("tipo_selo")));
    q.bind(QStringLiteral("PESO_VIVO"), Value(texto("pesoVivo")));
    // The one optional member: when absent the weight is stored as 0, whereas the other members
    // raise.
    if (msg.contains(QStringLiteral("pesoCarcaca")))
        q.bind(QStringLiteral("PESO_CARCACA"), Value(texto("pesoCarcaca")));
    else
        q.bind(QStringLiteral("PESO_CARCACA"), Value(0));
    q.bind(QStringLiteral("PESO_PAGADORIA"), Value(texto("pesoPagadoria")));
    q.bind(QStringLiteral("NUMERO_LADO"), Value(texto("nr_lado")));
    q.execute();
}

// Common path of the single-request operations. The body is built once and the same text is sent
// on every attempt, so a result set that moves meanwhile does not alter it.
bool TFMXEcoTrace::EnviaObjeto(TIntegracao AIntegracao, QString (TFMXRecursosAPI::*AAcessor)(),
                               const char* ARotina, const std::function<QString()>& AMontaCorpo) {
    FIntegracao = AIntegracao;
    // The resource first: a missing one raises before the result set is touched.
    FServico = (recurso().*AAcessor)();
    const QString corpo = AMontaCorpo();
    // Nothing to send is logged as a failed generation, without logging in to the service.
    if (corpo.isEmpty()) {
        GravaLogEcoTrace(geracaoFalhou(ARotina), naoGerou(ARotina));
        return false;
    }
    return TresTentativas(corpo,
                          [&](const QString& token) { EnviaRecurso(AIntegracao, AAcessor, token, corpo); });
}

// A schedule without rows gives an empty body and so returns false with a log line. Building the
// body leaves both result sets past their last row.
bool TFMXEcoTrace::EscalaAbateEcotraceMETODO(db::Query* ADataSet, db::Query* ANotaFiscalDS) {
    return EnviaObjeto(TIntegracao::tiEscalaAbate, &TFMXRecursosAPI::EscalaAbate, "EscalaAbateEcotraceMETODO",
                       [&] { return MontaCorpoEscalaAbate(ADataSet, ANotaFiscalDS); });
}

// Sends the row the caller is standing on; the cursor is not moved.
bool TFMXEcoTrace::AtualizaPesoEcotraceMETODO(db::Query* ADataSet) {
    return EnviaObjeto(TIntegracao::tiAtualizaPeso, &TFMXRecursosAPI::AtualizaPeso, "AtualizaPesoMETODO",
                       [&] { return GeraJSONObjeto(ADataSet, MapaAtualizaPeso()); });
}

// Same as the plain weight update, but its list adds the lot to the members sent.
bool TFMXEcoTrace::AtualizaPesoResgateEcotraceMETODO(db::Query* ADataSet) {
    return EnviaObjeto(TIntegracao::tiPesoResgate, &TFMXRecursosAPI::AtualizaPesoResgate,
                       "AtualizaPesoResgateMETODO",
                       [&] { return GeraJSONObjeto(ADataSet, MapaAtualizaPesoResgate()); });
}

bool TFMXEcoTrace::CancelaPesoEcotraceMETODO(db::Query* ADataSet) {
    return EnviaObjeto(TIntegracao::tiCancelaPeso, &TFMXRecursosAPI::CancelaPeso, "CancelaPesoMETODO", [&] {
        m_method = "POST";
        // The cancellation is for the newest weighing: the last row.
        if (ADataSet)
            ADataSet->last();
        return GeraJSONObjeto(ADataSet, MapaCancelaPeso());
    });
}

// Has no payload. The login is tried up to three times but the request goes out once, and a
// failure of that request raises to the caller instead of returning false.
bool TFMXEcoTrace::CancelaPesoMortoEcotraceMETODO() {
    FIntegracao = TIntegracao::tiCancelaPesoMorto;
    FServico = recurso().CancelaPesoMorto();
    m_method = "POST";
    const QString token = AutenticacaoEcoTraceMETODO();
    if (!token.isEmpty()) {
        m_method = "POST";
        EnviaRecurso(TIntegracao::tiCancelaPesoMorto, &TFMXRecursosAPI::CancelaPesoMorto, token, QString());
        // The answer is left in FMSGRetorno and not logged here; the line opened before the
        // request is closed by the next request, the next log call or the destructor.
        return true;
    }
    // Writes a line only if the service answered with some body; the failed attempts were already
    // logged one by one.
    GravaLogEcoTrace(QStringLiteral("Problema com a geração do Token"), m_lastAuthBody);
    return false;
}

// Looks up one side of one sequence through the bearer transport and its matching login. The
// caller gets the raw JSON answer in ARetorno.
bool TFMXEcoTrace::ConsultaSequencialMETODO_IA(const QDateTime& ADataAbate, const QString& ASequencia,
                                               int ABanda, QString& ARetorno) {
    FIntegracao = TIntegracao::tiConsultaSequencialIA;
    FServico = recurso().ConsultaSequencialIA();
    // Cleared before sending, so a false result never leaves an earlier answer in the caller's
    // variable.
    ARetorno.clear();
    // For sequence 12, side 1 and 3 May 2024 it reads
    // "sequenceNr=12&sideNr=1&slaughterDt=2024-05-03". The same text is logged as what was sent.
    const QString parametros = QStringLiteral("sequenceNr=") + ASequencia + QStringLiteral("&sideNr=") +
                               QString::number(ABanda) + QStringLiteral("&slaughterDt=") +
                               ADataAbate.toString(QStringLiteral("yyyy-MM-dd"));
    const bool enviado = TresTentativas(
        parametros,
        [&](const QString& token) {
            EnviaRecurso(TIntegracao::tiConsultaSequencialIA, &TFMXRecursosAPI::ConsultaSequencialIA, token,
                         parametros, true);
        },
        &TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO_IA);
    if (enviado)
        ARetorno = FMSGRetorno;
    return enviado;
}

} // namespace pcr1::integration
