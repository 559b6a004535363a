/*
 * Turns a printer port name into an output session and sends raw bytes through it. resolvePort
 * follows the settings map to a CUPS queue, a device or file, a network printer or nothing, and
 * prepareOutput builds the matching PrinterOutput without opening it. The caller then uses open,
 * write and close, in that order. Failures leave as a PrintError that carries the failed stage and
 * an operator text. The destructors clean up an abandoned session silently, so errors at the end
 * of a job show only through close.
 */
#include "platform/print/PrinterOutput.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pcr1::print {

namespace {

// The error number is a parameter so that a caller can pass one of its own, as PathOutput::write
// does with EIO.
QString sysError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// --- Raw job on the default CUPS destination -------------------------------------------------

class SpoolOutput final : public PrinterOutput {
public:
    SpoolOutput(const QString& port, QByteArray destination)
        : PrinterOutput(port), m_dest(std::move(destination)) {}
    // A job created but not finished is cancelled, so a label cut short by an exception does not
    // stay in the queue. The open document is finished first, to end the data request before the
    // cancel request is sent. Results are ignored because a destructor must not throw.
    ~SpoolOutput() override {
        if (m_job > 0 && !m_finished) {
            if (m_docOpen)
                cupsFinishDocument(CUPS_HTTP_DEFAULT, m_dest.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_dest.constData(), m_job, 0);
        }
    }

    // Creates the job, then starts its document. If the second step fails, m_job is set and
    // m_docOpen still false, so the destructor cancels the job without finishing a document.
    void open() override {
        m_job = cupsCreateJob(CUPS_HTTP_DEFAULT, m_dest.constData(), "etiqueta", 0, nullptr);
        if (m_job <= 0)
            throw PrintError(PrintError::Stage::Open,
                             QStringLiteral("A impressora %1 recusou o trabalho de impressão: %2")
                                 .arg(QString::fromUtf8(m_dest), QString::fromUtf8(cupsLastErrorString())));
        // CUPS_FORMAT_RAW has the bytes passed on unfiltered, and the final 1 marks the job's last
        // document. HTTP_STATUS_CONTINUE is the answer that lets the data follow.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_dest.constData(), m_job, "etiqueta", CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE)
            throw PrintError(PrintError::Stage::Open,
                             QStringLiteral("A impressora %1 não aceitou os dados do trabalho: %2")
                                 .arg(QString::fromUtf8(m_dest), QString::fromUtf8(cupsLastErrorString())));
        m_docOpen = true;
    }
    bool started() const override { return m_docOpen; }

    void write(const QByteArray& bytes) override {
        if (!m_docOpen)
            return;
        // An empty array counts as written without a call to CUPS.
        if (!bytes.isEmpty() && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(),
                                                     size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
            throw PrintError(PrintError::Stage::Write,
                             QStringLiteral("Falha ao enviar dados à impressora %1: %2")
                                 .arg(QString::fromUtf8(m_dest), QString::fromUtf8(cupsLastErrorString())));
    }

    void close() override {
        if (!m_docOpen || m_finished)
            return;
        // Set before the call, so that after a failed finish the destructor neither finishes the
        // document again nor cancels the job.
        m_finished = true;
        // IPP success codes run from 0 to IPP_STATUS_OK_CONFLICTING (2), so ignored or conflicting
        // attributes still count as success.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, m_dest.constData()) > IPP_STATUS_OK_CONFLICTING)
            throw PrintError(PrintError::Stage::Close,
                             QStringLiteral("A impressora %1 não concluiu o trabalho: %2")
                                 .arg(QString::fromUtf8(m_dest), QString::fromUtf8(cupsLastErrorString())));
    }

private:
    QByteArray m_dest;
    int m_job = 0;
    // Stays true after close; m_finished tells a finished document from one still taking data.
    bool m_docOpen = false;
    bool m_finished = false;
};

// Gives an empty name when there is no default destination, which prepareOutput turns into an
// error.
QByteArray defaultDestination() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QByteArray name;
    // A null name asks for the default. The result points into dests, so its name is copied before
    // the list is freed.
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests))
        name = QByteArray(d->name);
    cupsFreeDests(n, dests);
    return name;
}

