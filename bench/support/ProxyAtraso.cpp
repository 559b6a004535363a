/*
 * Accepts loopback connections and relays each one to the target port through two Sentido records,
 * one per direction, with a reader and a writer thread apiece. The reader counts the bytes, stamps
 * the chunk with a departure time and queues it; the writer waits for that time and sends. End of
 * input travels the same way: the reader sets fim, the writer empties the queue and then shuts its
 * sending side. The acceptor thread adds the records to m_sentidos, which the destructor walks
 * once that thread is joined.
 */
#include "ProxyAtraso.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <string>

namespace pcr1::bench {

using Relogio = std::chrono::steady_clock;

// One direction of one connection: a reader stamps each chunk with when it may leave, a writer
// sends it then. Bytes keep their order; only their time moves.
struct ProxyAtraso::Sentido {
    int origem = -1, destino = -1;
    bool paraServidor = false;
    // Guards fila and fim, which both threads touch; cv tells the writer that one of them has
    // changed.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::pair<Relogio::time_point, std::string>> fila;
    bool fim = false;
    std::thread leitor, escritor;
};

namespace {
// Without TCP_NODELAY the kernel could hold small writes back for an acknowledgement and add delay
// beyond the configured one.
void semNagle(int fd) {
    int um = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
}
} // namespace

ProxyAtraso::ProxyAtraso(int portaDestino) : m_destino(portaDestino) {
    m_escuta = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one, which getsockname then reads back for
    // porta().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (m_escuta < 0 || bind(m_escuta, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
        listen(m_escuta, 16) != 0 || getsockname(m_escuta, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        throw std::runtime_error("proxy: cannot listen on loopback");
    m_porta = ntohs(a.sin_port);
    m_aceitador = std::thread([this] { aceitar(); });
}

ProxyAtraso::~ProxyAtraso() {
    // The acceptor's poll times out after 50 ms, so it soon sees m_parar; once it is joined,
    // m_sentidos no longer grows.
    m_parar = true;
    m_aceitador.join();
    close(m_escuta);
    for (auto& s : m_sentidos) {
        // Makes a reader blocked in read() return, so that it can be joined below.
        shutdown(s->origem, SHUT_RDWR);
        {
            std::lock_guard l(s->mutex);
            s->fim = true;
        }
        s->cv.notify_all();
    }
    for (auto& s : m_sentidos) {
        s->leitor.join();
        s->escritor.join();
    }
    // Each socket is origem of one direction and destino of the other, so this closes it once, and
    // after the joins no thread still uses it.
    for (auto& s : m_sentidos)
        close(s->origem);
}

void ProxyAtraso::aceitar() {
    while (!m_parar) {
        pollfd p{m_escuta, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int cliente = accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
        if (cliente < 0)
            continue;
        const int servidor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(m_destino));
        if (servidor < 0 || connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(cliente);
            if (servidor >= 0)
                close(servidor);
            continue;
        }
        semNagle(cliente);
        semNagle(servidor);
        std::lock_guard l(m_mutex);
        for (bool paraServidor : {true, false}) {
            auto s = std::make_unique<Sentido>();
            s->origem = paraServidor ? cliente : servidor;
            s->destino = paraServidor ? servidor : cliente;
            s->paraServidor = paraServidor;
            // Moving the unique_ptr into the vector leaves the Sentido where it is, so sp stays
            // valid for both threads.
            Sentido* sp = s.get();
            sp->leitor = std::thread([this, sp] {
                char buf[65536];
                for (;;) {
                    const ssize_t n = read(sp->origem, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    if (sp->paraServidor) {
                        m_paraServidor += n;
                        // exchange(false) lets the first chunk after the server spoke count and no
                        // other: three client chunks in a row add one trip.
                        if (m_servidorFalouPorUltimo.exchange(false))
                            ++m_idasEVoltas;
                    } else {
                        m_paraCliente += n;
                        m_servidorFalouPorUltimo = true;
                    }
                    // A 40 ms round trip sets m_metadeUs to 20000, so the chunk may leave 20 ms
                    // from now.
                    const auto sai = Relogio::now() + std::chrono::microseconds(m_metadeUs.load());
                    std::lock_guard g(sp->mutex);
                    sp->fila.emplace_back(sai, std::string(buf, size_t(n)));
                    sp->cv.notify_one();
                }
                std::lock_guard g(sp->mutex);
                sp->fim = true;
                sp->cv.notify_one();
            });
            sp->escritor = std::thread([sp] {
                std::unique_lock g(sp->mutex);
                for (;;) {
                    sp->cv.wait(g, [sp] { return sp->fim || !sp->fila.empty(); });
                    if (sp->fila.empty())
                        break; // the source ended and everything before it went out
                    const auto sai = sp->fila.front().first;
                    if (Relogio::now() < sai) {
                        // Unlocked during the sleep so the reader can keep queueing; nobody else
                        // pops, so the front stays the same chunk.
                        g.unlock();
                        std::this_thread::sleep_until(sai);
                        g.lock();
                    }
                    std::string bytes = std::move(sp->fila.front().second);
                    sp->fila.pop_front();
                    g.unlock();
                    for (size_t feito = 0; feito < bytes.size();) {
                        const ssize_t n =
                            send(sp->destino, bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
                        if (n <= 0)
                            break;
                        feito += size_t(n);
                    }
                    g.lock();
                }
                shutdown(sp->destino, SHUT_WR);
            });
            m_sentidos.push_back(std::move(s));
        }
    }
}

} // namespace pcr1::bench
