#pragma once

#include "dialogs/TCF_Single_Form7.h"

class QTableWidget;
class QPushButton;

namespace pcr1::db {
class Query;
}

namespace pcr1::station {

// "Pesquisa Lote": the day's lots of the company; Enter or a double click chooses, Escape cancels.
class TF_PontoControlePesquisaLote : public TCF_Single_Form7 {
    Q_OBJECT
public:
    TF_PontoControlePesquisaLote(db::Query& q, QWidget* owner);
    int linhaAtual() const;

    QTableWidget* gridLotes = nullptr;
    QPushButton* B_Ok = nullptr;

    void B_OkClick();
    void B_SairClick() override;
    void gridLotesDblClick();
    bool FormKeyDown(QObject* Sender, QKeyEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace pcr1::station
