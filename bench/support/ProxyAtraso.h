#pragma once

// A loopback TCP proxy that holds every chunk of bytes for half the round trip it is given, in
// each direction, as a wide area link would: what a station far from its database waits for.
// It also counts the bytes each way and the round trips seen on the wire (a burst from the
// client after the server last spoke starts one), handshakes and driver chatter included.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pcr1::bench {

class ProxyAtraso {
public:
    // Listens on 127.0.0.1 (a free port) and forwards each connection to 127.0.0.1:`portaDestino`.
    explicit ProxyAtraso(int portaDestino);
    ~ProxyAtraso();
    ProxyAtraso(const ProxyAtraso&) = delete;
    ProxyAtraso& operator=(const ProxyAtraso&) = delete;

    int porta() const { return m_porta; }
    // The round trip the link adds, in milliseconds (half of it each way); for new bytes.
    void setIdaEVoltaMs(int ms) { m_metadeUs = ms * 500; }

    struct Contagem {
        long long idasEVoltas = 0;
        long long bytesParaServidor = 0;
        long long bytesParaCliente = 0;
    };
    Contagem contagem() const { return {m_idasEVoltas.load(), m_paraServidor.load(), m_paraCliente.load()}; }

private:
    struct Sentido;
    void aceitar();

    int m_destino;
    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<int> m_metadeUs{0};
    std::atomic<bool> m_parar{false};
    std::atomic<bool> m_servidorFalouPorUltimo{true};
    std::atomic<long long> m_idasEVoltas{0}, m_paraServidor{0}, m_paraCliente{0};
    std::thread m_aceitador;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Sentido>> m_sentidos;
};

} // namespace pcr1::bench
