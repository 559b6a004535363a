#include "platform/serial/PacketFramer.h"

#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <cstring>

namespace pcr1::serial {

PacketFramer::PacketFramer(QObject* parent) : QObject(parent) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(DefaultQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &PacketFramer::onQuiet);
}

void PacketFramer::setComPort(SerialPort* port) {
    if (port == m_port)
        return;
    disconnect(m_dataConn);
    disconnect(m_openConn);
    m_port = port;
    reset();
    if (port) {
        m_dataConn = connect(port, &SerialPort::dataReceived, this, &PacketFramer::feed);
        m_openConn = connect(port, &SerialPort::openChanged, this, [this](bool) { reset(); });
    }
}

void PacketFramer::setStartString(const QString& text) {
    m_start = text.toLatin1();
    reset();
}

void PacketFramer::setEndString(const QString& text) {
    m_end = text.toLatin1();
    reset();
}

void PacketFramer::setMaxPacketSize(int bytes) {
    m_max = std::max(1, bytes);
}

void PacketFramer::reset() {
    m_buf.clear();
    m_head = 0;
    m_scan = 0;
    m_inside = false;
    m_skipping = false;
    m_quiet.stop();
}

void PacketFramer::feed(const QByteArray& bytes) {
    m_buf.append(bytes);
    // A packet handler may let events run, and with them the next read: that read is only
    // queued here and handled by the loop already running.
    if (m_processing)
        return;
    m_processing = true;
    process();
    m_processing = false;
    if (m_head > 0) {
        m_buf.remove(0, m_head);
        m_head = 0;
    }
}

qsizetype PacketFramer::find(const QByteArray& pattern, qsizetype from) const {
    const qsizetype i = m_buf.indexOf(pattern, m_head + from);
    return i < 0 ? -1 : i - m_head;
}

void PacketFramer::emitPacket(qsizetype length, qsizetype skipAfter) {
    const QString text = QString::fromLatin1(m_buf.constData() + m_head, length);
    m_head += length + skipAfter;
    m_scan = 0;
    m_inside = false;
    emit packet(text);
}

bool PacketFramer::mayStillMatch(const QByteArray& pattern, qsizetype from, qsizetype upTo) const {
    // A match of pattern beginning at q in [from, upTo] whose bytes have not all arrived yet.
    const qsizetype size = pending();
    const char* data = m_buf.constData() + m_head;
    for (qsizetype q = std::max(from, size - pattern.size() + 1); q <= upTo && q < size; ++q) {
        if (std::memcmp(data + q, pattern.constData(), size_t(size - q)) == 0)
            return true;
    }
    return false;
}

void PacketFramer::leavePacket(qsizetype consumed) {
    m_head += consumed;
    m_inside = false;
    m_skipping = false;
    m_scan = 0;
}

void PacketFramer::process() {
    // Every decision below depends on bytes already received only, and is taken only once no
    // later byte can change it: a start or end string whose first bytes sit at the end of the
    // buffer may still complete, and would have won. So the packets are the same however the
    // stream is cut into reads. Where a start and an end string begin at the same byte, the end
    // string wins.
    const qsizetype keep = std::max<qsizetype>(0, std::max(m_start.size(), m_end.size()) - 1);
    for (;;) {
        const qsizetype size = pending();
        if (!m_inside) {
            if (!m_start.isEmpty()) {
                const qsizetype s = find(m_start, m_scan);
                if (s < 0) {
                    // Noise: keep only what could be the beginning of a start string.
                    m_head += size - std::min(size, m_start.size() - 1);
                    m_scan = 0;
                    return;
                }
                m_head += s + m_start.size();
            } else if (size == 0) {
                return;
            }
            m_inside = true;
            m_skipping = false;
            m_scan = 0;
            continue;
        }

        // Inside a packet (m_skipping: one already known to be too long, whose bytes are not kept).
        const qsizetype s = m_start.isEmpty() ? -1 : find(m_start, m_scan);
        const qsizetype e = m_end.isEmpty() ? -1 : find(m_end, m_scan);
        if (s >= 0 && (e < 0 || s < e) && !(!m_end.isEmpty() && mayStillMatch(m_end, m_scan, s))) {
            if (!m_end.isEmpty()) {
                // Start again inside a packet: the unfinished one is abandoned.
                m_head += s + m_start.size();
                m_skipping = false;
                m_scan = 0;
                continue;
            }
            // Without an end string the next start string closes the packet.
            if (m_skipping || s > m_max) {
                ++m_dropped;
                leavePacket(s);
            } else {
                emitPacket(s, 0);
            }
            continue;
        }
        if (e >= 0 && (s < 0 || e <= s) && !(!m_start.isEmpty() && mayStillMatch(m_start, m_scan, e - 1))) {
            if (m_skipping || e > m_max) {
                ++m_dropped;
                leavePacket(e + m_end.size());
            } else {
                emitPacket(e, m_end.size());
            }
            continue;
        }

        // Nothing decided yet. Bytes before `settled` can no longer begin a start or end string.
        qsizetype settled = std::max<qsizetype>(0, size - keep);
        for (qsizetype found : {s, e})
            if (found >= 0)
                settled = std::min(settled, found);
        if (!m_skipping && settled > m_max) {
            // Whatever ends this packet lies beyond the limit: forget its bytes from now on.
            m_skipping = true;
        }
        if (m_skipping) {
            m_head += settled;
            m_scan = 0;
        } else {
            m_scan = settled;
        }
        if (m_end.isEmpty())
            m_quiet.start();
        return;
    }
}

void PacketFramer::onQuiet() {
    if (!m_end.isEmpty() || !m_inside)
        return;
    if (m_skipping) {
        ++m_dropped;
        leavePacket(pending());
    } else if (pending() > 0 || !m_start.isEmpty()) {
        emitPacket(pending(), 0);
    }
    if (!m_processing && m_head > 0) {
        m_buf.remove(0, m_head);
        m_head = 0;
    }
}

} // namespace pcr1::serial
