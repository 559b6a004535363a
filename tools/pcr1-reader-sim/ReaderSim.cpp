/*
 * Plays the part of a serial reader through a pseudoterminal. unescape turns text with backslash
 * escapes into the bytes to send. Pty keeps the master end in m_master and the path of the device
 * end in m_path, which is what the station opens as its port. The order is open, then waitPeer
 * until a program has opened that path, then writeAll. A closed Pty has m_master at -1 and an
 * empty path.
 */
#include "ReaderSim.h"

#include "platform/HexDigit.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace pcr1::readersim {

// A bad \x escape is the only failure, and out then holds what was decoded before it. A lone
// backslash at the end and unknown escapes such as \q are kept as typed.
bool unescape(const std::string& text, std::string& out, std::string* error) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char n = text[++i];
        switch (n) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            // A missing digit gives -1, just like a character that is not hexadecimal, so "\x4" at
            // the end is refused without reading past the text.
            const int hi = i + 1 < text.size() ? hexDigit(static_cast<unsigned char>(text[i + 1])) : -1;
            const int lo = i + 2 < text.size() ? hexDigit(static_cast<unsigned char>(text[i + 2])) : -1;
            if (hi < 0 || lo < 0) {
                if (error)
                    *error = "o escape \\x pede dois dígitos hexadecimais: " + text;
                return false;
            }
            // "\x0D" gives 0 * 16 + 13 = 13, a carriage return. i stands on the x, so adding 2
            // leaves it on the last digit and the loop steps past it.
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            out += '\\';
            out += n;
        }
    }
    return true;
}

Pty::~Pty() {
    close();
}

bool Pty::open(std::string* error) {
    close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // grantpt and unlockpt must succeed before the device end can be opened. The message is built
    // before close(), which could change errno.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        if (error)
            *error = std::string("não foi possível criar um pseudoterminal: ") + std::strerror(errno);
        close();
        return false;
    }
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        if (error)
            *error = "não foi possível obter o nome do pseudoterminal";
        close();
        return false;
    }
    m_path = name;
    // Raw mode on the device end, set through one short open of it. Closing it again marks the
    // pair "no peer", which is how waitPeer later sees the station open the port.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        if (error)
            *error = std::string("não foi possível abrir ") + name + ": " + std::strerror(errno);
        close();
        return false;
    }
    // Without raw mode the terminal would echo bytes and turn a carriage return into a newline
    // before the station read it.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::close(slave);
    return true;
}

void Pty::close() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    m_path.clear();
}

bool Pty::peerOpen() const {
    if (m_master < 0)
        return false;
    pollfd p{m_master, POLLOUT, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & POLLHUP) == 0;
}

// A negative timeout waits without limit; 0 still makes one check.
bool Pty::waitPeer(int timeoutMs) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_master < 0)
            return false;
        pollfd p{m_master, POLLIN, 0};
        const int r = ::poll(&p, 1, 10);
        if (r > 0 && (p.revents & POLLIN)) {
            char sink[256]; // whatever the station sends back (feedback) is not kept
            if (::read(m_master, sink, sizeof sink) < 0 && errno != EAGAIN && errno != EIO)
                return false;
        }
        if (r >= 0 && !(p.revents & POLLHUP))
            return true;
        if (timeoutMs >= 0 && clock::now() >= until)
            return false;
        // While nobody has the device end open, poll returns at once with POLLHUP, so this pause
        // keeps the loop from using a whole processor.
        if (r == 0 || (p.revents & POLLHUP))
            ::usleep(5000);
    }
}

// write may take only part: if 6 of 10 bytes go out, the next call sends the other 4. Empty input
// returns true without writing.
bool Pty::writeAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p{m_master, POLLOUT, 0};
                ::poll(&p, 1, 50);
                continue;
            }
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

} // namespace pcr1::readersim
