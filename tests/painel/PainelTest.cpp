// The day view through its real window, off-screen, on a seeded day of the demo plant: the figures
// against the same counts done in SQL, a refresh after a station wrote, the PDF and the CSV, and the
// bad inputs (an empty day, a database without the optional tables, a date that does not exist, a
// connection lost during a refresh).

#include "PgServer.h"
#include "PgTestServer.h"
#include "hostdb/DemoDay.h"
#include "hostdb/DemoSeed.h"
#include "hostdb/HostRows.h"
#include "painel/PainelDia.h"
#include "painel/TabelasPainel.h"
#include "painel/ui/JanelaPainel.h"
#include "painel/ui/RelatorioPdf.h"
#include "painel/ui/TabelaPainel.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/Clock.h"
#include "tests/fixtures/Backends.h"

#include <QFile>
#include <QFont>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

using namespace pcr1;
using fixtures::Backend;

namespace {

const QDate kDia(2024, 5, 17);
// The "now" of all the tests on the seeded day. The last hour therefore runs from 10:30, left out,
// to 11:30, taken in.
const QDateTime kAgora(kDia, QTime(11, 30));

// Reads a single number, so the statement passed has to select one COUNT or SUM.
long long contar(db::Connection& c, const QString& sql, const std::vector<db::Bind>& binds = {}) {
    return db::selectValue(c, sql, binds).toInt64();
}

// The day as a half-open range, from its midnight up to but not including the next one, for
// columns that hold a moment and not just a date.
std::vector<db::Bind> doDia() {
    return {{QStringLiteral("DIA"), Value(kDia)}, {QStringLiteral("AMANHA"), Value(kDia.addDays(1))}};
}

// Runs each test once per database kind. Two sides look at the same database: m_conn, through
// which the test writes and counts, and the window, which opens a connection of its own through
// abertura().
class PainelTest : public ::testing::TestWithParam<Backend> {
protected:
    // The clock is fixed before anything is created, so that code asking for the time sees 11:30
    // of the seeded day. The plant made here has lots and no registrations; a test that wants
    // those calls diaCheio() as well.
    void SetUp() override {
        PCR1_BACKEND_AVAILABLE(GetParam());
        m_relogio.emplace(kAgora);
        m_alvo = fixtures::newDatabase(GetParam(), m_dir, QStringLiteral("painel"));
        fixtures::openDatabase(m_conn, GetParam(), m_alvo);
        fixtures::createDemoPlant(m_conn, kDia, {QStringLiteral("ESTACAO-TESTE")});
    }
    void diaCheio() { hostdb::seedFullDay(m_conn, kDia, kAgora, {}); }

    // The backend and the target are captured by value, so the function depends on neither the
    // fixture nor m_conn and can be called again whenever a new connection is needed.
    painel::AtualizadorPainel::Abertura abertura() {
        const Backend b = GetParam();
        const QString alvo = m_alvo;
        return [b, alvo] {
            auto c = std::make_unique<db::Connection>();
            fixtures::openDatabase(*c, b, alvo);
            return c;
        };
    }
    // The tests count the refresh signals, so the interval is set to 0 before the window is shown
    // and the refreshes are asked for by hand.
    std::unique_ptr<painel::JanelaPainel> janela(const painel::FiltroPainel& f) {
        auto j = std::make_unique<painel::JanelaPainel>(abertura(), f);
        j->setIntervaloSegundos(0);
        j->show();
        return j;
    }
    // The spies are made before the refresh is asked for, or a quick answer could be missed. Up to
    // 200 waits of 100 ms, 20 seconds in all, keep the event loop running. Only success wakes a
    // wait early; a failure is noticed at the end of the current one. ASSERT needs a function that
    // returns void, so the helper gives nothing back.
    static void esperarAtualizacao(painel::JanelaPainel& j) {
        QSignalSpy ok(&j, &painel::JanelaPainel::atualizado);
        QSignalSpy falha(&j, &painel::JanelaPainel::falhaAtualizacao);
        j.atualizarAgora();
        for (int i = 0; i < 200 && ok.isEmpty() && falha.isEmpty(); ++i)
            ok.wait(100);
        ASSERT_EQ(ok.size(), 1) << (falha.isEmpty() ? std::string("sem resposta")
                                                    : falha.first().first().toString().toStdString());
    }
    // Reads the figure from the button's "valor" property, since its text may carry a warning mark
    // in front. A card that is not found gives a text no figure can equal, so the comparison fails
    // with a readable message instead of a crash.
    static QString cartao(painel::JanelaPainel& j, const char* nome) {
        auto* b = j.findChild<QPushButton*>(QStringLiteral("cartao_") + QLatin1String(nome));
        return b ? b->property("valor").toString() : QStringLiteral("<sem cartão>");
    }

