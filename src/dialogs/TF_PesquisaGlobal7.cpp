/*
 * Runs a caller's SELECT, shows its rows in a grid and returns one field of the row the user
 * accepts. Open wraps the statement in an outer SELECT kept as a list of lines with two marker
 * lines, fills the grid and blocks in exec(). Searching replaces the lines between the markers and
 * a click on a column title replaces those after the second one; both then call reopen, so filter
 * and order survive each other. The model's current row links the grid to the result, and Open
 * reads it after the dialog closes.
 */
#include "dialogs/TF_PesquisaGlobal7.h"

#include "dialogs/BusyCursor.h"
#include "dialogs/TF_PesquisaGlobal7Model.h"
#include "library/ModalDoor.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/SqlLexer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pcr1 {

TF_PesquisaGlobal7* F_PesquisaGlobal7 = nullptr;

namespace {

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    // Set before placeInToolbar is called, which needs the width to place the next button.
    b->setFixedSize(70, 26);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

bool isRowId(const QString& name) {
    return name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0;
}

} // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget* owner) : TCF_Global_Form7(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    setWindowTitle(QStringLiteral("Pesquisa "));

    // Each button goes into the toolbar right after the ones before it.
    B_OK = toolButton(nullptr, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    placeInToolbar(B_OK, 1);
    B_Cancela = toolButton(nullptr, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    placeInToolbar(B_Cancela, 2);
    B_Localiza = toolButton(nullptr, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"));
    placeInToolbar(B_Localiza, 3);
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    connect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    connect(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    connect(B_Localiza, &QToolButton::clicked, this, [this] { searchRequested(); });

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);

    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    auto* line1 = new QHBoxLayout();
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The order matters: DefaultOperator in Open is the 1-based position in this list, so 1 is
    // "Iniciado" and 4 is "=". Predicado compares these same texts, so a renamed entry would fall
    // back to "=" there.
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    line1->addWidget(new QLabel(QStringLiteral("Pesquisar:"), Panel1));
    line1->addWidget(Word_Search, 1);
    line1->addWidget(ComboBox1);
    line1->addWidget(ComboBox2);
    auto* line2 = new QHBoxLayout();
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    RadioMaiuscula->setChecked(true);
    line2->addWidget(RadioMaiuscula);
    line2->addWidget(RadioMinuscula);
    line2->addWidget(RadioIdentico);
    line2->addStretch(1);
    panel->addLayout(line1);
    panel->addLayout(line2);
    layout->addWidget(Panel1);

    m_model = new TF_PesquisaGlobal7Model(this);
    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model draws the focused row itself.
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->setMinimumSize(560, 300);
    layout->addWidget(DBGrid1, 1);
    // The selection model is created by setModel, so this connection has to come after it and
    // would be lost if another model were set.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                m_model->setCurrentRow(current.isValid() ? current.row() : -1);
            });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { DBGrid1TitleClick(section); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) { rowDoubleClicked(); });

    // Controls the button only: F3, the menu item and Enter in Word_Search can still start a
    // search with no text.
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Localizar1 = PopupMenu1->addAction(QStringLiteral("&Localizar\tF3"), this, [this] { searchRequested(); });
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    PopupMenu1->addAction(QStringLiteral("&OK"), this, [this] { B_OKClick(); });
    PopupMenu1->addAction(QStringLiteral("&Cancela"), this, [this] { B_CancelaClick(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7() = default;

// Called through reopen. From Open the error goes to the caller; from a search or a title click
// reportingErrors shows it.
db::Connection& TF_PesquisaGlobal7::conn() const {
    if (!connection)
        throw Error(QStringLiteral("A pesquisa não tem conexão com o banco de dados."));
    return *connection;
}

QString TF_PesquisaGlobal7::parameterName() {
    return QStringLiteral("VALOR_PESQUISA");
}

QString TF_PesquisaGlobal7::quoted(const QString& name) {
    return db::sqlQuotedName(name);
}

// Returns the SQL text and the value apart, so the typed text is bound as a parameter and never
// becomes part of the statement. With the text " 10 ", "Contendo" gives "LIKE :VALOR_PESQUISA "
// with "%10%", "Iniciado" gives "10%" and "Finalizado" gives "%10". An empty text with "Contendo"
// gives "%%", which matches every non-null value.
TF_PesquisaGlobal7::Comparacao TF_PesquisaGlobal7::Predicado(const QString& operador, const QString& valor) {
    const QString v = valor.trimmed();
    const QString param = QLatin1Char(':') + parameterName();
    // The three LIKE forms take the text as a pattern ("%" and "_" stay wildcards); the other
    // operators compare with the text exactly as typed.
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE ") + param + QLatin1Char(' '), QLatin1Char('%') + v + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE ") + param + QLatin1Char(' '), v + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE ") + param + QLatin1Char(' '), QLatin1Char('%') + v};
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    // Anything else would go into the statement's text: only the listed operators may.
    const QString op = comparisons.contains(operador) ? operador : QStringLiteral("=");
    return {op + QLatin1Char(' ') + param + QLatin1Char(' '), v};
}

// Folds the case on both sides, otherwise upper-case text would miss lower-case data. With
// RadioMaiuscula, "abc" and "Iniciado" give Upper(column) LIKE the bound "ABC%". RadioIdentico
// leaves column and text as they are.
TF_PesquisaGlobal7::Comparacao TF_PesquisaGlobal7::whereLine() const {
    QString value = Word_Search->text();
    QString column = quoted(ComboBox1->currentText());
    if (RadioMaiuscula->isChecked()) {
        value = value.toUpper();
        column = QStringLiteral("Upper(") + column + QLatin1Char(')');
    } else if (RadioMinuscula->isChecked()) {
        value = value.toLower();
        column = QStringLiteral("Lower(") + column + QLatin1Char(')');
    }
    Comparacao p = Predicado(ComboBox2->currentText(), value);
    p.texto = QStringLiteral("WHERE ") + column + QLatin1Char(' ') + p.texto;
    return p;
}

void TF_PesquisaGlobal7::reopen() {
    db::Query q(conn());
    for (const QString& line : SQL)
        q.addLine(line);
    // The parameter exists in the statement only once a search has added its WHERE line.
    if (m_hasWhere)
        q.bind(parameterName(), Value(m_boundValue));
    // Cleared before opening, so a failing statement leaves an empty grid instead of rows that no
    // longer fit the SQL.
    m_model->clear();
    q.open();
    m_model->setResult(q.columns(), q.rows());
    q.close();
    selectRow(m_model->rowCount() > 0 ? 0 : -1);
}

// Makes a row current in both the grid and the model; a row out of range, such as -1 for an empty
// result, leaves the model without one. The current column is kept, and hidden columns are passed
// over to the right.
void TF_PesquisaGlobal7::selectRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        m_model->setCurrentRow(-1);
        return;
    }
    int column = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().column() : 0;
    while (column < m_model->columnCount() - 1 && DBGrid1->isColumnHidden(column))
        ++column;
    DBGrid1->setCurrentIndex(m_model->index(row, column));
    // Set directly as well, because currentChanged is not emitted when the index stays the same.
    m_model->setCurrentRow(row);
}

