// The station screen as the operator drives it (the real widgets on the off-screen platform,
// keys through the window) next to the station's logic alone, on the demo plant: what a key and
// a whole animal cost, how many renders an event takes, and whether memory stays flat.
#include "hostdb/DemoSeed.h"
#include "hostdb/EmbeddedRoutines.h"
#include "library/ScriptedDoor.h"
#include "library/U_Global_Library.h"
#include "library/U_VEXOR7.h"
#include "platform/db/Query.h"
#include "platform/os/Clock.h"
#include "station/Classificacao.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/Pesquisas.h"
#include "station/ui/ScriptedKeys.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"
#include "tests/fixtures/HostDb.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace pcr1;
using namespace pcr1::station;

namespace {

const char* const kEstacao = "ESTACAO-BENCH";

// The demo plant in a file, its first lot large enough for a long day, the service left out and
// the label printer port mapped to a file (pcr1.ini [Ports]).
struct Planta {
    QTemporaryDir dir;
    // The library's session, as the plug-in has it.
    std::unique_ptr<TGlobal_Library> biblioteca = std::make_unique<TGlobal_Library>();
    db::Connection& conn = biblioteca->DBXConnection;
    Planta() {
        biblioteca->setLogFolder(dir.filePath(QStringLiteral("log")));
        QFile ini(dir.filePath(QStringLiteral("pcr1.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Ports]\nTSPRN=%1\n")
                          .arg(dir.filePath(QStringLiteral("etiquetas.zpl")))
                          .toUtf8());
        ini.close();
        qputenv("PCR1_CONFIG", QFile::encodeName(dir.filePath(QStringLiteral("pcr1.ini"))));
        qputenv("PCR1_LOG_DIR", QFile::encodeName(dir.filePath(QStringLiteral("log"))));
        qputenv("ClientName", kEstacao);
        hostdb::registerEmbeddedRoutines();
        fixtures::HostDb::configure(conn, dir.filePath(QStringLiteral("demo.db")));
        conn.open();
        fixtures::createDemoPlant(conn, ServerDateTime(conn).date(), {QString::fromLatin1(kEstacao)});
        db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;"));
        fixtures::switchServiceOff(conn);
        db::execute(conn,
                    QStringLiteral("UPDATE VEXOR_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 90000 "
                                   "WHERE ID_LOTE_ABATE = :L"),
                    {{QStringLiteral("L"), Value(hostdb::demo::kLotIds[0])}});
    }
};

Planta& planta() {
    static Planta p;
    return p;
}

// An animal without an ear tag ("SB"), classified by reader commands, the stamp chosen in its
// list, confirmed with F12: the same events through the screen and through the logic.
const char* const kLeituras[] = {"SB", "S1", "I2", "R1", "G1"};

void tecla(TF_PontoControleRastreabilidade1& tela, int key) {
    enviarTecla(&tela, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::processEvents();
}

struct Tela {
    // Dialogs are answered as in the scripted mode.
    modal::ScriptedDoor porta;
    modal::ScopedDoor instalada{porta};
    TF_PontoControleRastreabilidade1 tela{planta().conn};
    Tela() {
        porta.noticesTakeAnswers = true;
        porta.keep = false;
        tela.show();
        QApplication::processEvents();
        porta.answers.push_back(QStringLiteral("row 1"));
        tecla(tela, Qt::Key_F3);
    }
    ~Tela() { tela.close(); }
    bool animal() {
        // Each packet comes from the event loop, which then paints what it changed.
        for (const char* l : kLeituras) {
            tela.pacoteLeitor(QString::fromLatin1(l));
            QApplication::processEvents();
        }
        for (int k : {int(Qt::Key_F10), int(Qt::Key_Down), int(Qt::Key_Return), int(Qt::Key_F12)})
            tecla(tela, k);
        return tela.contexto().ui.textoMensagem() == QStringLiteral("CONFIRMADO!") ||
               tela.contexto().operacaoTela.atalhoAcionado == VK_F2;
    }
};

void BM_Tela_Tecla(benchmark::State& state) {
    Tela t;
    tecla(t.tela, Qt::Key_F2);
    const quint64 renders = t.tela.renders();
    long long teclas = 0;
    for (auto _ : state) {
        enviarTecla(&t.tela, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::processEvents();
        if (++teclas % 15 == 0) {
            state.PauseTiming();
            tecla(t.tela, Qt::Key_F2); // the field's text selected: the next key starts again
            state.ResumeTiming();
        }
    }
    state.counters["renders_per_key"] =
        benchmark::Counter(double(t.tela.renders() - renders) / double(std::max(1LL, teclas + teclas / 15)));
}
BENCHMARK(BM_Tela_Tecla)->Unit(benchmark::kMicrosecond);

void BM_Tela_Animal(benchmark::State& state) {
    Tela t;
    const quint64 renders = t.tela.renders();
    long long animais = 0;
    for (auto _ : state) {
        if (!t.animal()) {
            const auto& c = t.tela.contexto();
            static std::string porque;
            porque = QStringLiteral("%1 | %2 | passo %3")
                         .arg(c.ui.textoMensagem(), c.ui.textoMensagemTecnica())
                         .arg(c.operacaoTela.atalhoAcionado)
                         .toStdString();
            state.SkipWithError(porque.c_str());
            break;
        }
        ++animais;
    }
    // Events of an animal: five reads and four keys.
    state.counters["renders_per_event"] =
        benchmark::Counter(double(t.tela.renders() - renders) / double(std::max(1LL, animais * 9)));
}
BENCHMARK(BM_Tela_Animal)->Unit(benchmark::kMillisecond);

// The same animal through the logic alone: reader packets and keys handed to the handlers.
struct Logica {
    // The lot dialog answered with its first row, as on the screen.
    modal::ScriptedDoor primeira;
    StationContext c{planta().conn, primeira};
    Logica() {
        primeira.keep = false;
        instalarControlador(c);
        FormShow(c);
        primeira.answers.push_back(QStringLiteral("row 1"));
        int f3 = VK_F3;
        FormKeyDown(c, f3, {});
    }
    bool animal() {
        for (const char* l : kLeituras)
            ComDataPacketPacket(c, QString::fromLatin1(l));
        int k = VK_F10;
        FormKeyDown(c, k, {});
        LookupState& carimbo = c.ui.lookups[QStringLiteral("dblkCarimbo")];
        if (!carimbo.rows.empty())
            carimbo.key = carimbo.rows.front()[size_t(carimbo.columnIndex(carimbo.keyField))];
        int enter = VK_RETURN;
        LookupKeyDown(c, QStringLiteral("dblkCarimbo"), enter, QChar(), {});
        int f12 = VK_F12;
        FormKeyDown(c, f12, {});
        return c.operacaoTela.atalhoAcionado == VK_F2;
    }
    std::string porque() const {
        return QStringLiteral("%1 | %2 | passo %3")
            .arg(c.ui.textoMensagem(), c.ui.textoMensagemTecnica())
            .arg(c.operacaoTela.atalhoAcionado)
            .toStdString();
    }
};

void BM_Logica_Animal(benchmark::State& state) {
    Logica l;
    for (auto _ : state) {
        if (!l.animal()) {
            static std::string porque;
            porque = l.porque();
            state.SkipWithError(porque.c_str());
            break;
        }
    }
}
BENCHMARK(BM_Logica_Animal)->Unit(benchmark::kMillisecond);

long long picoKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Peak memory after the first 100 animals of a long day and after all of them, through the
// screen and through the logic alone (each in a process of its own: run them with a filter).
template <typename Estacao> void memoria(benchmark::State& state) {
    const int total = int(state.range(0));
    for (auto _ : state) {
        Estacao e;
        long long em100 = 0;
        for (int i = 1; i <= total; ++i) {
            if (!e.animal()) {
                state.SkipWithError("an animal was not confirmed");
                return;
            }
            if (i == 100)
                em100 = picoKb();
        }
        state.counters["peak_mb_at_100"] = benchmark::Counter(double(em100) / 1024.0);
        state.counters["peak_mb_at_end"] = benchmark::Counter(double(picoKb()) / 1024.0);
        state.counters["growth_mb"] = benchmark::Counter(double(picoKb() - em100) / 1024.0);
    }
}
void BM_Tela_Memoria(benchmark::State& state) {
    memoria<Tela>(state);
}
void BM_Logica_Memoria(benchmark::State& state) {
    memoria<Logica>(state);
}
BENCHMARK(BM_Tela_Memoria)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Logica_Memoria)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
