/*
 * Checks that a serial byte stream is cut into packets by optional start and end strings, a size
 * limit and a quiet period, and that a reader simulator's text escapes decode correctly.
 * Table-driven tests feed each stream to a fresh framer, first in given chunks and then re-cut,
 * and compare the ordered packet lists. Packets closed by a string arrive during `feed`, so those
 * tests collect them directly; packets closed by silence need the event loop, which
 * `QSignalSpy::wait` runs. The remaining tests cover dropping, bounded buffering, nested feeds and
 * reconfiguration.
 */
#include "platform/serial/PacketFramer.h"
#include "ReaderSim.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

using pcr1::serial::PacketFramer;

namespace {

// One table row. The strings are held as bytes and pass through Latin-1 on their way to the
// framer, so each byte becomes exactly one character, even above 0x7f.
struct FramerCase {
    const char* name;
    QByteArray start;
    QByteArray end;
    int maxPacket;
    std::vector<QByteArray> reads;
    QStringList expected;
};

// Returns only packets emitted while `feed` runs; one waiting for the quiet timer would be missed.
// The connection stays on the framer and refers to the local list, so give each framer a single
// run and let it emit nothing afterwards.
QStringList run(PacketFramer& framer, const std::vector<QByteArray>& reads) {
    QStringList got;
    QObject::connect(&framer, &PacketFramer::packet, [&](const QString& p) { got << p; });
    for (const QByteArray& r : reads)
        framer.feed(r);
    return got;
}

// The caller owns the returned framer.
PacketFramer* makeFramer(const FramerCase& c) {
    auto* f = new PacketFramer;
    f->setStartString(QString::fromLatin1(c.start));
    f->setEndString(QString::fromLatin1(c.end));
    f->setMaxPacketSize(c.maxPacket);
    return f;
}

const QByteArray STX("\x02"), ETX("\x03");

const std::vector<FramerCase>& cases() {
    // Literals are split after `\x02` because a hex escape takes every hex digit that follows:
    // `\x02ABC` would be read as one character. Junk containing a zero byte needs the explicit
    // length 5, or it would end at the zero. The limit is inclusive and leaves out the start and
    // end strings: ABCD passes with a limit of 4. In the case spread over reads, 012345 plus
    // 678901 makes 12 bytes against a limit of 8, so everything up to the next end string goes,
    // including the short yy.
    static const std::vector<FramerCase> all = {
        {"one packet",
         STX,
         ETX,
         64,
         {"\x02"
          "ABC123\x03"},
         {QStringLiteral("ABC123")}},
        {"split over reads",
         STX,
         ETX,
         64,
         {"\x02"
          "AB",
          "C1", "23\x03"},
         {QStringLiteral("ABC123")}},
        {"two in one read",
         STX,
         ETX,
         64,
         {"\x02"
          "A\x03\x02"
          "B\x03"},
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"second one split",
         STX,
         ETX,
         64,
         {"\x02"
          "A\x03\x02"
          "B",
          "C\x03"},
         {QStringLiteral("A"), QStringLiteral("BC")}},
        {"junk before start",
         STX,
         ETX,
         64,
         {QByteArray("xx\0\xff\x03", 5) + "\x02"
                                          "A\x03"},
         {QStringLiteral("A")}},
        {"junk between packets",
         STX,
         ETX,
         64,
         {"\x02"
          "A\x03noise\x02"
          "B\x03"},
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"start without end is abandoned",
         STX,
         ETX,
         64,
         {"\x02"
          "AB",
          "\x02"
          "CD\x03"},
         {QStringLiteral("CD")}},
        {"multi-byte strings split inside", "<<", ">>", 64, {"<", "<AB>", ">"}, {QStringLiteral("AB")}},
        {"empty packet", STX, ETX, 64, {"\x02\x03"}, {QStringLiteral("")}},
        {"same start and end", "|", "|", 64, {"|A||B|"}, {QStringLiteral("A"), QStringLiteral("B")}},
        {"empty start: end string only",
         "",
         "\r\n",
         64,
         {"A\r\nB\r", "\n"},
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"8-bit bytes", STX, ETX, 64, {"\x02\xe9\xff\x03"}, {QStringLiteral("\u00e9\u00ff")}},
        {"overlong in one read",
         STX,
         ETX,
         8,
         {"\x02"
          "0123456789ABCDEF\x03\x02"
          "OK\x03"},
         {QStringLiteral("OK")}},
        {"overlong over reads, tail dropped",
         STX,
         ETX,
         8,
         {"\x02"
          "012345",
          "678901",
          "yy\x03\x02"
          "OK\x03"},
         {QStringLiteral("OK")}},
        {"overlong without start string", "", "\r", 8, {"123456789012", "34\rOK\r"}, {QStringLiteral("OK")}},
        {"exactly the limit",
         STX,
         ETX,
         4,
         {"\x02"
          "ABCD\x03"},
         {QStringLiteral("ABCD")}},
    };
    return all;
}

} // namespace

