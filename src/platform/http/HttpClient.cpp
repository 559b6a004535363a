/*
 * Carries out one HTTP exchange with libcurl and turns each outcome into a Response or a
 * TransportError. perform refuses a bad address, an unreadable CA file and bad headers before it
 * opens a connection, then drives the transfer itself through a multi handle. While it runs,
 * libcurl calls onHeader, onBody and onProgress, which share one Sink on perform's stack: the
 * first two collect the answer, the last ends a stalled exchange. The curl result code, together
 * with the Sink's overflow flag, then picks the error kind. What outlives a call is the thread's
 * share handle with its open connections.
 */
#include "platform/http/HttpClient.h"

#include <QFileInfo>
#include <QUrl>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace pcr1::http {

namespace {

void globalInit() {
    // Threads may make their first request at the same moment; call_once lets one of them run the
    // global set-up while the others wait, so no handle is created before it is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Open connections, TLS sessions and name look-ups kept between exchanges of one thread: the next
// request to the same service goes out on the connection left open (or resumes the TLS session)
// instead of paying the handshakes again. Each request still carries all its own headers. One per
// thread, as libcurl does not share connections between threads.
struct ShareDeleter {
    void operator()(CURLSH* s) const { curl_share_cleanup(s); }
};
// Creates the thread's share handle on first use; the thread_local pointer frees it when the
// thread ends. The result is null when curl_share_init failed, and perform then goes on without
// sharing.
CURLSH* threadShare() {
    thread_local std::unique_ptr<CURLSH, ShareDeleter> share([] {
        CURLSH* s = curl_share_init();
        if (s) {
            // The connection pool must live here: perform creates and destroys a multi handle on
            // each call, and a connection kept in that handle's own pool would be closed with it.
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        }
        return s;
    }());
    return share.get();
}

using SteadyClock = std::chrono::steady_clock;

// State of one transfer, handed to the three callbacks as their user pointer. It must stay at the
// same address until the transfer has ended.
struct Sink {
    QByteArray body;
    QByteArray statusLine;
    // Largest body accepted, in bytes. perform sets it from the options; left at 0, the first byte
    // received would count as overflow.
    qint64 limit = 0;
    bool overflow = false;
    // Idle watch: the connect timeout covers the time before the connection is up; after it,
    // any byte either way restarts the clock.
    CURL* curl = nullptr;
    bool https = true;
    std::chrono::milliseconds idle{1000};
    // No byte count equals -1, so the first onProgress call restarts the clock, whatever time went
    // by since the Sink was built.
    curl_off_t lastBytes = -1;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    bool idleExpired = false;
};

// Idle watch, called by libcurl while the transfer runs. It compares the bytes moved both ways
// with the last count seen and aborts once they have stood still for longer than idle. With idle
// at 1000 ms and the last change at 2000 ms, a call at 2950 ms lets the transfer go on and one at
// 3050 ms ends it.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* sink = static_cast<Sink*>(user);
    const auto now = SteadyClock::now();
    curl_off_t connected = 0;
    // Over https the connection counts as up when the TLS handshake is done, over http when TCP
    // has connected. The time reads 0 until then, which keeps the clock restarting and leaves that
    // phase to the connect timeout.
    curl_easy_getinfo(sink->curl, sink->https ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T,
                      &connected);
    const curl_off_t bytes = dlnow + ulnow;
    if (connected == 0 || bytes != sink->lastBytes) {
        sink->lastBytes = bytes;
        sink->lastActivity = now;
        return 0;
    }
    if (now - sink->lastActivity > sink->idle) {
        sink->idleExpired = true;
        return 1; // aborts the transfer
    }
    return 0;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past the limit. With a limit of 4194304
    // and 4194300 bytes held, a block of 4 still fits and one of 10 is refused. Returning less
    // than n makes libcurl stop with CURLE_WRITE_ERROR, and overflow tells perform why.
    if (qint64(sink->body.size()) + qint64(n) > sink->limit) {
        sink->overflow = true;
        return 0; // aborts the transfer
    }
    sink->body.append(data, qsizetype(n));
    sink->lastActivity = SteadyClock::now();
    return n;
}

// A header line is written as it is: a CR or LF would end it and begin another. Only a
// horizontal tab may sit in a value; a name holds no blank or colon either.
bool headerText(const QByteArray& text, bool value) {
    // An empty value passes; an empty name does not.
    if (!value && text.isEmpty())
        return false;
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test;
        // the cast lets accented text in a value through.
        const auto b = static_cast<unsigned char>(ch);
        if ((b < 0x20 && !(value && b == '\t')) || b == 0x7f)
            return false;
        if (!value && (b == ' ' || b == ':'))
            return false;
    }
    return true;
}

