/*
 * Lets the operator pick rows from a caller's query and returns one column of them as texts. Open
 * runs the query once without conditions to learn its columns, lays out the grid and the search
 * lists from them, and then shows the dialog modally. onShown sets the filter boxes and starts the
 * first Pesquisar, which rebuilds the statement with the word condition and the activity filter.
 * Ticks are written only to the model's rows, and the answer is read from there once the dialog
 * closes. parametrosPesquisa is reset on every way out, so it must be filled before each Open.
 */
#include "dialogs/TF_PesquisaGlobal7Report.h"

#include "dialogs/BusyCursor.h"
#include "dialogs/TF_PesquisaGlobal7Model.h"
#include "library/ModalDoor.h"
#include "platform/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pcr1 {

TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report = nullptr;

namespace {

QToolButton* selectionButton(QWidget* parent, const QString& name, const QString& hint, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    b->setFixedSize(26, 22);
    return b;
}

} // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget* owner) : TF_PesquisaGlobal7(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));

    auto* bar = new QWidget(clientArea());
    bar->setObjectName(QStringLiteral("pnlOpcoes"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);

    pnlMultiplasSelecao = new QWidget(bar);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* sel = new QHBoxLayout(pnlMultiplasSelecao);
    sel->setContentsMargins(0, 0, 0, 0);
    b_SelecionarTodos = selectionButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                        QStringLiteral("Selecionar Todos"), QStringLiteral("☑"));
    b_DesmarcarTodos = selectionButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                       QStringLiteral("Desmarcar Todos"), QStringLiteral("☐"));
    b_InverterSelecao = selectionButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                        QStringLiteral("Inverter Seleção"), QStringLiteral("⇄"));
    sel->addWidget(b_SelecionarTodos);
    sel->addWidget(b_DesmarcarTodos);
    sel->addWidget(b_InverterSelecao);
    connect(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    connect(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });

    pnlAtivo = new QWidget(bar);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* act = new QHBoxLayout(pnlAtivo);
    act->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    act->addWidget(chkAtivos);
    act->addWidget(chkInativos);
    // A search started by a box must not accept a lone row, or the dialog would close while the
    // operator is still setting the filter.
    const auto boxChanged = [this] {
        vAtualizandoCheck = true;
        reportingErrors([this] { Pesquisar(true); });
        vAtualizandoCheck = false;
    };
    connect(chkAtivos, &QCheckBox::toggled, this, boxChanged);
    connect(chkInativos, &QCheckBox::toggled, this, boxChanged);

    barLayout->addWidget(pnlMultiplasSelecao);
    barLayout->addStretch(1);
    barLayout->addWidget(pnlAtivo);
    // Between the search panel and the grid.
    if (auto* layout = qobject_cast<QVBoxLayout*>(clientArea()->layout()))
        layout->insertWidget(1, bar);

    // All the grid columns exist from the start, bound to nothing, so openChecked can hide column
    // 0 before a result is there.
    m_model->setBinding(std::vector<int>(kGridColumns, -1));
}

TF_PesquisaGlobal7Report::~TF_PesquisaGlobal7Report() = default;

QString TF_PesquisaGlobal7Report::situacaoMessage() {
    return QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
}

// Nothing is thrown to the caller: a failure in openChecked ends like a cancel, with the
// parameters reset and the rows dropped.
std::optional<QStringList> TF_PesquisaGlobal7Report::Open() {
    try {
        return openChecked();
    } catch (...) {
        // The caller sees only that nothing was chosen.
        parametrosPesquisa = TParametrosPesquisa();
        m_model->clear();
        if (isVisible())
            reject();
        return std::nullopt;
    }
}

// The two markers are SQL comments, so the statement also runs with nothing put between them.
// Pesquisar looks for the first one to place its condition.
void TF_PesquisaGlobal7Report::rebuildStatement() {
    SQL = {QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
           whereMarker(), orderByMarker()};
    m_hasWhere = false;
}

