/*
 * Shows a dialog with one tick per graphic package, through which the operator changes the ticks,
 * previews the ticked graphics or sends them to the printer. The model holds the state: FormShow
 * loads it when the dialog appears, fillPackages paints the grid from it, and a click on a tick is
 * written straight back. The bulk buttons change the model first and repaint afterwards. Loading,
 * sending, previewing and leaving turn an Error into a message for the operator.
 */
#include "labels/ui/TF_ImpressaoGRF7.h"

#include "labels/ui/TF_PortaImpressao7.h"
#include "labels/ui/TF_VisualizaEtiqueta.h"
#include "library/ModalDoor.h"
#include "platform/Error.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pcr1::labels {

TF_ImpressaoGRF7::TF_ImpressaoGRF7(db::Connection& connection, QWidget* owner)
    : TCF_Single_Form7(owner), m_model(connection) {
    setObjectName(QStringLiteral("TF_ImpressaoGRF7"));
    setWindowTitle(QStringLiteral("Impressão Etiquetas GRF"));
    resize(520, 420);

    // Gives each button a parent and a size but no position; FormShow lines them up when the
    // dialog is shown.
    auto tool = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setFixedSize(70, 26);
        return b;
    };
    btnConfirmar =
        tool("btnConfirmar", QStringLiteral("&Enviar"), QStringLiteral("Envia .GRF para a Impressora"));
    btnPorta = tool("btnPorta", QStringLiteral("&Porta"), QStringLiteral("Porta Impressora"));
    btnVisualizar = tool("btnVisualizar", QStringLiteral("&Visualizar"),
                         QStringLiteral("Mostra os gráficos dos pacotes selecionados como serão impressos"));
    btnVisualizar->setFixedSize(80, 26);
    connect(btnVisualizar, &QToolButton::clicked, this, [this] { btnVisualizarClick(); });
    connect(btnConfirmar, &QToolButton::clicked, this, [this] { btnConfirmarClick(); });
    connect(btnPorta, &QToolButton::clicked, this, [this] { btnPortaClick(); });

    auto* outer = new QVBoxLayout(clientArea());
    PageControl1 = new QTabWidget(clientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    // Both pages are created without a parent; addTab further down hands them to PageControl1,
    // which then owns them.
    tabPacotes = new QWidget;
    tabPacotes->setObjectName(QStringLiteral("tabPacotes"));
    auto* pl = new QVBoxLayout(tabPacotes);
    grdGRF = new QTableWidget(0, 3, tabPacotes);
    grdGRF->setObjectName(QStringLiteral("grdGRF"));
    grdGRF->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Código Pacote"), QStringLiteral("Descrição Pacote")});
    grdGRF->horizontalHeader()->setStretchLastSection(true);
    grdGRF->verticalHeader()->hide();
    grdGRF->setSelectionBehavior(QAbstractItemView::SelectRows);
    pl->addWidget(grdGRF);
    pnlSelecaoGrid = new QFrame(tabPacotes);
    pnlSelecaoGrid->setObjectName(QStringLiteral("pnlSelecaoGrid"));
    auto* sl = new QHBoxLayout(pnlSelecaoGrid);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, pnlSelecaoGrid);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(text);
        return b;
    };
    b_InverterSelecao = button("b_InverterSelecao", QStringLiteral("Inverter Seleção"));
    b_DesmarcarTodos = button("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"));
    b_SelecionarTodos = button("b_SelecionarTodos", QStringLiteral("Selecionar Todos"));
    sl->addWidget(b_InverterSelecao);
    sl->addWidget(b_DesmarcarTodos);
    sl->addWidget(b_SelecionarTodos);
    sl->addStretch();
    pl->addWidget(pnlSelecaoGrid);
    connect(b_InverterSelecao, &QPushButton::clicked, this, [this] { b_InverterSelecaoClick(); });
    connect(b_DesmarcarTodos, &QPushButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    connect(b_SelecionarTodos, &QPushButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    // Each click on a tick is kept at once.
    connect(grdGRF, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling the grid can raise itemChanged too. Without the m_filling guard a null
        // selection, drawn unticked, would be written back as a plain 0 although nobody clicked
        // it. Column 0 is the only one with a tick.
        if (m_filling || item->column() != 0)
            return;
        auto& pkgs = m_model.packages();
        // A grid row and its package share the same index, because fillPackages adds the rows in
        // model order.
        if (item->row() < int(pkgs.size())) {
            pkgs[size_t(item->row())].selecionado = item->checkState() == Qt::Checked ? 1 : 0;
            // A click is a definite answer, so the null mark goes. Left set, it would make
            // fillPackages draw the package unticked even with selecionado at 1.
            pkgs[size_t(item->row())].selecionadoNull = false;
        }
    });

    tabLayoutsUtilizados = new QWidget;
    tabLayoutsUtilizados->setObjectName(QStringLiteral("tabLayoutsUtilizados"));
    auto* ll = new QVBoxLayout(tabLayoutsUtilizados);
    cxGridLayout = new QTableWidget(0, 2, tabLayoutsUtilizados);
    cxGridLayout->setObjectName(QStringLiteral("cxGridLayout"));
    cxGridLayout->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição")});
    cxGridLayout->horizontalHeader()->setStretchLastSection(true);
    cxGridLayout->verticalHeader()->hide();
    cxGridLayout->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ll->addWidget(cxGridLayout);

    PageControl1->addTab(tabPacotes, QStringLiteral("Pacotes"));
    PageControl1->addTab(tabLayoutsUtilizados, QStringLiteral("Layouts Utilizados"));

    progress = new QProgressBar(clientArea());
    progress->setObjectName(QStringLiteral("progress"));
    progress->setVisible(false);
    outer->addWidget(progress);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair2 = new QAction(QStringLiteral("&Sair"), this);
    Sair2->setObjectName(QStringLiteral("Sair2"));
    Sair2->setShortcut(QKeySequence(Qt::Key_Escape));
    // With this context Escape works while the focus is on the dialog or on a child of it, which
    // is why the action is added to the dialog below and not just to the menu.
    Sair2->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    PopupMenu3->addAction(Sair2);
    addAction(Sair2);
    connect(Sair2, &QAction::triggered, this, [this] { B_SairClick(); });
}