    std::optional<ClockOverride> m_relogio;
    // Declared before m_conn, so the connection is closed before the folder that may hold its
    // database file is removed.
    QTemporaryDir m_dir;
    QString m_alvo;
    db::Connection m_conn;
};

// Starting filter for the tests; one that needs another day changes the copy it gets.
painel::FiltroPainel filtro() {
    painel::FiltroPainel f;
    f.dia = kDia;
    f.empresa = hostdb::demo::kCompany;
    return f;
}

TEST_P(PainelTest, FigurasDaJanelaIguaisAsContagensEmSql) {
    diaCheio();
    auto j = janela(filtro());
    esperarAtualizacao(*j);
    const auto dia = doDia();
    const std::vector<db::Bind> daEmpresa = {{QStringLiteral("DIA"), Value(kDia)},
                                             {QStringLiteral("EMPRESA"), Value(hostdb::demo::kCompany)}};
    const long long registrados =
        contar(m_conn,
               QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :DIA AND "
                              "CODIGO_EMPRESA = :EMPRESA"),
               daEmpresa);
    // Guards the comparisons below: on a day that failed to seed, zero would equal zero.
    ASSERT_GT(registrados, 1000);
    EXPECT_EQ(cartao(*j, "registrados"), painel::numeroBr(registrados));
    // Planned animals are the quantities of the pens added up over the lots of the day, not a
    // number of lots or pens.
    EXPECT_EQ(cartao(*j, "programados"),
              painel::numeroBr(
                  contar(m_conn,
                         QStringLiteral("SELECT SUM(C.QUANTIDADE) N FROM VEXOR_PEC.LOTE_ABATE_CURRAL C "
                                        "JOIN VEXOR_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = C.ID_LOTE_ABATE "
                                        "WHERE L.DATA = :DIA"),
                         {{QStringLiteral("DIA"), Value(kDia)}})));
    // A loss needs both conditions: the result NE and a lot marked as traced. NE in an untraced
    // lot is not counted.
    EXPECT_EQ(cartao(*j, "perdas"),
              painel::numeroBr(
                  contar(m_conn,
                         QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE R JOIN "
                                        "VEXOR_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE "
                                        "WHERE R.DATA_ABATE = :DIA AND R.CODIGO_EMPRESA = :EMPRESA AND "
                                        "R.RESULTADO_CLASSIFICACAO = 'NE' AND L.RASTREADO = 1"),
                         daEmpresa)));
    EXPECT_EQ(cartao(*j, "servicoAceitas"),
              painel::numeroBr(contar(
                  m_conn,
                  QStringLiteral("SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG WHERE DATA_HORA >= :DIA "
                                 "AND DATA_HORA < :AMANHA AND SITUACAO = 'Executada'"),
                  dia)));
    // The start is left out and the end taken in, so a registration at exactly 10:30:00 is not in
    // the last hour while one at 11:30:00 is.
    EXPECT_EQ(cartao(*j, "ultimaHora"),
              painel::numeroBr(
                  contar(m_conn,
                         QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE_ESTACAO WHERE "
                                        "DATA_HORA > :DESDE AND DATA_HORA <= :AGORA"),
                         {{QStringLiteral("DESDE"), Value(kAgora.addSecs(-3600))},
                          {QStringLiteral("AGORA"), Value(kAgora)}})));

    // Each lot row against its own count, in schedule order.
    auto* lotes = j->findChild<painel::TabelaPainel*>(QStringLiteral("tabelaLotes"));
    ASSERT_NE(lotes, nullptr);
    // The count is a subquery and not a join, so a lot without registrations keeps its row with 0.
    // The one DIA bind serves both places where it appears.
    db::Query q(m_conn,
                QStringLiteral("SELECT L.SEQUENCIA, (SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE R WHERE "
                               "R.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND R.DATA_ABATE = :DIA) N "
                               "FROM VEXOR_PEC.LOTE_ABATE L WHERE L.DATA = :DIA ORDER BY L.SEQUENCIA"));
    q.bind(QStringLiteral("DIA"), Value(kDia));
    q.open();
    // Has to hold before the loop, which walks the query and the rows of the table in step.
    ASSERT_EQ(lotes->model()->rowCount(), q.recordCount());
    for (int r = 0; !q.eof(); q.next(), ++r) {
        EXPECT_EQ(lotes->model()->index(r, 0).data().toString(),
                  q.field(QStringLiteral("SEQUENCIA")).toString());
        EXPECT_EQ(lotes->model()->index(r, 5).data().toString(),
                  painel::numeroBr(q.field(QStringLiteral("N")).toInt64()));
    }

    EXPECT_FALSE(j->painel()->ritmoPeloServico) << "the stations' own moments come first";
    // Stations: one row each, totals as stored.
    auto* estacoes = j->findChild<painel::TabelaPainel*>(QStringLiteral("tabelaEstacoes"));
    // Stops here when the number of stations differs, since the rows below are read by index.
    ASSERT_EQ(estacoes->model()->rowCount(), 3);
    EXPECT_EQ(estacoes->model()->index(0, 1).data().toString(),
              painel::numeroBr(
                  contar(m_conn, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE_ESTACAO "
                                                "WHERE ESTACAO = 'ABATE-01'"))));

    // The station that stopped 25 minutes before the clock stands out, in words and in bold; the
    // others do not.
    for (int r = 0; r < 3; ++r) {
        const QString nome = estacoes->model()->index(r, 0).data().toString();
        const QString situacao = estacoes->model()->index(r, 4).data().toString();
        const bool negrito = estacoes->model()->index(r, 0).data(Qt::FontRole).value<QFont>().bold();
        if (nome == QStringLiteral("ABATE-03")) {
            // The start of the text allows any number from 20 to 29, so the exact minute of the
            // seeded station's last registration does not matter.
            EXPECT_TRUE(situacao.startsWith(QStringLiteral("SEM REGISTRO HÁ 2"))) << situacao.toStdString();
            EXPECT_TRUE(negrito);
        } else {
            EXPECT_EQ(situacao, QStringLiteral("ativa")) << nome.toStdString();
            EXPECT_FALSE(negrito);
        }
    }
    // One silent station is enough to put the mark on the card of the last hour. It is looked for
    // in the button's text, as cartao() returns the figure without it.
    EXPECT_TRUE(j->findChild<QPushButton*>(QStringLiteral("cartao_ultimaHora"))
                    ->text()
                    .startsWith(QStringLiteral("! ")));

    // The hours, against counts of their ranges of moments (the first, a middle and the last of the day).
    for (int hora : {6, 9, 11}) {
        // The full hour as a half-open range: for 9, from 09:00:00 up to but not including
        // 10:00:00, so that no moment is counted in two hours.
        const std::vector<db::Bind> faixa = {
            {QStringLiteral("DE"), Value(QDateTime(kDia, QTime(hora, 0)))},
            {QStringLiteral("ATE"), Value(QDateTime(kDia, QTime(hora, 0)).addSecs(3600))}};
        // The panel keeps the hours per station and the SQL counts all stations together, so they
        // are added up first.
        long long noPainel = 0;
        for (const painel::EstacaoPainel& e : j->painel()->estacoes)
            noPainel += e.porHora[size_t(hora)];
        EXPECT_EQ(noPainel,
                  contar(m_conn,
                         QStringLiteral(
                             "SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE_ESTACAO WHERE DATA_HORA >= "
                             ":DE AND DATA_HORA < :ATE"),
                         faixa))
            << hora << "h";
        // Sent messages are counted whatever their outcome: the SQL has no condition on SITUACAO,
        // unlike the one for the accepted card.
        EXPECT_EQ(j->painel()->servico[size_t(hora)].enviadas,
                  contar(m_conn,
                         QStringLiteral(
                             "SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG WHERE DATA_HORA >= :DE AND "
                             "DATA_HORA < :ATE"),
                         faixa))
            << hora << "h";
    }

    // A click on a figure opens the rows behind it: as many as the figure says, sortable, copyable.
    qRegisterMetaType<painel::DialogoLinhas*>();
    // The spy is in place before the click and keeps the dialog pointer that the signal carries,
    // which is how the test gets hold of the dialog.
    QSignalSpy abertas(j.get(), &painel::JanelaPainel::linhasAbertas);
    j->findChild<QPushButton*>(QStringLiteral("cartao_perdas"))->click();
    // wait() answers only to a signal that comes after it has started, so this relies on the
    // dialog being opened from the event loop and not inside click().
    ASSERT_TRUE(abertas.wait(10000));
    auto* d = abertas.first().first().value<painel::DialogoLinhas*>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(painel::numeroBr(d->tabela()->model()->rowCount()), cartao(*j, "perdas"));
    d->tabela()->sortByColumn(0, Qt::DescendingOrder);
    // Compares the values kept under a role of their own, not the displayed text. Sorted as text,
    // 999 would come before 1000 in descending order.
    const long long primeira = d->tabela()->model()->index(0, 0).data(Qt::UserRole + 1).toLongLong();
    const long long segunda = d->tabela()->model()->index(1, 0).data(Qt::UserRole + 1).toLongLong();
    EXPECT_GT(primeira, segunda) << "sorted as numbers, highest first";
    d->tabela()->selectAll();
    // The copied text opens with the column titles, separated by tabs, so that it can be pasted
    // into a spreadsheet.
    EXPECT_TRUE(d->tabela()->textoSelecionado().startsWith(QStringLiteral("Sequência\tSeq. lote\t")));
}

