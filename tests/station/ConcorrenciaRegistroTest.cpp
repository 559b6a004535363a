// Several stations confirming on one database (a file, a server), and a station killed in the middle of a
// registration: the slaughter sequences stay distinct and gapless, and nothing is half-written.

#include "PlantaDemo.h"
#include "ServicoFalso.h"
#include "StationFixture.h"

#include "integration/EcoTraceSettings.h"
#include "station/Navegacao.h"
#include "station/Registro.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace pcr1::station::test {
namespace {

// Processes and confirmations of the CI run. The full-size run (4 x 100) is
//   PCR1_CONCORRENCIA=4x100 build/bin/test_station --gtest_filter='ConcorrenciaRegistro.*'
void tamanho(int& processos, int& animais) {
    processos = 4;
    animais = 15;
    const QString v = qEnvironmentVariable("PCR1_CONCORRENCIA");
    const auto partes = v.split(QLatin1Char('x'));
    if (partes.size() == 2 && partes[0].toInt() > 0 && partes[1].toInt() > 0) {
        processos = partes[0].toInt();
        animais = partes[1].toInt();
    }
}

class ConcorrenciaRegistro : public StationDb, public ::testing::WithParamInterface<Backend> {
protected:
    QString caminhoBanco() override {
        if (alvo.isEmpty())
            alvo = fixtures::newDatabase(GetParam(), dir, QStringLiteral("estacoes"));
        return alvo;
    }
    Backend banco() const override { return GetParam(); }
    void SetUp() override {
        PCR1_BACKEND_AVAILABLE(GetParam());
        StationDb::SetUp();
        lote(11, 1, 90000);
        sql("UPDATE VEXOR_PEC.LOTE_ABATE SET DATA = TRUNC(SYSDATE)");
        conn.close();
    }
    int contar(const char* sqlTexto) { return db::selectValue(conn, QString::fromUtf8(sqlTexto)).toInt(); }
    QTemporaryDir dir;
    QString alvo;
};

// The station of a forked child: its own connection on the test's database, lot 11 chosen and the
// ear tag `brinco` read, a male bound for the UE; confirming is left to the test.
struct EstacaoFilha {
    EstacaoFilha(Backend banco, const QString& caminho, const QDate& dia, const QString& brinco) {
        fixtures::openDatabase(c, banco, caminho);
        instalarControlador(e);
        e.Parametros.defaultCompany = 1;
        e.setDataAbate(dia);
        e.RegistroAbate.idLoteAbate = 11;
        e.operacaoTela.selecionouLoteAbate = true;
        e.operacaoTela.leuBrinco = true;
        e.RegistroAbate.numeroBrinco = brinco;
        e.RegistroAbate.sexo.value = QStringLiteral("M");
        e.RegistroAbate.destino.siglaDestinoAbate = QStringLiteral("UE");
    }
    db::Connection c;
    modal::ScriptedDoor m;
    StationContext e{c, m};
};

INSTANTIATE_TEST_SUITE_P(Bancos, ConcorrenciaRegistro,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), fixtures::backendName);