void TF_PesquisaGlobal7::setSearchPanelVisible(bool visible) {
    B_Localiza->setVisible(visible);
    Panel1->setVisible(visible);
    // This flag also decides whether F3 searches, see FormKeyDown.
    Localizar1->setEnabled(visible);
}

// ResultField, DefaultField and DefaultOperator count from 1. Returns a default Value when the
// dialog is cancelled, no row is current or ResultField is out of range. An error in the first
// query leaves this method before the dialog is shown.
Value TF_PesquisaGlobal7::Open(const QString& Sql, int ResultField, int DefaultField, int DefaultOperator,
                               pgStyle Style, const QString& OrderField) {
    m_model->clear();
    m_hasWhere = false;
    m_style = Style;
    // The caller's statement becomes a subquery, so WHERE and ORDER BY can be added without
    // parsing it. The lines are 0 to 2 for the wrapped SELECT, 3 for the WHERE marker, 4 for the
    // ORDER BY marker and, if asked for, 5 for the order itself.
    SQL = {QStringLiteral("SELECT * FROM ("), Sql, QStringLiteral(")"), whereMarker(), orderByMarker()};
    if (!OrderField.trimmed().isEmpty())
        SQL << QStringLiteral("ORDER BY ") + quoted(OrderField.trimmed());
    reopen();

    // ROWID is never shown.
    std::vector<int> binding;
    for (int c = 0; c < int(m_model->resultColumns().size()); ++c)
        if (!isRowId(m_model->resultColumns()[size_t(c)].name))
            binding.push_back(c);
    // Holds positions in the full result: for the columns ROWID, A, B it is {1, 2}. Grid columns
    // and result columns can therefore differ, and resultColumnOf translates between them.
    m_model->setBinding(binding);
    m_model->setCheckColumn(-1);
    m_model->setActiveColumn(-1);
    for (int c = 0; c < m_model->columnCount(); ++c)
        DBGrid1->setColumnHidden(c, false);
    DBGrid1->resizeColumnsToContents();
    // Repeated after reopen's own call, because the grid's columns have been bound anew since
    // then.
    selectRow(m_model->rowCount() > 0 ? 0 : -1);

    if (Style == pgWordSearch) {
        setSearchPanelVisible(true);
        QStringList names;
        for (const db::Column& c : m_model->resultColumns())
            names << c.name;
        // The default position counts ROWID too. For ROWID, A, B and DefaultField 3, position
        // starts at 2 and drops to 1 when ROWID is removed, which is still B. DefaultField 1 names
        // ROWID itself; position stays 0 and now means A. A number out of range picks the first
        // column.
        const int wanted = DefaultField - 1;
        int position = wanted >= 0 && wanted < names.size() ? wanted : 0;
        // Removing ROWID keeps the column chosen; when ROWID itself was chosen, the next one.
        for (int i = names.size() - 1; i >= 0; --i)
            if (isRowId(names[i])) {
                names.removeAt(i);
                if (i < position)
                    --position;
            }
        ComboBox1->clear();
        ComboBox1->addItems(names);
        // Limited to the last entry for the case that ROWID was chosen and stood last: A, ROWID
        // with DefaultField 2 leaves position 1 in a list of one, so A is taken.
        ComboBox1->setCurrentIndex(names.isEmpty() ? -1 : std::min<int>(position, int(names.size()) - 1));
        const int op = DefaultOperator - 1;
        ComboBox2->setCurrentIndex(op >= 0 && op < ComboBox2->count() ? op : 0);
    } else {
        setSearchPanelVisible(false);
    }

    const int answer = exec();
    Value result;
    if (answer == QDialog::Accepted) {
        const int row = m_model->currentRow();
        // Counts in the full result, not in the grid, so a caller can ask for ROWID although it is
        // not shown.
        const int column = ResultField - 1;
        if (row >= 0 && row < m_model->rowCount() && column >= 0 &&
            column < int(m_model->resultColumns().size())) {
            const db::Row& r = m_model->resultRows()[size_t(row)];
            result = column < int(r.size()) ? r[size_t(column)] : Value();
        }
    }
    // Has to come after the result is read, since the rows live in the model.
    m_model->clear();
    return result;
}

