/*
 * Builds the window of the day's panel and keeps it current. The timer, the date picker and the
 * toolbar all lead to atualizarAgora, which hands m_filtro to the updater; the answer comes back
 * as a signal, and mostrar stores it in m_painel and redraws cards, tables and charts from it. A
 * click on a card, row or bar becomes a Detalhe, goes out through detalhar and returns as rows for
 * a dialog. Widgets are found again by name through three maps that montar fills, so montar has to
 * run before any result is shown.
 */
#include "painel/ui/JanelaPainel.h"

#include "painel/TabelasPainel.h"
#include "painel/ui/GraficosPainel.h"
#include "painel/ui/RelatorioPdf.h"
#include "painel/ui/TabelaPainel.h"
#include "platform/Error.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace pcr1::painel {

namespace {

QChartView* vistaGrafico(QWidget* pai, const QString& nome) {
    auto* v = new QChartView(pai);
    v->setObjectName(nome);
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumHeight(280);
    return v;
}

// The children may have been created with another parent: adding them to the layout moves them
// under the new column, which then deletes them.
QWidget* coluna(QWidget* pai, std::initializer_list<QWidget*> filhos) {
    auto* w = new QWidget(pai);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(4, 4, 4, 4);
    for (QWidget* f : filhos)
        l->addWidget(f);
    return w;
}

QLabel* rotulo(QWidget* pai, const QString& texto) {
    auto* l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 1);
    l->setFont(f);
    return l;
}

} // namespace

// montar comes before the connections and the first request, because the slots write to labels and
// tables that it creates. The updater starts with the window, and the first reading is asked for
// here rather than waiting for the timer.
JanelaPainel::JanelaPainel(AtualizadorPainel::Abertura abertura, const FiltroPainel& filtro, QWidget* parent)
    : QMainWindow(parent), m_atualizador(std::make_unique<AtualizadorPainel>(std::move(abertura))),
      m_filtro(filtro) {
    setObjectName(QStringLiteral("PainelDoDia"));
    setWindowTitle(QStringLiteral("Painel do Dia"));
    montar();
    connect(m_atualizador.get(), &AtualizadorPainel::lido, this, &JanelaPainel::mostrar);
    connect(m_atualizador.get(), &AtualizadorPainel::falhou, this, &JanelaPainel::falhou);
    // The dialog is shown without blocking, so refreshes go on behind it and several can be open
    // at once. The rows it shows are those of this answer.
    connect(m_atualizador.get(), &AtualizadorPainel::detalhado, this, [this](const Tabela& t) {
        auto* d = new DialogoLinhas(t, this);
        d->show();
        emit linhasAbertas(d);
    });
    // Only the status text changes; the figures stay, and the next refresh result overwrites the
    // message.
    connect(m_atualizador.get(), &AtualizadorPainel::detalheFalhou, this, [this](const QString& m) {
        m_situacao->setText(QStringLiteral("Não foi possível abrir as linhas: %1").arg(m));
    });
    connect(&m_timer, &QTimer::timeout, this, &JanelaPainel::atualizarAgora);
    // This starts the timer, whose first tick comes only after 15 s; hence the direct call to
    // atualizarAgora below.
    setIntervaloSegundos(15);
    resize(1400, 900);
    atualizarAgora();
}

// The members go before the QMainWindow base deletes the child widgets, so the updater is gone
// while the labels its signals write to still exist.
JanelaPainel::~JanelaPainel() = default;