// Without the stations' moments for the day (the table missing, or empty for the day), the line's
// pace comes from the correlations the service accepted: each registration once, at its first
// acceptance; a correlation of a registration that no longer exists does not count.
TEST_P(PainelTest, SemAsEstacoesORitmoDaLinhaVemDoServico) {
    diaCheio();
    const std::vector<db::Bind> noveHoras = {{QStringLiteral("DE"), Value(QDateTime(kDia, QTime(9, 0)))},
                                             {QStringLiteral("ATE"), Value(QDateTime(kDia, QTime(10, 0)))}};
    // Any identifier accepted between 9 and 10 would do; MIN picks the same one on every run.
    const QString repetida =
        db::selectValue(m_conn,
                        QStringLiteral("SELECT MIN(IDENTIFICADOR) I FROM VEXOR_MAT.INTEGRACAO_LOG WHERE "
                                       "SITUACAO = 'Executada' AND DATA_HORA >= :DE AND DATA_HORA < :ATE"),
                        noveHoras)
            .toString();
    ASSERT_FALSE(repetida.isEmpty());
    // Adds an accepted message straight to the log. The id is 900000 plus the second of the day,
    // so 09:59 gives 935940 and 10:15 gives 936900, and two calls at different seconds do not
    // clash.
    auto aceita = [&](const QString& identificador, const QDateTime& quando) {
        hostdb::insertRow(m_conn, QStringLiteral("VEXOR_MAT.INTEGRACAO_LOG"),
                          {{"ID_INTEGRACAO_LOG", 900000 + int(quando.time().msecsSinceStartOfDay() / 1000)},
                           {"ID_INTEGRACAO_RECURSO", 2},
                           {"DATA_HORA", Value(quando)},
                           {"IDENTIFICADOR", identificador},
                           {"CHAVE", 2},
                           {"SITUACAO", QStringLiteral("Executada")}});
    };
    // Sent again and accepted again in the same hour; and a registration undone after its acceptance.
    aceita(repetida, QDateTime(kDia, QTime(9, 59)));
    // No registration has this identifier. If it were counted, the total below would be one above
    // the number of registrations.
    aceita(QStringLiteral("Lote 2003-3 - Sequêncial 9000"), QDateTime(kDia, QTime(10, 15)));

    const long long registrados = contar(
        m_conn,
        QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :DIA AND "
                       "CODIGO_EMPRESA = :EMPRESA"),
        {{QStringLiteral("DIA"), Value(kDia)}, {QStringLiteral("EMPRESA"), Value(hostdb::demo::kCompany)}});
    // Counting distinct identifiers is a fair reference only because of the moments chosen above:
    // the repeat falls in the same hour as the first acceptance, and the message without a
    // registration, at 10:15, lies outside the hours checked and before the last hour begins at
    // 10:30.
    const QString aceitasNaFaixa = QStringLiteral(
        "SELECT COUNT(DISTINCT IDENTIFICADOR) N FROM VEXOR_MAT.INTEGRACAO_LOG WHERE SITUACAO = 'Executada' "
        "AND ID_INTEGRACAO_RECURSO = 2 AND DATA_HORA > :DE AND DATA_HORA <= :ATE");

    // The order matters, as both run on the same database: first the table is there but empty,
    // then it is gone. Both have to give the same panel.
    const char* semEstacoes[] = {"DELETE FROM VEXOR_PEC.REGISTRO_ABATE_ESTACAO",
                                 "DROP TABLE VEXOR_PEC.REGISTRO_ABATE_ESTACAO"};
    for (const char* sql : semEstacoes) {
        SCOPED_TRACE(sql);
        m_conn.execute(QString::fromLatin1(sql));
        // A new window each round, so nothing read in the round before can stand in for this one.
        auto j = janela(filtro());
        esperarAtualizacao(*j);
        const painel::PainelDia& p = *j->painel();
        EXPECT_TRUE(p.ritmoPeloServico);
        // One made-up station stands for the whole line, since the service's log does not tell the
        // stations apart.
        ASSERT_EQ(p.estacoes.size(), 1u);
        EXPECT_EQ(p.estacoes[0].nome, QStringLiteral("Linha (pelo serviço)"));
        // Every registration of the seeded day got through once.
        EXPECT_EQ(p.estacoes[0].total, registrados);
        EXPECT_EQ(p.semHora, 0);
        for (int hora : {6, 9, 11}) {
            // The shared query leaves out its start and takes in its end, so the bounds move back
            // one second: hour 9 becomes after 08:59:59 up to 09:59:59, the same whole seconds as
            // 09:00:00 to 09:59:59.
            const QDateTime de(kDia, QTime(hora, 0));
            EXPECT_EQ(p.estacoes[0].porHora[size_t(hora)],
                      contar(m_conn, aceitasNaFaixa,
                             {{QStringLiteral("DE"), Value(de.addSecs(-1))},
                              {QStringLiteral("ATE"), Value(de.addSecs(3599))}}))
                << hora << "h";
        }
        // Here the bounds go in unshifted, as the last hour itself leaves out 10:30 and takes in
        // 11:30.
        EXPECT_EQ(cartao(*j, "ultimaHora"),
                  painel::numeroBr(contar(m_conn, aceitasNaFaixa,
                                          {{QStringLiteral("DE"), Value(kAgora.addSecs(-3600))},
                                           {QStringLiteral("ATE"), Value(kAgora)}})));
        // The window and the report say where the figure comes from and what it cannot say.
        const QString aviso = j->findChild<QLabel*>(QStringLiteral("avisosPainel"))->text();
        EXPECT_TRUE(aviso.contains(QStringLiteral("aceitou a correlação"))) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(QStringLiteral("VEXOR_PEC.REGISTRO_ABATE_ESTACAO")));
        EXPECT_TRUE(painel::avisos(p).join(QLatin1Char('\n')).contains(QStringLiteral("ritmo por estação")));
        const QString pdf = m_dir.filePath(QStringLiteral("linha.pdf"));
        painel::gravarPdf(p, pdf, 10);
        // Without pdftotext only the check of the PDF's text is left out; writing the file and the
        // checks above have already run, and the loop goes on to its next round.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            continue;
        QProcess texto;
        texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(texto.waitForFinished(60000));
        // The note whole: a long paragraph once lost its last line on the page.
        const QString t = QString::fromUtf8(texto.readAllStandardOutput()).simplified();
        // simplified() has turned the line breaks of the page into single blanks, so the sentence
        // is found wherever the PDF wraps it.
        EXPECT_TRUE(t.contains(QStringLiteral("o ritmo por estação precisa dessa tabela preenchida.")))
            << t.left(800).toStdString();
    }
}

