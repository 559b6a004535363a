// The presentation model drawn on the widgets: only what changed since the last render.
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include "dialogs/ArrangeToolbar.h"
#include "station/ui/WidgetsEstacao.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace pcr1::station {

namespace {

// Colours through the palette, not a style sheet: a style sheet re-polishes the widget and its
// children on every change, which is most of a render's cost.
void pintarCores(QWidget* w, const Rgb& fundo, const Rgb& texto) {
    const QColor f(fundo.r, fundo.g, fundo.b);
    const QColor t(texto.r, texto.g, texto.b);
    QPalette p = w->palette();
    for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(r, f);
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(r, t);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

void TF_PontoControleRastreabilidade1::aplicarEstados() {
    auto& ui = m_ctx->ui;
    bool arrumar = false;
    for (auto& [nome, w] : m_widgets) {
        const ControlState* cs = ui.find(nome);
        if (!cs)
            continue;
        Pintura& p = m_pintado[nome];
        if (!p.valida || p.visible != cs->visible) {
            w->setVisible(cs->visible);
            p.visible = cs->visible;
            arrumar = arrumar || w->parentWidget() == ToolBar1;
        }
        if (!p.valida || p.enabled != cs->enabled) {
            w->setEnabled(cs->enabled);
            p.enabled = cs->enabled;
        }
    }
    if (arrumar)
        ArrangeToolbar(ToolBar1);
}

void TF_PontoControleRastreabilidade1::aplicarFoco() {
    auto& ui = m_ctx->ui;
    // The field's own enter and exit handlers run as the focus moves (they switch the
    // screen-level keys off and on); what they change is drawn by this same render.
    for (int volta = 0; volta < 4 && !ui.focus.isEmpty(); ++volta) {
        const QString alvo = ui.focus;
        ui.focus.clear();
        auto it = m_widgets.find(alvo);
        if (it == m_widgets.end() || !it->second->isEnabled())
            continue;
        QWidget* campo = it->second;
        if (campo->hasFocus()) {
            // The step controller disabled every field before enabling this one again: the
            // field is left and entered anew, as when the focus comes from elsewhere.
            focoMudou(alvo, false);
            focoMudou(alvo, true);
        } else {
            QWidget* antes = focusWidget();
            campo->setFocus(Qt::OtherFocusReason);
            // A window that is not active (one of our dialogs has just closed and the window
            // system has not handed the activation back yet) moves its focus without telling
            // the widgets, yet keys already arrive: the fields' own handlers run here instead.
            if (!campo->hasFocus()) {
                // The field left may no longer be the window's focus widget (disabled meanwhile).
                const QString deixado = !m_campoComFoco.isEmpty() ? m_campoComFoco
                                        : antes                   ? antes->objectName()
                                                                  : QString();
                if (!deixado.isEmpty())
                    focoMudou(deixado, false);
                focoMudou(alvo, true);
            }
        }
        if (ui.selectAllOnFocus)
            m_selecionarTudo = it->second;
        aplicarEstados();
    }
}

void TF_PontoControleRastreabilidade1::aplicarAparencia() {
    auto& ui = m_ctx->ui;
    for (auto& [nome, w] : m_widgets) {
        const ControlState* cs = ui.find(nome);
        if (!cs)
            continue;
        Pintura& p = m_pintado[nome];
        if (nome.startsWith(QLatin1String("lamp"))) // a lamp's colour says whether its port is open
            continue;
        const auto padrao = m_fontePadrao.find(nome);
        int fonte = cs->fontSize > 0 ? cs->fontSize : padrao != m_fontePadrao.end() ? padrao->second : 14;
        if (nome == QLatin1String("lblMensagem")) {
            const auto g = m_geometria.find(nome);
            if (g != m_geometria.end())
                fonte = pontosQueCabem(*static_cast<QLabel*>(w), g->second.size(), cs->text, fonte);
        }
        if (!p.valida || !(p.color == cs->color) || !(p.fontColor == cs->fontColor)) {
            pintarCores(w, cs->color, cs->fontColor);
            p.color = cs->color;
            p.fontColor = cs->fontColor;
        }
        if (!p.valida || p.fonte != fonte) {
            QFont f = w->font();
            f.setPointSize(fonte);
            f.setBold(true);
            w->setFont(f);
            p.fonte = fonte;
        }
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // What the operator typed is in the widget; only a change made by the station is drawn.
            if (e->text() != cs->text)
                e->setText(cs->text);
        } else if (!p.valida || p.texto != cs->text) {
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(nome == QLatin1String("lblDescricaoIdadeMeses") && !cs->text.isEmpty()
                               ? cs->text + QStringLiteral(" meses")
                               : cs->text);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setText(cs->text);
            p.texto = cs->text;
        }
        auto g = m_geometria.find(nome);
        if (g != m_geometria.end()) {
            QRect r = g->second;
            if (cs->left >= 0)
                r.moveLeft(cs->left);
            if (cs->width >= 0)
                r.setWidth(cs->width);
            if (!p.valida || p.geometria != r) {
                w->setGeometry(r);
                p.geometria = r;
            }
        }
        p.valida = true;
    }
}

void TF_PontoControleRastreabilidade1::aplicarListas() {
    auto& ui = m_ctx->ui;
    for (const char* n : kLookups) {
        const QString nome = QString::fromLatin1(n);
        auto* cb = static_cast<QComboBox*>(m_widgets[nome]);
        const auto& l = ui.lookups[nome];
        const int col = l.columnIndex(l.listField);
        QStringList itens;
        itens.reserve(qsizetype(l.rows.size()));
        for (const auto& row : l.rows)
            itens << (col >= 0 ? row[col].toString() : QString());
        QStringList& atuais = m_itensLookup[nome];
        if (atuais != itens || cb->count() != itens.size()) {
            cb->clear();
            cb->addItems(itens);
            atuais = itens;
        }
        const int linha = l.rowOfKey();
        if (cb->currentIndex() != linha)
            cb->setCurrentIndex(linha);
        if (l.dropDownOpen && cb->isVisible() && cb->isEnabled() && !m_listaAberta[nome])
            cb->showPopup();
        else if (!l.dropDownOpen && m_listaAberta[nome])
            cb->hidePopup();
        m_listaAberta[nome] = l.dropDownOpen && cb->isVisible() && cb->isEnabled();
    }

    auto* lw = static_cast<QListWidget*>(m_widgets[QStringLiteral("dblkDesclassificacao")]);
    const auto& d = ui.desclassificacoes;
    bool mesmosTextos = int(d.size()) == lw->count();
    for (int i = 0; mesmosTextos && i < int(d.size()); ++i)
        mesmosTextos = lw->item(i)->text() == d[size_t(i)].text;
    if (!mesmosTextos) {
        lw->clear();
        for (const auto& it : d) {
            auto* item = new QListWidgetItem(it.text, lw);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(it.checked ? Qt::Checked : Qt::Unchecked);
        }
    } else {
        for (int i = 0; i < int(d.size()); ++i) {
            const Qt::CheckState s = d[size_t(i)].checked ? Qt::Checked : Qt::Unchecked;
            if (lw->item(i)->checkState() != s)
                lw->item(i)->setCheckState(s);
        }
    }

    // The day's grid grows by a row per registration: the new row is inserted, other rows are
    // written only when they changed, and the columns follow the widest text seen.
    auto* grid = static_cast<QTableWidget*>(m_widgets[QStringLiteral("gridSequenciaGerada")]);
    const auto& g = ui.sequenciasGeradas;
    std::vector<int> linhasNovas;
    if (m_grade.captions != g.captions) {
        grid->setColumnCount(int(g.captions.size()));
        grid->setHorizontalHeaderLabels(g.captions);
        m_grade.captions = g.captions;
        m_grade.rows.clear();
        grid->setRowCount(0);
        // What the texts need; the header's own need is its size hint, below.
        m_larguraColuna.assign(size_t(g.captions.size()), 0);
        linhasNovas.push_back(-1);
    }
    const size_t n = g.rows.size();
    const size_t m = m_grade.rows.size();
    // The newest registrations come first and the oldest fall off the end: a registration is
    // a row inserted at the top (and one removed at the bottom), not every row written again.
    size_t novasNoTopo = 0;
    for (size_t k = 1; k <= 3 && n > k && n - k <= m && novasNoTopo == 0; ++k) {
        if (std::equal(g.rows.begin() + ptrdiff_t(k), g.rows.end(), m_grade.rows.begin()))
            novasNoTopo = k;
    }
    if (novasNoTopo > 0) {
        for (size_t k = 0; k < novasNoTopo; ++k) {
            grid->insertRow(int(k));
            linhasNovas.push_back(int(k));
        }
        m_grade.rows.insert(m_grade.rows.begin(), g.rows.begin(), g.rows.begin() + ptrdiff_t(novasNoTopo));
        if (m_grade.rows.size() > n) {
            m_grade.rows.resize(n);
            grid->setRowCount(int(n));
        }
    } else if (n == m + 1 && std::equal(g.rows.begin(), g.rows.end() - 1, m_grade.rows.begin())) {
        grid->insertRow(int(m));
        m_grade.rows.push_back(g.rows.back());
        linhasNovas.push_back(int(m));
    } else {
        if (m != n) {
            grid->setRowCount(int(n));
            m_grade.rows.resize(n);
        }
        for (size_t r = 0; r < n; ++r) {
            if (m_grade.rows[r] == g.rows[r])
                continue;
            m_grade.rows[r] = g.rows[r];
            linhasNovas.push_back(int(r));
        }
    }
    if (!linhasNovas.empty()) {
        for (int r : linhasNovas) {
            if (r < 0)
                continue;
            const QStringList& linha = m_grade.rows[size_t(r)];
            for (int col = 0; col < linha.size(); ++col) {
                grid->setItem(r, col, new QTableWidgetItem(linha[col]));
                // An ear tag is read at a glance: on one line, whole.
                const int linhas = col < g.fields.size() && g.fields[col] == QLatin1String("NUMERO_BRINCO")
                                       ? 1
                                       : kLinhasSequencias;
                if (size_t(col) < m_larguraColuna.size())
                    m_larguraColuna[size_t(col)] =
                        std::max(m_larguraColuna[size_t(col)],
                                 CelulaQuebrada::larguraPara(linha[col], grid->font(), linhas));
            }
        }
        // Every header stays readable and nothing scrolls sideways: each column gets at least
        // what its header needs, and the rest of the panel goes to the columns whose texts need
        // more than their header (in the row's lines), in proportion to what they need.
        const int colunas = int(m_larguraColuna.size());
        std::vector<int> minimo(size_t(colunas), 0);
        int somaMinimos = 0, somaExtras = 0;
        for (int col = 0; col < colunas; ++col) {
            minimo[size_t(col)] = grid->horizontalHeader()->sectionSizeHint(col);
            somaMinimos += minimo[size_t(col)];
            somaExtras += std::max(0, m_larguraColuna[size_t(col)] - minimo[size_t(col)]);
        }
        // The vertical scroll bar is reserved: a day soon has more rows than the panel shows.
        const int cabe = grid->width() - 2 * grid->frameWidth() -
                         grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        const int sobra = std::max(0, cabe - somaMinimos);
        for (int col = 0; col < colunas; ++col) {
            const int extra = std::max(0, m_larguraColuna[size_t(col)] - minimo[size_t(col)]);
            const int dado = somaExtras > 0 ? extra * sobra / somaExtras : 0;
            grid->setColumnWidth(col, minimo[size_t(col)] + dado);
        }
    }

    for (const char* n : {"lampLeitorCodBar", "lampLeitorRFID"}) {
        const QString nome = QString::fromLatin1(n);
        const bool acesa = ui[nome].enabled;
        int& pintada = m_lampadas[nome];
        if (pintada != int(acesa) + 1) {
            const Rgb cor = acesa ? Rgb{0, 255, 0} : Rgb{128, 128, 128};
            pintarCores(m_widgets[nome], cor, cor);
            pintada = int(acesa) + 1;
        }
    }
}

void TF_PontoControleRastreabilidade1::render() {
    if (m_renderizando) {
        m_redesenhar = true;
        return;
    }
    m_renderizando = true;
    ++m_renders;
    auto& ui = m_ctx->ui;
    // A handler that runs while the widgets are updated (a focus change) asks for one more pass.
    for (int passo = 0; passo < 3; ++passo) {
        m_redesenhar = false;
        aplicarEstados();
        aplicarFoco();
        aplicarAparencia();

        // Rows below the typification panel follow its visibility.
        const bool tip = ui[QStringLiteral("pnlTipificacaoQualidade")].visible;
        const int yConf = tip ? 440 : 368;
        m_widgets[QStringLiteral("pnlAtalhoConfirma")]->move(8, yConf);
        m_widgets[QStringLiteral("btnConfirma")]->move(56, yConf);
        m_widgets[QStringLiteral("PanelSequenciaAbate")]->move(290, yConf);

        aplicarListas();

        // A fixed single border: the parameters decide the size, the operator does not.
        if (width() != ui.formWidth || height() != ui.formHeight) {
            setFixedSize(ui.formWidth, ui.formHeight);
            keepOnScreen();
        }
        m_widgets[QStringLiteral("pnlMensagem")]->move(8, clientArea()->height() - 158);
        if (!m_redesenhar)
            break;
    }
    if (!ui.selecionarTexto.isEmpty()) {
        if (auto it = m_widgets.find(ui.selecionarTexto); it != m_widgets.end())
            m_selecionarTudo = it->second;
        ui.selecionarTexto.clear();
    }
    if (m_selecionarTudo) {
        // The selection outlives the window's activation: an inactive window's field too.
        if (auto* e = qobject_cast<QLineEdit*>(m_selecionarTudo.data()); e && e == focusWidget())
            e->selectAll();
        m_selecionarTudo = nullptr;
    }
    if (ui.timerLimpaMensagem && !m_timer->isActive())
        m_timer->start();
    m_renderizando = false;
}

} // namespace pcr1::station