TEST_P(ConcorrenciaRegistro, EstacoesSimultaneasGravamSequenciasDistintasESemLacunas) {
    const QString host = pcr1::test::binDir() + QStringLiteral("/pcr1-host");
    const QString lib = pcr1::test::libDir() + QStringLiteral("/libpcr1.so");
    if (!QFileInfo::exists(host) || !QFileInfo::exists(lib))
        GTEST_SKIP() << "pcr1-host or libpcr1.so not built";
    int processos = 0, animais = 0;
    tamanho(processos, animais);

    std::vector<std::unique_ptr<QProcess>> estacoes;
    for (int p = 0; p < processos; ++p) {
        const QString roteiro = dir.filePath(QStringLiteral("estacao%1.txt").arg(p));
        QFile f(roteiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream s(&f);
        s << "key F3\nanswer row 1\n";
        for (int a = 0; a < animais; ++a) {
            s << "read " << (p + 1) * 100000 + a << "\n";
            s << "key F12\n";
            s << "expect message CONFIRMADO!\n";
        }
        f.close();
        auto proc = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ClientName"), QStringLiteral("ESTACAO-%1").arg(p));
        env.insert(QStringLiteral("HOME"), dir.path());
        // The plug-in a plant installs has no fault points, whatever its environment says.
        env.insert(QStringLiteral("PCR1_FAULT_POINT"), QStringLiteral("after-insert"));
        proc->setProcessEnvironment(env);
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(host, argumentosHost(GetParam(), caminhoBanco(), roteiro));
        estacoes.push_back(std::move(proc));
    }
    for (auto& proc : estacoes) {
        ASSERT_TRUE(proc->waitForFinished(300000));
        const QString saida = QString::fromUtf8(proc->readAll());
        EXPECT_EQ(proc->exitCode(), 0) << saida.right(3000).toStdString();
    }

    conn.open();
    const int total = processos * animais;
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE"), total);
    EXPECT_EQ(contar("SELECT COUNT(DISTINCT SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE"), total);
    EXPECT_EQ(contar("SELECT MIN(SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE"), 1);
    EXPECT_EQ(contar("SELECT MAX(SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE"), total);
    EXPECT_EQ(contar("SELECT COUNT(DISTINCT NUMERO_BRINCO) FROM VEXOR_PEC.REGISTRO_ABATE"), total);
    EXPECT_EQ(
        contar("SELECT COUNT(*) FROM VEXOR_PEC.HISTORICO_ANOMALIA H WHERE NOT EXISTS "
               "(SELECT 1 FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE)"),
        0);
}

// The demo plant, where the species is required and the list to choose it from follows the age
// band the station read: stations reading and confirming at once each register the species
// they chose, never one of another station's list.
class EstacoesComEspecie : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Bancos, EstacoesComEspecie, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         fixtures::backendName);

TEST_P(EstacoesComEspecie, CadaEstacaoConfirmaComAEspecieEscolhida) {
    PlantaDemo planta;
    PCR1_PLANTA_DEMO(planta, GetParam(), "ESTACAO-ESPECIE", QString());
    planta.desligarServico();
    db::Connection conn;
    planta.abrir(conn);
    // The documented males of the first lot without anomalies, dealt out to the stations.
    constexpr int kEstacoes = 4;
    std::vector<QStringList> roteiros(kEstacoes, {QStringLiteral("key F3"), QStringLiteral("answer row 1")});
    db::Query q(conn,
                QStringLiteral("SELECT D.NUMERO_DIA FROM VEXOR_PEC.DIA D JOIN VEXOR_PEC.GTA G ON G.ID_GTA = "
                               "D.ID_GTA WHERE G.ID_LOTE_ABATE = 101 AND D.SEXO = 'M' AND "
                               "D.DESCLASSIFICADO = 0 ORDER BY D.ID_DIA"));
    int animais = 0;
    for (q.open(); !q.eof(); q.next(), ++animais)
        roteiros[size_t(animais % kEstacoes)]
            << QStringLiteral("read ") + q.field(0).toString()
            << QStringLiteral("read G1\nkey F10\nkey Down\nkey Enter\nkey F12\nexpect message CONFIRMADO!");
    ASSERT_GE(animais, 2 * kEstacoes);

    std::vector<std::unique_ptr<QProcess>> estacoes;
    for (const QStringList& r : roteiros)
        estacoes.push_back(planta.iniciarEstacao(r));
    for (auto& proc : estacoes) {
        ASSERT_TRUE(proc->waitForFinished(300000));
        const QString saida = QString::fromUtf8(proc->readAll());
        EXPECT_EQ(proc->exitCode(), 0) << saida.right(3000).toStdString();
        EXPECT_FALSE(saida.contains(QStringLiteral("GÊNERO"))) << saida.right(3000).toStdString();
    }
    auto contar = [&](const char* t) { return db::selectValue(conn, QString::fromUtf8(t)).toInt(); };
    EXPECT_EQ(contar("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE"), animais);
    EXPECT_EQ(contar("SELECT COUNT(DISTINCT SEQUENCIA_ABATE) N FROM VEXOR_PEC.REGISTRO_ABATE"), animais);
    // Each registration's species admits the age band registered with it.
    EXPECT_EQ(
        contar("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE R WHERE R.ID_ESPECIE IS NULL OR NOT EXISTS "
               "(SELECT 1 FROM VEXOR_PEC.ESPECIE_GADO E JOIN VEXOR_PEC.GENERO_IDADE GI ON GI.ID_GENERO = "
               "E.ID_GENERO WHERE E.ID_ESPECIE_GADO = R.ID_ESPECIE AND GI.ID_IDADE = R.ID_IDADE)"),
        0);
}

