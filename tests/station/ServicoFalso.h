#pragma once

#include "PlantaDemo.h"
#include "platform/db/Query.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace pcr1::station::test {

// The fake EcoTrace service on a free port, answering as `roteiro` says (its --script), stopped
// with the test.
class ServicoFalso {
public:
    ~ServicoFalso() {
        m_p.kill();
        m_p.waitForFinished(5000);
    }
    // The port, or 0 (and the service's output in `erro`) when it did not come up.
    int iniciar(const QTemporaryDir& dir, const QString& roteiro, QString* erro) {
        const QString pronto = dir.filePath(QStringLiteral("servico.pronto"));
        m_p.setProcessChannelMode(QProcess::MergedChannels);
        m_p.start(pcr1::test::binDir() + QStringLiteral("/pcr1-fake-ecotrace"),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert-dir"),
                   dir.filePath(QStringLiteral("cert")), QStringLiteral("--record"),
                   dir.filePath(QStringLiteral("servico.jsonl")), QStringLiteral("--ready-file"), pronto,
                   QStringLiteral("--script"), roteiro});
        for (int i = 0; i < 300 && m_p.state() != QProcess::NotRunning; ++i) {
            QFile f(pronto);
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& l : f.readAll().split('\n'))
                    if (l.startsWith("PORT "))
                        return l.mid(5).toInt();
            QThread::msleep(50);
        }
        *erro = QString::fromUtf8(m_p.readAll());
        return 0;
    }

private:
    QProcess m_p;
};

// The demo plant for stations whose EcoTrace service (the fake one) answers each correlation as
// `correlacao` says: "ok", "fail", "delay:600" (below the client's one-second idle timeout; longer:
// never in time)... montar() skips or fails the test as the plant's macros do; the caller returns
// when the test is over (pronta() false). The service records every request in the folder's
// servico.jsonl.
struct PlantaComServico {
    void montar(Backend banco, const QString& estacao, const QString& correlacao, const QString& ini = {}) {
        PCR1_BACKEND_AVAILABLE(banco);
        const QString programas = PlantaDemo::programasFaltando();
        if (!programas.isEmpty())
            GTEST_SKIP() << programas.toStdString() << " not built";
        QString erro;
        const int porta =
            servico.iniciar(dir, QStringLiteral("/api/v1/correlacionamento-abate=") + correlacao, &erro);
        ASSERT_GT(porta, 0) << erro.toStdString();
        erro = planta.criar(
            banco, estacao,
            QStringLiteral("[Tls]\nCaFile=%1\n%2").arg(dir.filePath(QStringLiteral("cert/cert.pem")), ini));
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        db::Connection conn;
        planta.abrir(conn);
        db::execute(conn, QStringLiteral("UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :U"),
                    {{QStringLiteral("U"), QStringLiteral("https://127.0.0.1:%1").arg(porta)}});
    }
    bool pronta() const { return !::testing::Test::HasFatalFailure() && !::testing::Test::IsSkipped(); }
    // The correlation requests the service received.
    int correlacoesRecebidas() const {
        QFile rec(dir.filePath(QStringLiteral("servico.jsonl")));
        if (!rec.open(QIODevice::ReadOnly))
            return 0;
        int n = 0;
        for (const QByteArray& l : rec.readAll().split('\n'))
            n += QJsonDocument::fromJson(l).object().value(QStringLiteral("path")).toString() ==
                         QLatin1String("/api/v1/correlacionamento-abate")
                     ? 1
                     : 0;
        return n;
    }

    QTemporaryDir dir;
    ServicoFalso servico;
    PlantaDemo planta;
};

} // namespace pcr1::station::test
