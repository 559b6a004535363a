#pragma once

#include "painel/PainelDia.h"

#include <QDialog>
#include <QTableView>
#include <functional>

class QStandardItemModel;
class QSortFilterProxyModel;

namespace pcr1::painel {

// A table the supervisor can sort by any column (numbers as numbers, moments as moments) and copy
// (Ctrl+C or the context menu: the selected cells, tab-separated, with the header line).
class TabelaPainel : public QTableView {
    Q_OBJECT
public:
    explicit TabelaPainel(QWidget* parent = nullptr);
    // `destacar` picks the rows that must stand out (bold on a vermilion-tinted background; the row's
    // own text says why, so colour is never the only sign).
    void mostrar(const Tabela& t, const std::function<bool(const std::vector<QVariant>&)>& destacar = {});
    const Tabela& tabela() const { return m_tabela; }
    // The source row of a view row (after sorting).
    int linhaOrigem(const QModelIndex& vista) const;
    QString textoSelecionado() const;
    void copiar() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    Tabela m_tabela;
    QStandardItemModel* m_modelo;
    QSortFilterProxyModel* m_ordem;
};

// The rows behind a figure, in a window of their own.
class DialogoLinhas : public QDialog {
    Q_OBJECT
public:
    explicit DialogoLinhas(const Tabela& t, QWidget* parent = nullptr);
    TabelaPainel* tabela() const { return m_tabela; }

private:
    TabelaPainel* m_tabela;
};

} // namespace pcr1::painel
