// The station's reader codes: RFID and ear tag normalisation, and the interpretation of any
// code read (commands, values, ear tags) by a station on the demo plant's database.
#include "FuzzInput.h"
#include "hostdb/EmbeddedRoutines.h"
#include "library/ScriptedDoor.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"
#include "station/StationContext.h"
#include "tests/fixtures/HostDb.h"

#include <QCoreApplication>
#include <QDate>

using namespace pcr1;

namespace {
db::Connection* g_conn = nullptr;
const QDate kHoje(2026, 3, 10);
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    hostdb::registerEmbeddedRoutines();
    g_conn = new db::Connection;
    g_conn->setDriver(QStringLiteral("SQLite"));
    g_conn->setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
    g_conn->open();
    fixtures::createDemoPlant(*g_conn, kHoje, {QStringLiteral("FUZZ")});
    // No service and no printer: a code that confirms stops at its preconditions or the database.
    fixtures::switchServiceOff(*g_conn);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = pcr1::fuzz::text(data, size);
    const QString tag = station::NormalizarTagRFID(text);
    PCR1_FUZZ_CHECK(tag.size() <= text.size());

    modal::ScriptedDoor modal;
    modal.keep = false;
    station::StationContext c(*g_conn, modal);
    station::instalarControlador(c);
    c.Parametros.defaultCompany = 1;
    c.setDataAbate(kHoje);
    // Several codes in one input, one a line, as a reader sends them one after another.
    g_conn->startTransaction();
    try {
        for (const QString& codigo : text.split(QLatin1Char('\n'))) {
            station::NormalizarBrinco(c, codigo);
            station::ProcessarLeitura(c, codigo);
        }
    } catch (const pcr1::Error&) {
    }
    g_conn->rollback();
    return 0;
}
