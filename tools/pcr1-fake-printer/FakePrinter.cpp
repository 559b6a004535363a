/*
 * Plays a ZPL printer on a loopback port with one background thread that polls the listening
 * socket together with its clients. Bytes gather per connection; each "~HS" found in them is cut
 * out and handled according to the current state, and what is left when the peer closes becomes a
 * label. Finished labels and the callback share m_mutex, while the state, the stop flag and the
 * query count are atomics that other threads may touch at any time. The destructor must stop and
 * join the thread before it closes the listening socket.
 */
#include "FakePrinter.h"

#include <QThread>

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Named {
    const char* name;
    FakePrinter::State state;
};
// Keep the rows in the order of the State enum: the program's start message indexes stateNames()
// with int(state), so Paused, value 4, has to find "pausa" at index 4.
const Named kNames[] = {
    {"pronto", FakePrinter::State::Ready},      {"sem-etiquetas", FakePrinter::State::NoLabels},
    {"sem-fita", FakePrinter::State::NoRibbon}, {"cabeca-aberta", FakePrinter::State::HeadOpen},
    {"pausa", FakePrinter::State::Paused},      {"buffer-cheio", FakePrinter::State::BufferFull},
    {"mudo", FakePrinter::State::Silent},       {"lixo", FakePrinter::State::Garbage},
    {"derruba", FakePrinter::State::Drops},
};

// With SO_LINGER on and a zero timeout, close() sends a reset instead of an orderly end, so the
// peer sees a connection error and not a plain end of file.
void dropHard(int fd) {
    linger l{1, 0}; // reset, as a printer switched off mid-label
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

} // namespace

// Surrounding blanks and case are ignored, so " PAUSA " gives Paused. An empty or unknown name
// gives nullopt, and the callers then leave the printer's state alone.
std::optional<FakePrinter::State> FakePrinter::stateFromName(const QString& name) {
    for (const Named& n : kNames)
        if (name.trimmed().compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.state;
    return std::nullopt;
}

QStringList FakePrinter::stateNames() {
    QStringList names;
    for (const Named& n : kNames)
        names << QLatin1String(n.name);
    return names;
}

// Builds three frames, each between STX and ETX and ended by CR LF, in which just five flags
// depend on the state. NoLabels, for example, makes the first frame
// "030,1,0,1218,000,0,0,0,000,0,0,0". Silent and Drops would read like Ready here, but run()
// handles both before it asks for an answer.
QByteArray FakePrinter::hostStatus(State s) {
    if (s == State::Garbage)
        return QByteArrayLiteral("?ERRO 42\r\n\x02ZZZ,?\x03\r\n");
    const char* paper = s == State::NoLabels ? "1" : "0";
    const char* pause = s == State::Paused ? "1" : "0";
    const char* full = s == State::BufferFull ? "1" : "0";
    const char* head = s == State::HeadOpen ? "1" : "0";
    const char* ribbon = s == State::NoRibbon ? "1" : "0";
    // "\x02" stands apart from "030," because a hex escape swallows every hex digit after it.
    // Starting with a QByteArray makes each + a concatenation.
    return QByteArray("\x02"
                      "030,") +
           paper + ',' + pause + ",1218,000," + full +
           ",0,0,000,0,0,0\x03\r\n\x02"
           "001,0," +
           head + ',' + ribbon +
           ",0,2,6,0,00000000,1,000\x03\r\n\x02"
           "1234,0\x03\r\n";
}

// If bind or listen fails, m_listen stays -1 and no thread starts; the caller learns of it through
// listening().
FakePrinter::FakePrinter(quint16 port, State state) : m_state(state) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    // With port 0 the kernel picks the port, so the real number is read back from the socket.
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, because run() uses m_listen as soon as it begins.
    m_thread = std::thread([this] { run(); });
}

FakePrinter::~FakePrinter() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

void FakePrinter::onLabel(std::function<void(const QByteArray&)> f) {
    std::lock_guard lock(m_mutex);
    m_onLabel = std::move(f);
}

std::vector<QByteArray> FakePrinter::labels() const {
    std::lock_guard lock(m_mutex);
    return m_labels;
}

// Looks every 10 ms and gives up after ms. On a timeout it returns what has arrived, which may be
// fewer than count, so callers must check the size.
std::vector<QByteArray> FakePrinter::waitForLabels(size_t count, int ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (labels().size() >= count)
            break;
        QThread::msleep(10);
    }
    return labels();
}

void FakePrinter::run() {
    std::map<int, QByteArray> clients; // socket -> label data so far
    while (!m_stop) {
        // Rebuilt on each pass: entry 0 is the listener and the clients follow from 1, which is
        // why the loop below starts there.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const auto& [fd, data] : clients)
            fds.push_back({fd, POLLIN, 0});
        // The 50 ms limit bounds how long the destructor waits for the thread to notice m_stop.
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            // Creates an empty entry; the new socket is polled from the next pass on, as fds was
            // filled before it existed.
            if (fd >= 0)
                clients[fd];
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const int fd = fds[i].fd;
            QByteArray& data = clients[fd];
            char buf[65536];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0 && m_state == State::Drops) {
                dropHard(fd);
                clients.erase(fd);
                continue;
            }
            if (n > 0) {
                data.append(buf, n);
                qsizetype at;
                // Searches everything gathered so far, so a query split between two reads, "~H"
                // and then "S", is found once its end arrives. Queries are counted even in the
                // Silent state.
                while ((at = data.indexOf("~HS")) >= 0) {
                    data.remove(at, 3);
                    ++m_queries;
                    if (m_state == State::Silent)
                        continue;
                    // MSG_NOSIGNAL keeps a peer that has already gone from ending the process with
                    // SIGPIPE.
                    const QByteArray answer = hostStatus(m_state);
                    (void)!::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
                }
                continue;
            }
            ::close(fd);
            // Copied before the erase below, since data refers to the map entry. A connection that
            // leaves only blanks, such as a pure status query, makes no label; otherwise the bytes
            // are kept untrimmed.
            const QByteArray label = data.trimmed().isEmpty() ? QByteArray() : data;
            clients.erase(fd);
            if (label.isEmpty())
                continue;
            // The callback is copied under the lock but called after its release, so it can itself
            // call labels() or onLabel() without a deadlock.
            std::function<void(const QByteArray&)> notify;
            {
                std::lock_guard lock(m_mutex);
                m_labels.push_back(label);
                notify = m_onLabel;
            }
            if (notify)
                notify(label);
        }
    }
    // Connections still open at the stop are closed, and their unfinished data does not become a
    // label.
    for (const auto& [fd, data] : clients)
        ::close(fd);
}
