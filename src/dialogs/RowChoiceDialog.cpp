/*
 * Shows the rows of a modal::RowChoice in a read-only grid and ends by accept or reject. The
 * constructor fills the grid and sizes the dialog; buttons, double click and keys all lead to the
 * same two endings. After an accept, the caller reads the chosen index from linhaAtual().
 */
#include "dialogs/RowChoiceDialog.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pcr1::dialogs {

RowChoiceDialog::RowChoiceDialog(const modal::RowChoice& choice, QWidget* owner) : TCF_Single_Form7(owner) {
    setObjectName(QStringLiteral("F_EscolhaLinha"));
    setWindowTitle(choice.title);
    B_Sair->setText(QStringLiteral("<F11> &Cancela"));
    // The caption is read in full: the button grows with it.
    B_Sair->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Sair->setFixedSize(B_Sair->fontMetrics().horizontalAdvance(B_Sair->text()) + 36, 26);
    B_Ok = new QPushButton(QStringLiteral("<F12> &Ok"), ToolBar1);
    B_Ok->setObjectName(QStringLiteral("B_Ok"));
    placeInToolbar(B_Ok, 1);
    connect(B_Ok, &QPushButton::clicked, this, [this] { B_OkClick(); });

    grid = new QTableWidget(clientArea());
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->setColumnCount(int(choice.columns.size()));
    grid->setHorizontalHeaderLabels(choice.columns);
    grid->setRowCount(int(choice.rows.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QStringList& linha = choice.rows[size_t(r)];
        // A row shorter than the header gets empty cells, so every cell has an item and linha is
        // not read past its end.
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(c < linha.size() ? linha[c] : QString()));
    }
    // The first row is the current one, not only selected: the first arrow key moves from it.
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, 0);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { gridDblClick(); });
    auto* lay = new QVBoxLayout(clientArea());
    lay->addWidget(grid);
    // Every column visible at the dialog's size: long texts wrap, the dialog
    // widens to the columns (within the screen).
    grid->setWordWrap(true);
    grid->resizeColumnsToContents();
    // Columns wider than 220 are cut to it. Row heights must be computed after this, since the
    // narrower columns decide where the text wraps.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, std::min(grid->columnWidth(c), 220));
    grid->resizeRowsToContents();
    int largura = 2 * grid->frameWidth() + 24;
    for (int c = 0; c < grid->columnCount(); ++c)
        largura += grid->columnWidth(c);
    int maxima = 1600;
    if (QScreen* tela = QGuiApplication::primaryScreen())
        maxima = tela->availableGeometry().width() - 40;
    // The inner max keeps the upper bound at 900 or more, because std::clamp needs low <= high. On
    // a screen 800 wide maxima is 760 and the dialog is still 900; on one 1920 wide it may grow to
    // 1880.
    resize(std::clamp(largura, 900, std::max(900, maxima)), 420);
}

// Focus goes to the grid on each showing, so the arrow keys move between rows at once.
void RowChoiceDialog::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    grid->setFocus(Qt::OtherFocusReason);
}

// Qt gives -1 when no row is current. That becomes 0, so an empty list also answers 0 and the
// result is an index only if there are rows.
int RowChoiceDialog::linhaAtual() const {
    return grid->currentRow() < 0 ? 0 : grid->currentRow();
}

void RowChoiceDialog::B_OkClick() {
    accept();
}
void RowChoiceDialog::B_SairClick() {
    reject();
}
void RowChoiceDialog::gridDblClick() {
    accept();
}

// Keys obey the buttons: with B_Ok disabled, Enter and F12 go on to the base form.
bool RowChoiceDialog::FormKeyDown(QObject* Sender, QKeyEvent* event) {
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

} // namespace pcr1::dialogs
