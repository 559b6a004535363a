/*
 * Supplies the surroundings the label tests run in: a database in memory behind a session object,
 * a folder that plays the workstation, and a TCP printer. Workstation switches the process's
 * current folder and settings file, so it has to exist before ports are used, and it resets both
 * on destruction. TcpSink takes connections on its own thread and hands finished ones to the test
 * through a list guarded by a mutex.
 */
#include "LabelsTestSupport.h"

#include "library/LibrarySettings.h"
#include "library/U_Global_Library.h"
#include "platform/db/Query.h"
#include "tests/fixtures/HostDb.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pcr1::labels::test {

// The login parameters are set before the database is opened, and the company is chosen after it.
// The database lives in memory, so each object starts from a new one.
LabelsDb::LabelsDb() : m_session(std::make_unique<TGlobal_Library>()) {
    db::Connection& c = m_session->DBXConnection;
    c.setParam(QStringLiteral("User_Name"), QStringLiteral(" operador "));
    c.setParam(QStringLiteral("Default Company"), QStringLiteral("1"));
    fixtures::openHostDb(c, QStringLiteral(":memory:"));
    m_session->SetEmpresa(1);
}

LabelsDb::~LabelsDb() = default;

db::Connection& LabelsDb::conn() {
    return m_session->DBXConnection;
}

// Built on the first call and shared by all tests of the process, so whatever state it holds
// carries over from one test to the next.
PrinterSink& stationPrinter() {
    static PrinterSink sink;
    return sink;
}

void LabelsDb::exec(const QString& sql, const std::vector<db::Bind>& binds) {
    db::execute(conn(), sql, binds);
}

Value LabelsDb::value(const QString& sql, const std::vector<db::Bind>& binds) {
    return db::selectValue(conn(), sql, binds);
}

void LabelsDb::registration(double id, const QDate& day, int sequence, const QString& cracha) {
    fixtures::Builder b(conn());
    // The purchase order and the lot are inserted on the first call only, with fixed ids of 1. The
    // lot therefore keeps the day of the first registration, even if later ones pass another day.
    if (!m_lot) {
        b.insert(QStringLiteral("VEXOR_PEC.ORDEM_COMPRA_GADO"),
                 {{"ID_ORDEM_COMPRA_GADO", 1}, {"CODIGO_EMPRESA", 1}});
        b.insert(QStringLiteral("VEXOR_PEC.LOTE_ABATE"),
                 {{"ID_LOTE_ABATE", 1}, {"ID_ORDEM_COMPRA_GADO", 1}, {"DATA", Value(day)}});
        m_lot = true;
    }
    b.insert(QStringLiteral("VEXOR_PEC.REGISTRO_ABATE"), {{"ID_REGISTRO_ABATE", Value(id)},
                                                          {"DATA_ABATE", Value(day)},
                                                          {"CODIGO_EMPRESA", 1},
                                                          {"CRACHA", cracha},
                                                          {"ID_LOTE_ABATE", 1},
                                                          {"SEQUENCIA_ABATE", sequence}});
}

Workstation::Workstation(const QStringList& portLines, bool mapDevicesToFiles) {
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    QFile ini(m_dir.filePath(QStringLiteral("pcr1.ini")));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write("[Ports]\n");
        for (const QString& l : portLines)
            ini.write(l.toUtf8() + "\n");
        if (mapDevicesToFiles) {
            for (const char* name : {"PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "ETIQUETA"}) {
                const QString n = QString::fromLatin1(name);
                // A caller's own line wins over the default file. The part before "=" is compared
                // trimmed and without case, so "lpt1 = x" keeps the LPT1 default from being
                // written.
                bool named = false;
                for (const QString& l : portLines)
                    named = named ||
                            l.section(QLatin1Char('='), 0, 0).trimmed().compare(n, Qt::CaseInsensitive) == 0;
                if (!named)
                    ini.write((n + QLatin1Char('=') + m_dir.filePath(n) + QLatin1Char('\n')).toUtf8());
            }
        }
    }
    // Closing flushes the lines to disk before the settings are pointed at the file.
    ini.close();
    LibrarySettings::setFilePathOverride(ini.fileName());
}

// Runs before m_dir is destroyed, so the process has left the folder by then.
Workstation::~Workstation() {
    LibrarySettings::setFilePathOverride(QString());
    QDir::setCurrent(m_oldCwd);
}

QByteArray Workstation::read(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Workstation::exists(const QString& name) const {
    return QFile::exists(path(name));
}

// Listens on the loopback address only. Port 0 lets the system pick a free one, which getsockname
// then reads back for the URL.
TcpSink::TcpSink(bool reads) : m_reads(reads) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_listen, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    if (!m_reads) {
        // A printer that takes the connection but no data: the smallest buffers fill at once.
        int small = 4096;
        ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    // Started last, because run() uses the socket and m_reads straight away.
    m_thread = std::thread([this] { run(); });
}

TcpSink::~TcpSink() {
    // The thread sees the flag within about 50 ms, the timeout of its polls. The sockets are
    // closed only after the join, when nothing uses them or m_open any more.
    m_stop = true;
    m_thread.join();
    for (int fd : m_open)
        ::close(fd);
    ::close(m_listen);
}

// Serves one connection at a time and stores its data as one entry once the peer has closed, so
// entries follow the order of connections.
void TcpSink::run() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        if (!m_reads) {
            // Kept open and unread, so the sender meets a stalled printer and not a closed
            // connection.
            m_open.push_back(fd);
            continue;
        }
        QByteArray data;
        char buf[65536];
        while (!m_stop) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // Zero means the peer has finished and a negative value is an error; either way the
            // data read so far is stored.
            if (n <= 0)
                break;
            data.append(buf, n);
        }
        ::close(fd);
        std::lock_guard lock(m_mutex);
        m_received.push_back(data);
    }
}

// Returns as soon as count entries are there, or at the timeout with whatever has come, so callers
// must check the size.
std::vector<QByteArray> TcpSink::waitFor(size_t count, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        {
            // The inner block releases the lock before the sleep; otherwise run() could hardly add
            // anything.
            std::lock_guard lock(m_mutex);
            if (m_received.size() >= count)
                return m_received;
        }
        QThread::msleep(10);
    }
    std::lock_guard lock(m_mutex);
    return m_received;
}

} // namespace pcr1::labels::test