// The base class goes first; each show event then reloads the model and refills both grids.
void TF_ImpressaoGRF7::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    FormShow();
}

// A load that fails is reported and the setup goes on with whatever the model holds. If that is no
// packages, sending and previewing stay disabled.
void TF_ImpressaoGRF7::FormShow() {
    modal::ModalDoor& prompts = modal::door();
    try {
        m_model.load();
    } catch (const Error& e) {
        prompts.error(e.message());
    }
    // "&Enviar" first, "&Porta" right after it, "Sair" after that.
    btnConfirmar->move(1, 2);
    // Each button is placed from the one before it, so the order of these moves matters.
    // QRect::right() is the last pixel inside: Enviar at 1 with width 70 ends at 70, so Porta
    // starts at 71 and Sair at 141.
    btnPorta->move(btnConfirmar->geometry().right() + 1, 2);
    B_Sair->move(btnPorta->geometry().right() + 1, 2);
    btnVisualizar->move(B_Sair->geometry().right() + 1, 2);
    btnConfirmar->setEnabled(!m_model.packages().empty());
    btnVisualizar->setEnabled(!m_model.packages().empty());
    fillPackages();
    // No m_filling guard is needed here, as the itemChanged handler listens to grdGRF alone.
    cxGridLayout->setRowCount(int(m_model.layouts().size()));
    for (int r = 0; r < int(m_model.layouts().size()); ++r) {
        const GrfLayout& l = m_model.layouts()[size_t(r)];
        cxGridLayout->setItem(r, 0, new QTableWidgetItem(l.idLayoutExp.toString()));
        cxGridLayout->setItem(r, 1, new QTableWidgetItem(l.descricao));
    }
    PageControl1->setCurrentWidget(tabPacotes);
}

