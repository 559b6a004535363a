#pragma once

// The stations' databases on either backend: the demo plant built by pcr1-demo-db, driven by
// pcr1-host processes in scripted mode, and read back through the layer.
//
//   class MeuTeste : public ::testing::TestWithParam<Backend> { ... };
//   INSTANTIATE_TEST_SUITE_P(Bancos, MeuTeste, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
//                            fixtures::backendName);
//   PCR1_PLANTA_DEMO(planta, GetParam(), "ESTACAO-X", QString()); // skips (fails in CI) what is missing
//   planta.iniciarEstacao(roteiro) ...
//
// The databases themselves come from the shared fixtures (tests/fixtures/Backends.h).

#include "platform/db/Connection.h"
#include "tests/fixtures/Backends.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace pcr1::station::test {

using fixtures::Backend;

// pcr1-host's arguments to run the scripted station `roteiro` (a file) on that database.
QStringList argumentosHost(Backend banco, const QString& alvo, const QString& roteiro);

class PlantaDemo {
public:
    // Builds the demo plant for `estacao`, its labels going to the file "etiquetas.zpl"; `ini`
    // adds groups to the stations' pcr1.ini. Empty when ready, else why not.
    QString criar(Backend banco, const QString& estacao, const QString& ini = {});
    // The demo's EcoTrace service left out (its own tests cover it): registrations skip the call.
    void desligarServico();
    // Programs the plant needs that are not built (empty when all are).
    static QString programasFaltando();

    Backend banco() const { return m_banco; }
    QString alvo() const { return m_alvo; }
    QString arquivo(const QString& nome) const { return m_dir.filePath(nome); }
    void abrir(db::Connection& c) const { fixtures::openDatabase(c, m_banco, m_alvo); }

    // A pcr1-host process running `roteiro` (lines of the scripted mode) as `estacao`.
    std::unique_ptr<QProcess> iniciarEstacao(const QStringList& roteiro, const QString& estacao = {});

private:
    Backend m_banco = Backend::SQLite;
    QTemporaryDir m_dir;
    QString m_alvo;
    QString m_estacao;
    QProcessEnvironment m_env;
    int m_roteiros = 0;
};

} // namespace pcr1::station::test

// Skips the test when the programs or the backend are missing, or fails it where they must be.
#define PCR1_PLANTA_DEMO(planta, banco, estacao, ini)                                                        \
    do {                                                                                                     \
        PCR1_BACKEND_AVAILABLE(banco);                                                                       \
        const QString programas_ = ::pcr1::station::test::PlantaDemo::programasFaltando();                   \
        if (!programas_.isEmpty())                                                                           \
            GTEST_SKIP() << programas_.toStdString() << " not built";                                        \
        const QString erro_ = (planta).criar(banco, QStringLiteral(estacao), ini);                           \
        ASSERT_TRUE(erro_.isEmpty()) << erro_.toStdString();                                                 \
    } while (0)
