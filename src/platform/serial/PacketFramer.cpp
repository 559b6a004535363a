#include "platform/serial/PacketFramer.h"

#include "platform/serial/SerialPort.h"

#include <algorithm>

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

void PacketFramer::process() {
    const qsizetype keep = std::max(m_start.size(), m_end.size()) - 1;
    for (;;) {
        const qsizetype size = pending();
        if (m_skipping) {
            // Dropping the rest of an overlong packet: up to the next start or end string.
            const qsizetype s = m_start.isEmpty() ? -1 : find(m_start, m_scan);
            const qsizetype e = m_end.isEmpty() ? -1 : find(m_end, m_scan);
            if (s >= 0 && (e < 0 || s < e)) {
                m_head += s;
                m_skipping = false;
                m_scan = 0;
                continue;
            }
            if (e >= 0) {
                m_head += e + m_end.size();
                m_skipping = false;
                m_scan = 0;
                continue;
            }
            const qsizetype tail = std::min(size, std::max<qsizetype>(keep, 0));
            m_head += size - tail;
            m_scan = 0;
            if (m_end.isEmpty())
                m_quiet.start();
            return;
        }
        if (!m_inside) {
            if (!m_start.isEmpty()) {
                const qsizetype s = find(m_start, m_scan);
                if (s < 0) {
                    // Noise: keep only what could be the beginning of a start string.
                    const qsizetype tail = std::min(size, m_start.size() - 1);
                    m_head += size - tail;
                    m_scan = 0;
                    return;
                }
                m_head += s + m_start.size();
            } else if (size == 0) {
                return;
            }
            m_inside = true;
            m_scan = 0;
            continue;
        }

        // Inside a packet.
        const qsizetype e = m_end.isEmpty() ? -1 : find(m_end, m_scan);
        if (!m_start.isEmpty()) {
            const qsizetype s = find(m_start, m_scan);
            if (s >= 0 && (e < 0 || s < e)) {
                if (m_end.isEmpty()) {
                    // Without an end string the next start string closes the packet.
                    if (s <= m_max)
                        emitPacket(s, 0);
                    else {
                        ++m_dropped;
                        m_head += s;
                        m_inside = false;
                        m_scan = 0;
                    }
                } else {
                    // Start again inside a packet: the unfinished one is abandoned.
                    m_head += s + m_start.size();
                    m_scan = 0;
                }
                continue;
            }
        }
        if (e >= 0) {
            if (e <= m_max) {
                emitPacket(e, m_end.size());
            } else {
                ++m_dropped;
                m_head += e + m_end.size();
                m_inside = false;
                m_scan = 0;
            }
            continue;
        }
        if (size > m_max) {
            ++m_dropped;
            m_head += size;
            m_inside = false;
            m_skipping = true;
            m_scan = 0;
            if (m_end.isEmpty())
                m_quiet.start();
            return;
        }
        m_scan = std::max<qsizetype>(0, size - keep);
        if (m_end.isEmpty())
            m_quiet.start();
        return;
    }
}

void PacketFramer::onQuiet() {
    if (m_end.isEmpty()) {
        if (m_skipping) {
            m_skipping = false;
            m_buf.clear();
            m_head = 0;
            m_scan = 0;
            return;
        }
        if (m_inside && (pending() > 0 || !m_start.isEmpty())) {
            emitPacket(pending(), 0);
            if (!m_processing && m_head > 0) {
                m_buf.remove(0, m_head);
                m_head = 0;
            }
        }
    }
}

} // namespace pcr1::serial