// Zero or a negative value turns automatic refresh off, and mostrar then says so in the status
// line. A positive value restarts the count from now, even if the timer was already running.
void JanelaPainel::setIntervaloSegundos(int segundos) {
    if (segundos <= 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(segundos * 1000);
}

void JanelaPainel::atualizarAgora() {
    m_atualizador->atualizar(m_filtro);
}

// The status label is shared: it holds the outcome of the last refresh or, if that came later, the
// failure to open the rows behind a figure.
QString JanelaPainel::mensagem() const {
    return m_situacao->text();
}

// The day and company come from m_filtro, and pedido narrows them down. Nothing is returned here:
// the rows arrive through detalhado, or an error through detalheFalhou.
void JanelaPainel::detalhar(const Detalhe& pedido) {
    m_atualizador->detalhar(m_filtro, pedido);
}

// The caption property and the map entry must both be in place before cartaoValor runs, since it
// reads the one and finds the button through the other. The dash stands until the first reading
// arrives.
QPushButton* JanelaPainel::cartao(const QString& nome, const QString& legenda) {
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("cartao_") + nome);
    b->setProperty("legenda", legenda);
    b->setMinimumHeight(80);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // six fit side by side on a 1280 screen
    b->setToolTip(QStringLiteral("Clique para ver as linhas"));
    m_cartoes[nome] = b;
    cartaoValor(nome, QStringLiteral("—"));
    return b;
}

// nome must be a card already made by cartao; at() throws for any other. The text is rebuilt from
// the stored caption on each call, so an alert mark from an earlier refresh does not pile up or
// linger. The "valor" property keeps the bare value: "12" in alert shows "! 12" above the caption,
// while the property stays "12".
void JanelaPainel::cartaoValor(const QString& nome, const QString& valor, bool alerta) {
    QPushButton* b = m_cartoes.at(nome);
    b->setText(QStringLiteral("%1\n%2").arg(valor, b->property("legenda").toString()));
    b->setProperty("valor", valor);
    // Alert = vermilion frame and a "!" in the text: not colour alone.
    b->setStyleSheet(alerta ? QStringLiteral("QPushButton{font-size:13pt;font-weight:bold;color:#000;"
                                             "background:#FBE3D6;border:4px solid #D55E00;}")
                            : QStringLiteral("QPushButton{font-size:13pt;font-weight:bold;color:#000;"
                                             "background:#F2F2F2;border:2px solid #555;}"));
    if (alerta)
        b->setText(QStringLiteral("! ") + b->text());
}