// `n` new documents of males in order for the demo plant's first lot (the first row of its lot
// dialog), made like its document 0105350001001112, and room for them in the lot; their numbers.
QStringList novosDocumentos(db::Connection& conn, int n) {
    db::execute(conn,
                QStringLiteral("UPDATE VEXOR_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = QUANTIDADE + :N WHERE "
                               "ID_LOTE_ABATE_CURRAL = (SELECT MIN(ID_LOTE_ABATE_CURRAL) FROM "
                               "VEXOR_PEC.LOTE_ABATE_CURRAL WHERE ID_LOTE_ABATE = 101)"),
                {{QStringLiteral("N"), n}});
    QStringList numeros;
    db::runInTransaction(conn, [&] {
        for (int k = 1; k <= n; ++k) {
            numeros << QStringLiteral("0105359%1").arg(k, 9, 10, QLatin1Char('0'));
            db::execute(
                conn,
                QStringLiteral("INSERT INTO VEXOR_PEC.DIA (ID_DIA, NUMERO_DIA, ID_GTA, SEXO, IDADE_MESES, "
                               "DATA_NASCIMENTO, ID_RACA, DESCLASSIFICADO) SELECT :ID, :NUMERO, ID_GTA, "
                               "SEXO, IDADE_MESES, DATA_NASCIMENTO, ID_RACA, 0 FROM VEXOR_PEC.DIA WHERE "
                               "NUMERO_DIA = '0105350001001112'"),
                {{QStringLiteral("ID"), 900000 + k}, {QStringLiteral("NUMERO"), numeros.back()}});
        }
    });
    return numeros;
}

const QString kEspecieCarimboConfirma =
    QStringLiteral("key F9\nkey Down\nkey Enter\nkey F10\nkey Down\nkey Enter\nkey F12");

// Stations pressing what an operator presses (the ear tag read, the species by F9, the reception
// stamp by F10, F12) on the demo plant, its service answering, each on its own documents or all
// racing on the same ones. Whatever the timing: one registration per document, no sequence twice,
// the species and stamp the plant's parameters ask for, a line of the service log for every
// request the service received. The full size (4 stations x 100 animals) is
//   PCR1_CONCORRENCIA=4x100 build/bin/test_station --gtest_filter='*EstacoesComoOOperador*'
class EstacoesComoOOperador : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Bancos, EstacoesComoOOperador,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), fixtures::backendName);