// Rebuilds the rows from the model and never reads the old ticks, so a change must be in the model
// before this is called. setItem replaces and deletes the item that was in the cell.
void TF_ImpressaoGRF7::fillPackages() {
    m_filling = true;
    grdGRF->setUpdatesEnabled(false);
    const auto& pkgs = m_model.packages();
    grdGRF->setRowCount(int(pkgs.size()));
    for (int r = 0; r < int(pkgs.size()); ++r) {
        const GrfPackage& p = pkgs[size_t(r)];
        auto* tick = new QTableWidgetItem;
        // ItemIsEditable is left out: the tick can be switched but no text can be typed into the
        // cell.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // A null selection counts as not selected: 1 with selecionadoNull set is drawn unticked, 1
        // without it ticked.
        tick->setCheckState(p.selecionado == 1 && !p.selecionadoNull ? Qt::Checked : Qt::Unchecked);
        grdGRF->setItem(r, 0, tick);
        auto* id = new QTableWidgetItem(p.idPacoteGrf.toString());
        id->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grdGRF->setItem(r, 1, id);
        auto* desc = new QTableWidgetItem(p.descricao);
        desc->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grdGRF->setItem(r, 2, desc);
    }
    grdGRF->setUpdatesEnabled(true);
    // The cursor returns to the first row on every refill, so after a bulk button too.
    if (grdGRF->rowCount() > 0)
        grdGRF->setCurrentCell(0, 0);
    m_filling = false;
}

// The three bulk handlers follow the same order, model first and grid second, since the repaint
// shows only what the model holds.
void TF_ImpressaoGRF7::b_SelecionarTodosClick() {
    m_model.selectAll();
    fillPackages();
}

void TF_ImpressaoGRF7::b_DesmarcarTodosClick() {
    m_model.clearAll();
    fillPackages();
}

void TF_ImpressaoGRF7::b_InverterSelecaoClick() {
    m_model.invert();
    fillPackages();
}

// Closes the dialog only when send returns true. A false result, a SilentAbort (which shows no
// message) or an Error leaves it open with the ticks as they are.
void TF_ImpressaoGRF7::btnConfirmarClick() {
    modal::ModalDoor& prompts = modal::door();
    bool done = false;
    progress->setValue(0);
    try {
        done = m_model.send(prompts, [this](int sent, int total) {
            // With a total of 0 the bar stays hidden, since Qt draws a range of 0 to 0 as a busy
            // bar. For 2 sent of 5 the range is 0 to 5 and the value 2.
            progress->setVisible(total > 0);
            progress->setRange(0, total);
            progress->setValue(sent);
            // Lets the bar repaint while send is still running. Clicks and keys are held back
            // until later, so a second click on Enviar cannot start another send inside this one.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const SilentAbort&) {
    } catch (const Error& e) {
        prompts.error(e.message());
    }
    // Reached after success, refusal and both caught exceptions, so the bar does not stay behind
    // in a dialog that remains open.
    progress->setVisible(false);
    if (done)
        close();
}

void TF_ImpressaoGRF7::btnVisualizarClick() {
    modal::ModalDoor& prompts = modal::door();
    QByteArray zpl;
    try {
        zpl = m_model.previewZpl();
    } catch (const Error& e) {
        prompts.error(e.message());
        return;
    }
    // Empty printer text is taken to mean that nothing was ticked, and no preview opens.
    if (zpl.isEmpty()) {
        prompts.warning(QStringLiteral("É Necessário selecionar ao menos um arquivo!"));
        return;
    }
    // Drawn at 203 dots per inch whatever the printer. No print function is passed, so the preview
    // has no Imprimir button.
    showLabelPreview(zpl, 203, QStringLiteral("Gráficos GRF selecionados"), this);
}

// The result of exec is not needed: on OK the port dialog has already written the port to its
// file.
void TF_ImpressaoGRF7::btnPortaClick() {
    TF_PortaImpressao7 dlg(this);
    dlg.exec();
}

// The model leaves before the dialog does. An error there is reported, but the base class still
// gets its turn, so a failure does not keep the operator in the dialog.
void TF_ImpressaoGRF7::B_SairClick() {
    modal::ModalDoor& prompts = modal::door();
    try {
        m_model.leave();
    } catch (const Error& e) {
        prompts.error(e.message());
    }
    TCF_Single_Form7::B_SairClick();
}

// The layout is prepared before the dialog exists because the dialog loads its lists as soon as it
// is shown. An error thrown by the preparation is not caught here: it reaches the caller and no
// dialog opens.
void B_CarregarGRFClick(db::Connection& connection, double layoutExpGrf, QWidget* owner) {
    prepareGrfLayout(connection, layoutExpGrf);
    TF_ImpressaoGRF7 dlg(connection, owner);
    dlg.exec();
}

} // namespace pcr1::labels
