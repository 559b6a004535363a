#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "platform/serial/SerialPort.h"

namespace pcr1::serial {

// Cuts the byte stream of a port into packets: the text between a start string and an end
// string, start and end excluded. Bytes travel as 8-bit characters (Latin-1), so any byte
// survives the round trip to text.
//
// Rules:
//  - bytes before a start string are discarded;
//  - a packet may arrive over several reads, several packets may arrive in one read;
//  - a start string met inside an unfinished packet abandons it and begins anew there (the
//    reader restarted a read), so a packet is delivered whole or not at all, and once;
//  - empty start string: a packet begins with the first byte after the previous packet;
//  - empty end string: a packet ends at the next start string or, failing that, when the line
//    has been quiet for quietMs (default 50 ms; needs an event loop);
//  - both empty: each burst of bytes, up to a quiet period, is one packet;
//  - a packet that grows beyond maxPacketSize is dropped whole, and so is the rest of it up to
//    its end string; memory stays bounded whatever the line sends, and the next packet comes;
//  - where a start and an end string begin at the same byte, the end string wins;
//  - apart from the quiet period, the packets depend on the bytes alone, never on how they were
//    cut into reads.
class PacketFramer : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultMaxPacketSize = 4096;
    static constexpr int DefaultQuietMs = 50;

    explicit PacketFramer(QObject* parent = nullptr);

    // Binds the framer to a port (nullptr unbinds). Opening or closing the port forgets any
    // unfinished packet.
    void setComPort(SerialPort* port);
    SerialPort* comPort() const { return m_port; }

    QString startString() const { return QString::fromLatin1(m_start); }
    void setStartString(const QString& text);
    QString endString() const { return QString::fromLatin1(m_end); }
    void setEndString(const QString& text);
    int maxPacketSize() const { return m_max; }
    void setMaxPacketSize(int bytes);
    int quietMs() const { return m_quiet.interval(); }
    void setQuietMs(int ms) { m_quiet.setInterval(ms); }

    // Feeds received bytes (the bound port does this itself).
    void feed(const QByteArray& bytes);
    // Forgets any unfinished packet.
    void reset();
    // Bytes held for an unfinished packet (for tests and diagnostics).
    qsizetype pendingSize() const { return pending(); }
    // Packets dropped for being too long since creation.
    quint64 droppedPackets() const { return m_dropped; }

signals:
    void packet(const QString& text);

private:
    void process();
    void emitPacket(qsizetype length, qsizetype skipAfter);
    qsizetype pending() const { return m_buf.size() - m_head; }
    qsizetype find(const QByteArray& pattern, qsizetype from) const;
    bool mayStillMatch(const QByteArray& pattern, qsizetype from, qsizetype upTo) const;
    void leavePacket(qsizetype consumed);
    void onQuiet();

    QPointer<SerialPort> m_port;
    QMetaObject::Connection m_dataConn, m_openConn;
    QByteArray m_start;
    QByteArray m_end;
    QByteArray m_buf;     // unfinished packet (inside) or unmatched tail (outside), from m_head
    qsizetype m_head = 0; // bytes of m_buf already consumed (dropped in one go after a read)
    qsizetype m_scan = 0; // offset from m_head where the next search may begin
    bool m_processing = false;
    bool m_inside = false;   // a start string was seen (or none is needed)
    bool m_skipping = false; // inside a packet already too long: its bytes are not kept
    int m_max = DefaultMaxPacketSize;
    quint64 m_dropped = 0;
    QTimer m_quiet;
};

} // namespace pcr1::serial
