#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A ZPL printer on a loopback TCP port: every connection's data, less its status queries, is one
// label; "~HS" is answered by the state of the moment.
class FakePrinter {
public:
    enum class State {
        Ready,      // pronto
        NoLabels,   // sem-etiquetas
        NoRibbon,   // sem-fita
        HeadOpen,   // cabeca-aberta
        Paused,     // pausa
        BufferFull, // buffer-cheio
        Silent,     // mudo: takes the query and never answers
        Garbage,    // lixo: answers something that is no status
        Drops,      // derruba: drops every connection as soon as data arrives
    };
    static std::optional<State> stateFromName(const QString& name);
    static QStringList stateNames();
    static QByteArray hostStatus(State state);

    // Listens on 127.0.0.1:port (0: a free port) and serves until destroyed.
    explicit FakePrinter(quint16 port = 0, State state = State::Ready);
    ~FakePrinter();
    FakePrinter(const FakePrinter&) = delete;
    FakePrinter& operator=(const FakePrinter&) = delete;

    bool listening() const { return m_listen >= 0; }
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    void setState(State s) { m_state = s; }
    State state() const { return m_state; }
    // Called, on the printer's thread, with each label as it is complete.
    void onLabel(std::function<void(const QByteArray&)> f);

    std::vector<QByteArray> labels() const;
    int statusQueries() const { return m_queries; }
    // Waits until `count` labels have arrived; returns them all.
    std::vector<QByteArray> waitForLabels(size_t count, int ms = 5000) const;

private:
    void run();
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<State> m_state;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0};
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_labels;
    std::function<void(const QByteArray&)> m_onLabel;
    std::thread m_thread;
};