// --- Device or file ---------------------------------------------------------------------------

class PathOutput final : public PrinterOutput {
public:
    PathOutput(const QString& port, QString path, Timeouts t)
        : PrinterOutput(port), m_path(std::move(path)), m_timeouts(t) {}
    ~PathOutput() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void open() override {
        const QByteArray p = QFile::encodeName(m_path);
        struct stat st {};
        // stat follows symbolic links, so a link to a character device counts as a device.
        // Whatever is not a character device gets the file flags.
        const bool device = ::stat(p.constData(), &st) == 0 && S_ISCHR(st.st_mode);
        // A printer that is off can block a device write for ever: devices are written
        // without blocking and waited for with a limit.
        const int flags = device ? (O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)
                                 : (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
        // A file is emptied at each open and so holds only the latest session. O_NOCTTY keeps a
        // serial line from becoming the controlling terminal of the process.
        m_fd = ::open(p.constData(), flags, 0666);
        if (m_fd < 0)
            throw PrintError(PrintError::Stage::Open,
                             QStringLiteral("Não foi possível abrir %1: %2").arg(m_path, sysError(errno)));
    }

    void write(const QByteArray& bytes) override {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            // The system may take only part of the data: of 10000 bytes it may accept 4096, and
            // the loop goes on from there with 5904 left.
            const ssize_t n = ::write(m_fd, data, size_t(left));
            if (n > 0) {
                data += n;
                left -= n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd pfd{m_fd, POLLOUT, 0};
                // The limit starts anew at each wait, so it bounds one stall and not the whole
                // transfer. With 10000 ms, a slow printer that takes some bytes every 8 s is not
                // cut off.
                const int r = ::poll(&pfd, 1, m_timeouts.writeMs);
                if (r > 0 && !(pfd.revents & (POLLERR | POLLHUP)))
                    continue;
                throw PrintError(PrintError::Stage::Write,
                                 r == 0
                                     ? QStringLiteral("A impressora em %1 não aceitou os dados em %2 s "
                                                      "(desligada, sem papel ou desconectada?).")
                                           .arg(m_path)
                                           .arg(m_timeouts.writeMs / 1000.0)
                                     : QStringLiteral("A impressora em %1 não está disponível.").arg(m_path));
            }
            // A write that returns 0 sets no errno, so EIO is reported in its place.
            throw PrintError(
                PrintError::Stage::Write,
                QStringLiteral("Falha ao gravar em %1: %2").arg(m_path, sysError(n < 0 ? errno : EIO)));
        }
    }

    void close() override {
        if (m_fd < 0)
            return;
        // The member is cleared before the call, so the destructor cannot close the same number
        // twice, even when this method throws.
        const int fd = m_fd;
        m_fd = -1;
        // Linux releases the descriptor even when close is interrupted, so EINTR is no failure and
        // the call must not be repeated.
        if (::close(fd) != 0 && errno != EINTR)
            throw PrintError(PrintError::Stage::Close,
                             QStringLiteral("Falha ao fechar %1: %2").arg(m_path, sysError(errno)));
    }

private:
    QString m_path;
    Timeouts m_timeouts;
    int m_fd = -1;
};

// --- Raw network printer (port 9100 kind) -------------------------------------------------------

class TcpOutput final : public PrinterOutput {
public:
    TcpOutput(const QString& port, QString host, quint16 tcpPort, Timeouts t)
        : PrinterOutput(port), m_host(std::move(host)), m_tcpPort(tcpPort), m_timeouts(t) {}
    // Drops unsent bytes instead of waiting for them; only close waits for delivery to the system.
    ~TcpOutput() override { m_socket.abort(); }

    void open() override {
        m_socket.connectToHost(m_host, m_tcpPort);
        // The blocking wait lets the session work without a running event loop.
        if (!m_socket.waitForConnected(m_timeouts.connectMs)) {
            const QString why =
                m_socket.error() == QAbstractSocket::SocketTimeoutError
                    ? QStringLiteral("não respondeu em %1 s").arg(m_timeouts.connectMs / 1000.0)
                    : m_socket.errorString();
            m_socket.abort();
            throw PrintError(
                PrintError::Stage::Open,
                QStringLiteral("A impressora de rede %1 (porta %2) %3.").arg(where(), port(), why));
        }
    }