std::optional<QStringList> TF_PesquisaGlobal7Report::openChecked() {
    TParametrosPesquisa& p = parametrosPesquisa;
    m_multi = p.utilizaMultiplasSelecao;
    m_showFailed = false;
    m_model->clear();
    pnlMultiplasSelecao->setVisible(m_multi);
    DBGrid1->setColumnHidden(0, !m_multi);

    // The text is only a hint: a query containing "INATIVO" matches as well. The guess is checked
    // against the real columns once the statement has run.
    const bool guessed = p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO"));
    if (guessed)
        p.nomeCampoAtivo = QStringLiteral("ATIVO");

    rebuildStatement();
    reopen();

    const std::vector<db::Column> columns = m_model->resultColumns();
    const int count = int(columns.size());
    // Without multiple selection grid column 0 stays empty and hidden, which leaves room for one
    // result column less: 10 instead of 11.
    if (count > (m_multi ? kGridColumns : kGridColumns - 1))
        throw Error(QStringLiteral("A pesquisa tem mais colunas do que a grade pode mostrar."));

    int activeIndex = -1;
    for (int c = 0; c < count && !p.nomeCampoAtivo.isEmpty(); ++c)
        if (columns[size_t(c)].name.toUpper() == p.nomeCampoAtivo.toUpper()) {
            activeIndex = c;
            break;
        }
    // A query that merely mentions the word somewhere (a table name, a condition) has no filter.
    if (guessed && activeIndex < 0)
        p.nomeCampoAtivo.clear();
    m_filterShown = !p.nomeCampoAtivo.isEmpty();
    // The result's own spelling is kept because the name goes into the statement as a quoted
    // identifier, where case can matter.
    m_activeName = activeIndex >= 0 ? columns[size_t(activeIndex)].name : p.nomeCampoAtivo.toUpper();
    pnlAtivo->setVisible(m_filterShown);

    setSearchPanelVisible(true);

    QStringList names;
    for (const db::Column& c : columns)
        names << c.name;
    std::vector<int> binding(kGridColumns, -1);
    for (int i = 0; i < count; ++i) {
        // Without check boxes everything moves one place right: result column 0 goes to grid
        // column 1. Grid column 10 is never filled by position, being kept for the activity
        // column.
        const int g = m_multi ? i : i + 1;
        if (g < grdAtivo)
            binding[size_t(g)] = i;
    }
    binding[grdAtivo] = m_filterShown ? activeIndex : -1;
    m_model->setBinding(binding);
    m_model->setCheckColumn(m_multi ? 0 : -1);
    m_model->setActiveColumn(m_filterShown ? activeIndex : -1);

    if (m_filterShown)
        names.removeIf([&p](const QString& n) { return n.toUpper() == p.nomeCampoAtivo.toUpper(); });
    // The activity column is already out of the count, but SEL is still in it. Three names without
    // check boxes show grid columns 1 to 3; SEL and three more with them show 0 to 3.
    const int n = int(names.size());
    for (int g = 0; g < kGridColumns; ++g) {
        bool hidden = g == grdAtivo;
        if (m_multi && g >= n)
            hidden = true;
        if (!m_multi && (g == 0 || g >= n + 1))
            hidden = true;
        DBGrid1->setColumnHidden(g, hidden);
    }
    QHeaderView* header = DBGrid1->horizontalHeader();
    if (names.size() > 3) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        DBGrid1->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    if (m_multi) {
        // This has to follow the calls above, which set the mode of all the sections and would
        // undo the fixed width.
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        header->resizeSection(0, 24);
    }
    // SEL is no column to search on. It leaves the list only now, since the visibility and width
    // decisions above count it.
    names.removeIf([](const QString& n) { return n.toUpper() == QLatin1String("SEL"); });

    ComboBox1->clear();
    ComboBox1->addItems(names);
    // The defaults are 1-based and count in the list without SEL and the activity column:
    // DefaultField 2 picks index 1. A position outside the list falls back to the first entry.
    const int field = p.DefaultField.toInt() - 1;
    ComboBox1->setCurrentIndex(field >= 0 && field < names.size() ? field : (names.isEmpty() ? -1 : 0));
    const int op = p.DefaultOperator.toInt() - 1;
    ComboBox2->setCurrentIndex(op >= 0 && op < ComboBox2->count() ? op : 0);

    // The rows loaded above are replaced while this call runs, by the search in onShown and by
    // those the operator starts.
    const int answer = exec();
    // onShown cannot throw through the event loop, so it leaves this flag and the failure is
    // raised here for Open to catch.
    if (m_showFailed)
        throw Error(QStringLiteral("A pesquisa não pôde ser aberta."));
    if (answer != QDialog::Accepted) {
        p = TParametrosPesquisa();
        m_model->clear();
        return std::nullopt;
    }

    QStringList list;
    const auto& rows = m_model->resultRows();
    const auto text = [this](const db::Row& row, int column) {
        if (column < 0 || column >= int(m_model->resultColumns().size()))
            throw Error(QStringLiteral("A coluna de resultado não existe na pesquisa."));
        return column < int(row.size()) ? row[size_t(column)].toString() : QString();
    };
    if (m_multi) {
        const int sel = selColumn();
        // A single row is returned even when its box is not ticked. ResultField counts without
        // SEL, so 0 means result column 1 here.
        if (rows.size() == 1)
            list << text(rows.front(), ResultField + 1);
        else
            for (const db::Row& row : rows)
                if (sel >= 0 && sel < int(row.size()) && row[size_t(sel)].isOne())
                    list << text(row, ResultField + 1);
    } else {
        // An empty grid has no current row, so an accepted dialog can return an empty list, which
        // differs from the nullopt of a cancel.
        const int current = m_model->currentRow();
        if (current >= 0 && current < int(rows.size()))
            list << text(rows[size_t(current)], ResultField);
    }
    p = TParametrosPesquisa();
    m_model->clear();
    return list;
}

