// The round trips each event of the operator's path sends to the database, held: a station far from
// its database feels every one. A change that adds one fails here with the event's statements listed.
#include "library/U_VEXOR7.h"
#include "platform/db/Query.h"
#include "tests/fixtures/Backends.h"
#include "tests/fixtures/PercursoOperador.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace pcr1::station::test {
namespace {

using fixtures::Backend;

// The round trips each step of docs/first-run.txt takes now, by backend: PostgreSQL locks the
// parameter row with a statement of its own, which SQLite's transaction start already does, and
// starts the label query's read-only transaction with one more. The first animal's read brings the
// species of its age band, of every sex, so F9 asks nothing; the second is an animal with a history
// row; the third a short number.
struct Limite {
    const char* passo;
    int sqlite;
    int postgresql;
};
const Limite kLimites[] = {
    {"station start to screen ready", 12, 12}, {"F3, first lot", 3, 3},
    {"F2, ear tag typed, Enter", 3, 3},        {"F9, Down, Enter (species)", 0, 0},
    {"F10, Down, Enter (stamp)", 0, 0},        {"F12 (label, next animal)", 12, 14},
    {"next whole animal (anomaly)", 12, 14},   {"next whole animal (short number)", 13, 15},
};

// What the operator waits for after F12 before "CONFIRMADO!": the registration and its label (the
// layout read at the lot's first label); the next animal's preparation, the day's grid and the
// layout's date of use come after the answer.
const Limite kAteConfirmado = {"F12 (label, next animal)", 9, 11};

class IdasEVoltasPorEvento : public ::testing::TestWithParam<Backend> {};

TEST_P(IdasEVoltasPorEvento, EachStepOfTheFirstRunStaysWithinItsRoundTrips) {
    PCR1_BACKEND_AVAILABLE(GetParam());
    QTemporaryDir pasta;
    const QString alvo = fixtures::newDatabase(GetParam(), pasta, QStringLiteral("demo"));
    {
        db::Connection c;
        fixtures::openDatabase(c, GetParam(), alvo);
        fixtures::createDemoPlant(c, ServerDateTime(c).date(), {QStringLiteral("ESTACAO-RT")});
        fixtures::switchServiceOff(c);
    }
    const QByteArray login = GetParam() == Backend::SQLite
                                 ? fixtures::PercursoOperador::login(QStringLiteral("sqlite:") + alvo)
                                 : fixtures::PercursoOperador::login(alvo, QUrl(alvo).userName());

    fixtures::PercursoOperador operador(pasta.path(), QStringLiteral("ESTACAO-RT"));
    const auto passos = fixtures::PercursoOperador::primeiraExecucao(login);
    ASSERT_EQ(passos.size(), std::size(kLimites));
    for (size_t i = 0; i < passos.size(); ++i) {
        const fixtures::Medicao& m = operador.medir(passos[i].nome, [&] { passos[i].fazer(operador); });
        if (!passos[i].mensagem.isEmpty()) {
            ASSERT_EQ(m.mensagem, passos[i].mensagem) << m.passo.toStdString();
        }
        ASSERT_EQ(m.passo, QString::fromLatin1(kLimites[i].passo));
        const int limite = GetParam() == Backend::SQLite ? kLimites[i].sqlite : kLimites[i].postgresql;
        QString enviados;
        for (int k = 0; k < m.idasEVoltas.size(); ++k)
            enviados += QStringLiteral("\n  %1. %2").arg(k + 1).arg(m.idasEVoltas[k].simplified());
        EXPECT_LE(m.stats.roundTrips, limite)
            << m.passo.toStdString() << ": " << m.stats.roundTrips << " round trips, at most " << limite
            << " held; what it sent:" << enviados.toStdString();
        if (m.passo == QLatin1String(kAteConfirmado.passo)) {
            const int ateResposta =
                GetParam() == Backend::SQLite ? kAteConfirmado.sqlite : kAteConfirmado.postgresql;
            EXPECT_GE(m.idasEVoltasAteResposta, 0) << "nothing was left for after the answer";
            EXPECT_LE(m.idasEVoltasAteResposta, ateResposta)
                << m.passo.toStdString() << ": " << m.idasEVoltasAteResposta << " round trips before \""
                << m.mensagem.toStdString() << "\", at most " << ateResposta
                << " held; the step sent, in order:" << enviados.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, IdasEVoltasPorEvento,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), fixtures::backendName);

} // namespace
} // namespace pcr1::station::test
