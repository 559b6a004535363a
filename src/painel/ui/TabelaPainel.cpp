/*
 * Shows a Tabela as a grid that can be sorted and copied, alone or inside a dialog. mostrar fills
 * m_modelo in the source order, each cell carrying its text and its raw value; m_ordem sits
 * between that model and the view and reorders the rows by the raw value. Row numbers coming from
 * the view are therefore m_ordem's and must pass through linhaOrigem before they index
 * tabela().linhas, while column numbers are the same on both sides.
 */
#include "painel/ui/TabelaPainel.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <map>

namespace pcr1::painel {

namespace {
// The raw value is kept beside the text so that 9 sorts before 10, which as text would come first.
constexpr int kValor = Qt::UserRole + 1;
}

TabelaPainel::TabelaPainel(QWidget* parent)
    : QTableView(parent), m_modelo(new QStandardItemModel(this)), m_ordem(new QSortFilterProxyModel(this)) {
    m_ordem->setSourceModel(m_modelo);
    m_ordem->setSortRole(kValor);
    setModel(m_ordem);
    setSortingEnabled(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setVisible(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& onde) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Copiar"), QKeySequence(QKeySequence::Copy), this,
                       &TabelaPainel::copiar);
        menu.addAction(QStringLiteral("Selecionar tudo"), QKeySequence(QKeySequence::SelectAll), this,
                       &QAbstractItemView::selectAll);
        menu.exec(viewport()->mapToGlobal(onde));
    });
}

void TabelaPainel::mostrar(const Tabela& t,
                           const std::function<bool(const std::vector<QVariant>&)>& destacar) {
    // Keep the supervisor's sort across refreshes.
    const int coluna = horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder ordem = horizontalHeader()->sortIndicatorOrder();
    // Compared before m_tabela is replaced: with other column titles the old index could point at
    // an unrelated column, so the rows go back to source order.
    const bool ordenada = m_tabela.colunas == t.colunas && coluna >= 0 && coluna < int(t.colunas.size());
    m_tabela = t;
    m_modelo->clear();
    m_modelo->setHorizontalHeaderLabels(t.colunas);
    for (const auto& linha : t.linhas) {
        // An empty destacar counts as false and marks no row.
        const bool destaque = destacar && destacar(linha);
        QList<QStandardItem*> itens;
        for (const QVariant& v : linha) {
            auto* item = new QStandardItem(textoCelula(v));
            item->setData(v, kValor);
            const bool numero = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
                                v.typeId() == QMetaType::Double;
            item->setTextAlignment(Qt::AlignVCenter | (numero ? Qt::AlignRight : Qt::AlignLeft));
            if (destaque) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                item->setBackground(QColor(0xFB, 0xE3, 0xD6));
                // The tint is fixed, so the text colour is fixed with it instead of following the
                // palette.
                item->setForeground(Qt::black);
            }
            itens << item;
        }
        m_modelo->appendRow(itens);
    }
    if (ordenada)
        sortByColumn(coluna, ordem);
    else
        m_ordem->sort(-1);
    resizeColumnsToContents();
}

// Rows are appended in the order of m_tabela.linhas, so the result indexes it directly; an invalid
// index gives -1.
int TabelaPainel::linhaOrigem(const QModelIndex& vista) const {
    return m_ordem->mapToSource(vista).row();
}

// Builds a grid from the rows and columns touched by the selection, in view order whatever the
// order of clicking. With A1 and C2 selected, the lines are the headers of A and C, then A1 and an
// empty field, then an empty field and C2, so pasted columns stay aligned.
QString TabelaPainel::textoSelecionado() const {
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    std::map<int, std::map<int, QString>> celulas; // view row -> column -> text
    std::map<int, bool> colunas;
    for (const QModelIndex& i : sel) {
        celulas[i.row()][i.column()] = i.data().toString();
        colunas[i.column()] = true;
    }
    QStringList linhas;
    QStringList cabecalho;
    for (const auto& [c, _] : colunas)
        cabecalho << m_modelo->horizontalHeaderItem(c)->text();
    linhas << cabecalho.join(QLatin1Char('\t'));
    for (const auto& [r, porColuna] : celulas) {
        QStringList campos;
        for (const auto& [c, _] : colunas) {
            const auto it = porColuna.find(c);
            campos << (it == porColuna.end() ? QString() : it->second);
        }
        linhas << campos.join(QLatin1Char('\t'));
    }
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Without a selection the clipboard is left as it was, since textoSelecionado would still return a
// line break.
void TabelaPainel::copiar() const {
    if (selectionModel()->hasSelection())
        QApplication::clipboard()->setText(textoSelecionado());
}

void TabelaPainel::keyPressEvent(QKeyEvent* e) {
    // Caught before the base class, whose own copy takes only the current cell.
    if (e->matches(QKeySequence::Copy)) {
        copiar();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

DialogoLinhas::DialogoLinhas(const Tabela& t, QWidget* parent)
    : QDialog(parent), m_tabela(new TabelaPainel(this)) {
    setObjectName(QStringLiteral("dialogoLinhas"));
    setWindowTitle(t.titulo);
    // The dialog deletes itself when closed, so it must be created with new, and the caller must
    // not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* rotulo = new QLabel(QStringLiteral("%1 — %2 linhas. Clique no título de uma coluna para ordenar; "
                                             "Ctrl+C copia a seleção.")
                                  .arg(t.titulo, numeroBr(qlonglong(t.linhas.size()))),
                              this);
    rotulo->setWordWrap(true);
    layout->addWidget(rotulo);
    m_tabela->setObjectName(QStringLiteral("tabelaLinhas"));
    // mostrar keeps its own copy of the table, so t need not outlive the constructor.
    m_tabela->mostrar(t);
    layout->addWidget(m_tabela);
    auto* botoes = new QDialogButtonBox(this);
    QPushButton* copiarTudo = botoes->addButton(QStringLiteral("Copiar tudo"), QDialogButtonBox::ActionRole);
    connect(copiarTudo, &QPushButton::clicked, this, [this] {
        m_tabela->selectAll();
        m_tabela->copiar();
    });
    botoes->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);
    resize(1000, 600);
}

} // namespace pcr1::painel
