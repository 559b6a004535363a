#pragma once

#include "dialogs/TCF_Single_Form7.h"

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace pcr1::labels {

// The station's printer port choice (pick only); the choice lasts while the screen is open.
class TF_Impressora : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_Impressora(QWidget* owner = nullptr);

    QFrame* pnl = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnVisualizar = nullptr; // only when the station can show its last label
    QComboBox* cbPortaImpressao = nullptr;
    QLabel* lblTopoBrinco = nullptr;

    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

// "Impressora": lets the operator pick the port; on OK the station's port becomes the choice
// (an empty text when nothing was picked). True when the dialog closed with OK.
// With `preview`, a "Visualizar Última Etiqueta" button shows the last label before printing it.
bool B_ImpressoraClick(QString& portaImpressora, QWidget* owner = nullptr,
                       std::function<void(QWidget*)> preview = {});

} // namespace pcr1::labels
