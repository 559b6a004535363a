#pragma once

#include "dialogs/TCF_Single_Form7.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QToolButton;

namespace pcr1::labels {

// The graphic dialog's printer port, kept in PORT.INI (GrfPrinting.h says where). A name may be typed.
class TF_PortaImpressao7 : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_PortaImpressao7(QWidget* owner = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QToolButton* B_OK = nullptr;
    QFrame* ToolButton1 = nullptr;

    void B_OKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

} // namespace pcr1::labels