    // QTcpSocket::write only fills the socket's own buffer, and the loop then pushes it out. Each
    // wait ends as soon as some bytes have gone, so writeMs limits a stall and not the whole
    // transfer.
    void write(const QByteArray& bytes) override {
        if (m_socket.write(bytes) != bytes.size())
            fail(PrintError::Stage::Write);
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(m_timeouts.writeMs))
                fail(PrintError::Stage::Write);
    }

    void close() override {
        // After fail() has aborted the socket, closing does nothing and raises no second error.
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return;
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(m_timeouts.writeMs))
                fail(PrintError::Stage::Close);
        m_socket.disconnectFromHost();
        // The state is checked because the disconnect may already be complete. The result of the
        // wait is ignored, since by now the bytes have left the socket's buffer; abort then ends a
        // connection still lingering.
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(m_timeouts.writeMs);
        m_socket.abort();
    }

private:
    QString where() const { return m_host + QLatin1Char(':') + QString::number(m_tcpPort); }
    [[noreturn]] void fail(PrintError::Stage stage) {
        // The reason is read before the socket is aborted, while it still describes the failed
        // operation.
        const QString why =
            m_socket.error() == QAbstractSocket::SocketTimeoutError
                ? QStringLiteral("não aceitou os dados em %1 s").arg(m_timeouts.writeMs / 1000.0)
                : m_socket.errorString();
        m_socket.abort();
        throw PrintError(stage, QStringLiteral("A impressora de rede %1 %2.").arg(where(), why));
    }

    QString m_host;
    quint16 m_tcpPort;
    Timeouts m_timeouts;
    QTcpSocket m_socket;
};

// --- A device name with no mapping -------------------------------------------------------------

class UnmappedOutput final : public PrinterOutput {
public:
    UnmappedOutput(const QString& port, QString device) : PrinterOutput(port), m_device(std::move(device)) {}
    // The missing mapping is reported here and not by prepareOutput, so it reaches the caller as a
    // failure of the Open stage. The text names the settings line to add: for the mapped device if
    // there is one, otherwise for the port itself.
    void open() override {
        if (!m_device.isEmpty())
            throw PrintError(PrintError::Stage::Open,
                             QStringLiteral("Problemas ao abrir a porta %1 da impressora ! A porta está "
                                            "mapeada para %2, que não está mapeada na seção [Ports] do "
                                            "pcr1.ini (ex.: %2=/dev/usb/lp0 ou %2=tcp://10.0.0.5:9100).")
                                 .arg(port(), m_device));
        throw PrintError(PrintError::Stage::Open,
                         QStringLiteral("Problemas ao abrir a porta %1 da impressora ! A porta não está "
                                        "mapeada na seção [Ports] do pcr1.ini (ex.: %1=/dev/usb/lp0 ou "
                                        "%1=tcp://10.0.0.5:9100).")
                             .arg(port()));
    }
    void write(const QByteArray&) override {}
    void close() override {}

private:
    QString m_device; // the device name the port is mapped to, when it is
};