// Called once per header line, and the bytes are not zero-terminated, hence the copy with an
// explicit length. Returning anything but n would abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // The last status line wins (an interim "100 Continue" precedes the real one).
    if (line.startsWith("HTTP/"))
        sink->statusLine = line;
    sink->lastActivity = SteadyClock::now();
    return n;
}

// Address as error messages may show it: user name, password and query are removed, since they can
// hold credentials. The path stays.
QString safeUrl(const QString& url) {
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

Response perform(const Request& request, const Options& options) {
    globalInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw TransportError(TransportError::Kind::Other,
                             QStringLiteral("Não foi possível iniciar o cliente HTTP."));
    CURL* c = curl.get();

    const QUrl parsed(request.url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw TransportError(TransportError::Kind::BadUrl,
                             QStringLiteral("Endereço do serviço inválido: %1").arg(safeUrl(request.url)));

    if (!options.caFile.isEmpty() && !QFileInfo(options.caFile).isReadable())
        throw TransportError(TransportError::Kind::Tls,
                             QStringLiteral("Arquivo de certificados (CA) não encontrado ou ilegível: %1")
                                 .arg(options.caFile));

    Sink sink;
    sink.limit = options.maxResponseBytes;
    sink.curl = c;
    sink.https = scheme == QLatin1String("https");
    sink.idle = std::chrono::milliseconds(options.idleTimeoutMs);
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray url = request.url.toUtf8();
    const QByteArray caFile = options.caFile.toLocal8Bit();

    // All headers are checked before the list is built: until the unique_ptr below takes raw, an
    // exception thrown from here would leak the entries already appended.
    for (const auto& h : request.headers) {
        if (!headerText(h.first, false))
            throw TransportError(TransportError::Kind::BadHeader,
                                 QStringLiteral("Cabeçalho HTTP recusado: nome inválido."));
        if (!headerText(h.second, true))
            throw TransportError(
                TransportError::Kind::BadHeader,
                QStringLiteral("Cabeçalho HTTP recusado: o valor de %1 contém caracteres de controle.")
                    .arg(QString::fromLatin1(h.first)));
    }
    curl_slist* raw = nullptr;
    // curl_slist_append copies the string, so the temporary may go at the end of the statement.
    // The list itself is not copied by CURLOPT_HTTPHEADER and has to live until the transfer is
    // over.
    for (const auto& h : request.headers)
        raw = curl_slist_append(raw, QByteArray(h.first + ": " + h.second).constData());
    raw = curl_slist_append(raw, "Expect:"); // no 100-continue round trip
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    if (CURLSH* share = threadShare())
        curl_easy_setopt(c, CURLOPT_SHARE, share);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which act on the whole process and do not
    // suit several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options.totalTimeoutMs));
    // No byte for the idle time (whole seconds, rounded up) ends the exchange.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A second guard beside onProgress, in the whole seconds libcurl takes here: 1000 ms gives 1
    // and 1500 ms gives 2. Rounding down would turn 500 ms into 0, which switches the check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((options.idleTimeoutMs + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being called; VERIFYPEER alone
    // checks only the chain up to a trusted CA.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
    // Progress reports are off by default, and without this line onProgress would not be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    if (request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer; the bytes stay in request.body, which outlives this
        // blocking call. The explicit size lets a body hold zero bytes, as libcurl would otherwise
        // measure it with strlen.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    } else if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // Replaces only the method word. Setting the body fields below is what makes libcurl send
        // a body with it.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.constData());
        if (!request.body.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        }
    }

    // Driven by hand so the idle watch runs every few tens of milliseconds, not once a second.
    CURLcode rc = CURLE_OK;
    {
        CURLM* multi = curl_multi_init();
        if (!multi)
            throw TransportError(TransportError::Kind::Other,
                                 QStringLiteral("Não foi possível iniciar o cliente HTTP."));
        curl_multi_add_handle(multi, c);
        int running = 1;
        while (running) {
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            // Waits for socket activity, at most 50 ms, so that perform, and with it the idle
            // check, runs again even when the server is silent.
            if (running)
                curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        }
        int queued = 0;
        // The transfer's result arrives as a message of the multi handle. It has to be read before
        // the handle is removed, because the message does not survive that.
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == c)
                rc = msg->data.result;
        curl_multi_remove_handle(multi, c);
        curl_multi_cleanup(multi);
    }
    // The error buffer often holds more detail than the fixed text for the code, but it can be
    // left empty.
    const QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    switch (rc) {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        throw TransportError(TransportError::Kind::Connect, QStringLiteral("Socket Error: %1").arg(detail));
    // Shared by the connect timeout, the total timeout and the low-speed guard. A connection time
    // still at 0 shows that the connection never came up, which chooses the message. Plain http
    // has no TLS time, so its TCP time is asked for instead.
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(c, CURLINFO_APPCONNECT_TIME_T, &connected);
        if (connected == 0 && scheme == QLatin1String("http"))
            curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
        if (connected == 0)
            throw TransportError(TransportError::Kind::Timeout,
                                 QStringLiteral("Tempo esgotado ao conectar ao serviço (%1 ms).")
                                     .arg(options.connectTimeoutMs));
        throw TransportError(TransportError::Kind::Timeout,
                             QStringLiteral("Tempo esgotado aguardando a resposta do serviço."));
    }
    // onProgress is the one callback here that ends a transfer with this code, and it does so only
    // when the idle time has run out.
    case CURLE_ABORTED_BY_CALLBACK:
        throw TransportError(TransportError::Kind::Timeout,
                             QStringLiteral("Tempo esgotado aguardando a resposta do serviço."));
    case CURLE_GOT_NOTHING:
        throw TransportError(TransportError::Kind::Other,
                             QStringLiteral("O serviço encerrou a conexão sem responder."));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
        throw TransportError(TransportError::Kind::Tls,
                             QStringLiteral("Falha na conexão segura com o serviço: %1").arg(detail));
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        throw TransportError(TransportError::Kind::BadUrl,
                             QStringLiteral("Endereço do serviço inválido: %1").arg(safeUrl(request.url)));
    case CURLE_WRITE_ERROR:
        if (sink.overflow)
            throw TransportError(TransportError::Kind::TooLarge,
                                 QStringLiteral("A resposta do serviço excede o tamanho máximo de %1 bytes.")
                                     .arg(options.maxResponseBytes));
        [[fallthrough]];
    default:
        throw TransportError(TransportError::Kind::Other,
                             QStringLiteral("Falha na comunicação com o serviço: %1").arg(detail));
    }

    Response r;
    // curl_easy_getinfo writes this value through a pointer to long, so it cannot be read straight
    // into the int field.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = int(status);
    long connects = 0;
    // Counts the connections opened for this transfer: 0 means that one from the pool was reused.
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
    r.newConnection = connects > 0;
    r.statusLine = sink.statusLine;
    r.body = std::move(sink.body);
    return r;
}

} // namespace pcr1::http
