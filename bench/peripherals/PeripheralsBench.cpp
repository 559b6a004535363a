// Reader path figures: how long a packet written at the simulator's end of the pty takes to
// come out of the framer, and what the framer costs on a stream of noise.
#include "ReaderSim.h"
#include "platform/serial/PacketFramer.h"
#include "platform/serial/SerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

using pcr1::serial::PacketFramer;
using pcr1::serial::SerialPort;

namespace {

// Measures the reader path in two ways. BM_ReaderLatency sends single packets through a
// pseudo-terminal, SerialPort and PacketFramer, and waits in an event loop for the packet signal;
// percentile() then sums up the collected times. The other benchmarks skip the port and feed a
// prepared buffer of about one megabyte straight to a framer, through feedMegabyte(): random bytes
// with or without frame characters, or back-to-back valid packets.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Rounds to the nearest index: for 2000 samples the median is v[1000] and the 99th percentile
    // v[1979]. The min keeps the index inside the vector.
    const auto i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// One packet per iteration: write "\x02<15 digits>\x03" at the device end, wait in the event
// loop for the framer's packet. Counters give the median and 99th percentile in microseconds.
void BM_ReaderLatency(benchmark::State& state) {
    pcr1::readersim::Pty pty;
    std::string err;
    if (!pty.open(&err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    SerialPort port;
    port.setPort(QString::fromStdString(pty.path()));
    PacketFramer framer;
    framer.setComPort(&port);
    framer.setStartString(QStringLiteral("\x02"));
    framer.setEndString(QStringLiteral("\x03"));
    if (!port.open()) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 arrived = 0;
    QObject::connect(&framer, &PacketFramer::packet, [&](const QString&) {
        // The time is taken inside the slot, so leaving the loop is not counted. Zero in arrived
        // means that nothing came.
        arrived = clock.nsecsElapsed();
        loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The literal is split because a \x escape takes in every hex digit that follows, and the
    // packet's digits would become part of it.
    const std::string packet = "\x02"
                               "105300012345678\x03";
    std::vector<double> micros;
    micros.reserve(4096);
    for (auto _ : state) {
        arrived = 0;
        clock.start();
        pty.writeAll(packet);
        // Ends the wait after 2 seconds if no packet comes; stopping it afterwards keeps a late
        // timeout from cutting the next wait short.
        guard.start(2000);
        loop.exec();
        guard.stop();
        if (!arrived) {
            state.SkipWithError("packet lost");
            break;
        }
        // 45,000 ns goes into the list as 45 µs and to the library as 0.000045 s.
        micros.push_back(double(arrived) / 1000.0);
        state.SetIterationTime(double(arrived) / 1e9);
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK(BM_ReaderLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

QByteArray noise(bool withFrameBytes) {
    QByteArray mb(1 << 20, Qt::Uninitialized);
    // The fixed seed gives the same noise in every run, which keeps results comparable.
    QRandomGenerator rng(7);
    // 1,048,576 bytes are exactly 262,144 words, so no byte of the uninitialised buffer is left
    // unset.
    rng.fillRange(reinterpret_cast<quint32*>(mb.data()), mb.size() / 4);
    if (!withFrameBytes)
        for (char& c : mb)
            if (c == '\x02' || c == '\x03')
                c = 'x';
    return mb;
}

// One megabyte fed in reads of 4 KB (what a port hands over at most at a time).
void feedMegabyte(benchmark::State& state, const QByteArray& mb) {
    // One framer serves all iterations, so a packet left open at the end of the buffer carries
    // over into the next round.
    PacketFramer framer;
    framer.setStartString(QStringLiteral("\x02"));
    framer.setEndString(QStringLiteral("\x03"));
    framer.setMaxPacketSize(64);
    qint64 packets = 0;
    QObject::connect(&framer, &PacketFramer::packet, [&](const QString&) { ++packets; });
    for (auto _ : state)
        for (qsizetype at = 0; at < mb.size(); at += 4096)
            framer.feed(
                QByteArray::fromRawData(mb.constData() + at, std::min<qsizetype>(4096, mb.size() - at)));
    state.SetBytesProcessed(state.iterations() * mb.size());
    state.counters["packets_per_MB"] = double(packets) / double(state.iterations());
}

void BM_FramerNoiseWithFrameBytes(benchmark::State& state) {
    feedMegabyte(state, noise(true));
}
void BM_FramerNoiseWithoutFrameBytes(benchmark::State& state) {
    feedMegabyte(state, noise(false));
}
void BM_FramerValidPackets(benchmark::State& state) {
    QByteArray mb;
    // Packets of 17 bytes pass the limit at 61,681 of them, 1,048,577 bytes, so the buffer ends on
    // a whole packet. 4096 is not a multiple of 17, so packets also straddle the reads.
    while (mb.size() < (1 << 20))
        mb += "\x02"
              "105300012345678\x03";
    feedMegabyte(state, mb);
}
BENCHMARK(BM_FramerNoiseWithFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramerNoiseWithoutFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramerValidPackets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