TEST_P(PainelTest, AtualizacaoMostraOQueUmaEstacaoGravouNoMeioTempo) {
    auto j = janela(filtro());
    esperarAtualizacao(*j);
    // Proves the starting point: without this zero, the 1 further down would not show that the
    // second refresh read the database again.
    EXPECT_EQ(cartao(*j, "registrados"), QStringLiteral("0"));
    // A station registers an animal of the first lot on its own connection.
    hostdb::insertRow(m_conn, QStringLiteral("VEXOR_PEC.REGISTRO_ABATE"),
                      {{"ID_REGISTRO_ABATE", 1},
                       {"DATA_ABATE", Value(kDia)},
                       {"CODIGO_EMPRESA", hostdb::demo::kCompany},
                       {"ID_LOTE_ABATE", hostdb::demo::kLotIds[0]},
                       {"SEQUENCIA_ABATE", 1},
                       {"RESULTADO_CLASSIFICACAO", QStringLiteral("EX")}});
    // The same window as before, so the new row has to reach it through a refresh and not through
    // reopening.
    esperarAtualizacao(*j);
    EXPECT_EQ(cartao(*j, "registrados"), QStringLiteral("1"));
    auto* lotes = j->findChild<painel::TabelaPainel*>(QStringLiteral("tabelaLotes"));
    // Row 0 is the first lot of the schedule, the one the row was inserted for, and column 5 its
    // registrations.
    EXPECT_EQ(lotes->model()->index(0, 5).data().toString(), QStringLiteral("1"));
}

