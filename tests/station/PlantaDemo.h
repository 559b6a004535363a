#pragma once

// The stations' databases on either backend: the demo plant built by pcr1-demo-db, driven by
// pcr1-host processes in scripted mode, and read back through the layer.
//
//   class MeuTeste : public ::testing::TestWithParam<Banco> { ... };
//   INSTANTIATE_TEST_SUITE_P(Bancos, MeuTeste, ::testing::Values(Banco::SQLite, Banco::PostgreSQL),
//   nomeBanco); PCR1_PLANTA_DEMO(planta, GetParam(), "ESTACAO-X", QString());  // skips (fails in CI) what is
//   missing planta.estacao(roteiro) ...

#include "platform/db/Connection.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace pcr1::station::test {

enum class Banco { SQLite, PostgreSQL };
std::string nomeBanco(const ::testing::TestParamInfo<Banco>& info);

// Why a database of this backend cannot be had here (empty when it can). `obrigatorio` tells
// whether that must fail the test rather than skip it (a missing PostgreSQL in CI).
QString bancoIndisponivel(Banco banco, bool* obrigatorio);
// A new empty database: a file in `pasta` or a database of the test PostgreSQL server. What
// pcr1-host's --db and the layer's DATABASE parameter take.
QString novoBanco(Banco banco, const QTemporaryDir& pasta, const QString& nome);
// Opens `c` on a database made by novoBanco (a missing file is created).
void abrirBanco(db::Connection& c, Banco banco, const QString& alvo);

// pcr1-host's arguments to run the scripted station `roteiro` (a file) on that database.
QStringList argumentosHost(Banco banco, const QString& alvo, const QString& roteiro);

class PlantaDemo {
public:
    // Builds the demo plant for `estacao`, its labels going to the file "etiquetas.zpl"; `ini`
    // adds groups to the stations' pcr1.ini. Empty when ready, else why not.
    QString criar(Banco banco, const QString& estacao, const QString& ini = {});
    // The demo's EcoTrace service left out (its own tests cover it): registrations skip the call.
    void desligarServico();
    // Programs the plant needs that are not built (empty when all are).
    static QString programasFaltando();

    Banco banco() const { return m_banco; }
    QString alvo() const { return m_alvo; }
    QString arquivo(const QString& nome) const { return m_dir.filePath(nome); }
    void abrir(db::Connection& c) const { abrirBanco(c, m_banco, m_alvo); }

    // A pcr1-host process running `roteiro` (lines of the scripted mode) as `estacao`.
    std::unique_ptr<QProcess> iniciarEstacao(const QStringList& roteiro, const QString& estacao = {});

private:
    Banco m_banco = Banco::SQLite;
    QTemporaryDir m_dir;
    QString m_alvo;
    QString m_estacao;
    QProcessEnvironment m_env;
    int m_roteiros = 0;
};

} // namespace pcr1::station::test

// Skips the test when the programs or the backend are missing, or fails it where they must be.
#define PCR1_BANCO_DISPONIVEL(banco)                                                                         \
    do {                                                                                                     \
        bool obrigatorio_ = false;                                                                           \
        const QString falta_ = ::pcr1::station::test::bancoIndisponivel(banco, &obrigatorio_);               \
        if (!falta_.isEmpty()) {                                                                             \
            if (obrigatorio_)                                                                                \
                FAIL() << falta_.toStdString();                                                              \
            GTEST_SKIP() << falta_.toStdString();                                                            \
        }                                                                                                    \
    } while (0)

#define PCR1_PLANTA_DEMO(planta, banco, estacao, ini)                                                        \
    do {                                                                                                     \
        PCR1_BANCO_DISPONIVEL(banco);                                                                        \
        const QString programas_ = ::pcr1::station::test::PlantaDemo::programasFaltando();                   \
        if (!programas_.isEmpty())                                                                           \
            GTEST_SKIP() << programas_.toStdString() << " not built";                                        \
        const QString erro_ = (planta).criar(banco, QStringLiteral(estacao), ini);                           \
        ASSERT_TRUE(erro_.isEmpty()) << erro_.toStdString();                                                 \
    } while (0)
