#pragma once

#include "dialogs/TCF_Single_Form7.h"
#include "library/ModalDoor.h"

class QTableWidget;
class QPushButton;

namespace pcr1::dialogs {

// Choosing one row of a list (the station's "Pesquisa Lote"): Enter or a double click chooses,
// Escape cancels.
class RowChoiceDialog : public TCF_Single_Form7 {
    Q_OBJECT
public:
    RowChoiceDialog(const modal::RowChoice& choice, QWidget* owner);
    int linhaAtual() const;

    QTableWidget* grid = nullptr;
    QPushButton* B_Ok = nullptr;

    void B_OkClick();
    void B_SairClick() override;
    void gridDblClick();
    bool FormKeyDown(QObject* Sender, QKeyEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace pcr1::dialogs
