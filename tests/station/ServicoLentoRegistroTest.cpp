// Two stations on one database file behind a service that answers each correlation slowly: the
// registration keeps its lock while the service is called, so one station waits for the other.
// Both must wait and finish, never fail, and the sequences stay distinct.

#include "hostdb/EmbeddedRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

namespace pcr1::station::test {
namespace {

TEST(ServicoLentoRegistro, DuasEstacoesEsperamOServicoESeguemSemFalha) {
    const QString bin = pcr1::test::binDir();
    const QString lib = pcr1::test::libDir() + QStringLiteral("/libpcr1.so");
    for (const char* t : {"/pcr1-host", "/pcr1-demo-db", "/pcr1-fake-ecotrace"})
        if (!QFileInfo::exists(bin + QLatin1String(t)))
            GTEST_SKIP() << t << " not built";
    if (!QFileInfo::exists(lib))
        GTEST_SKIP() << "libpcr1.so not built";
    QTemporaryDir dir;
    const QString banco = dir.filePath(QStringLiteral("demo.db"));
    const QString pronto = dir.filePath(QStringLiteral("servico.pronto"));
    const QString registro = dir.filePath(QStringLiteral("servico.jsonl"));

    // Each correlation takes 600 ms, below the client's one-second idle timeout.
    QProcess servico;
    servico.setProcessChannelMode(QProcess::MergedChannels);
    servico.start(bin + QStringLiteral("/pcr1-fake-ecotrace"),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert-dir"),
                   dir.filePath(QStringLiteral("cert")), QStringLiteral("--record"), registro,
                   QStringLiteral("--ready-file"), pronto, QStringLiteral("--script"),
                   QStringLiteral("/api/v1/correlacionamento-abate=delay:600")});
    ASSERT_TRUE(servico.waitForStarted(10000));
    struct Parar {
        QProcess& p;
        ~Parar() {
            p.kill();
            p.waitForFinished(5000);
        }
    } parar{servico};
    int porta = 0;
    for (int i = 0; i < 300 && porta == 0; ++i) {
        QFile f(pronto);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& l : f.readAll().split('\n'))
                if (l.startsWith("PORT "))
                    porta = l.mid(5).toInt();
        if (porta == 0)
            QThread::msleep(50);
    }
    ASSERT_GT(porta, 0) << servico.readAll().toStdString();

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ClientName"), QStringLiteral("ESTACAO-LENTA"));
    env.insert(QStringLiteral("PCR1_CONFIG"), dir.filePath(QStringLiteral("pcr1.ini")));
    {
        QFile ini(dir.filePath(QStringLiteral("pcr1.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Tls]\nCaFile=%1\n[Ports]\nTSPRN=%2\n")
                      .arg(dir.filePath(QStringLiteral("cert/cert.pem")),
                           dir.filePath(QStringLiteral("etiquetas.zpl")))
                      .toUtf8());
    }
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.start(bin + QStringLiteral("/pcr1-demo-db"),
               {QStringLiteral("--station"), QStringLiteral("ESTACAO-LENTA"), banco});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitCode(), 0);
    hostdb::registerEmbeddedRoutines();
    db::Connection conn;
    conn.setParam(QStringLiteral("Database"), banco);
    conn.open();
    db::execute(conn, QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :U"),
                {{QStringLiteral("U"), QStringLiteral("https://127.0.0.1:%1").arg(porta)}});
    conn.close();

    // Documented males of the first lot without anomalies, three for each station.
    const std::vector<std::vector<const char*>> animais = {
        {"0105350001001112", "0105350001001854", "0105350001002225"},
        {"0105350001002596", "0105350001002968", "0105350001003339"}};
    std::vector<std::unique_ptr<QProcess>> estacoes;
    for (size_t p = 0; p < animais.size(); ++p) {
        const QString roteiro = dir.filePath(QStringLiteral("estacao%1.txt").arg(p));
        QFile f(roteiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream s(&f);
        s << "key F3\nanswer row 1\n";
        for (const char* a : animais[p])
            s << "read " << a
              << "\nread G1\nkey F10\nkey Down\nkey Enter\nkey F12\nexpect message CONFIRMADO!\n";
        f.close();
        auto proc = std::make_unique<QProcess>();
        proc->setProcessEnvironment(env);
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(bin + QStringLiteral("/pcr1-host"),
                    {QStringLiteral("--db"), banco, QStringLiteral("--lib"), lib, QStringLiteral("--script"),
                     roteiro});
        estacoes.push_back(std::move(proc));
    }
    for (auto& proc : estacoes) {
        ASSERT_TRUE(proc->waitForFinished(120000));
        const QString saida = QString::fromUtf8(proc->readAll());
        EXPECT_EQ(proc->exitCode(), 0) << saida.right(3000).toStdString();
        EXPECT_FALSE(saida.contains(QStringLiteral("Mensagem Técnica"))) << saida.right(3000).toStdString();
    }

    conn.open();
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
    QFile rec(registro);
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

} // namespace
} // namespace pcr1::station::test
