// End to end: an ear tag sent by the reader simulator through a pseudo-terminal reaches the
// real station screen on the demo plant and pre-fills the classification.

#include "hostdb/DemoSeed.h"
#include "library/ScriptedDoor.h"
#include "library/U_Global_Library.h"
#include "platform/db/Query.h"
#include "platform/os/Clock.h"
#include "station/ui/ScriptedKeys.h"
#include "station/ui/ScriptedMode.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"
#include "tests/fixtures/HostDb.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <gtest/gtest.h>
#include <optional>

namespace pcr1::station::test {
namespace {

// The same day seeds the demo plant and sets the overridden clock, so the lots created for that
// day are the ones dated today while the tests run.
const QDate kHojeDemo(2024, 5, 17);
// One name goes to the seed, to the WHERE of the PARAMETRO_BALANCA update and to the ClientName
// variable. They have to agree, or the port would be written for a station other than the one the
// process runs as.
const char* const kEstacao = "ESTACAO-PONTA";

// Polls the condition while running the Qt events of this thread. With ms at zero or below the
// loop is skipped and the condition is simply evaluated; a wait can overrun ms by one turn,
// roughly 30 ms. The last evaluation decides the result, so a condition that comes true during the
// final wait still counts.
bool esperarAte(const std::function<bool()>& condicao, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condicao() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return condicao();
}

// The simulator's first output line is the path of its pseudo-terminal. That path is stored as the
// reader port before the screen is built, and a number written to the simulator's standard input
// must then turn up in RegistroAbate and in the line edits.
TEST(LeituraPontaAPonta, BrincoDoSimuladorPreencheAClassificacao) {
    const QString simulador = pcr1::test::binDir() + QStringLiteral("/pcr1-reader-sim");
    if (!QFileInfo::exists(simulador))
        GTEST_SKIP() << "pcr1-reader-sim not built";

    QProcess sim;
    // A failed ASSERT returns from the test at once, so the cleanup sits in a destructor. Being
    // declared after sim, it runs before the QProcess is destroyed, and it removes ClientName so
    // that later tests in the same process do not inherit it.
    struct Fim {
        QProcess& p;
        ~Fim() {
            p.kill();
            p.waitForFinished(2000);
            qunsetenv("ClientName");
        }
    } fim{sim};
    // The demo plant's day is the station's today.
    const ClockOverride relogio(QDateTime(kHojeDemo, QTime(8, 0)));
    sim.start(simulador, {});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed();
    ASSERT_TRUE(pty.startsWith(QStringLiteral("/dev/"))) << pty.toStdString();

    db::Connection conn;
    fixtures::openHostDb(conn, QStringLiteral(":memory:"), fixtures::HostDb::Demo, kHojeDemo,
                         {QString::fromLatin1(kEstacao)});
    db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:E); END;"),
                {{QStringLiteral("E"), Value(hostdb::demo::kCompany)}});
    // The path is known only once the simulator runs, so it is written over the seeded row instead
    // of being part of the seed.
    db::execute(conn,
                QStringLiteral("UPDATE VEXOR_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = :P, TIPO_LEITOR = 'S', "
                               "TERMINAL_SEM_PORTA_SERIAL = 0 WHERE ESTACAO = :E"),
                {{QStringLiteral("P"), Value(pty)}, {QStringLiteral("E"), Value(kEstacao)}});
    qputenv("ClientName", kEstacao);

    // A document of the first lot of the day, and what it says of the animal.
    const auto documentos = fixtures::lotDocuments(conn, hostdb::demo::kLotIds[0], fixtures::Sex::Stated);
    // Has to stop the test, because front() on an empty container is undefined.
    ASSERT_FALSE(documentos.empty()) << "the demo lot has documents";
    const QString numero = documentos.front().numero;
    const QString sexo = documentos.front().sexo;

