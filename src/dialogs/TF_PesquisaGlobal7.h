#pragma once

#include "dialogs/TCF_Global_Form7.h"
#include "platform/db/Value.h"

#include <QStringList>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;

namespace pcr1 {

namespace db {
class Connection;
}
class TF_PesquisaGlobal7Model;

enum pgStyle { pgSingle, pgWordSearch };

// The generic search dialog: the rows of any query in a grid, narrowed by a word search on one
// column or reordered by a title click; returns one column of the row chosen. Created once at
// load and reused.
class TF_PesquisaGlobal7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal7() override;

    // Where the statements run: whoever opens the dialog sets it (a search without one is
    // refused with a message).
    db::Connection* connection = nullptr;

    QWidget* Panel1 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QComboBox* ComboBox1 = nullptr; // column searched
    QComboBox* ComboBox2 = nullptr; // operator
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QTableView* DBGrid1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Localiza = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Localizar1 = nullptr; // "&Localizar"

    // The statement: "SELECT * FROM (", the caller's text, ")", the two markers, an ORDER BY line.
    QStringList SQL;

    // The value of column ResultField (1-based) of the row chosen; null when cancelled. Errors of
    // the statement reach the caller.
    Value Open(const QString& Sql, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
               const QString& OrderField);

    // The comparison of a WHERE line. The value never goes into the text: it is bound to the
    // parameter named in the text (see parameterName).
    struct Comparacao {
        QString texto; // e.g. "LIKE :VALOR_PESQUISA "
        QString valor; // what the parameter carries, e.g. "%AB%"
    };
    static Comparacao Predicado(const QString& operador, const QString& valor);
    static QString parameterName();
    // A column name as a quoted identifier (inner double quotes doubled).
    static QString quoted(const QString& name);
    // The WHERE line of the current search options and the value it binds.
    Comparacao whereLine() const;

    // The in-memory result shown in the grid.
    TF_PesquisaGlobal7Model* model() const { return m_model; }
    // Runs the word search (B_Localiza, Enter in Word_Search, F3).
    void B_LocalizaClick();
    void B_OKClick();
    void B_CancelaClick();
    // Title click: orders the rows by that grid column, ascending.
    virtual void DBGrid1TitleClick(int gridColumn);

    // The marker lines (functions: the dialogs are created before our static initialisers run).
    static QString whereMarker() { return QStringLiteral("/* Clausula WHERE */"); }
    static QString orderByMarker() { return QStringLiteral("/* Clausula ORDER BY */"); }

signals:
    // The dialog is up and ready for the operator (after its opening work).
    void opened();

protected:
    bool FormKeyDown(QObject* Sender, QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    db::Connection& conn() const;
    // Runs the statement of SQL (with the search value bound when a WHERE line is in it) and
    // puts its rows in the grid.
    void reopen();
    void setSearchPanelVisible(bool visible);
    void selectRow(int row);
    virtual void searchRequested();
    virtual void rowDoubleClicked();
    virtual void onShown();
    // Runs a search started from the dialog's own controls: its error is shown to the operator
    // instead of leaving the event handler.
    void reportingErrors(const std::function<void()>& search);

    TF_PesquisaGlobal7Model* m_model = nullptr;
    QString m_boundValue;
    bool m_hasWhere = false;

private:
    pgStyle m_style = pgWordSearch;
};

// Created at load, destroyed by LibExit (see createSearchDialogs).
extern TF_PesquisaGlobal7* F_PesquisaGlobal7;

} // namespace pcr1
