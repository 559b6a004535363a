#pragma once

#include <string>

namespace pcr1::readersim {

// Turns "\r", "\n", "\t", "\\" and "\xNN" into their bytes; anything else stays as written.
// False (and a message in error) for a malformed "\x".
bool unescape(const std::string& text, std::string& out, std::string* error = nullptr);

// The device end of a simulated reader: a pseudo-terminal whose other end (the path) is what
// the station opens as its serial port.
class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Creates the pair in raw mode; false with a message on failure.
    bool open(std::string* error = nullptr);
    void close();
    const std::string& path() const { return m_path; }
    int fd() const { return m_master; }

    // True while some program holds the other end open.
    bool peerOpen() const;
    // Waits until the other end is opened (timeoutMs < 0: forever); discards what the peer
    // sends meanwhile. False on timeout.
    bool waitPeer(int timeoutMs);
    // Writes all bytes; false when the pty fails.
    bool writeAll(const std::string& bytes);

private:
    int m_master = -1;
    std::string m_path;
};

} // namespace pcr1::readersim
