// pcr1-fake-printer: a ZPL label printer on a loopback TCP port, for tests and the demo.
#include "FakePrinter.h"
#include "Pcr1Version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Set by the signal handlers, which do nothing else, and watched by the loop at the end of main().
std::atomic<bool> g_stop{false};

void usage() {
    std::fprintf(stderr,
                 "uso: pcr1-fake-printer [--port N] [--state ESTADO] [--state-file ARQUIVO]\n"
                 "                       [--record-dir PASTA] [--ready-file ARQUIVO]\n"
                 "  Impressora ZPL de teste em 127.0.0.1:N (0 = porta livre, mostrada ao iniciar).\n"
                 "  Cada conexão é uma etiqueta, gravada em PASTA/etiqueta-NNNN.zpl; \"~HS\" é\n"
                 "  respondido conforme o estado. Para mudar o estado com ela rodando, digite o\n"
                 "  nome na entrada padrão ou grave-o em --state-file.\n"
                 "  Estados: %s\n",
                 qPrintable(FakePrinter::stateNames().join(QStringLiteral(", "))));
}

// Writes to a ".tmp" neighbour first and then renames it, so that a program waiting for the path
// to appear does not read a half-written file. QFile::rename() refuses to replace an existing
// file, hence the remove() before it. If the file can't be opened or takes fewer bytes than given,
// the old one at path stays.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size()) {
        f.close();
        QFile::remove(path);
        f.rename(path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-fake-printer"))
        return 0;
    quint16 port = 0;
    FakePrinter::State state = FakePrinter::State::Ready;
    QString recordDir, readyFile, stateFile;
    // An option that needs a value but comes last fails its hasValue test and falls through to the
    // final branch, so a trailing "--port" prints the usage and exits with 2. Only --help and -h
    // take that branch with exit code 0.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == QLatin1String("--port") && hasValue) {
            bool ok = false;
            const uint p = QString::fromLocal8Bit(argv[++i]).toUInt(&ok);
            // Checked before the cast to 16 bits: 65536 would turn into 0, which asks for any free
            // port.
            if (!ok || p > 65535) {
                std::fprintf(stderr, "porta inválida: %s\n", argv[i]);
                return 2;
            }
            port = quint16(p);
        } else if (a == QLatin1String("--state") && hasValue) {
            const auto s = FakePrinter::stateFromName(QString::fromLocal8Bit(argv[++i]));
            if (!s) {
                std::fprintf(stderr, "estado desconhecido: %s\n", argv[i]);
                usage();
                return 2;
            }
            state = *s;
        } else if (a == QLatin1String("--record-dir") && hasValue) {
            recordDir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--ready-file") && hasValue) {
            readyFile = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--state-file") && hasValue) {
            stateFile = QString::fromLocal8Bit(argv[++i]);
        } else {
            usage();
            return a == QLatin1String("--help") || a == QLatin1String("-h") ? 0 : 2;
        }
    }
    // Done before the printer opens its port, so an unusable folder ends the program before any
    // client can connect.
    if (!recordDir.isEmpty() && !QDir().mkpath(recordDir)) {
        std::fprintf(stderr, "não foi possível criar a pasta %s\n", qPrintable(recordDir));
        return 1;
    }

    FakePrinter printer(port, state);
    if (!printer.listening()) {
        std::fprintf(stderr, "não foi possível escutar em 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    // Incremented on the printer's thread. Numbering starts at 1 in each run, so a second run into
    // the same folder replaces the files of the first from etiqueta-0001.zpl on.
    std::atomic<int> count{0};
    printer.onLabel([&](const QByteArray& label) {
        const int n = ++count;
        // The number is padded with zeros to four digits: 7 gives etiqueta-0007.zpl, while 10000
        // simply takes five.
        if (!recordDir.isEmpty())
            writeFile(
                QDir(recordDir).filePath(QStringLiteral("etiqueta-%1.zpl").arg(n, 4, 10, QLatin1Char('0'))),
                label);
        std::printf("etiqueta %d recebida (%lld bytes)\n", n, static_cast<long long>(label.size()));
        // Output to a pipe or file is held back in a buffer, so without the flush a program
        // reading along would not see the line in time.
        std::fflush(stdout);
    });
    std::printf("impressora de teste em tcp://127.0.0.1:%u, estado inicial %s\n", unsigned(printer.port()),
                qPrintable(FakePrinter::stateNames().at(int(state))));
    std::fflush(stdout);
    // Written only once the port is listening and the label callback is in place, so the file's
    // appearance tells a waiting script that it can connect. It holds the port actually bound,
    // which with --port 0 is the only one worth knowing.
    if (!readyFile.isEmpty())
        writeFile(readyFile, QByteArray::number(printer.port()) + '\n');

    // The handlers capture nothing, which lets them convert to the plain function pointers that
    // signal() takes.
    std::signal(SIGTERM, [](int) { g_stop = true; });
    std::signal(SIGINT, [](int) { g_stop = true; });
    // Standard input may be a terminal, a pipe from a test, or nothing at all.
    std::thread([&printer] {
        // This thread is detached because getline() can block for ever, and joining it would hold
        // up the exit. End of input ends only this loop; the printer goes on serving in its last
        // state.
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString name = QString::fromStdString(line).trimmed();
            if (name.isEmpty())
                continue;
            if (const auto s = FakePrinter::stateFromName(name)) {
                printer.setState(*s);
                std::printf("estado: %s\n", qPrintable(name));
            } else {
                std::printf("estado desconhecido: %s\n", qPrintable(name));
            }
            std::fflush(stdout);
        }
    }).detach();

    // Starts out invalid, so a state file that already exists is applied on the first pass and
    // overrides --state.
    QDateTime seen;
    while (!g_stop) {
        if (!stateFile.isEmpty()) {
            const QFileInfo info(stateFile);
            // Compares with != so that a file replaced by one with an older time counts as changed
            // too. An unknown name in it leaves the state as it was, without a message.
            if (info.exists() && info.lastModified() != seen) {
                seen = info.lastModified();
                QFile f(stateFile);
                if (f.open(QIODevice::ReadOnly)) {
                    const QString name = QString::fromUtf8(f.readAll()).trimmed();
                    if (const auto s = FakePrinter::stateFromName(name)) {
                        printer.setState(*s);
                        std::printf("estado: %s\n", qPrintable(name));
                        std::fflush(stdout);
                    }
                }
            }
        }
        // Bounds the delay, about 100 ms, before a signal or a changed state file takes effect.
        QThread::msleep(100);
    }
    return 0;
}
