// Time and database statements per identification label, in the two layout forms, printed to a
// file port on the demo plant (embedded database in memory).
#include "hostdb/DemoSeed.h"
#include "hostdb/EmbeddedRoutines.h"
#include "hostdb/Schema.h"
#include "labels/LabelOutput.h"
#include "labels/SlaughterLabel.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "library/ScriptedDoor.h"
#include "library/U_Global_Library.h"
#include "library/U_VEXOR7.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pcr1;

namespace {

// Prints the same label over and over through labels::PrintSlaughterLabel and divides the
// connection's statement and round trip counts by the iterations. Plant prepares the session, the
// schema, the demo data and one registration; printLabel() fills the label state to match and runs
// the loop. The two benchmarks differ just in the layout id and the novo_layout flag they pass.
// kDay ties the seed, the registration and the label state together, so all three must use it.
const QDate kDay(2024, 5, 17);

struct Plant {
    Plant() {
        // Files written under relative paths land in the temporary folder and disappear with it.
        QDir::setCurrent(dir.path());
        hostdb::registerEmbeddedRoutines();
        db::Connection& c = session.DBXConnection;
        c.setDriver(QStringLiteral("SQLite"));
        c.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
        c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
        c.setParam(QStringLiteral("Default Company"), QStringLiteral("1"));
        c.open();
        hostdb::createSchema(c);
        hostdb::seedDemo(c, kDay, {LabelStationName()});
        // Registration 9001 is the one printLabel() asks for by id; its date is bound from kDay to
        // agree with dataAbate.
        db::execute(
            c,
            QStringLiteral(
                "INSERT INTO VEXOR_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, CODIGO_EMPRESA, "
                "CRACHA, NUMERO_BRINCO, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, RESULTADO_CLASSIFICACAO) "
                "VALUES (9001, :d, 1, '000123', '105350001234567', 101, 17, 'M', 'NR')"),
            {db::Bind{QStringLiteral("d"), Value(kDay)}});
    }
    QTemporaryDir dir;
    TGlobal_Library session;
};

void printLabel(benchmark::State& st, int layout, int novo) {
    // A new plant per call, so no run of the function sees data left by an earlier one.
    Plant plant;
    modal::ScriptedDoor prompts;
    prompts.keep = false;
    db::Connection& c = plant.session.DBXConnection;
    labels::SlaughterLabelState s;
    s.defaultCompany = Value(1);
    s.metodoIdentificaAnimalAbate = Value(QStringLiteral("E"));
    s.idLayoutEtqIdentificaAbate = Value(layout);
    s.layout_etiqueta_ativo = Value(1);
    s.novo_layout = Value(novo);
    s.portaImpressora = plant.dir.filePath(QStringLiteral("ETIQUETA")); // a path is that file
    s.idRegistroAbate = Value(9001.0);
    s.dataAbate = kDay;
    // Clears what the setup above has counted; without it the seeding would be spread over the
    // labels.
    c.resetStats();
    labels::PrinterSink printer;
    for (auto _ : st)
        labels::PrintSlaughterLabel(c, printer, s, prompts);
    // 500 statements over 100 iterations are shown as 5 per label.
    st.counters["statements/label"] = double(c.stats().statements) / double(st.iterations());
    st.counters["round trips/label"] = double(c.stats().roundTrips) / double(st.iterations());
}

void BM_TemplateFormLabel(benchmark::State& st) {
    printLabel(st, hostdb::demo::kLayoutTemplate, 1);
}
void BM_RecordFormLabel(benchmark::State& st) {
    printLabel(st, hostdb::demo::kLayoutRecord, 0);
}

BENCHMARK(BM_TemplateFormLabel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordFormLabel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
