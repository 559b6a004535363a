#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include "dialogs/ArrangeToolbar.h"
#include "dialogs/ModalSeam.h"
#include "dialogs/TF_Aviso.h"
#include "dialogs/TNumEdit.h"
#include "labels/ui/TF_ImpressaoGRF7.h"
#include "labels/ui/TF_Impressora.h"
#include "peripherals/U_Rotinas7.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "station/CamposCaptura.h"
#include "station/Classificacao.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/Pesquisas.h"
#include "station/Registro.h"
#include "station/SlaughterLabel.h"
#include "station/ui/EtiquetaVisualizada.h"
#include "station/ui/LeitoresEstacao.h"
#include "station/ui/TF_PontoControlePesquisaLote.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace pcr1::station {

namespace {

enum Tipo { Painel, Rotulo, Campo, Lista, Botao, Checklist, Grade, Ferramenta };

constexpr int kLarguraBase = 900;

int vkDe(const QKeyEvent* e) {
    const int k = e->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return VK_F1 + (k - Qt::Key_F1);
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        return VK_RETURN;
    if (k == Qt::Key_Escape)
        return VK_ESCAPE;
    if (k == Qt::Key_Backspace)
        return VK_BACK;
    if (k == Qt::Key_Left)
        return VK_LEFT;
    if (k == Qt::Key_Up)
        return VK_UP;
    if (k == Qt::Key_Right)
        return VK_RIGHT;
    if (k == Qt::Key_Down)
        return VK_DOWN;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    return k & 0xff;
}

TShiftState shiftDe(const QKeyEvent* e) {
    TShiftState s;
    s.shift = e->modifiers() & Qt::ShiftModifier;
    s.ctrl = e->modifiers() & Qt::ControlModifier;
    s.alt = e->modifiers() & Qt::AltModifier;
    return s;
}

QString rgb(const Rgb& c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.r).arg(c.g).arg(c.b);
}

// A lookup's drop-down that tells when it closes.
class ListaEstacao : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> aoFechar;
    void hidePopup() override {
        QComboBox::hidePopup();
        if (aoFechar)
            aoFechar();
    }
};

const char* const kLookups[] = {"dblkRaca", "DBLkGenero", "dblkCarimbo", "DBLkTipificacao", "DBLkQualidade"};

} // namespace

TF_PontoControleRastreabilidade1::TF_PontoControleRastreabilidade1(db::Connection& connection, QWidget* owner)
    : TCF_Single_Form7(owner) {
    m_ctx = std::make_unique<StationContext>(connection, static_cast<StationModal&>(*this));
    setObjectName(QStringLiteral("F_PontoControleRastreabilidade1"));
    setWindowTitle(QStringLiteral("Ponto de Controle da Rastreabilidade #1"));
    m_ctx->ui.formWidth = kLarguraBase;
    construir();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, this, [this] { evento([this] { TimerLimpaMensagemTimer(*m_ctx); }); });
    m_leitores = new LeitoresEstacao(this, [this](int leitor, const QString& pacote) {
        leitor == 2 ? pacoteRFID(pacote) : pacoteLeitor(pacote);
    });
    FormCreate();
    station::FormCreate(*m_ctx, m_ctx->ui.formHeight);
    setFixedSize(m_ctx->ui.formWidth, m_ctx->ui.formHeight);
}

TF_PontoControleRastreabilidade1::~TF_PontoControleRastreabilidade1() {
    // The base dialog hides its children after this object's members are gone: a drop-down
    // closing then must not call back.
    for (const char* n : kLookups)
        static_cast<ListaEstacao*>(m_widgets[QString::fromLatin1(n)])->aoFechar = nullptr;
}