// Runs once, from the constructor. Cards and tables are created first and connected afterwards,
// because the connections look them up in the maps by name.
void JanelaPainel::montar() {
    auto* barra = addToolBar(QStringLiteral("Painel"));
    barra->setObjectName(QStringLiteral("barraPainel"));
    barra->setMovable(false);
    barra->addWidget(new QLabel(QStringLiteral(" Dia: "), this));
    // Created with the filter's day before dateChanged is connected, so setting this first value
    // does not start a reading.
    m_data = new QDateEdit(m_filtro.dia, this);
    m_data->setObjectName(QStringLiteral("dataPainel"));
    m_data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_data->setCalendarPopup(true);
    barra->addWidget(m_data);
    // The filter changes at once, but title and figures still belong to the previous reading until
    // the new one arrives in mostrar.
    connect(m_data, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        m_filtro.dia = d;
        atualizarAgora();
    });
    QAction* atualizar =
        barra->addAction(QStringLiteral("Atualizar agora"), this, &JanelaPainel::atualizarAgora);
    atualizar->setObjectName(QStringLiteral("acaoAtualizar"));
    QAction* pdf = barra->addAction(QStringLiteral("Relatório PDF..."), this, &JanelaPainel::exportarPdf);
    pdf->setObjectName(QStringLiteral("acaoPdf"));
    QAction* csv = barra->addAction(QStringLiteral("Exportar CSV..."), this, &JanelaPainel::exportarCsv);
    csv->setObjectName(QStringLiteral("acaoCsv"));

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    m_titulo = new QLabel(this);
    m_titulo->setObjectName(QStringLiteral("tituloPainel"));
    QFont ft = m_titulo->font();
    ft.setPointSize(18);
    ft.setBold(true);
    m_titulo->setFont(ft);
    v->addWidget(m_titulo);
    m_situacao = new QLabel(QStringLiteral("Lendo o dia..."), this);
    m_situacao->setObjectName(QStringLiteral("situacaoPainel"));
    m_situacao->setWordWrap(true);
    v->addWidget(m_situacao);
    m_avisos = new QLabel(this);
    m_avisos->setObjectName(QStringLiteral("avisosPainel"));
    m_avisos->setWordWrap(true);
    m_avisos->setStyleSheet(QStringLiteral("color:#000;background:#FFF4CC;padding:4px;"));
    // Hidden while empty, so that no blank yellow strip shows; mostrar brings it up when there are
    // warnings.
    m_avisos->hide();
    v->addWidget(m_avisos);

    auto* cartoes = new QGridLayout;
    // The names are the keys used by cartaoValor and by the connections below, so a change here
    // has to be made there too. The captions hold accented letters and are therefore read as
    // UTF-8.
    const std::pair<const char*, const char*> lista[] = {{"registrados", "registrados"},
                                                         {"ultimaHora", "na última hora"},
                                                         {"programados", "programados"},
                                                         {"perdas", "perderam qualificação"},
                                                         {"servicoAceitas", "correlações aceitas"},
                                                         {"servicoFalhas", "recusadas ou falhas"}};
    int i = 0;
    for (const auto& [nome, legenda] : lista)
        cartoes->addWidget(cartao(QString::fromLatin1(nome), QString::fromUtf8(legenda)), 0, i++);
    v->addLayout(cartoes);
    connect(m_cartoes[QStringLiteral("registrados")], &QPushButton::clicked, this, [this] { detalhar({}); });
    connect(m_cartoes[QStringLiteral("ultimaHora")], &QPushButton::clicked, this, [this] {
        // Follows the source of the pace figure: service exchanges when the pace was taken from
        // them, records otherwise and before the first reading. The hour is set only if the
        // reading's clock falls on the chosen day: at 14:20 of that day hora is 14, while for a
        // past day it is left unset.
        Detalhe d{m_painel && m_painel->ritmoPeloServico ? Detalhe::Servico : Detalhe::Registros};
        if (m_painel && m_painel->agora.date() == m_filtro.dia)
            d.hora = m_painel->agora.time().hour();
        detalhar(d);
    });
    // Opens a tab instead of asking for rows. Index 1 is the lots tab, so this depends on the
    // order of the addTab calls below; m_abas does not exist yet, but is read only at the click.
    connect(m_cartoes[QStringLiteral("programados")], &QPushButton::clicked, this,
            [this] { m_abas->setCurrentIndex(1); });
    connect(m_cartoes[QStringLiteral("perdas")], &QPushButton::clicked, this,
            [this] { detalhar({Detalhe::PerdasQualificacao}); });
    connect(m_cartoes[QStringLiteral("servicoAceitas")], &QPushButton::clicked, this,
            [this] { detalhar({Detalhe::Servico}); });
    connect(m_cartoes[QStringLiteral("servicoFalhas")], &QPushButton::clicked, this, [this] {
        // Same exchanges as the card of accepted ones, but narrowed to failures.
        Detalhe d{Detalhe::Servico};
        d.soFalhas = true;
        detalhar(d);
    });

    m_abas = new QTabWidget(this);
    m_abas->setObjectName(QStringLiteral("abasPainel"));
    // Creates a table and files it under its name. mostrar looks tables up with operator[], which
    // would insert a null pointer for a name not registered here.
    auto tabela = [this](const QString& nome) {
        auto* t = new TabelaPainel(this);
        t->setObjectName(nome);
        m_tabelas[nome] = t;
        return t;
    };
    // Pace.
    m_graficos[QStringLiteral("graficoRitmo")] = vistaGrafico(this, QStringLiteral("graficoRitmo"));
    auto* ritmo = new QSplitter(Qt::Vertical, this);
    ritmo->addWidget(m_graficos[QStringLiteral("graficoRitmo")]);
    ritmo->addWidget(
        coluna(this, {rotulo(this, QStringLiteral("Estações")), tabela(QStringLiteral("tabelaEstacoes"))}));
    m_abas->addTab(ritmo, QStringLiteral("Ritmo"));
    // Lots.
    m_graficos[QStringLiteral("graficoLotes")] = vistaGrafico(this, QStringLiteral("graficoLotes"));
    auto* lotes = new QSplitter(Qt::Vertical, this);
    lotes->addWidget(tabela(QStringLiteral("tabelaLotes")));
    lotes->addWidget(m_graficos[QStringLiteral("graficoLotes")]);
    m_abas->addTab(lotes, QStringLiteral("Lotes"));
    // Results.
    m_graficos[QStringLiteral("graficoResultados")] = vistaGrafico(this, QStringLiteral("graficoResultados"));
    auto* resultados = new QSplitter(Qt::Horizontal, this);
    resultados->addWidget(coluna(
        this, {m_graficos[QStringLiteral("graficoResultados")], tabela(QStringLiteral("tabelaResultados"))}));
    resultados->addWidget(coluna(this, {rotulo(this, QStringLiteral("Histórico de anomalias")),
                                        tabela(QStringLiteral("tabelaAnomalias")),
                                        rotulo(this, QStringLiteral("Perderam a qualificação, por lote")),
                                        tabela(QStringLiteral("tabelaPerdas"))}));
    m_abas->addTab(resultados, QStringLiteral("Resultados"));
    // Service.
    m_graficos[QStringLiteral("graficoServico")] = vistaGrafico(this, QStringLiteral("graficoServico"));
    auto* servico = new QSplitter(Qt::Horizontal, this);
    servico->addWidget(coluna(
        this, {m_graficos[QStringLiteral("graficoServico")], tabela(QStringLiteral("tabelaServico"))}));
    servico->addWidget(
        coluna(this, {rotulo(this, QStringLiteral("Últimas falhas")), tabela(QStringLiteral("tabelaFalhas")),
                      rotulo(this, QStringLiteral("Correlações não aceitas (registro desfeito)")),
                      tabela(QStringLiteral("tabelaNaoAceitas"))}));
    m_abas->addTab(servico, QStringLiteral("Serviço"));
    // Labels.
    m_notasEtiquetas = new QLabel(this);
    m_notasEtiquetas->setObjectName(QStringLiteral("notasEtiquetas"));
    m_notasEtiquetas->setWordWrap(true);
    m_abas->addTab(
        coluna(this, {rotulo(this, QStringLiteral("Layouts de etiqueta usados no dia")),
                      tabela(QStringLiteral("tabelaLayouts")),
                      rotulo(this, QStringLiteral("Pacotes gráficos (GRF) enviados às impressoras")),
                      tabela(QStringLiteral("tabelaGrf")), m_notasEtiquetas}),
        QStringLiteral("Etiquetas"));
    // The stretch factor gives the tabs the height left over by title, messages and cards.
    v->addWidget(m_abas, 1);
    setCentralWidget(central);

    // Rows behind each line of the summary tables.
    auto aoClicar = [this](const QString& nome,
                           std::function<std::optional<Detalhe>(const Tabela&, int)> pedido) {
        TabelaPainel* t = m_tabelas.at(nome);
        // activated covers the keyboard as well as the mouse; whether one click or two is needed
        // depends on the platform. pedido is copied into the connection because it is a parameter
        // of this lambda and would be gone by then.
        connect(t, &QAbstractItemView::activated, this, [this, t, pedido](const QModelIndex& i) {
            // Translates the clicked index into a row of the table's own data, which is what the
            // handlers index by.
            const int linha = t->linhaOrigem(i);
            // The handlers read linhas[r] without checking, so a row outside the data has to stop
            // here.
            if (linha < 0 || linha >= int(t->tabela().linhas.size()))
                return;
            // An empty answer means that the row has nothing to open, and the click is ignored.
            if (const auto d = pedido(t->tabela(), linha))
                detalhar(*d);
        });
    };
    // Column 0 must hold the station exactly as the query expects it, as its text becomes the
    // filter.
    aoClicar(QStringLiteral("tabelaEstacoes"), [](const Tabela& t, int r) -> std::optional<Detalhe> {
        Detalhe d;
        d.estacao = t.linhas[size_t(r)][0].toString();
        return d;
    });
    // The id is not taken from the table but from the lot at the same position in m_painel, so
    // tabelaLotes has to list the lots in that order, one row each. mostrar replaces m_painel and
    // the table in the same call, which keeps the two in step.
    aoClicar(QStringLiteral("tabelaLotes"), [this](const Tabela&, int r) -> std::optional<Detalhe> {
        if (!m_painel || r >= int(m_painel->lotes.size()))
            return std::nullopt;
        Detalhe d;
        d.idLote = m_painel->lotes[size_t(r)].idLote;
        return d;
    });
    // Also matched by position: row r is the r-th entry of resultados, reached by stepping from
    // the start. Taking the code from there rather than from the cell keeps an empty code empty,
    // whatever text the table shows for it.
    aoClicar(QStringLiteral("tabelaResultados"), [this](const Tabela&, int r) -> std::optional<Detalhe> {
        if (!m_painel || r >= int(m_painel->resultados.size()))
            return std::nullopt;
        Detalhe d;
        d.resultado = std::next(m_painel->resultados.begin(), r)->first;
        return d;
    });
    // Reason in column 0 and control point in column 2; reordering the columns of d.anomalias
    // breaks this lookup without any error.
    aoClicar(QStringLiteral("tabelaAnomalias"), [](const Tabela& t, int r) -> std::optional<Detalhe> {
        Detalhe d{Detalhe::Anomalias};
        d.motivo = t.linhas[size_t(r)][0].toString();
        d.pontoControle = t.linhas[size_t(r)][2].toString();
        return d;
    });
    // These rows carry no lot id, so the lot is searched for by sequence (column 0) and number
    // (column 1) together. Without a match nothing opens.
    aoClicar(QStringLiteral("tabelaPerdas"), [this](const Tabela& t, int r) -> std::optional<Detalhe> {
        if (!m_painel)
            return std::nullopt;
        for (const LotePainel& l : m_painel->lotes)
            if (l.numeroLote == t.linhas[size_t(r)][1].toLongLong() &&
                l.sequencia == t.linhas[size_t(r)][0].toInt()) {
                Detalhe d{Detalhe::PerdasQualificacao};
                d.idLote = l.idLote;
                return d;
            }
        return std::nullopt;
    });
    aoClicar(QStringLiteral("tabelaServico"), [](const Tabela& t, int r) -> std::optional<Detalhe> {
        Detalhe d{Detalhe::Servico};
        // The cell has to begin with a two-digit hour: text starting with "07" gives 7.
        d.hora = t.linhas[size_t(r)][0].toString().left(2).toInt();
        return d;
    });
    statusBar()->showMessage(QStringLiteral("Somente leitura: o painel nunca grava no banco."));
}