TEST_P(PainelTest, PdfRenderizaEGuardaOsTotaisDoDia) {
    diaCheio();
    // Reads the day without a window, so a failure here points to the reader or the PDF and not to
    // the interface.
    painel::LeitorPainel leitor(m_conn);
    const painel::PainelDia p = leitor.ler(filtro(), kAgora);
    const QString pdf = m_dir.filePath(QStringLiteral("dia.pdf"));
    painel::gravarPdf(p, pdf, 10);
    // Only the checks made with outside tools are skipped; gravarPdf has already run. pdftotext,
    // used further down, comes in the same package.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) não está instalado";
    QProcess ppm;
    // Having another program draw the pages shows that the file is well formed. A low resolution
    // is enough, as only the existence of the picture is checked.
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                           pdf, m_dir.filePath(QStringLiteral("pagina"))});
    ASSERT_TRUE(ppm.waitForFinished(60000));
    EXPECT_EQ(ppm.exitCode(), 0) << ppm.readAllStandardError().toStdString();
    // pdftoppm pads the page number to the width of the last one, so this name holds for a report
    // of fewer than ten pages.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("pagina-1.png"))));
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(60000));
    const QString t = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(t.contains(QStringLiteral("abate de 17/05/2024"))) << t.left(300).toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Página 1 de")));
    // The totals are looked for as numeroBr writes them, the form in which the report prints them.
    for (const QString& total : {painel::numeroBr(p.registrados), painel::numeroBr(p.programados)})
        EXPECT_TRUE(t.contains(total)) << total.toStdString();
}