QWidget* TF_PontoControleRastreabilidade1::criar(QWidget* pai, const QString& nome, int tipo, int x, int y,
                                                 int w, int h) {
    QWidget* wdg = nullptr;
    switch (tipo) {
    case Painel:
    case Rotulo: {
        auto* l = new QLabel(pai);
        l->setAlignment(tipo == Painel ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        l->setWordWrap(true);
        wdg = l;
        break;
    }
    case Campo: {
        QLineEdit* e = nullptr;
        if (nome == QLatin1String("edtSequenciaAbate")) {
            auto* num = new TNumEdit(pai);
            num->setDecimals(0);
            num->setAlignment(Qt::AlignRight);
            num->setShowSeparator(true);
            e = num;
        } else {
            e = new QLineEdit(pai);
        }
        if (auto* num = qobject_cast<TNumEdit*>(e)) {
            // The field changes its own text too (the minus key toggles the sign): every change
            // that is not the screen's own drawing is the operator's.
            connect(num, &QLineEdit::textChanged, this, [this, nome](const QString& t) {
                if (!m_renderizando)
                    evento([this, nome, t] { m_ctx->ui[nome].text = t; });
            });
            wdg = e;
            break;
        }
        connect(e, &QLineEdit::textEdited, this, [this, nome](const QString& t) {
            evento([this, nome, t] {
                m_ctx->ui[nome].text = nome == QLatin1String("edtBrinco") ? t.toUpper() : t;
                if (nome == QLatin1String("edtBrinco"))
                    edtBrincoChange(*m_ctx);
                else if (nome == QLatin1String("edtCracha"))
                    edtCrachaChange(*m_ctx);
            });
        });
        wdg = e;
        break;
    }
    case Lista: {
        auto* cb = new ListaEstacao(pai);
        cb->aoFechar = [this, nome] {
            m_listaAberta[nome] = false;
            if (m_renderizando)
                return;
            evento([this, nome] {
                m_ctx->ui.lookups[nome].dropDownOpen = false;
                LookupCloseUp(*m_ctx, nome);
            });
        };
        connect(cb, &QComboBox::activated, this, [this, nome](int i) {
            if (m_renderizando)
                return;
            auto& l = m_ctx->ui.lookups[nome];
            const int k = l.columnIndex(l.keyField);
            if (k >= 0 && i >= 0 && i < int(l.rows.size()))
                l.key = l.rows[size_t(i)][k];
        });
        wdg = cb;
        break;
    }
    case Botao:
        wdg = new QPushButton(pai);
        break;
    case Checklist: {
        auto* lw = new QListWidget(pai);
        lw->setFlow(QListView::LeftToRight);
        connect(lw, &QListWidget::itemChanged, this, [this, lw](QListWidgetItem* it) {
            if (m_renderizando)
                return;
            const int i = lw->row(it);
            auto& d = m_ctx->ui.desclassificacoes;
            if (i >= 0 && i < int(d.size()))
                d[size_t(i)].checked = it->checkState() == Qt::Checked;
        });
        wdg = lw;
        break;
    }
    case Grade: {
        auto* t = new QTableWidget(pai);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::NoSelection);
        t->verticalHeader()->hide();
        wdg = t;
        break;
    }
    default:
        wdg = new QToolButton(pai);
        break;
    }
    wdg->setObjectName(nome);
    wdg->setGeometry(x, y, w, h);
    m_widgets[nome] = wdg;
    m_geometria[nome] = QRect(x, y, w, h);
    return wdg;
}