// Runs for each successful reading. Keeping the shared pointer in m_painel holds the figures alive
// for later clicks and exports; it is replaced first, so everything drawn below and the row
// handlers refer to the same reading.
void JanelaPainel::mostrar(const std::shared_ptr<const PainelDia>& p) {
    m_painel = p;
    const PainelDia& d = *p;
    m_titulo->setText(
        QStringLiteral("Painel do Dia — %1 — %2%3")
            .arg(d.empresaNome.isEmpty() ? QStringLiteral("empresa %1").arg(d.filtro.empresa) : d.empresaNome,
                 d.filtro.dia.toString(QStringLiteral("dd/MM/yyyy")),
                 d.filtro.estacao.isEmpty() ? QString()
                                            : QStringLiteral(" — estação %1").arg(d.filtro.estacao)));
    // The interval is kept in milliseconds, so 15000 reads as "a cada 15 s".
    m_situacao->setText(QStringLiteral("Atualizado às %1 (%2).")
                            .arg(d.lidoEm.toString(QStringLiteral("HH:mm:ss")),
                                 m_timer.isActive()
                                     ? QStringLiteral("a cada %1 s").arg(m_timer.interval() / 1000)
                                     : QStringLiteral("atualização automática desligada")));
    // Removes the alert frame that falhou may have left on the label.
    m_situacao->setStyleSheet(QString());
    const QStringList a = avisos(d);
    m_avisos->setText(a.join(QLatin1Char('\n')));
    m_avisos->setVisible(!a.isEmpty());

    // One silent station is enough to put the last-hour card in alert; the limit in minutes is the
    // same one given to tabelaEstacoes below.
    bool algumaSilenciosa = false;
    for (const EstacaoPainel& e : d.estacoes)
        algumaSilenciosa = algumaSilenciosa || d.silenciosa(e, m_minutosSilencio);
    cartaoValor(QStringLiteral("registrados"), numeroBr(d.registrados));
    // "?" tells a figure that could not be read from a true zero: the count needs the station data
    // of the records or, failing that, the pace taken from the service.
    cartaoValor(QStringLiteral("ultimaHora"),
                d.opcionais.estacaoRegistro || d.ritmoPeloServico ? numeroBr(d.ultimaHora())
                                                                  : QStringLiteral("?"),
                algumaSilenciosa);
    cartaoValor(QStringLiteral("programados"), numeroBr(d.programados));
    cartaoValor(QStringLiteral("perdas"), numeroBr(d.perderamQualificacao()), d.perderamQualificacao() > 0);
    // Without the integration log both service cards show "?" rather than 0, which would read as
    // no failures.
    const bool comLog = d.opcionais.integracaoLog;
    cartaoValor(QStringLiteral("servicoAceitas"),
                comLog ? numeroBr(d.servicoTotal(&ServicoHora::aceitas)) : QStringLiteral("?"));
    cartaoValor(QStringLiteral("servicoFalhas"),
                comLog ? numeroBr(d.servicoTotal(&ServicoHora::falhas)) : QStringLiteral("?"),
                d.servicoTotal(&ServicoHora::falhas) > 0);

    // The second argument picks rows by the text that opens their last cell, so it must match the
    // wording tabelaEstacoes writes there. It reads back() and therefore needs rows with at least
    // one cell.
    m_tabelas[QStringLiteral("tabelaEstacoes")]->mostrar(
        tabelaEstacoes(d, m_minutosSilencio),
        [](const auto& linha) { return linha.back().toString().startsWith(QStringLiteral("SEM REGISTRO")); });
    m_tabelas[QStringLiteral("tabelaLotes")]->mostrar(tabelaLotes(d));
    m_tabelas[QStringLiteral("tabelaResultados")]->mostrar(tabelaResultados(d));
    m_tabelas[QStringLiteral("tabelaAnomalias")]->mostrar(d.anomalias);
    m_tabelas[QStringLiteral("tabelaPerdas")]->mostrar(d.perdasPorLote);
    m_tabelas[QStringLiteral("tabelaServico")]->mostrar(tabelaServico(d));
    m_tabelas[QStringLiteral("tabelaFalhas")]->mostrar(d.ultimasFalhas);
    m_tabelas[QStringLiteral("tabelaNaoAceitas")]->mostrar(d.correlacoesSemSucesso);
    m_tabelas[QStringLiteral("tabelaLayouts")]->mostrar(d.layouts);
    m_tabelas[QStringLiteral("tabelaGrf")]->mostrar(d.envioGrf);
    m_notasEtiquetas->setText(notasEtiquetas(d).join(QStringLiteral("\n\n")));

    // The view does not delete the chart it gives up, so the old one is deleted here, after the
    // new one has taken its place. Its bar sets go with it, and with them their click connections,
    // which is why the new chart is connected again on each refresh.
    auto trocar = [this](const QString& nome, QChart* novo) {
        QChartView* v = m_graficos.at(nome);
        QChart* velho = v->chart();
        v->setChart(novo);
        delete velho;
    };
    QChart* ritmo = graficoRitmo(d);
    // Copied into the click handlers below, so they do not reach back into the chart. On a day
    // without data the list is empty and the chart has no series, so nothing is connected.
    const QVariantList horas = ritmo->property("horas").toList();
    for (QAbstractSeries* s : ritmo->series())
        if (auto* barras = qobject_cast<QStackedBarSeries*>(s))
            for (QBarSet* b : barras->barSets())
                connect(b, &QBarSet::clicked, this,
                        [this, b, horas, peloServico = d.ritmoPeloServico](int i) {
                            // The line's pace read from the service opens the exchanges of that hour.
                            Detalhe det{peloServico ? Detalhe::Servico : Detalhe::Registros};
                            // A pace read from the service belongs to the whole line, so the
                            // station is left out of the request.
                            if (!peloServico)
                                det.estacao = b->property("estacao").toString();
                            // i is the position of the bar, not the hour: with hours starting at
                            // 5, bar 2 is hour 7. Outside the list the hour stays unset.
                            if (i >= 0 && i < horas.size())
                                det.hora = horas[i].toInt();
                            detalhar(det);
                        });
    trocar(QStringLiteral("graficoRitmo"), ritmo);
    trocar(QStringLiteral("graficoLotes"), graficoLotes(d));
    trocar(QStringLiteral("graficoResultados"), graficoResultados(d));
    QChart* servico = graficoServico(d);
    const QVariantList horasServico = servico->property("horas").toList();
    for (QAbstractSeries* s : servico->series())
        if (auto* barras = qobject_cast<QStackedBarSeries*>(s))
            for (QBarSet* b : barras->barSets())
                connect(b, &QBarSet::clicked, this, [this, b, horasServico](int i) {
                    Detalhe det{Detalhe::Servico};
                    // Goes by the label that graficoServico gives the set: "Aceitas" leaves the
                    // failure filter off, and the other set turns it on.
                    det.soFalhas = b->label() != QStringLiteral("Aceitas");
                    if (i >= 0 && i < horasServico.size())
                        det.hora = horasServico[i].toInt();
                    detalhar(det);
                });
    trocar(QStringLiteral("graficoServico"), servico);
    // Sent last, so whoever listens finds cards, tables and charts already showing the new
    // reading.
    emit atualizado();
}