TEST_P(EstacoesComoOOperador, UmRegistroPorDocumentoEUmaLinhaDoLogPorRequisicao) {
    int estacoes = 0, animais = 0;
    tamanho(estacoes, animais);
    const struct Caso {
        const char* nome;
        bool mesmosDocumentos;
    } casos[] = {
        {"each station its own animals", false},
        {"every station on the same documents", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PlantaComServico p;
        p.montar(GetParam(), QStringLiteral("ESTACAO-OPERADOR"), QStringLiteral("ok"));
        if (!p.pronta())
            return;
        db::Connection conn;
        p.planta.abrir(conn);
        const int documentos = caso.mesmosDocumentos ? animais : estacoes * animais;
        const QStringList numeros = novosDocumentos(conn, documentos);

        std::vector<std::unique_ptr<QProcess>> processos;
        for (int e = 0; e < estacoes; ++e) {
            QStringList roteiro{QStringLiteral("key F3"), QStringLiteral("answer row 1")};
            for (int a = 0; a < animais; ++a) {
                roteiro << QStringLiteral("read ") + numeros[caso.mesmosDocumentos ? a : e * animais + a]
                        << kEspecieCarimboConfirma;
                // Racing, a station may find the animal registered at the read or at F12.
                if (!caso.mesmosDocumentos)
                    roteiro << QStringLiteral("expect message CONFIRMADO!");
            }
            processos.push_back(p.planta.iniciarEstacao(roteiro));
        }
        int confirmados = 0, jaLidos = 0;
        for (auto& proc : processos) {
            ASSERT_TRUE(proc->waitForFinished(1800000));
            const QString saida = QString::fromUtf8(proc->readAll());
            EXPECT_EQ(proc->exitCode(), 0) << saida.right(3000).toStdString();
            EXPECT_FALSE(saida.contains(QStringLiteral("Mensagem Técnica")))
                << saida.right(3000).toStdString();
            confirmados += int(saida.count(QStringLiteral("mensagem: CONFIRMADO!\n")));
            jaLidos += int(saida.count(QStringLiteral("mensagem: Brinco já foi lido\n")));
        }

        auto contar = [&](const char* t) { return db::selectValue(conn, QString::fromUtf8(t)).toInt(); };
        const int registros = contar("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE");
        const int distintos = contar("SELECT COUNT(DISTINCT ID_DIA) N FROM VEXOR_PEC.REGISTRO_ABATE");
        const int repetidas = registros - contar("SELECT COUNT(DISTINCT SEQUENCIA_ABATE) N FROM "
                                                 "VEXOR_PEC.REGISTRO_ABATE");
        const int semEspecieOuCarimbo =
            contar("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_ESPECIE "
                   "IS NULL OR ID_RECEBIMENTO_GADO IS NULL");
        const int linhas = contar("SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG");
        const int requisicoes = p.correlacoesRecebidas();
        std::printf(
            "[ figures  ] %s, %s: %d stations x %d animals; %d registrations of %d distinct documents "
            "(%d documents read); %d sequences repeated; %d without species or stamp; %d service "
            "requests, %d log lines; \"CONFIRMADO!\" %d times, \"Brinco já foi lido\" %d times\n",
            fixtures::backendName({GetParam(), 0}).c_str(), caso.nome, estacoes, animais, registros,
            distintos, documentos, repetidas, semEspecieOuCarimbo, requisicoes, linhas, confirmados, jaLidos);
        EXPECT_EQ(registros, documentos);
        EXPECT_EQ(distintos, documentos);
        EXPECT_EQ(repetidas, 0);
        EXPECT_EQ(semEspecieOuCarimbo, 0);
        EXPECT_EQ(requisicoes, registros) << "each registration reported once, none of a station that lost";
        EXPECT_EQ(linhas, requisicoes);
        EXPECT_EQ(confirmados, registros);
        // The scripted mode prints a message when it changes: two losses in a row print once.
        if (caso.mesmosDocumentos) {
            EXPECT_GT(jaLidos, 0) << "the stations that lost were told";
            EXPECT_LE(jaLidos, (estacoes - 1) * animais);
        }
    }
}

// A station killed while its correlation is in flight (the service never answers in time): the
// service log has a line for every request the service received, written before the request went
// out; on a file through the station's journal, on a server on the log's own session.
TEST_P(EstacoesComoOOperador, EstacaoMortaComRequisicaoNoArDeixaUmaLinhaPorRequisicao) {
    PlantaComServico p;
    p.montar(GetParam(), QStringLiteral("ESTACAO-MORTA"), QStringLiteral("delay:3000"));
    if (!p.pronta())
        return;
    db::Connection conn;
    p.planta.abrir(conn);
    const QStringList numeros = novosDocumentos(conn, 4);
    conn.close();
    QStringList roteiro{QStringLiteral("key F3"), QStringLiteral("answer row 1")};
    for (const QString& n : numeros)
        roteiro << QStringLiteral("read ") + n << kEspecieCarimboConfirma;
    auto estacao = p.planta.iniciarEstacao(roteiro);
    // Killed in the middle of its fifth request (the second animal's second attempt), which the
    // service holds for 3 s while the station gives up after 1 s without data.
    QElapsedTimer t;
    t.start();
    while (p.correlacoesRecebidas() < 5 && estacao->state() != QProcess::NotRunning && t.elapsed() < 120000)
        QThread::msleep(20);
    QThread::msleep(300);
    ASSERT_NE(estacao->state(), QProcess::NotRunning) << QString::fromUtf8(estacao->readAll()).toStdString();
    ::kill(pid_t(estacao->processId()), SIGKILL);
    estacao->waitForFinished(10000);

    p.planta.abrir(conn); // the next start
    const int requisicoes = p.correlacoesRecebidas();
    const int linhas =
        db::selectValue(conn, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG")).toInt();
    std::printf("[ figures  ] %s, station killed mid-request: %d service requests, %d log lines\n",
                fixtures::backendName({GetParam(), 0}).c_str(), requisicoes, linhas);
    EXPECT_EQ(linhas, requisicoes);
    EXPECT_EQ(
        db::selectValue(conn, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE")).toInt(), 0);
    // The line of the request in flight says it got no answer.
    EXPECT_EQ(
        db::selectValue(
            conn, QStringLiteral(
                      "SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG WHERE "
                      "SITUACAO = 'Falha na Execução' AND MENSAGEM_RETORNO LIKE 'Sem resposta registrada%'"))
            .toInt(),
        1);
}

TEST_P(ConcorrenciaRegistro, ProcessoMortoNoMeioDoRegistroNaoDeixaNadaPelaMetade) {
    for (const char* ponto : {"after-insert", "after-history", "before-commit", ""}) {
        SCOPED_TRACE(ponto);
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            // The station of the child: its own connection, an animal with a history row.
            qputenv("PCR1_FAULT_POINT", ponto);
            EstacaoFilha f(GetParam(), caminhoBanco(), hoje, QStringLiteral("777"));
            auto& a = f.e.RegistroAbate.anomalias;
            a.DIA.siglaMotivo = QStringLiteral("B#D.I.A.");
            a.DIA.validar = a.DIA.desclassificado = true;
            btnConfirmaClick(f.e);
            f.c.close();
            std::_Exit(f.e.ui.textoMensagem() == QStringLiteral("CONFIRMADO!") ? 0 : 1);
        }
        int estado = 0;
        ASSERT_EQ(waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFEXITED(estado));
        const bool falha = *ponto != '\0';
        EXPECT_EQ(WEXITSTATUS(estado), falha ? 86 : 0);
        conn.open();
        EXPECT_EQ(contar("SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE"), falha ? 0 : 1);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM VEXOR_PEC.HISTORICO_ANOMALIA"), falha ? 0 : 1);
        conn.close();
    }
}

// A station stopped dead after the service accepted its correlation, before its registration
// ended: the registration is gone, and the next start finds the line of that exchange (on a file
// through the station's journal, on a server through the log's own session).
TEST_P(ConcorrenciaRegistro, ProcessoMortoDepoisDaRespostaDoServicoDeixaALinhaDoLog) {
    if (!QFileInfo::exists(pcr1::test::binDir() + QStringLiteral("/pcr1-fake-ecotrace")))
        GTEST_SKIP() << "pcr1-fake-ecotrace not found in " << pcr1::test::binDir()
                     << "; set PCR1_BIN_DIR to the build's bin folder (ctest sets it)";
    ServicoFalso servico;
    QString erro;
    const int porta = servico.iniciar(dir, QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate=ok"), &erro);
    ASSERT_GT(porta, 0) << erro.toStdString();
    conn.open();
    servicoDeCorrelacao(QStringLiteral("https://127.0.0.1:%1").arg(porta));
    conn.close();

    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        qputenv("PCR1_FAULT_POINT", "before-commit");
        integration::setEcoTraceCaFile(dir.filePath(QStringLiteral("cert/cert.pem")));
        EstacaoFilha f(GetParam(), caminhoBanco(), hoje, QStringLiteral("778"));
        f.e.RegistroAbate.especie.idEspecieGado = 1;
        btnConfirmaClick(f.e);
        std::_Exit(1); // the fault point was never reached
    }
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    ASSERT_EQ(WEXITSTATUS(estado), 86);

    conn.open(); // the next start
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE"), 0);
    db::Query q(conn, QStringLiteral(
                          "SELECT SITUACAO, MENSAGEM_RETORNO, IDENTIFICADOR FROM VEXOR_MAT.INTEGRACAO_LOG"));
    q.open();
    ASSERT_FALSE(q.eof()) << "no line of the exchange";
    EXPECT_EQ(q.field(QStringLiteral("SITUACAO")).toString(), QStringLiteral("Executada"));
    EXPECT_TRUE(q.field(QStringLiteral("IDENTIFICADOR")).toString().startsWith(QStringLiteral("Lote 11-1")))
        << q.field(QStringLiteral("IDENTIFICADOR")).toString();
    q.next();
    EXPECT_TRUE(q.eof()) << "one line only";
    conn.close();
}

} // namespace
} // namespace pcr1::station::test
