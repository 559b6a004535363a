#pragma once

#include "tests/support/TestSupport.h"

#include <QFile>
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

} // namespace pcr1::station::test
