/*
 * Asks for a printer port from a fixed list and hands the choice back through the caller's string.
 * B_ImpressoraClick builds the dialog, adds the preview button if it was given a function for it,
 * selects the current port and waits for the dialog to close. The string changes only after OK,
 * and nothing is written to disk here.
 */
#include "labels/ui/TF_Impressora.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pcr1::labels {

TF_Impressora::TF_Impressora(QWidget* owner) : TCF_Single_Form7(owner) {
    setObjectName(QStringLiteral("TF_Impressora"));
    setWindowTitle(QStringLiteral("Configurações de Impressão"));
    // Wide enough for the toolbar, the port list and the buttons with their whole captions.
    clientArea()->setMinimumWidth(320);
    auto* outer = new QVBoxLayout(clientArea());
    pnl = new QFrame(clientArea());
    pnl->setObjectName(QStringLiteral("pnl"));
    pnl->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(pnl);
    auto* lay = new QVBoxLayout(pnl);
    lblTopoBrinco = new QLabel(QStringLiteral("Porta"), pnl);
    lblTopoBrinco->setObjectName(QStringLiteral("lblTopoBrinco"));
    cbPortaImpressao = new QComboBox(pnl);
    cbPortaImpressao->setObjectName(QStringLiteral("cbPortaImpressao"));
    // Without typing, the current text can only be one of these entries, or empty when none is
    // selected.
    cbPortaImpressao->setEditable(false);
    cbPortaImpressao->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("LPT1"),
                                QStringLiteral("LPT2"), QStringLiteral("LPT3"), QStringLiteral("COM1"),
                                QStringLiteral("COM2"), QStringLiteral("COM3")});
    btnOk = new QPushButton(QStringLiteral("&OK"), pnl);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    lay->addWidget(lblTopoBrinco);
    lay->addWidget(cbPortaImpressao);
    lay->addWidget(btnOk);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TF_Impressora::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    FormShow();
}

void TF_Impressora::FormShow() {
    // Clears the result of an earlier run; 0 is the value of QDialog::Rejected.
    setResult(0);
    cbPortaImpressao->setFocus();
}

void TF_Impressora::btnOkClick() {
    done(QDialog::Accepted);
}

bool B_ImpressoraClick(QString& portaImpressora, QWidget* owner, std::function<void(QWidget*)> preview) {
    TF_Impressora dlg(owner);
    // The button exists only in this case; otherwise btnVisualizar stays null.
    if (preview) {
        dlg.btnVisualizar = new QPushButton(QStringLiteral("&Visualizar Última Etiqueta"), dlg.pnl);
        dlg.btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
        dlg.btnVisualizar->setToolTip(QStringLiteral("Mostra a última etiqueta como será impressa"));
        dlg.pnl->layout()->addWidget(dlg.btnVisualizar);
        // A click or Alt+V shows the label without taking the keyboard from the port list.
        dlg.btnVisualizar->setFocusPolicy(Qt::NoFocus);
        QObject::connect(dlg.btnVisualizar, &QPushButton::clicked, &dlg, [&dlg, preview] {
            // QPointer turns null if the control is destroyed while the preview is open, hence the
            // test before the focus is given back.
            const QPointer<QWidget> antes = dlg.focusWidget();
            preview(&dlg);
            // Back where the operator was (the window system may hand the activation back to
            // some other control, or not at all without a window manager).
            dlg.activateWindow();
            if (antes)
                antes->setFocus(Qt::OtherFocusReason);
        });
    }
    // findText gives -1 for a port outside the list, which leaves the box with no selection. A
    // station on "LPT4" therefore opens with an empty box, and OK without a pick sets its port to
    // an empty text.
    dlg.cbPortaImpressao->setCurrentIndex(dlg.cbPortaImpressao->findText(portaImpressora, Qt::MatchExactly));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    portaImpressora = dlg.cbPortaImpressao->currentText();
    return true;
}

} // namespace pcr1::labels
