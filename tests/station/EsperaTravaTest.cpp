// A station that finds the sequence locked by another for longer than BusyTimeoutMs: it gives up
// with the database's reason, writes nothing, and confirms the same animal once the lock is free.

#include "PlantaDemo.h"
#include "platform/db/Query.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace pcr1::station::test {
namespace {

// On a server the lock is the company's parameter row, taken by the registration only. (The
// embedded database locks the whole file, so there the station already stops at the read.)
TEST(EsperaTrava, EstacaoDesisteAposOLimiteENaoGravaNada) {
    PlantaDemo planta;
    PCR1_PLANTA_DEMO(planta, Backend::PostgreSQL, "ESTACAO-TRAVA",
                     QStringLiteral("[Database]\nBusyTimeoutMs=300\n"));
    planta.desligarServico();

    // Another station in the middle of its registration.
    db::Connection outra;
    planta.abrir(outra);
    outra.startTransaction();
    db::selectValue(outra, QStringLiteral("SELECT CODIGO_EMPRESA FROM VEXOR_PEC.PARAMETROS FOR UPDATE"));

    auto estacao = planta.iniciarEstacao(
        {QStringLiteral("key F3"), QStringLiteral("answer row 1"), QStringLiteral("read 0105350001001112"),
         QStringLiteral("read G1\nkey F10\nkey Down\nkey Enter\nkey F12"), QStringLiteral("wait 3000"),
         QStringLiteral("key F12"), QStringLiteral("expect message CONFIRMADO!")});
    QString saida;
    QElapsedTimer relogio;
    relogio.start();
    const QRegularExpression desistiu(QStringLiteral("passo: 123\n(.*\n)*técnica: Mensagem Técnica: \\S"));
    while (!saida.contains(desistiu) && estacao->state() != QProcess::NotRunning &&
           relogio.elapsed() < 120000) {
        estacao->waitForReadyRead(100);
        saida += QString::fromUtf8(estacao->readAll());
    }
    outra.rollback();
    ASSERT_TRUE(estacao->state() == QProcess::NotRunning || estacao->waitForFinished(120000));
    saida += QString::fromUtf8(estacao->readAll());
    EXPECT_TRUE(saida.contains(desistiu)) << saida.toStdString();
    EXPECT_EQ(estacao->exitCode(), 0) << saida.toStdString();

    auto contar = [&](const char* t) { return db::selectValue(outra, QString::fromUtf8(t)).toInt(); };
    EXPECT_EQ(contar("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE"), 1);
    EXPECT_EQ(contar("SELECT MAX(SEQUENCIA_ABATE) N FROM VEXOR_PEC.REGISTRO_ABATE"), 1);
}

} // namespace
} // namespace pcr1::station::test