void TF_PontoControleRastreabilidade1::construir() {
    QWidget* area = clientArea();
    area->setMinimumSize(kLarguraBase, 560);
    auto atalho = [&](QWidget* pai, const char* n, int x, int y) {
        criar(pai, QString::fromLatin1(n), Painel, x, y, 44, 64);
    };
    auto n = [](const char* s) { return QString::fromLatin1(s); };

    // Lot row.
    atalho(area, "pnlAtalhoLote", 8, 8);
    QWidget* lote = criar(area, n("pnlLote"), Painel, 56, 8, 836, 64);
    const char* const titulos[][2] = {{"lblTopoLote", "lblDescricaoLote"},
                                      {"lblTopoQtd", "lblDescricaoQtd"},
                                      {"lblTopoDestino", "lblDescricaoDestino"},
                                      {"lblTopoDataAbate", "edtDataAbate"},
                                      {"lblTopoSeqAbate", "lblDescricaoSeqAbate"}};
    for (int i = 0; i < 5; ++i) {
        criar(lote, n(titulos[i][0]), Rotulo, 4 + i * 166, 2, 160, 20);
        criar(lote, n(titulos[i][1]), Painel, 4 + i * 166, 24, 160, 36);
    }

    // Ear tag, badge, RFID.
    atalho(area, "pnlAtalhoBrinco", 8, 80);
    QWidget* brinco = criar(area, n("pnlEdtBrinco"), Painel, 56, 80, 300, 64);
    criar(brinco, n("lblTopoBrinco"), Rotulo, 4, 2, 292, 18);
    criar(brinco, n("edtBrinco"), Campo, 4, 22, 292, 38);
    criar(brinco, n("pnlAguardandoBrinco"), Painel, 4, 22, 292, 38);
    atalho(area, "pnlAtalhoCracha", 364, 80);
    QWidget* cracha = criar(area, n("pnlCracha"), Painel, 412, 80, layoutPadrao().crachaWidth, 64);
    criar(cracha, n("lblTopoCracha"), Rotulo, 4, 2, 200, 18);
    QWidget* edtCr = criar(cracha, n("pnlEdtCracha"), Painel, 4, 22, 370, 38);
    criar(edtCr, n("edtCracha"), Campo, 0, 0, 240, 38);
    criar(cracha, n("pnlAvisoPontoCracha"), Painel, 4, 22, layoutPadrao().crachaWidth - 8, 38);
    QWidget* rfid = criar(area, n("pnlIdentificadorRFIDContainer"), Painel, 666, 80, 226, 64);
    criar(rfid, n("lblTopoRFID"), Rotulo, 4, 2, 218, 18);
    QWidget* edtRf = criar(rfid, n("pnlEdtIdentificadorRFID"), Painel, 4, 22, 218, 38);
    auto* eRf = static_cast<QLineEdit*>(criar(edtRf, n("edtIdentificadorRFID"), Campo, 0, 0, 218, 38));
    eRf->setReadOnly(true);
    eRf->setMaxLength(15);

    // Sex, age, breed.
    atalho(area, "pnlAtalhoSexo", 8, 152);
    QWidget* sexo = criar(area, n("pnlEdtSexo"), Painel, 56, 152, 120, 64);
    criar(sexo, n("lblTopoSexo"), Rotulo, 4, 2, 112, 18);
    static_cast<QLineEdit*>(criar(sexo, n("edtSexo"), Campo, 4, 22, 44, 38))->setMaxLength(1);
    auto* legendaSexo = new QLabel(QStringLiteral("M - Macho\nF - Fêmea"), sexo);
    legendaSexo->setObjectName(n("lblLegendaSexo"));
    legendaSexo->setGeometry(52, 22, 66, 38);
    legendaSexo->setStyleSheet(QStringLiteral("font-size: 8pt; font-weight: bold; color: rgb(0,0,128);"));
    atalho(area, "pnlAtalhoIdade", 184, 152);
    QWidget* idade = criar(area, n("pnlEdtIdade"), Painel, 232, 152, 180, 64);
    criar(idade, n("lblTopoIdade"), Rotulo, 4, 2, 172, 18);
    criar(idade, n("edtIdade"), Campo, 4, 22, 80, 38);
    criar(idade, n("lblDescricaoIdadeMeses"), Rotulo, 90, 22, 86, 38);
    m_fontePadrao[n("lblDescricaoIdadeMeses")] = 11;
    atalho(area, "pnlAtalhoRaca", 420, 152);
    QWidget* raca = criar(area, n("pnlEdtRaca"), Painel, 468, 152, 424, 64);
    criar(raca, n("lblTopoRaca"), Rotulo, 4, 2, 416, 18);
    criar(raca, n("dblkRaca"), Lista, 4, 22, 416, 38);

    // Manual disqualification.
    atalho(area, "pnlAtalhoDesclassificacao", 8, 224);
    QWidget* desc = criar(area, n("pnlEdtDesclassificacao"), Painel, 56, 224, 836, 64);
    criar(desc, n("lblTopoDesclassificacao"), Rotulo, 4, 2, 828, 18);
    criar(desc, n("dblkDesclassificacao"), Checklist, 4, 22, 828, 38);

    // Species and stamp share the bottom panel.
    QWidget* gc = criar(area, n("pnlGeneroCarimbo"), Painel, 0, 296, kLarguraBase, 64);
    const auto& lp = layoutPadrao();
    QWidget* gen =
        criar(gc, n("pnlGeneroContainer"), Painel, lp.generoContainerLeft, 0, lp.generoContainerWidth, 64);
    atalho(gen, "pnlAtalhoGenero", 0, 0);
    QWidget* pg = criar(gen, n("pnlEdtGenero"), Painel, 48, 0, lp.generoContainerWidth - 58, 64);
    criar(pg, n("lblTopoGenero"), Rotulo, 4, 2, 300, 18);
    criar(pg, n("DBLkGenero"), Lista, 4, 22, lp.generoContainerWidth - 68, 38);
    QWidget* car =
        criar(gc, n("pnlCarimboContainer"), Painel, lp.carimboContainerLeft, 0, lp.carimboContainerWidth, 64);
    atalho(car, "pnlAtalhoCarimbo", 0, 0);
    QWidget* pc = criar(car, n("pnlEdtCarimbo"), Painel, 48, 0, lp.carimboContainerWidth - 58, 64);
    criar(pc, n("lblTopoCarimbo"), Rotulo, 4, 2, 300, 18);
    criar(pc, n("dblkCarimbo"), Lista, 4, 22, lp.carimboContainerWidth - 68, 38);

    // Typification and quality.
    QWidget* tq = criar(area, n("pnlTipificacaoQualidade"), Painel, 0, 368, kLarguraBase, 64);
    atalho(tq, "pnlAtalhoTipificacao", 8, 0);
    QWidget* pt = criar(tq, n("pnlEdtTipificacao"), Painel, 56, 0, 380, 64);
    criar(pt, n("lblTopoTipificacao"), Rotulo, 4, 2, 372, 18);
    criar(pt, n("DBLkTipificacao"), Lista, 4, 22, 372, 38);
    atalho(tq, "pnlAtalhoQualidade", 444, 0);
    QWidget* pq = criar(tq, n("pnlEdtQualidade"), Painel, 492, 0, 400, 64);
    criar(pq, n("lblTopoQualidade"), Rotulo, 4, 2, 392, 18);
    criar(pq, n("DBLkQualidade"), Lista, 4, 22, 392, 38);

    // Confirmation and second copy.
    atalho(area, "pnlAtalhoConfirma", 8, 440);
    auto* conf = static_cast<QPushButton*>(criar(area, n("btnConfirma"), Botao, 56, 440, 220, 64));
    connect(conf, &QPushButton::clicked, this, [this] { evento([this] { btnConfirmaClick(*m_ctx); }); });
    QWidget* sv = criar(area, n("PanelSequenciaAbate"), Painel, 290, 440, 300, 64);
    criar(sv, n("edtSequenciaAbate"), Campo, 150, 14, 140, 36);

    // Messages.
    QWidget* msg = criar(area, n("pnlMensagem"), Painel, 8, 466, 884, 150);
    auto* lm = static_cast<QLabel*>(criar(msg, n("lblMensagem"), Painel, 4, 4, 876, 96));
    lm->setWordWrap(true);
    lm->setAlignment(Qt::AlignCenter);
    criar(msg, n("lblMensagemTecnica"), Painel, 4, 102, 876, 44);

    // Generated sequences.
    QWidget* sg = criar(area, n("pnlSequenciaGerada"), Painel, kLarguraBase, 8, 263, 600);
    criar(sg, n("lblTopoSequenciasGeradas"), Painel, 0, 0, 263, 24);
    auto* grade = static_cast<QTableWidget*>(criar(sg, n("gridSequenciaGerada"), Grade, 0, 26, 263, 456));
    // The day's columns fit the panel's width without scrolling sideways.
    m_fontePadrao[n("gridSequenciaGerada")] = 8;
    QFont pequena = grade->font();
    pequena.setPointSize(8);
    grade->setFont(pequena);
    grade->horizontalHeader()->setFont(pequena);
    grade->horizontalHeader()->setMinimumSectionSize(20);
    grade->verticalHeader()->setDefaultSectionSize(QFontMetrics(pequena).height() + 6);
    grade->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grade->setTextElideMode(Qt::ElideMiddle);
    criar(sg, n("lblTopoLegendaIdade"), Painel, 0, 486, 263, 20);
    auto* legendaIdade = static_cast<QLabel*>(criar(sg, n("lblLegendaIdade"), Rotulo, 0, 508, 263, 90));
    legendaIdade->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_fontePadrao[n("lblLegendaIdade")] = 9;
    m_fontePadrao[n("lblTopoLegendaIdade")] = 10;
    m_ctx->ui[n("lblTopoLegendaIdade")].text = QStringLiteral("Faixas de Idade (F6)");

    // Toolbar: tags as the screen's toolbar arranges them.
    struct Ferr {
        const char* nome;
        int tag;
    };
    for (const Ferr& f : {Ferr{"btnLeitorRFID", 1}, Ferr{"B_Porta", 2}, Ferr{"B_SegundaVia", 3},
                          Ferr{"B_UltimaEtiqueta", 4}, Ferr{"B_Impressora", 5}, Ferr{"B_CarregarGRF", 6},
                          Ferr{"lampLeitorRFID", 9}, Ferr{"lampLeitorCodBar", 10}}) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(n(f.nome));
        b->setProperty("tag", f.tag);
        if (f.tag >= 9)
            b->setFixedSize(24, 24);
        else
            b->setFixedSize(120, 28);
        placeInToolbar(b, f.tag);
        m_widgets[n(f.nome)] = b;
    }
    m_widgets[n("B_SegundaVia")]->setToolTip(QStringLiteral("Emitir segunda Via"));
    m_widgets[n("B_UltimaEtiqueta")]->setToolTip(QStringLiteral("Emitir Última Etiqueta"));
    m_widgets[n("B_CarregarGRF")]->setToolTip(QStringLiteral("Carregar Arquivos GRF"));
    connect(static_cast<QToolButton*>(m_widgets[n("B_Porta")]), &QToolButton::clicked, this,
            [this] { evento([this] { B_PortaClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[n("btnLeitorRFID")]), &QToolButton::clicked, this,
            [this] { evento([this] { btnLeitorRFIDClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[n("B_SegundaVia")]), &QToolButton::clicked, this,
            [this] { evento([this] { B_SegundaViaClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[n("B_UltimaEtiqueta")]), &QToolButton::clicked, this,
            [this] { evento([this] { B_UltimaEtiquetaClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[n("B_Impressora")]), &QToolButton::clicked, this, [this] {
        evento([this] {
            const DialogoAberto aberto(*this);
            labels::B_ImpressoraClick(m_ctx->Parametros.portaImpressora, this,
                                      [this](QWidget* owner) { VerUltimaEtiqueta(*m_ctx, owner); });
        });
    });
    connect(static_cast<QToolButton*>(m_widgets[n("B_CarregarGRF")]), &QToolButton::clicked, this, [this] {
        evento([this] {
            const DialogoAberto aberto(*this);
            labels::B_CarregarGRFClick(m_ctx->FLayout_EXP_GRF, this);
        });
    });
}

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
        if (it->second->hasFocus()) {
            // The step controller disabled every field before enabling this one again: the
            // field is left and entered anew, as when the focus comes from elsewhere.
            focoMudou(alvo, false);
            focoMudou(alvo, true);
        } else {
            it->second->setFocus(Qt::OtherFocusReason);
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
        const int fonte = cs->fontSize > 0                ? cs->fontSize
                          : padrao != m_fontePadrao.end() ? padrao->second
                                                          : 14;
        if (!p.valida || !(p.color == cs->color) || !(p.fontColor == cs->fontColor) || p.fonte != fonte) {
            w->setStyleSheet(
                QStringLiteral("#%1 { background-color: %2; color: %3; font-size: %4pt; font-weight: bold; }")
                    .arg(nome, rgb(cs->color), rgb(cs->fontColor))
                    .arg(fonte));
            p.color = cs->color;
            p.fontColor = cs->fontColor;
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
        m_larguraColuna.assign(size_t(g.captions.size()), 0);
        const QFontMetrics fm(grid->horizontalHeader()->font());
        for (int col = 0; col < g.captions.size(); ++col)
            m_larguraColuna[size_t(col)] = fm.horizontalAdvance(g.captions[col]) + 12;
        linhasNovas.push_back(-1);
    }
    const size_t n = g.rows.size();
    const size_t m = m_grade.rows.size();
    if (n == m + 1 && std::equal(g.rows.begin() + 1, g.rows.end(), m_grade.rows.begin())) {
        grid->insertRow(0);
        m_grade.rows.insert(m_grade.rows.begin(), g.rows.front());
        linhasNovas.push_back(0);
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
        const QFontMetrics fm(grid->font());
        for (int r : linhasNovas) {
            if (r < 0)
                continue;
            const QStringList& linha = m_grade.rows[size_t(r)];
            for (int col = 0; col < linha.size(); ++col) {
                grid->setItem(r, col, new QTableWidgetItem(linha[col]));
                if (size_t(col) < m_larguraColuna.size())
                    m_larguraColuna[size_t(col)] =
                        std::max(m_larguraColuna[size_t(col)], fm.horizontalAdvance(linha[col]) + 12);
            }
        }
        // Wider than the panel: every column narrows in proportion (long texts are elided)
        // rather than the operator scrolling sideways.
        int total = 0;
        for (int w : m_larguraColuna)
            total += w;
        const int cabe = grid->viewport()->width() > 0 ? grid->viewport()->width() : grid->width() - 4;
        for (int col = 0; col < int(m_larguraColuna.size()); ++col) {
            const int w = m_larguraColuna[size_t(col)];
            grid->setColumnWidth(col, total > cabe && total > 0 ? std::max(20, w * cabe / total) : w);
        }
    }

    for (const char* n : {"lampLeitorCodBar", "lampLeitorRFID"}) {
        const QString nome = QString::fromLatin1(n);
        const bool acesa = ui[nome].enabled;
        int& pintada = m_lampadas[nome];
        if (pintada != int(acesa) + 1) {
            m_widgets[nome]->setStyleSheet(acesa ? QStringLiteral("background-color: lime;")
                                                 : QStringLiteral("background-color: gray;"));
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
        if (width() != ui.formWidth || height() != ui.formHeight)
            setFixedSize(ui.formWidth, ui.formHeight);
        m_widgets[QStringLiteral("pnlMensagem")]->move(8, clientArea()->height() - 158);
        if (!m_redesenhar)
            break;
    }
    if (m_selecionarTudo) {
        if (auto* e = qobject_cast<QLineEdit*>(m_selecionarTudo.data()); e && e->hasFocus())
            e->selectAll();
        m_selecionarTudo = nullptr;
    }
    if (ui.timerLimpaMensagem && !m_timer->isActive())
        m_timer->start();
    m_renderizando = false;
}

void TF_PontoControleRastreabilidade1::desligar() {
    if (m_desligada)
        return;
    m_desligada = true;
    m_timer->stop();
    m_leitores->fechar(1);
    m_leitores->fechar(2);
    m_ctx->aoMudar = nullptr;
    m_ctx->ui.mensagem(QStringLiteral("Biblioteca encerrada: feche esta tela."), cores::vermelho);
    clientArea()->setEnabled(false);
    render();
}

void TF_PontoControleRastreabilidade1::evento(const std::function<void()>& f) {
    if (m_desligada)
        return;
    ++m_aninhamento;
    try {
        f();
    } catch (const SilentAbort&) {
    } catch (const Error& e) {
        m_ctx->ui.mensagemTecnica(e.message(), cores::vermelho, 11);
    } catch (const std::exception& e) {
        m_ctx->ui.mensagemTecnica(QString::fromUtf8(e.what()), cores::vermelho, 11);
    }
    --m_aninhamento;
    if (m_ctx->aoMudar)
        m_ctx->aoMudar();
    // Events handled inside another one (pending events let through by the logic) are drawn
    // with it, once.
    if (m_aninhamento == 0)
        render();
    else
        m_redesenhar = true;
}

void TF_PontoControleRastreabilidade1::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    m_abrindo = true;
    evento([this] { FormShow(*m_ctx); });
    m_abrindo = false;
}

void TF_PontoControleRastreabilidade1::closeEvent(QCloseEvent* event) {
    if (m_abrindo) {
        // A close that arrives while the screen is still opening (pending events let through)
        // would hide it before a modal exec starts waiting on it, for ever: close after the show.
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    evento([this] { station::FormClose(*m_ctx); });
    m_mostrado = false;
    TCF_Single_Form7::closeEvent(event);
}

void TF_PontoControleRastreabilidade1::pacoteLeitor(const QString& pacote) {
    if (m_dialogos > 0) {
        m_pacotesPendentes.push_back({1, pacote});
        return;
    }
    evento([this, pacote] { ComDataPacketPacket(*m_ctx, pacote); });
}

void TF_PontoControleRastreabilidade1::pacoteRFID(const QString& pacote) {
    if (m_dialogos > 0) {
        m_pacotesPendentes.push_back({2, pacote});
        return;
    }
    evento([this, pacote] { ComDataPacketRFIDPacket(*m_ctx, pacote); });
}

TF_PontoControleRastreabilidade1::DialogoAberto::DialogoAberto(TF_PontoControleRastreabilidade1& t)
    : tela(t) {
    ++tela.m_dialogos;
}

TF_PontoControleRastreabilidade1::DialogoAberto::~DialogoAberto() {
    // Packets that came while the dialog was open are handled in order once it has closed, after
    // the event that opened it.
    if (--tela.m_dialogos == 0 && !tela.m_pacotesPendentes.empty())
        QTimer::singleShot(0, &tela, [t = &tela] { t->pacotesPendentes(); });
}

void TF_PontoControleRastreabilidade1::pacotesPendentes() {
    while (m_dialogos == 0 && !m_pacotesPendentes.empty()) {
        const auto [leitor, pacote] = m_pacotesPendentes.front();
        m_pacotesPendentes.pop_front();
        leitor == 2 ? pacoteRFID(pacote) : pacoteLeitor(pacote);
    }
}

void TF_PontoControleRastreabilidade1::FormKeyPress(QObject* Sender, QChar& Key) {
    const QString nome = Sender ? Sender->objectName() : QString();
    evento([&] {
        // The screen sees characters only while its key handling is on; a field that has
        // switched it off gets them itself.
        if (m_ctx->ui.keyPreview) {
            TCF_Single_Form7::FormKeyPress(Sender, Key);
            station::FormKeyPress(*m_ctx, Key);
        }
        if (Key.isNull())
            return;
        if (nome == QLatin1String("edtSexo"))
            edtSexoKeyPress(*m_ctx, Key);
        else if (nome == QLatin1String("edtIdade"))
            edtIdadeKeyPress(*m_ctx, Key);
    });
}

bool TF_PontoControleRastreabilidade1::FormKeyDown(QObject* Sender, QKeyEvent* event) {
    int key = vkDe(event);
    const TShiftState s = shiftDe(event);
    const QString nome = Sender ? Sender->objectName() : QString();
    const QChar ch = event->text().isEmpty() ? QChar() : event->text().at(0);
    const bool funcao = isFunctionKey(key);
    // Ctrl+Shift+B and Ctrl+Shift+D belong to the screen: one box per press, nothing typed.
    const bool atalhoTela = s.ctrl && s.shift && (key == 'B' || key == 'D');
    bool consumida = false;
    evento([&] {
        if (m_ctx->ui.keyPreview) {
            station::FormKeyDown(*m_ctx, key, s);
            if (key == 0 || atalhoTela) {
                consumida = true;
                return;
            }
        }
        if (nome == QLatin1String("edtBrinco"))
            edtBrincoKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtCracha"))
            edtCrachaKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtIdentificadorRFID"))
            edtIdentificadorRFIDKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtSexo"))
            edtSexoKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtIdade"))
            edtIdadeKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("dblkDesclassificacao"))
            dblkDesclassificacaoKeyDown(*m_ctx, key, s);
        else if (m_ctx->ui.lookups.count(nome))
            LookupKeyDown(*m_ctx, nome, key, ch, s);
        consumida = key == 0;
    });
    // Function keys never reach the widgets themselves: the station handles them.
    return consumida || funcao || atalhoTela;
}

bool TF_PontoControleRastreabilidade1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type tipo = event->type();
    if (tipo == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // The key on its way through the widget and its parents, sent below: already seen here.
        if (m_entregandoTecla)
            return false;
        // One key, one render: the screen's handlers, then the widget itself, drawn once after both.
        ++m_aninhamento;
        const bool consumida = TCF_Single_Form7::eventFilter(watched, event);
        if (!consumida && !m_desligada) {
            m_entregandoTecla = true;
            QCoreApplication::sendEvent(watched, event);
            m_entregandoTecla = false;
        }
        --m_aninhamento;
        render();
        event->accept();
        return consumida || !m_desligada;
    }
    if ((tipo == QEvent::FocusIn || tipo == QEvent::FocusOut) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // A drop-down opening or another window taking over is no exit from the field.
        const Qt::FocusReason razao = static_cast<QFocusEvent*>(event)->reason();
        if (razao != Qt::PopupFocusReason && razao != Qt::ActiveWindowFocusReason)
            focoMudou(watched->objectName(), tipo == QEvent::FocusIn);
    }
    return TCF_Single_Form7::eventFilter(watched, event);
}

void TF_PontoControleRastreabilidade1::focoMudou(const QString& nome, bool entra) {
    using Handler = void (*)(StationContext&);
    static const std::map<QString, std::pair<Handler, Handler>> handlers = {
        {QStringLiteral("edtBrinco"), {edtBrincoEnter, edtBrincoExit}},
        {QStringLiteral("edtCracha"), {edtCrachaEnter, edtCrachaExit}},
        {QStringLiteral("edtIdentificadorRFID"), {edtIdentificadorRFIDEnter, edtIdentificadorRFIDExit}},
        {QStringLiteral("edtSexo"), {edtSexoEnter, edtSexoExit}},
        {QStringLiteral("edtIdade"), {edtIdadeEnter, edtIdadeExit}},
        {QStringLiteral("dblkDesclassificacao"), {dblkDesclassificacaoEnter, dblkDesclassificacaoExit}}};
    auto h = handlers.find(nome);
    if (h != handlers.end()) {
        const Handler f = entra ? h->second.first : h->second.second;
        evento([this, f] { f(*m_ctx); });
    } else if (m_ctx->ui.lookups.count(nome)) {
        evento([this, nome, entra] {
            if (entra)
                LookupEnter(*m_ctx, nome);
            else
                LookupExit(*m_ctx, nome);
        });
    }
}

std::optional<QString> TF_PontoControleRastreabilidade1::proximaResposta(const QString& oQue) {
    if (!m_respostas.scripted)
        return std::nullopt;
    if (m_respostas.fila.empty() && m_respostas.lerAdiante) {
        if (auto r = m_respostas.lerAdiante())
            return r;
    }
    if (m_respostas.fila.empty()) {
        m_respostas.falhas << (oQue + QStringLiteral(" aberto sem resposta"));
        return QStringLiteral("cancel");
    }
    const QString r = m_respostas.fila.front();
    m_respostas.fila.pop_front();
    return r;
}

std::optional<int> TF_PontoControleRastreabilidade1::pesquisaLote(db::Query& q) {
    const DialogoAberto aberto(*this);
    if (auto r = proximaResposta(QStringLiteral("Pesquisa Lote"))) {
        if (r->startsWith(QLatin1String("row ")))
            return r->mid(4).trimmed().toInt() - 1;
        if (*r == QLatin1String("ok"))
            return q.isEmpty() ? -1 : 0;
        return std::nullopt;
    }
    TF_PontoControlePesquisaLote dlg(q, this);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return q.isEmpty() ? -1 : dlg.linhaAtual();
}

void TF_PontoControleRastreabilidade1::exibeAviso(const QString& texto, int fontSize, bool som) {
    const DialogoAberto aberto(*this);
    if (m_respostas.scripted) // what a script or test saw; a working day keeps none of it
        m_respostas.avisos << texto;
    // A script that answers through the modal door sees the notice there.
    if (m_respostas.scripted && !dialogs::noticeHandler()) {
        proximaResposta(QStringLiteral("Aviso"));
        return;
    }
    ExibeAviso(texto, fontSize, som);
}

QString TF_PontoControleRastreabilidade1::inputBox(const QString& titulo, const QString& prompt,
                                                   const QString& padrao) {
    const DialogoAberto aberto(*this);
    if (auto r = proximaResposta(titulo))
        return *r == QLatin1String("cancel") ? padrao : *r;
    bool ok = false;
    const QString t = QInputDialog::getText(this, titulo, prompt, QLineEdit::Normal, padrao, &ok);
    return ok ? t : padrao;
}

bool TF_PontoControleRastreabilidade1::dialogoPorta(int leitor) {
    const DialogoAberto aberto(*this);
    if (auto r = proximaResposta(QStringLiteral("Porta")))
        return *r == QLatin1String("ok");
    return m_leitores->configurar(leitor);
}

void TF_PontoControleRastreabilidade1::abrirPortaLeitor(int leitor, const TParametrizacaoPerifericoEstacao&) {
    m_leitores->abrir(leitor == 2 ? 2 : 1, *m_ctx);
}

void TF_PontoControleRastreabilidade1::fecharPortaLeitor(int leitor) {
    m_leitores->fechar(leitor == 2 ? 2 : 1);
}

bool TF_PontoControleRastreabilidade1::portaLeitorAberta(int leitor) const {
    return m_leitores->aberta(leitor == 2 ? 2 : 1);
}

void TF_PontoControleRastreabilidade1::processarEventos() {
    render();
    QCoreApplication::processEvents();
}

} // namespace pcr1::station