void TF_PesquisaGlobal7::showEvent(QShowEvent* event) {
    TCF_Global_Form7::showEvent(event);
    // After the show, so that a search that closes the dialog finds it running.
    QTimer::singleShot(0, this, [this] {
        // The dialog may already have been closed again before the timer fires.
        if (isVisible())
            onShown();
    });
}

void TF_PesquisaGlobal7::onShown() {
    if (m_style == pgWordSearch) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
    emit opened();
}

// Wraps the actions started from the dialog, so that a database error is reported and the dialog
// stays open rather than the exception escaping into Qt's event handling.
void TF_PesquisaGlobal7::reportingErrors(const std::function<void()>& search) {
    QString message;
    try {
        search();
        return;
    } catch (const std::exception& e) {
        message = errorMessage(e);
    }
    // Shown after the try block, when the search's locals, its BusyCursor among them, are already
    // destroyed.
    modal::door().message(modal::Icon::Critical, windowTitle(), message);
}

void TF_PesquisaGlobal7::searchRequested() {
    reportingErrors([this] { B_LocalizaClick(); });
}

void TF_PesquisaGlobal7::B_LocalizaClick() {
    if (m_style != pgWordSearch)
        return;
    BusyCursor busy;
    // The last match is taken because the markers stand after the caller's own statement in the
    // list.
    const int where = int(SQL.lastIndexOf(whereMarker()));
    const int orderBy = int(SQL.lastIndexOf(orderByMarker()));
    if (where < 0 || orderBy < where)
        return;
    // Drops the WHERE marker together with an earlier condition, then puts both back. The first
    // search finds the markers at 3 and 4 and removes one line; the next finds them at 3 and 5 and
    // removes two. Conditions therefore replace each other and do not pile up, and the ORDER BY
    // lines behind stay as they are.
    SQL.erase(SQL.begin() + where, SQL.begin() + orderBy);
    SQL.insert(where, whereMarker());
    const Comparacao line = whereLine();
    SQL.insert(where + 1, line.texto);
    m_boundValue = line.valor;
    m_hasWhere = true;
    reopen();
    // A single hit is accepted at once; reopen has already made it the current row, so Open
    // returns its field.
    if (m_model->rowCount() == 1)
        B_OKClick();
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int gridColumn) {
    const int c = m_model->resultColumnOf(gridColumn);
    if (c < 0)
        return;
    // A copy is needed, because reopen clears the model's columns while the name is still in use.
    const QString name = m_model->resultColumns()[size_t(c)].name;
    reportingErrors([this, &name] {
        BusyCursor busy;
        const int marker = int(SQL.lastIndexOf(orderByMarker()));
        // The order is the last part of the list, so everything from its marker on can go. An
        // earlier WHERE line stays, and reopen binds its value again.
        if (marker >= 0)
            SQL.erase(SQL.begin() + marker, SQL.end());
        SQL << orderByMarker() << QStringLiteral("ORDER BY ") + quoted(name);
        reopen();
    });
}

