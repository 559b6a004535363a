#pragma once

#include "dialogs/TF_PesquisaGlobal7.h"

#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;

namespace pcr1 {

// What a caller fills before each Open of the multiple-selection search dialog.
struct TParametrosPesquisa {
    QString Sql;
    Value ResultField = 1; // kept for the caller
    Value DefaultField = 2;
    Value DefaultOperator = 3;    // "Contendo"
    QString nomeCampoAtivo;       // the 0/1 column telling whether a row is active; empty: none
    pgStyle Style = pgWordSearch; // kept for the caller: the search panel is always there
    bool utilizaMultiplasSelecao = false;
};

// The search dialog that can return several rows: check boxes (the query's first column SEL),
// buttons that select, clear and invert, and a filter on an active/inactive column.
class TF_PesquisaGlobal7Report : public TF_PesquisaGlobal7 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal7Report() override;

    TParametrosPesquisa parametrosPesquisa;
    // 0-based position of the column returned.
    int ResultField = 0;

    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    // The hidden grid column bound to nomeCampoAtivo.
    static constexpr int grdAtivo = 10;
    static constexpr int kGridColumns = 11;

    // The texts of the rows chosen, or none when cancelled or when anything failed (the record
    // is reset either way).
    std::optional<QStringList> Open();

    // Runs the word search; `fromBoxes`: started by a change of the active/inactive boxes.
    void Pesquisar(bool fromBoxes);
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

    static QString situacaoMessage();

protected:
    void searchRequested() override;
    void rowDoubleClicked() override;
    void onShown() override;
    void DBGrid1TitleClick(int) override {}

private:
    std::optional<QStringList> openChecked();
    void rebuildStatement();
    // Sets SEL on every row by `rule` (old value -> new value), then restores the current row.
    void setSelection(const std::function<int(const Value&)>& rule);
    int selColumn() const;

    bool vAtualizandoCheck = false;
    bool m_multi = false;
    bool m_filterShown = false;
    QString m_activeName; // the filter column as the result names it
    bool m_showFailed = false;
};

// Created at load, destroyed by LibExit (see createSearchDialogs).
extern TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report;

// Creates F_PesquisaGlobal7 and then F_PesquisaGlobal7Report, both hidden and without an owner
// window, searching on `connection` (may be null until one is set); at load, once the
// application object exists (none in a host without widgets).
void createSearchDialogs(db::Connection* connection = nullptr);
// Destroys both, each global cleared before its object goes (LibExit).
void destroySearchDialogs();

} // namespace pcr1