// A name the plant's other workstations know as a device (PRN, LPT1, COM3): on this computer it is
// no path, only a name the settings may map in turn.
bool isDosDeviceName(const QString& name) {
    // The anchors demand the whole name: "LPT1" and "com3" match, "/dev/LPT1" does not.
    static const QRegularExpression device(QStringLiteral("^(PRN|LPT[0-9]+|COM[0-9]+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

} // namespace

// The order of the checks matters. The map comes first, so even kSpoolPort can be redirected; then
// come the spool, a typed path and, for the rest, Unmapped.
PortTarget resolvePort(const QString& port, const PortMap& map) {
    PortTarget t;
    if (port.trimmed().isEmpty())
        throw PrintError(PrintError::Stage::Prepare, QStringLiteral("Porta da impressora não informada."));
    // QMap lookups are case-sensitive, hence the scan. Of two keys that differ only in case, the
    // first in key order wins.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().compare(port, Qt::CaseInsensitive) != 0)
            continue;
        const QString target = it.value().trimmed();
        if (isDosDeviceName(target)) {
            // TSPRN=LPT4 leads where LPT4 leads; without a mapping of its own LPT4 is no file here.
            PortMap rest = map;
            // Dropping the entry just used makes the recursion end. With LPT1=LPT2 and LPT2=LPT1,
            // the second step finds an empty map and the result is Unmapped.
            rest.remove(it.key());
            PortTarget next = resolvePort(target, rest);
            // Only the innermost step fills the name. For TSPRN=LPT4 and LPT4=LPT1, path becomes
            // LPT1, the name that lacks a mapping.
            if (next.kind == PortTarget::Kind::Unmapped && next.path.isEmpty())
                next.path = target;
            return next;
        }
        if (target.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
            const QUrl url(target);
            if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
                throw PrintError(PrintError::Stage::Prepare,
                                 QStringLiteral("Endereço da impressora de rede inválido para a porta %1: %2")
                                     .arg(port, target));
            t.kind = PortTarget::Kind::Tcp;
            t.host = url.host();
            t.tcpPort = quint16(url.port());
            return t;
        }
        if (target.startsWith(QLatin1String("cups:"), Qt::CaseInsensitive)) {
            QString queue = target.mid(5);
            while (queue.startsWith(QLatin1Char('/')))
                queue.remove(0, 1);
            if (queue.trimmed().isEmpty())
                throw PrintError(
                    PrintError::Stage::Prepare,
                    QStringLiteral("Fila CUPS não informada para a porta %1: %2").arg(port, target));
            t.kind = PortTarget::Kind::Spool;
            t.queue = queue.trimmed();
            return t;
        }
        if (target.isEmpty())
            throw PrintError(PrintError::Stage::Prepare,
                             QStringLiteral("A porta %1 está mapeada para um destino vazio.").arg(port));
        // The kind is already Path by default. A mapped target needs no "/" to be taken as a file,
        // unlike an unmapped port name.
        t.path = target;
        return t;
    }
    // The spool, unless the settings send it elsewhere (a demo, or a plant without CUPS).
    if (port == QLatin1String(kSpoolPort)) {
        t.kind = PortTarget::Kind::Spool;
        return t;
    }
    // A null character would cut the path short in the C calls that open it.
    if (port.contains(QChar(0)))
        throw PrintError(PrintError::Stage::Prepare, QStringLiteral("Porta da impressora inválida."));
    // A path typed by whoever set the station up is that file; a bare device name is not.
    if (port.contains(QLatin1Char('/'))) {
        t.path = port;
        return t;
    }
    t.kind = PortTarget::Kind::Unmapped;
    return t;
}

std::unique_ptr<PrinterOutput> prepareOutput(const QString& port, const PortMap& map,
                                             const Timeouts& timeouts) {
    const PortTarget t = resolvePort(port, map);
    switch (t.kind) {
    case PortTarget::Kind::Spool: {
        if (!t.queue.isEmpty())
            return std::make_unique<SpoolOutput>(port, t.queue.toUtf8());
        // Looked up now, so a missing default shows up in the Prepare stage, before any job
        // exists.
        const QByteArray dest = defaultDestination();
        if (dest.isEmpty())
            throw PrintError(PrintError::Stage::Prepare,
                             QStringLiteral("Nenhuma impressora padrão definida no sistema (CUPS): %1")
                                 .arg(QString::fromUtf8(cupsLastErrorString())));
        return std::make_unique<SpoolOutput>(port, dest);
    }
    case PortTarget::Kind::Tcp:
        return std::make_unique<TcpOutput>(port, t.host, t.tcpPort, timeouts);
    case PortTarget::Kind::Unmapped:
        // For an unmapped port, path holds a device name or nothing, and is not a file to open.
        return std::make_unique<UnmappedOutput>(port, t.path);
    case PortTarget::Kind::Path:
        break;
    }
    return std::make_unique<PathOutput>(port, t.path, timeouts);
}

} // namespace pcr1::print