TEST_P(PainelTest, CsvReabreComOsMesmosNumeros) {
    diaCheio();
    painel::LeitorPainel leitor(m_conn);
    const painel::PainelDia p = leitor.ler(filtro(), kAgora);
    // The folder does not exist yet, so gravarCsv has to create it.
    const QString pasta = m_dir.filePath(QStringLiteral("csv"));
    painel::gravarCsv(p, pasta, 10);
    QFile f(pasta + QStringLiteral("/lotes.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bruto = f.readAll();
    ASSERT_TRUE(bruto.startsWith("\xEF\xBB\xBF")) << "a spreadsheet needs the BOM to read UTF-8";
    // mid(3) drops the three bytes of the BOM, which would otherwise stick to the first title. The
    // last line also ends in CRLF, and the empty piece after it is skipped.
    const QStringList linhas =
        QString::fromUtf8(bruto.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One title line and one line for each lot; the loop below relies on this when it takes line i
    // for lot i - 1.
    ASSERT_EQ(linhas.size(), int(p.lotes.size()) + 1);
    EXPECT_TRUE(
        linhas[0].startsWith(QStringLiteral("Sequência;Lote;Destino;Qualificação;Programados;Registrados")));
    long long soma = 0;
    for (int i = 1; i < linhas.size(); ++i) {
        const QStringList campos = linhas[i].split(QLatin1Char(';'));
        // Checked before the fields are read by index. A text field holding a semicolon would also
        // change this count.
        ASSERT_EQ(campos.size(), 11) << linhas[i].toStdString();
        // The number has to be written as plain digits: toLongLong gives 0 for a text with a
        // thousands separator in it.
        EXPECT_EQ(campos[5].toLongLong(), p.lotes[size_t(i - 1)].registrados);
        EXPECT_TRUE(campos[7].contains(QLatin1Char(',')) && !campos[7].contains(QLatin1Char('.')))
            << "comma decimals: " << campos[7].toStdString();
        soma += campos[5].toLongLong();
    }
    // The lots may not add up to more than the day's total, but they are not required to reach it.
    EXPECT_LE(soma, p.registrados);
}

TEST_P(PainelTest, DiaSemRegistrosMostraZerosSemFalhar) {
    painel::FiltroPainel f = filtro();
    // The plant was created for kDia alone, so 30 days earlier there are neither lots nor
    // registrations, while the clock still stands at kDia.
    f.dia = kDia.addDays(-30);
    auto j = janela(f);
    esperarAtualizacao(*j);
    EXPECT_EQ(cartao(*j, "registrados"), QStringLiteral("0"));
    EXPECT_EQ(cartao(*j, "programados"), QStringLiteral("0"));
    EXPECT_EQ(j->findChild<painel::TabelaPainel*>(QStringLiteral("tabelaLotes"))->model()->rowCount(), 0);
    const QString pdf = m_dir.filePath(QStringLiteral("vazio.pdf"));
    // A report whose tables have no rows still has to be written, and the file must not come out
    // empty.
    EXPECT_NO_THROW(painel::gravarPdf(*j->painel(), pdf, 10));
    EXPECT_GT(QFile(pdf).size(), 0);
}

TEST_P(PainelTest, BancoSemAsTabelasOpcionaisDizOQueFalta) {
    // The seeded demo plant has no registration-station table; drop the service and GRF logs too.
    m_conn.execute(QStringLiteral("DROP TABLE VEXOR_MAT.INTEGRACAO_LOG"));
    m_conn.execute(QStringLiteral("DROP TABLE VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO"));
    auto j = janela(filtro());
    esperarAtualizacao(*j);
    // A question mark and not a zero: without the table the figure is unknown, and 0 would read as
    // "nothing happened".
    EXPECT_EQ(cartao(*j, "servicoAceitas"), QStringLiteral("?"));
    EXPECT_EQ(cartao(*j, "ultimaHora"), QStringLiteral("?"));
    const QString avisos = painel::avisos(*j->painel()).join(QLatin1Char('\n'));
    EXPECT_TRUE(avisos.contains(QStringLiteral("VEXOR_MAT.INTEGRACAO_LOG")));
    EXPECT_TRUE(avisos.contains(QStringLiteral("VEXOR_PEC.REGISTRO_ABATE_ESTACAO")));
    EXPECT_TRUE(avisos.contains(QStringLiteral("VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO")));
    EXPECT_EQ(cartao(*j, "programados"), QStringLiteral("75")) << "what the database has is still shown";
}

TEST_P(PainelTest, ConexaoPerdidaGuardaOsNumerosEAProximaRecupera) {
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "a server drops the session; an embedded file has no connection to lose";
    diaCheio();
    auto j = janela(filtro());
    esperarAtualizacao(*j);
    // Kept to show that the failed refresh further down leaves the figure as it was.
    const QString antes = cartao(*j, "registrados");
    // The server ends the panel's session and refuses new ones for a while (a restart, a network cut).
    const QString nome = QUrl(m_alvo).path().mid(1);
    // Said to the server by its own client, apart from the product's statements.
    auto servidor = [](const QString& sql) {
        // psql connects to the postgres database and not to the panel's, which has to stay
        // reachable for these commands even while the panel's database refuses connections.
        test::PgServer* pg = test::pgServer();
        QProcess psql;
        psql.setProcessChannelMode(QProcess::MergedChannels);
        psql.start(test::PgServer::findBinDir() + QStringLiteral("/psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), pg->socketDir(),
                    QStringLiteral("-p"), QString::number(pg->port()), QStringLiteral("-U"), pg->user(),
                    QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-c"), sql});
        // Answers an empty text on success and otherwise what psql printed, errors included as the
        // channels are merged, so that a failed ASSERT shows the reason.
        return psql.waitForFinished(30000) && psql.exitCode() == 0 ? QString()
                                                                   : QString::fromUtf8(psql.readAll());
    };
    // New sessions are refused before the present ones are ended; the other way round, the window
    // could connect again in between. m_conn is already open and is not affected.
    ASSERT_EQ(servidor(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS FALSE").arg(nome)), QString());
    // Ends the other sessions on this database, the window's among them, and spares its own by the
    // PID. COUNT makes one row of the calls.
    m_conn.execute(
        QStringLiteral("SELECT COUNT(PG_TERMINATE_BACKEND(PID)) N FROM PG_STAT_ACTIVITY WHERE PID <> "
                       "PG_BACKEND_PID() AND DATNAME = CURRENT_DATABASE()"));
    // Both outcomes are watched, so that the loop ends early if the refresh succeeds against
    // expectation; otherwise it gives up after 100 waits of 100 ms, 10 seconds.
    QSignalSpy falha(j.get(), &painel::JanelaPainel::falhaAtualizacao);
    QSignalSpy ok(j.get(), &painel::JanelaPainel::atualizado);
    j->atualizarAgora();
    for (int i = 0; i < 100 && falha.isEmpty() && ok.isEmpty(); ++i)
        falha.wait(100);
    ASSERT_EQ(falha.size(), 1);
    EXPECT_TRUE(j->mensagem().startsWith(QStringLiteral("Falha ao atualizar às")))
        << j->mensagem().toStdString();
    EXPECT_TRUE(j->mensagem().contains(QStringLiteral("Os números mostrados são de")));
    EXPECT_EQ(cartao(*j, "registrados"), antes) << "the last figures stay";
    ASSERT_EQ(servidor(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS TRUE").arg(nome)), QString());
    // The same window, not a new one: it has to open a fresh connection by itself, as its old
    // session was ended by the server.
    esperarAtualizacao(*j);
    EXPECT_TRUE(j->mensagem().startsWith(QStringLiteral("Atualizado às")));
}

// Creates each test of the fixture once per backend, so the same figures are demanded of both
// databases.
INSTANTIATE_TEST_SUITE_P(Bancos, PainelTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         fixtures::backendName);

TEST(PainelData, SoAceitaDiasQueExistemNaFormaDdMmAaaa) {
    // The form is strict: two digits for day and month, so "7/5/2024" is refused although its
    // meaning is clear. A day that does not exist, such as 29 February in 2023, gives a null date
    // and is not moved on to 1 March.
    const struct {
        const char* texto;
        QDate data;
    } casos[] = {{"17/05/2024", QDate(2024, 5, 17)},
                 {"29/02/2024", QDate(2024, 2, 29)},
                 {"29/02/2023", QDate()},
                 {"31/04/2024", QDate()},
                 {"2024-05-17", QDate()},
                 {"7/5/2024", QDate()},
                 {"", QDate()}};
    for (const auto& c : casos)
        EXPECT_EQ(painel::lerData(QString::fromLatin1(c.texto)), c.data) << c.texto;
}

TEST(PainelFerramenta, DataInexistenteEDbFaltandoDaoMensagemClara) {
    // Folder of the built programs, given by whoever starts the tests; without it there is no
    // program to run.
    const QString bin = qEnvironmentVariable("PCR1_BIN_DIR");
    if (bin.isEmpty())
        GTEST_SKIP() << "PCR1_BIN_DIR não definido";
    QTemporaryDir dir;
    // A bad argument ends with code 2 and a missing database with 1. In the first case x.db does
    // not exist either, so the date has to be checked before the database is looked for.
    const struct {
        QStringList args;
        int codigo;
        const char* mensagem;
    } casos[] = {
        {{QStringLiteral("--db"), dir.filePath(QStringLiteral("x.db")), QStringLiteral("--data"),
          QStringLiteral("31/02/2026"), QStringLiteral("--pdf"), dir.filePath(QStringLiteral("a.pdf"))},
         2,
         "data inválida: \"31/02/2026\""},
        {{QStringLiteral("--db"), dir.filePath(QStringLiteral("nao-existe.db")), QStringLiteral("--csv"),
          dir.path()},
         1,
         "não existe"},
    };
    for (const auto& c : casos) {
        // The program runs as a process of its own, since the exit code and the error output are
        // what a script calling it would see.
        QProcess p;
        p.start(bin + QStringLiteral("/pcr1-painel"), c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.codigo);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8(c.mensagem)))
            << c.mensagem;
    }
}

} // namespace
