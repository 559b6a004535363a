// The reader framer, differentially: the same bytes cut into reads in two ways (at once, and at
// places the input chooses) give the same packets, none longer than the limit.
#include "FuzzInput.h"
#include "platform/serial/PacketFramer.h"

#include <QCoreApplication>
#include <vector>

using pcr1::serial::PacketFramer;

namespace {

// Input: [start length][end length][max packet][start bytes][end bytes][cut seed] stream...
struct Setup {
    QByteArray start, end, stream;
    int maxPacket = 1;
    std::uint8_t seed = 0;
};

bool parse(const std::uint8_t* data, std::size_t size, Setup& s) {
    if (size < 4)
        return false;
    const std::size_t ls = data[0] % 4, le = data[1] % 4;
    s.maxPacket = 1 + data[2] % 32;
    if (size < 4 + ls + le)
        return false;
    const char* p = reinterpret_cast<const char*>(data) + 3;
    s.start = QByteArray(p, qsizetype(ls));
    s.end = QByteArray(p + ls, qsizetype(le));
    s.seed = data[3 + ls + le];
    s.stream = QByteArray(p + ls + le + 1, qsizetype(size - 4 - ls - le));
    return true;
}

QStringList run(const Setup& s, const std::vector<QByteArray>& reads) {
    PacketFramer f;
    f.setStartString(QString::fromLatin1(s.start));
    f.setEndString(QString::fromLatin1(s.end));
    f.setMaxPacketSize(s.maxPacket);
    QStringList got;
    QObject::connect(&f, &PacketFramer::packet, [&](const QString& p) { got << p; });
    for (const QByteArray& r : reads) {
        f.feed(r);
        PCR1_FUZZ_CHECK(f.pendingSize() <= s.maxPacket + 4);
    }
    return got;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup s;
    if (!parse(data, size, s))
        return 0;
    const QStringList whole = run(s, {s.stream});
    for (const QString& p : whole) {
        PCR1_FUZZ_CHECK(p.size() <= s.maxPacket);
    }
    std::vector<QByteArray> reads;
    std::uint32_t rng = s.seed * 2654435761u + 1;
    for (qsizetype at = 0; at < s.stream.size();) {
        rng = rng * 1103515245u + 12345u;
        const qsizetype n = 1 + qsizetype((rng >> 16) % 7);
        reads.push_back(s.stream.mid(at, n));
        at += n;
    }
    PCR1_FUZZ_CHECK(run(s, reads) == whole);
    return 0;
}