TEST(PacketFramer, CasesAsReadAndByteByByte) {
    for (const FramerCase& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PacketFramer> f(makeFramer(c));
        EXPECT_EQ(run(*f, c.reads), c.expected);

        // Any split of the stream gives the same packets.
        std::vector<QByteArray> bytes;
        // One read per byte puts a boundary inside every multi-byte string, such as between CR and
        // LF.
        for (const QByteArray& r : c.reads)
            for (char ch : r)
                bytes.emplace_back(1, ch);
        // A second framer is needed because the first may still hold an unfinished packet and is
        // still connected to the earlier list.
        std::unique_ptr<PacketFramer> g(makeFramer(c));
        EXPECT_EQ(run(*g, bytes), c.expected);
    }
}

// The packets are a function of the byte stream: every way of cutting a short stream into reads
// gives the packets of the stream read at once, also where the strings overlap each other.
TEST(PacketFramer, EverySplitOfAStreamGivesTheSamePackets) {
    struct Case {
        QByteArray start, end;
        int maxPacket;
        QByteArray stream;
        QStringList expected;
    };
    // In the first row, S opens, ab is content and SSS closes; later SSSc restarts at each S until
    // c, and the final S opens a packet that never ends. In the row with ab and ba, each new ab
    // restarts the packet before a ba can close it, since the b of a start string is not reused
    // for an end string, so nothing is delivered.
    const Case all[] = {
        {"S", "SSS", 64, "xSabSSSySSScSSSS", {QStringLiteral("ab"), QStringLiteral("c")}},
        {"S", "SS", 64, "SaSSSbSSS", {QStringLiteral("a"), QStringLiteral("b")}},
        {"AB", "B", 64, "xABcBABBdB", {QStringLiteral("c"), QStringLiteral("")}},
        {"ABCD", "\r", 64, "ABC1\rABCDx\r", {QStringLiteral("x")}},
        {"<<", ">>", 3, "<<abcd>><<ok>>", {QStringLiteral("ok")}},
        {"", "\r\n", 4, "12345\r\n12\r\n", {QStringLiteral("12")}},
        {"|", "|", 64, "|A||B|", {QStringLiteral("A"), QStringLiteral("B")}},
        {"ab", "ba", 64, "abababa", {}},
    };
    for (const Case& c : all) {
        SCOPED_TRACE(c.stream.toStdString());
        // Builds a new framer for every split, since several streams end with bytes still pending
        // that would leak into the next run.
        auto framer = [&] {
            auto f = std::make_unique<PacketFramer>();
            f->setStartString(QString::fromLatin1(c.start));
            f->setEndString(QString::fromLatin1(c.end));
            f->setMaxPacketSize(c.maxPacket);
            return f;
        };
        const auto whole = framer();
        ASSERT_EQ(run(*whole, {c.stream}), c.expected);
        const int cuts = int(c.stream.size()) - 1;
        // Each mask bit stands for one gap between bytes: for SaSSSbSSS, mask 5 (binary 101) cuts
        // after the first and third bytes, giving S, aS and SSbSSS. Mask 0 is the uncut stream
        // checked above. Work doubles with every added byte; the longest stream here has 16 bytes,
        // hence 32767 masks, so keep new streams short.
        for (quint32 mask = 1; mask < (1u << cuts); ++mask) {
            std::vector<QByteArray> reads(1);
            for (int i = 0; i < c.stream.size(); ++i) {
                reads.back() += c.stream.at(i);
                if (i < cuts && (mask >> i & 1))
                    reads.emplace_back();
            }
            const auto f = framer();
            ASSERT_EQ(run(*f, reads), c.expected) << "cuts " << mask;
        }
    }
}

