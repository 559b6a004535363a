/*
 * Shows the records of a query as a read-only table from which one row is chosen. The constructor
 * copies all the values into the grid, so the dialog does not read the query afterwards. Buttons,
 * keys and double click all end in accept or reject, and the caller learns the choice from
 * linhaAtual.
 */
#include "station/ui/TF_PontoControlePesquisaLote.h"

#include "platform/db/Query.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pcr1::station {

TF_PontoControlePesquisaLote::TF_PontoControlePesquisaLote(db::Query& q, QWidget* owner)
    : TCF_Single_Form7(owner) {
    setObjectName(QStringLiteral("F_PontoControlePesquisaLote"));
    setWindowTitle(QStringLiteral("Pesquisa Lote"));
    B_Sair->setText(QStringLiteral("<F11> &Cancela"));
    // The caption is read in full: the button grows with it.
    B_Sair->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Sair->setFixedSize(B_Sair->fontMetrics().horizontalAdvance(B_Sair->text()) + 36, 26);
    B_Ok = new QPushButton(QStringLiteral("<F12> &Ok"), ToolBar1);
    B_Ok->setObjectName(QStringLiteral("B_Ok"));
    placeInToolbar(B_Ok, 1);
    connect(B_Ok, &QPushButton::clicked, this, [this] { B_OkClick(); });

    // Pairs of heading and query field, in display order. The column count and the fill loop both
    // use 10, so adding a pair means changing those too.
    static const char* const cols[][2] = {{"Seq", "SEQUENCIA_LOTE"},
                                          {"Lote", "NUMERO_LOTE"},
                                          {"Curral", "CURRAL"},
                                          {"O.C.", "ID_ORDEM_COMPRA_GADO"},
                                          {"Pecuarista", "PECUARISTA"},
                                          {"Cidade", "PROCEDENCIA"},
                                          {"Quantidade", "QUANTIDADE_CABECAS"},
                                          {"Rastreado", "DESCRICAO_RASTREADO"},
                                          {"Procedência", "SIGLA_DESTINO_REBAIXADA"},
                                          {"Espécie", "ESPECIE"}};
    gridLotes = new QTableWidget(clientArea());
    gridLotes->setObjectName(QStringLiteral("gridLotes"));
    gridLotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridLotes->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLotes->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLotes->verticalHeader()->hide();
    gridLotes->setColumnCount(10);
    QStringList titulos;
    for (const auto& c : cols)
        titulos << QString::fromUtf8(c[0]);
    gridLotes->setHorizontalHeaderLabels(titulos);
    gridLotes->setRowCount(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r) {
        // Records are numbered from 0 here, so table row r holds record r; linhaAtual depends on
        // that match.
        q.setRecNo(r);
        for (int c = 0; c < 10; ++c) {
            const QString campo = QString::fromLatin1(cols[c][1]);
            // A field that the query does not have leaves its cell empty instead of being
            // requested.
            gridLotes->setItem(
                r, c, new QTableWidgetItem(q.hasField(campo) ? q.field(campo).toString() : QString()));
        }
    }
    // Filling the table moved the query to its last record, so it is put back at the start.
    q.first();
    // The first row is the current one, not only selected: the first arrow key moves from it.
    if (q.recordCount() > 0)
        gridLotes->setCurrentCell(0, 0);
    connect(gridLotes, &QTableWidget::cellDoubleClicked, this, [this] { gridLotesDblClick(); });
    auto* lay = new QVBoxLayout(clientArea());
    lay->addWidget(gridLotes);
    // Every column visible at the dialog's size: long producers and cities wrap, the dialog
    // widens to the columns (within the screen).
    gridLotes->setWordWrap(true);
    gridLotes->resizeColumnsToContents();
    // Widths are capped at 220 before the row heights are computed; in the other order the rows
    // would not be tall enough for the text that wraps.
    for (int c = 0; c < gridLotes->columnCount(); ++c)
        gridLotes->setColumnWidth(c, std::min(gridLotes->columnWidth(c), 220));
    gridLotes->resizeRowsToContents();
    int largura = 2 * gridLotes->frameWidth() + 24;
    for (int c = 0; c < gridLotes->columnCount(); ++c)
        largura += gridLotes->columnWidth(c);
    int maxima = 1600;
    if (QScreen* tela = QGuiApplication::primaryScreen())
        maxima = tela->availableGeometry().width() - 40;
    // The inner max keeps the upper bound from falling below 900, as clamp requires. On a 1920
    // wide screen the limit is 1880, so columns needing 2000 get 1880; on an 800 wide one the
    // dialog stays at 900.
    resize(std::clamp(largura, 900, std::max(900, maxima)), 420);
}

void TF_PontoControlePesquisaLote::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    // Focus goes to the grid after the base class has handled the show, so the arrow keys work on
    // the lots at once.
    gridLotes->setFocus(Qt::OtherFocusReason);
}

int TF_PontoControlePesquisaLote::linhaAtual() const {
    // Without a current row this gives 0, the same as for the first row, so 0 alone does not prove
    // that a lot exists.
    return gridLotes->currentRow() < 0 ? 0 : gridLotes->currentRow();
}

void TF_PontoControlePesquisaLote::B_OkClick() {
    accept();
}
void TF_PontoControlePesquisaLote::B_SairClick() {
    reject();
}
void TF_PontoControlePesquisaLote::gridLotesDblClick() {
    accept();
}

// Returning true marks the key as handled. Enter and Escape are taken here ahead of the base form,
// and a key whose button is disabled falls through to it.
bool TF_PontoControlePesquisaLote::FormKeyDown(QObject* Sender, QKeyEvent* event) {
    const int k = event->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F12) && B_Ok->isEnabled()) {
        B_OkClick();
        return true;
    }
    if ((k == Qt::Key_Escape || k == Qt::Key_F11) && B_Sair->isEnabled()) {
        B_SairClick();
        return true;
    }
    return TCF_Single_Form7::FormKeyDown(Sender, event);
}

} // namespace pcr1::station