// Ends exec() in Open, which then reads the current row. With an empty grid the result is a
// default Value.
void TF_PesquisaGlobal7::B_OKClick() {
    accept();
}

void TF_PesquisaGlobal7::B_CancelaClick() {
    reject();
}

void TF_PesquisaGlobal7::rowDoubleClicked() {
    B_OKClick();
}

// Runs before the base class's Enter rule. Returning true consumes the key, so here Enter searches
// or accepts instead of moving to the next control. Enter with Ctrl, Alt or Meta is not handled
// and returns false.
bool TF_PesquisaGlobal7::FormKeyDown(QObject* Sender, QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            return false;
        if (Sender == Word_Search) {
            searchRequested();
            // A search with one hit has already closed the dialog; otherwise the focus goes to the
            // rows, where a second Enter accepts the current one.
            if (isVisible())
                DBGrid1->setFocus();
        } else {
            B_OKClick();
        }
        return true;
    case Qt::Key_Escape:
        B_CancelaClick();
        return true;
    case Qt::Key_F3:
        if (Localizar1->isEnabled())
            searchRequested();
        // F3 is consumed even when the search panel is off, so it does not reach the focused
        // control.
        return true;
    default:
        return TCF_Global_Form7::FormKeyDown(Sender, event);
    }
}

} // namespace pcr1