// An ear tag whose CR LF follows too long a run of noise is dropped with it; the next one comes,
// however its CR LF is cut.
TEST(PacketFramer, NextPacketAfterAnOverlongOneArrives) {
    const QByteArray stream = QByteArray(5000, 'x') + "\r\n0123456789\r\n";
    // The range covers cuts in the noise, between the first CR and LF (5001), within the digits,
    // and between the last CR and LF (5013). No limit is set, so the test relies on a default
    // between 10 and 4999 bytes.
    for (qsizetype cut = 4990; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        PacketFramer f;
        f.setEndString(QStringLiteral("\r\n"));
        EXPECT_EQ(run(f, {stream.left(cut), stream.mid(cut)}), QStringList{QStringLiteral("0123456789")});
        // The overlong packet counts once, even when its bytes are spread over both reads.
        EXPECT_EQ(f.droppedPackets(), 1u);
    }
}

TEST(PacketFramer, EmptyEndStringEndsAtNextStartOrQuiet) {
    PacketFramer f;
    f.setStartString(QStringLiteral("\x02"));
    f.setEndString(QString());
    f.setQuietMs(20);
    QSignalSpy spy(&f, &PacketFramer::packet);
    f.feed("zz\x02"
           "A1\x02"
           "B");
    // A1 is already out because the second start string closed it; B has nothing after it yet and
    // stays pending.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("A1"));
    f.feed("2");
    // The timer can fire only while events run, so B and 2 were joined however slowly the two
    // feeds ran. The 2000 ms is merely an upper bound, as the wait returns on the first signal.
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("B2"));
    EXPECT_EQ(f.pendingSize(), 0);
}

TEST(PacketFramer, BothEmptyDeliversEachBurst) {
    PacketFramer f;
    f.setQuietMs(20);
    QSignalSpy spy(&f, &PacketFramer::packet);
    f.feed("ABC");
    // No events run between the two feeds, so the quiet period cannot end there and both reads
    // form one burst.
    f.feed("123");
    ASSERT_TRUE(spy.wait(2000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("ABC123"));
}

TEST(PacketFramer, OverlongBurstWithoutStringsIsDroppedWhole) {
    PacketFramer f;
    f.setQuietMs(20);
    f.setMaxPacketSize(4);
    QSignalSpy spy(&f, &PacketFramer::packet);
    f.feed("ABCDEFGH");
    f.feed("IJ");
    // Waits ten times the quiet period to show that nothing comes. IJ alone would fit the limit of
    // 4, but it belongs to the burst that already exceeded it.
    EXPECT_FALSE(spy.wait(200));
    EXPECT_EQ(f.droppedPackets(), 1u);
    // The silence has ended the dropped burst, so these bytes start a new one.
    f.feed("OK");
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("OK"));
}

