// The screen's widgets: one per control of the presentation model, placed as designed.
#include "station/Pesquisas.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include "dialogs/TNumEdit.h"
#include "station/Classificacao.h"
#include "station/Identificacao.h"
#include "station/Parametros.h"
#include "station/Registro.h"
#include "station/ui/WidgetsEstacao.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace pcr1::station {

namespace {

// The values travel as plain int, since the class declares criar with an int and this enum stays
// local to the file. Painel and Rotulo both build a QLabel and differ in alignment alone.
enum Tipo { Painel, Rotulo, Campo, Lista, Botao, Checklist, Grade, Ferramenta };

} // namespace

// Builds one control, connects its signals to the model and files it under nome, the key the
// drawing code uses to match widget and model entry. Position is relative to pai, so a parent must
// be built before its children. Callers cast the result to its concrete type without a check, so
// the cast must agree with tipo.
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
        // The name, not tipo, selects the numeric field: whole numbers, right-aligned.
        if (nome == QLatin1String("edtSequenciaAbate")) {
            auto* num = new TNumEdit(pai);
            num->setDecimals(0);
            num->setAlignment(Qt::AlignRight);
            num->setShowSeparator(true);
            e = num;
        } else {
            e = new QLineEdit(pai);
        }
        // The cast gives null for a plain QLineEdit, which goes on to the textEdited connection
        // below. The numeric field breaks out here, so one keystroke does not start two events.
        if (auto* num = qobject_cast<TNumEdit*>(e)) {
            // The field changes its own text too (the minus key toggles the sign): every change
            // that is not the screen's own drawing is the operator's.
            connect(num, &QLineEdit::textChanged, this, [this, nome](const QString& t) {
                // textChanged also fires for setText, so without this test a value drawn by
                // aplicarAparencia would come back as if the operator had typed it.
                if (!m_renderizando)
                    evento([this, nome, t] { m_ctx->ui[nome].text = t; });
            });
            wdg = e;
            break;
        }
        // textEdited is not emitted for setText, so this connection needs no test of
        // m_renderizando.
        connect(e, &QLineEdit::textEdited, this, [this, nome](const QString& t) {
            evento([this, nome, t] {
                // The model takes the ear tag in capitals while the widget still holds what was
                // typed. Typing "ab1" stores "AB1"; the redraw finds the two texts different and
                // writes the capitals into the field. The text is stored before the change
                // handlers run, so they see the new value.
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
            // Cleared even during a render, so m_listaAberta agrees with the closed popup and
            // aplicarListas does not try to hide it again. A close caused by the render itself
            // stops at the next test and never reaches LookupCloseUp.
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
            // aplicarListas adds the items in the order of l.rows, so item i is row i: choosing
            // item 2 takes the key column of rows[2]. A missing key column or an index outside the
            // rows leaves the key as it was.
            auto& l = m_ctx->ui.lookups[nome];
            const int k = l.columnIndex(l.keyField);
            if (k >= 0 && i >= 0 && i < int(l.rows.size()))
                l.key = l.rows[size_t(i)][k];
        });
        wdg = cb;
        break;
    }
    case Botao:
        wdg = new BotaoEstacao(pai);
        break;
    case Checklist: {
        auto* lw = new QListWidget(pai);
        lw->setFlow(QListView::LeftToRight);
        // The view does not take ownership of a delegate; the parent given here is what frees it.
        lw->setItemDelegate(new ItemMarcavel(lw));
        connect(lw, &QListWidget::itemChanged, this, [this, lw](QListWidgetItem* it) {
            // itemChanged also fires when aplicarListas fills the list or sets a tick, and those
            // changes come from the model already. Outside a render, row i of the list is entry i
            // of desclassificacoes.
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
        // Only read: the keyboard stays with the station's fields (Tab never parks it here).
        t->setFocusPolicy(Qt::NoFocus);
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
    // The designed rectangle is the base for later drawing: aplicarAparencia replaces its left or
    // width when the model gives a value of zero or more. With x 412 and a model left of 300, the
    // control goes to 300 and keeps its y and height.
    m_geometria[nome] = QRect(x, y, w, h);
    return wdg;
}

// Must run before the first render, because aplicarListas and render fetch widgets by name and use
// them without a null test. It also needs m_ctx in place, since it writes a text into the model
// near the end.
void TF_PontoControleRastreabilidade1::construir() {
    QWidget* area = clientArea();
    area->setMinimumSize(kLarguraBase, 560);
    // The shortcut panels are 44 wide and sit 48 to the left of their field's panel, which leaves
    // a gap of 4: x 8 goes with 56, 364 with 412.
    auto atalho = [&](QWidget* pai, const char* n, int x, int y) {
        criar(pai, QString::fromLatin1(n), Painel, x, y, 44, 64);
    };
    auto n = [](const char* s) { return QString::fromLatin1(s); };

    // Lot row.
    atalho(area, "pnlAtalhoLote", 8, 8);
    QWidget* lote = criar(area, n("pnlLote"), Painel, 56, 8, 836, 64);
    // Each pair is a caption and the value below it. edtDataAbate is built as a Painel, so despite
    // its prefix it is a label and takes no typing.
    const char* const titulos[][2] = {{"lblTopoLote", "lblDescricaoLote"},
                                      {"lblTopoQtd", "lblDescricaoQtd"},
                                      {"lblTopoDestino", "lblDescricaoDestino"},
                                      {"lblTopoDataAbate", "edtDataAbate"},
                                      {"lblTopoSeqAbate", "lblDescricaoSeqAbate"}};
    // Columns are 160 wide, one every 166. The last starts at 4 + 4 * 166 = 668 and ends at 828,
    // inside the panel's 836.
    for (int i = 0; i < 5; ++i) {
        criar(lote, n(titulos[i][0]), Rotulo, 4 + i * 166, 2, 160, 20);
        criar(lote, n(titulos[i][1]), Painel, 4 + i * 166, 24, 160, 36);
    }

    // Ear tag, badge, RFID.
    atalho(area, "pnlAtalhoBrinco", 8, 80);
    QWidget* brinco = criar(area, n("pnlEdtBrinco"), Painel, 56, 80, 300, 64);
    criar(brinco, n("lblTopoBrinco"), Rotulo, 4, 2, 292, 18);
    criar(brinco, n("edtBrinco"), Campo, 4, 22, 292, 38);
    // Same rectangle as edtBrinco and created after it, so it covers the field whenever the model
    // makes it visible.
    criar(brinco, n("pnlAguardandoBrinco"), Painel, 4, 22, 292, 38);
    atalho(area, "pnlAtalhoCracha", 364, 80);
    QWidget* cracha = criar(area, n("pnlCracha"), Painel, 412, 80, layoutPadrao().crachaWidth, 64);
    criar(cracha, n("lblTopoCracha"), Rotulo, 4, 2, 200, 18);
    QWidget* edtCr = criar(cracha, n("pnlEdtCracha"), Painel, 4, 22, 370, 38);
    criar(edtCr, n("edtCracha"), Campo, 0, 0, 240, 38);
    // Lies over pnlEdtCracha in the same way, across the panel's width less 4 on either side.
    criar(cracha, n("pnlAvisoPontoCracha"), Painel, 4, 22, layoutPadrao().crachaWidth - 8, 38);
    QWidget* rfid = criar(area, n("pnlIdentificadorRFIDContainer"), Painel, 666, 80, 226, 64);
    criar(rfid, n("lblTopoRFID"), Rotulo, 4, 2, 218, 18);
    QWidget* edtRf = criar(rfid, n("pnlEdtIdentificadorRFID"), Painel, 4, 22, 218, 38);
    // The cast holds because criar returns a QLineEdit for a Campo. Being read-only, the field
    // gets its text from the model through aplicarAparencia.
    auto* eRf = static_cast<QLineEdit*>(criar(edtRf, n("edtIdentificadorRFID"), Campo, 0, 0, 218, 38));
    eRf->setReadOnly(true);
    eRf->setMaxLength(15);

    // Sex, age, breed.
    atalho(area, "pnlAtalhoSexo", 8, 152);
    QWidget* sexo = criar(area, n("pnlEdtSexo"), Painel, 56, 152, 120, 64);
    criar(sexo, n("lblTopoSexo"), Rotulo, 4, 2, 112, 18);
    static_cast<QLineEdit*>(criar(sexo, n("edtSexo"), Campo, 4, 22, 44, 38))->setMaxLength(1);
    // Built without criar, so it is not in m_widgets and the drawing code leaves its text, font
    // and colour alone; they have to be set here.
    auto* legendaSexo = new QLabel(QStringLiteral("M - Macho\nF - Fêmea"), sexo);
    legendaSexo->setObjectName(n("lblLegendaSexo"));
    legendaSexo->setGeometry(52, 22, 66, 38);
    QFont fonteLegenda = legendaSexo->font();
    fonteLegenda.setPointSize(8);
    fonteLegenda.setBold(true);
    legendaSexo->setFont(fonteLegenda);
    QPalette corLegenda = legendaSexo->palette();
    corLegenda.setColor(QPalette::WindowText, QColor(0, 0, 128));
    legendaSexo->setPalette(corLegenda);
    atalho(area, "pnlAtalhoIdade", 184, 152);
    QWidget* idade = criar(area, n("pnlEdtIdade"), Painel, 232, 152, 180, 64);
    criar(idade, n("lblTopoIdade"), Rotulo, 4, 2, 172, 18);
    criar(idade, n("edtIdade"), Campo, 4, 22, 80, 38);
    criar(idade, n("lblDescricaoIdadeMeses"), Rotulo, 90, 22, 86, 38);
    // Used when the model gives no font size; a control without an entry here gets 14 points.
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
    // The widths follow the container: 58 less for the panel, 68 less for the list. A container of
    // 400 gives a panel of 342 and a list of 332, with 4 free on its left and 6 on its right. The
    // stamp below uses the same sums.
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
    // Confirming is F12, the reader's code or a click: no key pressed in a field (Tab, then the
    // Space that ticks a motive) may reach this button.
    conf->setFocusPolicy(Qt::NoFocus);
    connect(conf, &QPushButton::clicked, this, [this] { evento([this] { btnConfirmaClick(*m_ctx); }); });
    QWidget* sv = criar(area, n("PanelSequenciaAbate"), Painel, 290, 440, 300, 64);
    criar(sv, n("lblSequenciaAbate"), Rotulo, 8, 14, 138, 36);
    criar(sv, n("edtSequenciaAbate"), Campo, 150, 14, 140, 36);

    // Messages.
    QWidget* msg = criar(area, n("pnlMensagem"), Painel, 8, 466, 884, 150);
    auto* lm = static_cast<QLabel*>(criar(msg, n("lblMensagem"), Painel, 4, 4, 876, 96));
    lm->setWordWrap(true);
    lm->setAlignment(Qt::AlignCenter);
    // A long message keeps clear of the panel's edges (its size shrinks to fit, when drawn).
    lm->setContentsMargins(kMargemMensagem, 4, kMargemMensagem, 4);
    criar(msg, n("lblMensagemTecnica"), Painel, 4, 102, 876, 44);

    // Generated sequences.
    const int larguraSeq = kLarguraPainelSequencias;
    // Starts at x 900, where the base width ends, so the form must be wider than that for the
    // panel to show.
    QWidget* sg = criar(area, n("pnlSequenciaGerada"), Painel, kLarguraBase, 8, larguraSeq, 600);
    criar(sg, n("lblTopoSequenciasGeradas"), Painel, 0, 0, larguraSeq, 24);
    auto* grade =
        static_cast<QTableWidget*>(criar(sg, n("gridSequenciaGerada"), Grade, 0, 26, larguraSeq, 456));
    // Six columns in the panel without scrolling sideways, in plain type the operator reads at a
    // glance (a narrow face where there is one): the ear tag whole on one line, the short values
    // in narrow columns, the longer ones on two lines.
    m_fontePadrao[n("gridSequenciaGerada")] = 8;
    QFont pequena = grade->font();
    pequena.setFamilies({QStringLiteral("DejaVu Sans Condensed"), pequena.family()});
    pequena.setPointSize(8);
    pequena.setBold(false);
    grade->setFont(pequena);
    grade->horizontalHeader()->setFont(pequena);
    // Nothing is selected in this grid, so no header is drawn (nor sized) in bold.
    grade->horizontalHeader()->setHighlightSections(false);
    // setStyle does not take ownership either, so the header is made the parent and frees the
    // style with itself.
    auto* estreito = new EstiloCabecalhoEstreito;
    estreito->setParent(grade->horizontalHeader());
    grade->horizontalHeader()->setStyle(estreito);
    grade->horizontalHeader()->setMinimumSectionSize(16);
    // Measured with the small font just set. Two lines with a spacing of 13, for example, give
    // rows of 2 * 13 + 4 = 30 pixels.
    grade->verticalHeader()->setDefaultSectionSize(kLinhasSequencias * QFontMetrics(pequena).lineSpacing() +
                                                   4);
    // With no bar to scroll by, columns wider than the panel would be cut off; aplicarListas
    // shares out the width to avoid that.
    grade->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grade->setItemDelegate(new CelulaQuebrada(grade));
    criar(sg, n("lblTopoLegendaIdade"), Painel, 0, 486, larguraSeq, 20);
    auto* legendaIdade =
        static_cast<QLabel*>(criar(sg, n("lblLegendaIdade"), Rotulo, 0, 508, larguraSeq, 90));
    // criar centres a Rotulo vertically; this legend of several lines has to start at the top.
    legendaIdade->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_fontePadrao[n("lblLegendaIdade")] = 9;
    m_fontePadrao[n("lblTopoLegendaIdade")] = 10;
    // Written to the model, not the label: aplicarAparencia copies the model's text to the label
    // and would replace one set directly.
    m_ctx->ui[n("lblTopoLegendaIdade")].text = QStringLiteral("Faixas de Idade (F6)");

    // Toolbar: tags as the screen's toolbar arranges them.
    struct Ferr {
        const char* nome;
        int tag;
    };
    for (const Ferr& f : {Ferr{"btnLeitorRFID", 1}, Ferr{"B_Porta", 2}, Ferr{"B_SegundaVia", 3},
                          Ferr{"B_UltimaEtiqueta", 4}, Ferr{"B_Impressora", 5}, Ferr{"B_CarregarGRF", 6},
                          Ferr{"lampLeitorRFID", 9}, Ferr{"lampLeitorCodBar", 10}}) {
        // These buttons bypass criar and have no entry in m_geometria, so drawing never sets their
        // geometry. They are still in m_widgets, so the model governs whether they are visible and
        // enabled.
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(n(f.nome));
        // Clicked, never reached by Tab: a Space meant for a field must not open or close anything.
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("tag", f.tag);
        // Tags 9 and 10 are the two lamps, small squares whose colour aplicarListas paints green
        // or grey.
        if (f.tag >= 9)
            b->setFixedSize(24, 24);
        else
            b->setFixedSize(120, 28);
        placeInToolbar(b, f.tag);
        m_widgets[n(f.nome)] = b;
    }
    B_Sair->setFocusPolicy(Qt::NoFocus);
    ligarFerramentas();
}

} // namespace pcr1::station
