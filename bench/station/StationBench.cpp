// Screen-level events of the station on the demo plant, run headless (the logic and every
// statement it sends; the drawing of the widgets is not included) and, for showing the screen,
// also with the real screen off-screen.
#include "hostdb/EmbeddedRoutines.h"
#include "library/ScriptedDoor.h"
#include "library/U_VEXOR7.h"
#include "platform/db/Query.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"
#include "tests/fixtures/HostDb.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace pcr1;
using namespace pcr1::station;

namespace {

// Members are destroyed in reverse order, so the connection goes before the temporary directory
// that holds its database file.
struct Planta {
    QTemporaryDir dir;
    db::Connection conn;
    Planta() {
        hostdb::registerEmbeddedRoutines();
        fixtures::HostDb::configure(conn, dir.filePath(QStringLiteral("demo.db")));
        conn.open();
        fixtures::createDemoPlant(conn, ServerDateTime(conn).date(), {LabelStationName()});
        db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;"));
    }
};

// Built at the first call, which each benchmark makes before its timed loop, so the set-up enters
// no figure. From then on they all share this one database and connection.
Planta& planta() {
    static Planta p;
    return p;
}

// `antes` must be read just before the loop. The difference is divided by the iterations when
// reported: 1200 statements over 100 iterations show as 12.
void contar(benchmark::State& state, long long antes) {
    state.counters["statements"] = benchmark::Counter(double(planta().conn.stats().statements - antes),
                                                      benchmark::Counter::kAvgIterations);
}

void BM_MostrarTela_Logica(benchmark::State& state) {
    modal::ScriptedDoor modal;
    modal.keep = false;
    const long long antes = planta().conn.stats().statements;
    for (auto _ : state) {
        StationContext c(planta().conn, modal);
        instalarControlador(c);
        FormShow(c);
    }
    contar(state, antes);
}
BENCHMARK(BM_MostrarTela_Logica)->Unit(benchmark::kMillisecond);

void BM_MostrarTela_Real(benchmark::State& state) {
    // Nobody answers: a dialog would be cancelled, as in the scripted mode.
    modal::ScriptedDoor porta;
    porta.noticesTakeAnswers = true;
    porta.keep = false;
    // The screen is given only the connection, so the scripted door reaches it through this scope
    // and not as an argument. Declared after `porta`, it is gone before the door it refers to.
    modal::ScopedDoor instalada(porta);
    const long long antes = planta().conn.stats().statements;
    for (auto _ : state) {
        TF_PontoControleRastreabilidade1 tela(planta().conn);
        tela.show();
        // Delivers the events that show() leaves queued, painting among them, so their cost falls
        // inside the iteration.
        QApplication::processEvents();
        tela.close();
    }
    contar(state, antes);
}
BENCHMARK(BM_MostrarTela_Real)->Unit(benchmark::kMillisecond);

void BM_F3Escala(benchmark::State& state) {
    modal::ScriptedDoor modal;
    modal.keep = false;
    StationContext c(planta().conn, modal);
    instalarControlador(c);
    FormShow(c);
    c.Parametros.utilizaSeqLoteAutomatica = 1;
    const long long antes = planta().conn.stats().statements;
    for (auto _ : state) {
        int k = VK_F3;
        FormKeyDown(c, k, {});
    }
    contar(state, antes);
    // Checked once, after the timing: without a chosen lot the loop would have measured a key
    // press that selects nothing.
    if (!c.operacaoTela.selecionouLoteAbate)
        state.SkipWithError("no lot in the schedule");
}
BENCHMARK(BM_F3Escala)->Unit(benchmark::kMillisecond);

void BM_ProximoAnimal(benchmark::State& state) {
    modal::ScriptedDoor modal;
    modal.keep = false;
    StationContext c(planta().conn, modal);
    instalarControlador(c);
    FormShow(c);
    c.Parametros.utilizaSeqLoteAutomatica = 1;
    int k = VK_F3;
    // The lot is chosen once, before the statement count is taken, so the figures hold the step
    // alone.
    FormKeyDown(c, k, {});
    c.Parametros.utilizaSeqLoteAutomatica = 0;
    const long long antes = planta().conn.stats().statements;
    for (auto _ : state) {
        // ExecutarPasso receives only the context, so the step to run travels in this field.
        // Setting it on each pass makes every iteration start from the same step, wherever the
        // previous one left the screen.
        c.operacaoTela.atalhoAcionado = PassoProximoAnimal;
        ExecutarPasso(c);
    }
    contar(state, antes);
}
BENCHMARK(BM_ProximoAnimal)->Unit(benchmark::kMillisecond);

} // namespace
