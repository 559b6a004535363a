#pragma once

#include "dialogs/TCF_Single_Form7.h"
#include "labels/GrfPrinting.h"

class QAction;
class QFrame;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;

namespace pcr1::labels {

// Sends the graphic packages of the station's layout (or any other) to the label printer.
class TF_ImpressaoGRF7 : public TCF_Single_Form7 {
    Q_OBJECT
public:
    // The dialog working on `connection`.
    explicit TF_ImpressaoGRF7(db::Connection& connection, QWidget* owner = nullptr);

    QToolButton* btnConfirmar = nullptr;
    QToolButton* btnPorta = nullptr;
    QToolButton* btnVisualizar = nullptr; // the ticked packages' graphics, before sending
    QTabWidget* PageControl1 = nullptr;
    QWidget* tabPacotes = nullptr;
    QWidget* tabLayoutsUtilizados = nullptr;
    QTableWidget* grdGRF = nullptr;
    QFrame* pnlSelecaoGrid = nullptr;
    QPushButton* b_InverterSelecao = nullptr;
    QPushButton* b_DesmarcarTodos = nullptr;
    QPushButton* b_SelecionarTodos = nullptr;
    QTableWidget* cxGridLayout = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair2 = nullptr;
    QProgressBar* progress = nullptr;

    GrfPrinting& model() { return m_model; }

    void btnConfirmarClick();
    void btnPortaClick();
    void btnVisualizarClick();
    void B_SairClick() override;
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void fillPackages();

    GrfPrinting m_model;
    bool m_filling = false;
};

// The station's "Carregar GRF": lists the layout under key 99 and shows the dialog, both on the
// station's connection.
void B_CarregarGRFClick(db::Connection& connection, double layoutExpGrf, QWidget* owner = nullptr);

} // namespace pcr1::labels