    {
        // Destruction runs in reverse order: the screen goes first, then the installed door, then
        // porta itself, so a dialog opened while the screen closes still finds a door.
        modal::ScriptedDoor porta;
        porta.noticesTakeAnswers = true;
        modal::ScopedDoor portaInstalada(porta);
        TF_PontoControleRastreabilidade1 tela(conn);
        tela.show();
        QApplication::processEvents();
        StationContext& c = tela.contexto();
        // Returns at once when showing the screen left no dialog unanswered; otherwise the test
        // stops after about 100 ms.
        ASSERT_TRUE(esperarAte([&] { return porta.unanswered.isEmpty(); }, 100));

        // The lot is picked only if showing the screen did not select one. The answer is queued
        // before F3 because the dialog takes it while the key is being handled.
        if (!c.operacaoTela.selecionouLoteAbate) {
            porta.answers.push_back(QStringLiteral("row 1"));
            enviarTecla(&tela, Qt::Key_F3, Qt::NoModifier, QString());
            QApplication::processEvents();
        }
        // The documents were read from this lot, so with another one selected the ear tag sent
        // below would belong to the wrong lot.
        ASSERT_EQ(c.RegistroAbate.idLoteAbate.toInt(), hostdb::demo::kLotIds[0])
            << c.ui.textoMensagem().toStdString();
        // 113 is the virtual key code of F2, the step that waits for an ear tag.
        ASSERT_EQ(c.operacaoTela.atalhoAcionado, 113);

        // The newline ends the entry, and closing the channel gives the simulator end of input
        // once the pending bytes are written.
        sim.write((numero + QStringLiteral("\n")).toUtf8());
        sim.closeWriteChannel();
        // Ends as soon as the number arrives; the 10 seconds are only a ceiling.
        EXPECT_TRUE(esperarAte([&] { return c.RegistroAbate.numeroBrinco == Value(numero); }, 10000))
            << "no packet reached the screen";
        // Only the number was sent, so the sex can only have come from the animal's document.
        EXPECT_EQ(c.RegistroAbate.sexo.value, Value(sexo));
        auto* campoSexo = tela.findChild<QLineEdit*>(QStringLiteral("edtSexo"));
        ASSERT_NE(campoSexo, nullptr);
        EXPECT_EQ(campoSexo->text(), sexo);
        auto* campoBrinco = tela.findChild<QLineEdit*>(QStringLiteral("edtBrinco"));
        ASSERT_NE(campoBrinco, nullptr);
        EXPECT_EQ(campoBrinco->text(), numero);
        EXPECT_FALSE(c.RegistroAbate.idade.codigoFaixa.isNull());
        tela.close();
    }
}

// Covers the same plant without the simulator: the script itself supplies the readings. The
// database is a file because it is seeded through one connection and then opened again by the
// library's.
TEST(LeituraPontaAPonta, ModoRoteiroLeBrincoCodigoETagRFID) {
    QTemporaryDir dir;
    const QString banco = dir.filePath(QStringLiteral("host.db"));
    // Held in an optional so the override can end right after the script, while an earlier failed
    // ASSERT still ends it through the destructor.
    std::optional<ClockOverride> relogio(std::in_place, QDateTime(kHojeDemo, QTime(8, 0)));
    QString numero;
    {
        db::Connection c;
        fixtures::openHostDb(c, banco, fixtures::HostDb::Demo, kHojeDemo, {QString::fromLatin1(kEstacao)});
        const auto documentos = fixtures::lotDocuments(c, hostdb::demo::kLotIds[0]);
        if (!documentos.empty())
            numero = documentos.front().numero;
    }
    ASSERT_FALSE(numero.isEmpty());

    auto biblioteca = std::make_unique<TGlobal_Library>();
    biblioteca->setLogFolder(dir.filePath(QStringLiteral("log")));
    auto& conn = biblioteca->DBXConnection;
    conn.setDriver(QStringLiteral("SQLite"));
    conn.setParam(QStringLiteral("Database"), banco);
    conn.open();
    db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;"));

    const QString roteiro = dir.filePath(QStringLiteral("s.txt"));
    QFile f(roteiro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // NR gives the untracked animal message, and F2 goes back to the ear tag step before the real
    // number is read. The last two commands have no expect line; the output checks at the end
    // cover them.
    f.write(QStringLiteral("answer row 1\n"
                           "key F3\n"
                           "expect step 113\n"
                           "read NR\n"
                           "expect message Animal Não Rastreado!\n"
                           "key F2\n"
                           "read %1\n"
                           "rfid 0123456ABCDEFGHIJKLMNO0123456789ABCDEFGH\n")
                .arg(numero)
                .toUtf8());
    f.close();
    QString saida;
    QTextStream out(&saida);
    const int r = runStationScript(conn, roteiro, out);
    conn.close();
    relogio.reset();

    EXPECT_EQ(r, 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("mensagem: Animal Não Rastreado!"))) << saida.toStdString();
    // A return of 0 does not show that the last two readings were accepted, so the output is
    // searched for the refusals they could have caused.
    EXPECT_FALSE(saida.contains(QStringLiteral("Brinco já foi lido"))) << saida.toStdString();
    EXPECT_FALSE(saida.contains(QStringLiteral("D.I.A. Não Localizado!"))) << saida.toStdString();
}

} // namespace
} // namespace pcr1::station::test
