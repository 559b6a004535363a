// pcr1-reader-sim: plays a serial barcode or RFID reader on a pseudo-terminal.
//
//   pcr1-reader-sim [--start S] [--end S] [--file FILE] [--delay MS] [--hold MS] [--no-wait]
//
// Prints the path of the device end (configure it as the reader's port, e.g. PORTA_LEITOR or
// [Ports] COM1=<path>), then sends every line of standard input (or of FILE) framed by the
// start and end strings (STX and ETX unless given; \r \n \t \\ \xNN accepted). Each line
// waits until the station has the port open, then DELAY ms, so nothing is sent into a port
// that is about to be cleared. At the end of the input the device stays for HOLD ms (at
// least a short drain) and the program exits.
#include "Pcr1Version.h"
#include "ReaderSim.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

using namespace pcr1::readersim;

namespace {

void usage(FILE* to = stderr) {
    std::fputs(
        "uso: pcr1-reader-sim [--start S] [--end S] [--file ARQUIVO] [--delay MS] [--hold MS] [--no-wait]\n"
        "  Simula um leitor serial: abre um pseudoterminal, imprime o caminho dele (use-o como porta do\n"
        "  leitor, por exemplo [Ports] COM1=/dev/pts/N no pcr1.ini) e envia cada linha digitada (ou de\n"
        "  ARQUIVO) como um pacote do leitor.\n"
        "  --start/--end: início e fim do pacote (padrão STX e ETX; aceita \\r \\n \\t \\\\ \\xNN)\n"
        "  --delay: espera MS milissegundos antes de cada pacote\n"
        "  --hold: mantém o dispositivo aberto MS milissegundos depois da última linha\n"
        "  --no-wait: envia sem esperar a estação abrir a porta\n",
        to);
}

int wrongCommandLine(const std::string& what) {
    std::fprintf(stderr, "pcr1-reader-sim: %s\n", what.c_str());
    usage();
    return 2;
}

bool readInt(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0 || v > 3600000)
        return false;
    out = int(v);
    return true;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr int kDrainMs = 200;

} // namespace

int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-reader-sim"))
        return 0;
    std::string start = "\x02", end = "\x03", file;
    int delay = 0, hold = 0;
    bool wait = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                std::exit(wrongCommandLine("falta o valor de " + a));
            return argv[++i];
        };
        std::string err;
        if (a == "--start" || a == "--end") {
            std::string& target = a == "--start" ? start : end;
            if (!unescape(value(), target, &err))
                return wrongCommandLine(err);
        } else if (a == "--file") {
            file = value();
        } else if (a == "--delay" || a == "--hold") {
            const char* text = value();
            if (!readInt(text, a == "--delay" ? delay : hold))
                return wrongCommandLine(a + " espera milissegundos de 0 a 3600000, recebeu \"" + text + "\"");
        } else if (a == "--no-wait") {
            wait = false;
        } else if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else {
            return wrongCommandLine("opção desconhecida: " + a);
        }
    }

    std::ifstream in;
    if (!file.empty()) {
        in.open(file);
        if (!in) {
            std::fprintf(stderr, "pcr1-reader-sim: não foi possível ler %s\n", file.c_str());
            return 1;
        }
    }
    std::istream& lines = file.empty() ? std::cin : in;

    // A station that closes its port must not kill the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    Pty pty;
    std::string err;
    if (!pty.open(&err)) {
        std::fprintf(stderr, "pcr1-reader-sim: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s\n", pty.path().c_str());
    std::fflush(stdout);

    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (wait && !pty.waitPeer(-1))
            return 1;
        if (delay > 0)
            sleepMs(delay);
        if (!pty.writeAll(start + line + end)) {
            std::fprintf(stderr, "pcr1-reader-sim: falha ao enviar o pacote\n");
            return 1;
        }
    }
    sleepMs(hold > kDrainMs ? hold : kDrainMs);
    return 0;
}