// A megabyte of random bytes (start and end bytes included) never grows the buffer beyond
// the limit and never yields a packet that holds a start string or exceeds the limit.
TEST(PacketFramer, NoiseKeepsMemoryBoundedAndPacketsClean) {
    PacketFramer f;
    f.setStartString(QStringLiteral("\x02"));
    f.setEndString(QStringLiteral("\x03"));
    f.setMaxPacketSize(64);
    qsizetype longest = 0;
    bool startInside = false;
    QObject::connect(&f, &PacketFramer::packet, [&](const QString& p) {
        longest = std::max(longest, p.size());
        startInside = startInside || p.contains(QChar(2));
    });
    // A fixed seed makes a failure repeatable.
    QRandomGenerator rng(42);
    qsizetype maxPending = 0;
    for (int i = 0; i < 256; ++i) {
        QByteArray chunk(4096, Qt::Uninitialized);
        // `fillRange` counts 32-bit words, so the chunk size must remain a multiple of 4: 4096
        // bytes are 1024 words.
        rng.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        f.feed(chunk);
        maxPending = std::max(maxPending, f.pendingSize());
    }
    EXPECT_LE(maxPending, 64);
    EXPECT_LE(longest, 64);
    EXPECT_FALSE(startInside);
}

TEST(PacketFramer, StartWithNoEndStaysBounded) {
    PacketFramer f;
    f.setStartString(QStringLiteral("\x02"));
    f.setEndString(QStringLiteral("\x03"));
    f.setMaxPacketSize(100);
    QSignalSpy spy(&f, &PacketFramer::packet);
    f.feed("\x02");
    // The first 97 bytes fit under the limit of 100 and the second read crosses it partway; the
    // rest, about 970,000 bytes in total, must not accumulate.
    for (int i = 0; i < 10000; ++i)
        f.feed(QByteArray(97, 'x'));
    EXPECT_LE(f.pendingSize(), 100);
    EXPECT_EQ(spy.count(), 0);
    // The leading `\x03` closes the overlong packet without delivering it, so OK is the only
    // signal.
    f.feed("\x03\x02"
           "OK\x03");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("OK"));
}

// A packet handler that lets events run may see the next read arrive inside it: every packet
// still comes once and in order.
TEST(PacketFramer, ReadArrivingInsideAHandler) {
    PacketFramer f;
    f.setStartString(QStringLiteral("\x02"));
    f.setEndString(QStringLiteral("\x03"));
    QStringList got;
    bool fed = false;
    QObject::connect(&f, &PacketFramer::packet, [&](const QString& p) {
        got << p;
        // Feeds once only; otherwise each delivered C would feed another C without end.
        if (!fed) {
            fed = true;
            f.feed("\x02"
                   "C\x03");
        }
    });
    f.feed("\x02"
           "A\x03\x02"
           "B\x03");
    // C is fed while A is being handled and B is still waiting in the outer read, so the nested
    // bytes must queue behind B.
    EXPECT_EQ(got, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

TEST(PacketFramer, ChangingStringsForgetsUnfinishedPacket) {
    PacketFramer f;
    f.setStartString(QStringLiteral("\x02"));
    f.setEndString(QStringLiteral("\x03"));
    QSignalSpy spy(&f, &PacketFramer::packet);
    f.feed("\x02"
           "half");
    f.setEndString(QStringLiteral("\r"));
    // Had the old state survived, this would deliver halfrest. Instead rest counts as junk,
    // because a start string is required again.
    f.feed("rest\r\x02"
           "OK\r");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("OK"));
}

// The simulator's --start/--end escapes.
TEST(ReaderSim, Escapes) {
    struct Case {
        const char* text;
        bool ok;
        std::string bytes;
    };
    // Backslashes are doubled for C++, so the first text is the four characters `\x02`. An unknown
    // escape and a lone trailing backslash pass through unchanged, while `\x` without two hex
    // digits is an error.
    const Case cases[] = {
        {"\\x02", true, "\x02"},     {"\\r\\n", true, "\r\n"},       {"\\t|\\\\", true, "\t|\\"},
        {"<\\xfF>", true, "<\xff>"}, {"plain\\q", true, "plain\\q"}, {"\\x0", false, ""},
        {"\\xZZ", false, ""},        {"end\\", true, "end\\"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(pcr1::readersim::unescape(c.text, out, &err), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(out, c.bytes) << c.text;
        else
            EXPECT_FALSE(err.empty()) << c.text;
    }
}