// m_painel and the widgets drawn from it are left alone; the message adds the time of that
// reading, or nothing if none has succeeded yet. The timer is not touched, so the next tick tries
// again.
void JanelaPainel::falhou(const QString& mensagem) {
    const QString desde = m_painel ? QStringLiteral(" Os números mostrados são de %1.")
                                         .arg(m_painel->lidoEm.toString(QStringLiteral("HH:mm:ss")))
                                   : QString();
    // The texts go into one arg call, which fills all places in a single pass; a "%1" inside the
    // error message is then not taken for a placeholder.
    m_situacao->setText(
        QStringLiteral("Falha ao atualizar às %1: %2.%3 Nova tentativa na próxima atualização.")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), mensagem, desde));
    m_situacao->setStyleSheet(QStringLiteral(
        "color:#000;background:#FBE3D6;border:3px solid #D55E00;padding:4px;font-weight:bold;"));
    emit falhaAtualizacao(mensagem);
}

// Does nothing before the first successful reading. The suggested name takes its day from the
// reading, not from the date picker, which may already be on a day still being read.
void JanelaPainel::exportarPdf() {
    if (!m_painel)
        return;
    const QString nome = QFileDialog::getSaveFileName(
        this, QStringLiteral("Relatório do dia em PDF"),
        QStringLiteral("painel-%1.pdf").arg(m_painel->filtro.dia.toString(QStringLiteral("yyyy-MM-dd"))),
        QStringLiteral("PDF (*.pdf)"));
    // An empty name means the dialog was cancelled.
    if (nome.isEmpty())
        return;
    try {
        // Writes from m_painel without asking the database again. Refreshes can still arrive while
        // the file dialog is open, so this is the latest reading at the time of writing.
        gravarPdf(*m_painel, nome, m_minutosSilencio);
        statusBar()->showMessage(QStringLiteral("Relatório gravado em %1").arg(nome));
    } catch (const Error& e) {
        QMessageBox::warning(this, QStringLiteral("Relatório PDF"), e.message());
    }
}

// Same rules as the PDF, but it asks for a folder, since one export writes several files; their
// names come back in a list, whose size is reported.
void JanelaPainel::exportarCsv() {
    if (!m_painel)
        return;
    const QString pasta = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta dos arquivos CSV"));
    if (pasta.isEmpty())
        return;
    try {
        const QStringList arquivos = gravarCsv(*m_painel, pasta, m_minutosSilencio);
        statusBar()->showMessage(
            QStringLiteral("%1 arquivos CSV gravados em %2").arg(arquivos.size()).arg(pasta));
    } catch (const Error& e) {
        QMessageBox::warning(this, QStringLiteral("Exportar CSV"), e.message());
    }
}

} // namespace pcr1::painel