void TF_PesquisaGlobal7Report::onShown() {
    {
        // Without the blockers each change of a box would emit toggled and start a search of its
        // own before the first one below.
        const QSignalBlocker a(chkAtivos);
        const QSignalBlocker b(chkInativos);
        chkAtivos->setChecked(true);
        chkInativos->setChecked(false);
    }
    Word_Search->setFocus();
    Word_Search->selectAll();
    try {
        // Called without reportingErrors, unlike the searches the operator starts, so that a
        // failure reaches the handler below.
        Pesquisar(false);
    } catch (...) {
        // Fails the whole Open, quietly.
        m_showFailed = true;
        reject();
        return;
    }
    // The search may have found exactly one row and accepted the dialog already; then it was never
    // ready for the operator.
    if (isVisible())
        emit opened();
}

void TF_PesquisaGlobal7Report::searchRequested() {
    reportingErrors([this] { Pesquisar(false); });
}

void TF_PesquisaGlobal7Report::Pesquisar(bool fromBoxes) {
    // With both boxes clear there is nothing to look for; the rows of the previous search stay in
    // the grid.
    if (m_filterShown && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        modal::door().message(modal::Icon::Information, windowTitle(), situacaoMessage());
        return;
    }
    BusyCursor busy;
    // Starting from the bare statement keeps the conditions of the last search from piling up.
    rebuildStatement();
    // The comparison is by whole list entry, so a marker inside a longer caller's text is not
    // matched. It is found at 3, the condition goes in at 4 and the ORDER BY marker moves to 5.
    const int where = int(SQL.lastIndexOf(whereMarker()));
    const Comparacao line = whereLine();
    SQL.insert(where + 1, line.texto);
    m_boundValue = line.valor;
    m_hasWhere = true;
    if (m_filterShown) {
        // The filter is appended after the ORDER BY marker, which is only a comment to the
        // database, so the AND still continues the WHERE line. Both boxes ticked add an empty
        // line, hence no restriction.
        const QString column = quoted(m_activeName);
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            SQL << QStringLiteral(" AND ") + column + QStringLiteral(" = 1 ");
        else if (!chkAtivos->isChecked() && chkInativos->isChecked())
            SQL << QStringLiteral(" AND ") + column + QStringLiteral(" = 0 ");
        else
            SQL << QString();
    }
    reopen();
    // A lone match is accepted at once, which spares the operator a click.
    if (!fromBoxes && !vAtualizandoCheck && m_model->rowCount() == 1)
        B_OKClick();
}

// Grid column 0 is bound to the first result column with multiple selection and to nothing
// otherwise, which gives -1.
int TF_PesquisaGlobal7Report::selColumn() const {
    return m_model->resultColumnOf(0);
}

void TF_PesquisaGlobal7Report::setSelection(const std::function<int(const Value&)>& rule) {
    if (!m_multi || m_model->rowCount() == 0)
        return;
    const int sel = selColumn();
    if (sel < 0)
        return;
    const int current = m_model->currentRow();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const db::Row& row = m_model->resultRows()[size_t(r)];
        // The old value is copied out before setValue changes the row it came from.
        const Value old = sel < int(row.size()) ? row[size_t(sel)] : Value();
        m_model->setValue(r, sel, Value(rule(old)));
    }
    selectRow(current);
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick() {
    setSelection([](const Value&) { return 1; });
}

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick() {
    setSelection([](const Value&) { return 0; });
}

// Any value other than 0 counts as ticked and becomes 0.
void TF_PesquisaGlobal7Report::b_InverterSelecaoClick() {
    setSelection([](const Value& v) { return v.toInt() == 0 ? 1 : 0; });
}

// With check boxes, the double-clicked row is ticked first so that it is among the rows returned,
// along with those ticked before.
void TF_PesquisaGlobal7Report::rowDoubleClicked() {
    if (m_model->rowCount() == 0)
        return;
    if (m_multi) {
        const int row = m_model->currentRow();
        if (row >= 0)
            m_model->setValue(row, selColumn(), Value(1));
    }
    B_OKClick();
}

// A dialog that already exists is kept with the connection it has; a second call does not replace
// it.
void createSearchDialogs(db::Connection* connection) {
    // A host without a graphical application object gets no dialogs (and no crash).
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!F_PesquisaGlobal7) {
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7();
        F_PesquisaGlobal7->connection = connection;
    }
    if (!F_PesquisaGlobal7Report) {
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report();
        F_PesquisaGlobal7Report->connection = connection;
    }
}

// Without dialogs this does nothing, and createSearchDialogs can build new ones afterwards.
void destroySearchDialogs() {
    TF_PesquisaGlobal7* single = F_PesquisaGlobal7;
    F_PesquisaGlobal7 = nullptr;
    delete single;
    TF_PesquisaGlobal7Report* report = F_PesquisaGlobal7Report;
    F_PesquisaGlobal7Report = nullptr;
    delete report;
}

} // namespace pcr1
