// Stations behind a service that answers each correlation slowly. Two stations on one database (a
// file, a server): the registration keeps its lock while the service is called, so one station
// waits for the other; both must wait and finish, never fail, and the sequences stay distinct.
// And a server that drops a station's session in the middle of that wait.

#include "PlantaDemo.h"
#include "ServicoFalso.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

namespace pcr1::station::test {
namespace {

const QString kConfirmar = QStringLiteral("read G1\nkey F10\nkey Down\nkey Enter\nkey F12");

class ServicoLentoRegistro : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Bancos, ServicoLentoRegistro,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), fixtures::backendName);

TEST_P(ServicoLentoRegistro, DuasEstacoesEsperamOServicoESeguemSemFalha) {
    PlantaComServico p;
    p.montar(GetParam(), QStringLiteral("ESTACAO-LENTA"), QStringLiteral("delay:600"));
    if (!p.pronta())
        return;
    PlantaDemo& planta = p.planta;
    db::Connection conn;

    // Documented males of the first lot without anomalies, three for each station.
    const std::vector<std::vector<const char*>> animais = {
        {"0105350001001112", "0105350001001854", "0105350001002225"},
        {"0105350001002596", "0105350001002968", "0105350001003339"}};
    std::vector<std::unique_ptr<QProcess>> estacoes;
    for (const auto& lista : animais) {
        QStringList roteiro{QStringLiteral("key F3"), QStringLiteral("answer row 1")};
        for (const char* a : lista)
            roteiro << QStringLiteral("read ") + QLatin1String(a)
                    << QStringLiteral(
                           "read G1\nkey F10\nkey Down\nkey Enter\nkey F12\nexpect message CONFIRMADO!");
        estacoes.push_back(planta.iniciarEstacao(roteiro));
    }
    for (auto& proc : estacoes) {
        ASSERT_TRUE(proc->waitForFinished(120000));
        const QString saida = QString::fromUtf8(proc->readAll());
        EXPECT_EQ(proc->exitCode(), 0) << saida.right(3000).toStdString();
        EXPECT_FALSE(saida.contains(QStringLiteral("Mensagem Técnica"))) << saida.right(3000).toStdString();
    }

    planta.abrir(conn);
    auto contar = [&](const char* t) { return db::selectValue(conn, QString::fromUtf8(t)).toInt(); };
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE"), 6);
    EXPECT_EQ(contar("SELECT COUNT(DISTINCT SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE"), 6);
    EXPECT_EQ(contar("SELECT MIN(SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE"), 1);
    EXPECT_EQ(contar("SELECT MAX(SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE"), 6);
    EXPECT_EQ(contar("SELECT COUNT(DISTINCT NUMERO_BRINCO) FROM VEXOR_PEC.REGISTRO_ABATE"), 6);
    // Every confirmation reached the service and logged its success.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VEXOR_MAT.INTEGRACAO_LOG WHERE SITUACAO = 'Executada'"), 6);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VEXOR_MAT.INTEGRACAO_LOG WHERE SITUACAO <> 'Executada'"), 0);
    // The service heard each slaughter sequence once.
    QFile rec(p.dir.filePath(QStringLiteral("servico.jsonl")));
    ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
    std::vector<int> enviadas;
    for (const QByteArray& l : rec.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(l).object();
        if (o.value(QStringLiteral("path")).toString() != QLatin1String("/api/v1/correlacionamento-abate"))
            continue;
        const QJsonObject corpo =
            QJsonDocument::fromJson(o.value(QStringLiteral("body")).toString().toUtf8()).object();
        enviadas.push_back(corpo.value(QStringLiteral("v_nr_sequencial")).toInt());
    }
    std::sort(enviadas.begin(), enviadas.end());
    EXPECT_EQ(enviadas, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// Station A's registrations wait on a service that never answers in time, each holding the
// registration's lock for seconds; station B, which gives up on a lock after 300 ms, reads an ear tag
// meanwhile: a read takes no lock.
TEST_P(ServicoLentoRegistro, LeituraDeOutraEstacaoNaoEsperaORegistro) {
    PlantaComServico p;
    p.montar(GetParam(), QStringLiteral("ESTACAO-ESPERA"), QStringLiteral("delay:5000"),
             QStringLiteral("[Database]\nBusyTimeoutMs=300\n"));
    if (!p.pronta())
        return;
    PlantaDemo& planta = p.planta;
    QStringList roteiroA{QStringLiteral("key F3"), QStringLiteral("answer row 1"),
                         QStringLiteral("read 0105350001001112"), kConfirmar};
    for (int i = 0; i < 8; ++i)
        roteiroA << QStringLiteral("key F12");
    auto estacaoA = planta.iniciarEstacao(roteiroA);
    struct Fim {
        QProcess& p;
        ~Fim() {
            p.kill();
            p.waitForFinished(5000);
        }
    } fim{*estacaoA};

    // Waits until A is inside a registration: the lock it takes first is not to be had.
    db::Connection sonda;
    sonda.setParam(QStringLiteral("BUSYTIMEOUT"), QStringLiteral("50"));
    planta.abrir(sonda);
    auto registroEmCurso = [&sonda] {
        try {
            sonda.startTransaction();
            db::selectValue(sonda,
                            QStringLiteral("SELECT CODIGO_EMPRESA FROM VEXOR_PEC.PARAMETROS FOR UPDATE"));
            sonda.rollback();
            return false;
        } catch (const DbError&) {
            sonda.rollback();
            return true;
        }
    };
    QElapsedTimer relogio;
    relogio.start();
    while (!registroEmCurso() && estacaoA->state() != QProcess::NotRunning && relogio.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_NE(estacaoA->state(), QProcess::NotRunning)
        << QString::fromUtf8(estacaoA->readAll()).toStdString();

    auto estacaoB = planta.iniciarEstacao({QStringLiteral("key F3"), QStringLiteral("answer row 1"),
                                           QStringLiteral("read 0105350001001854"),
                                           QStringLiteral("expect message Brinco OK")});
    ASSERT_TRUE(estacaoB->waitForFinished(120000));
    const QString saidaB = QString::fromUtf8(estacaoB->readAll());
    EXPECT_EQ(estacaoB->exitCode(), 0) << saidaB.toStdString();
    EXPECT_FALSE(saidaB.contains(QStringLiteral("Mensagem Técnica"))) << saidaB.toStdString();
    // B was done while A still waited for the service.
    EXPECT_NE(estacaoA->state(), QProcess::NotRunning)
        << QString::fromUtf8(estacaoA->readAll()).toStdString();
}

// The server drops the station's session while the registration waits for the service: the
// station says what happened, nothing of that registration stays, and the next F12 registers the
// same animal on a new session.
TEST(ServidorCaiNoRegistro, EstacaoAvisaNaoGravaNadaEContinua) {
    PlantaComServico p;
    p.montar(Backend::PostgreSQL, QStringLiteral("ESTACAO-QUEDA"), QStringLiteral("delay:600"));
    if (!p.pronta())
        return;
    PlantaDemo& planta = p.planta;

    auto estacao = planta.iniciarEstacao(
        {QStringLiteral("key F3"), QStringLiteral("answer row 1"), QStringLiteral("read 0105350001001112"),
         kConfirmar, QStringLiteral("key F12"), QStringLiteral("expect message CONFIRMADO!")});
    // The session in the middle of its transaction is cut off by the server, once.
    db::Connection admin;
    planta.abrir(admin);
    const QString emTransacao = QStringLiteral(
        "SELECT MIN(PID) P FROM PG_STAT_ACTIVITY WHERE DATNAME = CURRENT_DATABASE() AND STATE = "
        "'idle in transaction'");
    // Only the wait for the service keeps a transaction idle for long; the short ones of a read
    // never stay 150 ms.
    bool derrubou = false;
    Value visto;
    QElapsedTimer parado;
    for (int i = 0; i < 3000 && !derrubou && estacao->state() != QProcess::NotRunning; ++i) {
        const Value pid = db::selectValue(admin, emTransacao);
        if (pid.isNull() || pid != visto) {
            visto = pid;
            parado.start();
        } else if (parado.elapsed() >= 150) {
            derrubou =
                db::selectValue(admin, QStringLiteral("SELECT PG_TERMINATE_BACKEND(:P, 30000) K FROM DUAL"),
                                {{QStringLiteral("P"), pid}})
                    .toInt() == 1;
        }
        QThread::msleep(10);
    }
    ASSERT_TRUE(estacao->waitForFinished(120000));
    const QString saida = QString::fromUtf8(estacao->readAll());
    ASSERT_TRUE(derrubou) << saida.toStdString();
    EXPECT_EQ(estacao->exitCode(), 0) << saida.toStdString();
    // The reason on the technical line, whichever statement met the dropped session.
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("técnica: Mensagem Técnica: \\S"))))
        << saida.toStdString();

    auto contar = [&](const char* t) { return db::selectValue(admin, QString::fromUtf8(t)).toInt(); };
    EXPECT_EQ(contar("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE"), 1);
    EXPECT_EQ(contar("SELECT MAX(SEQUENCIA_ABATE) N FROM VEXOR_PEC.REGISTRO_ABATE"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) N FROM VEXOR_PEC.HISTORICO_ANOMALIA H WHERE NOT EXISTS (SELECT 1 FROM "
                     "VEXOR_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE)"),
              0);
}

} // namespace
} // namespace pcr1::station::test
