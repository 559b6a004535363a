#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <stdexcept>

namespace pcr1::http {

// What reaching the server failed with. `kind` lets callers word the operator text; the
// message never carries request headers or bodies (they may hold credentials).
class TransportError : public std::runtime_error {
public:
    enum class Kind { Connect, Timeout, Tls, BadUrl, BadHeader, TooLarge, Other };
    TransportError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}
    Kind kind() const noexcept { return m_kind; }
    const QString& message() const noexcept { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

struct Request {
    QByteArray method = "GET"; // "GET" or "POST"
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct Response {
    int status = 0;
    QByteArray statusLine; // "HTTP/1.1 500 Internal Server Error"
    QByteArray body;
    bool newConnection = true; // false: went out on a connection an earlier exchange left open
    bool ok() const { return status >= 200 && status <= 299; }
};

struct Options {
    int connectTimeoutMs = 1000; // TCP connect and TLS handshake
    int idleTimeoutMs = 1000;    // longest stretch without a byte from the server
    int totalTimeoutMs = 30000;  // cap for a server that drips bytes forever
    qint64 maxResponseBytes = 4 * 1024 * 1024;
    QString caFile; // empty: the system's trust store
};

// One blocking HTTPS exchange, on a connection an earlier exchange of the thread left open to the
// same server when there is one. Redirections are not followed; any status comes back as a
// Response. Failing to reach the server, a timeout, a refused certificate or an oversized
// answer raise TransportError, and so does a header name or value holding a control character
// (a value taken from a service's answer could otherwise add headers of its own): nothing is sent.
Response perform(const Request& request, const Options& options);

} // namespace pcr1::http
