/*
 * Lets the operator pick or type a printer port and keeps it in the port file. Each time the
 * dialog is shown the field is filled from that file, if there is one; OK writes the text back and
 * closes only when the write succeeded. Callers read the port from the file, not from the dialog.
 */
#include "labels/ui/TF_PortaImpressao7.h"

#include "labels/GrfPrinting.h"
#include "library/ModalDoor.h"
#include "platform/Error.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace pcr1::labels {

TF_PortaImpressao7::TF_PortaImpressao7(QWidget* owner) : TCF_Single_Form7(owner) {
    setObjectName(QStringLiteral("TF_PortaImpressao7"));
    setWindowTitle(QStringLiteral("Porta Impressão"));
    B_OK = new QToolButton(ToolBar1);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setText(QStringLiteral("&OK"));
    B_OK->setFixedSize(70, 26);
    ToolButton1 = new QFrame(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFrameShape(QFrame::VLine);
    ToolButton1->setFixedSize(8, 26);
    placeInToolbar(B_OK, 1);
    placeInToolbar(ToolButton1, 2);

    // Wide enough for the toolbar, the port list and the buttons with their whole captions.
    clientArea()->setMinimumWidth(320);
    auto* outer = new QVBoxLayout(clientArea());
    GroupBox1 = new QGroupBox(QStringLiteral("Porta"), clientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(GroupBox1);
    auto* lay = new QVBoxLayout(GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("LPT1"),
                         QStringLiteral("LPT2"), QStringLiteral("LPT3"), QStringLiteral("LPT4"),
                         QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                         QStringLiteral("COM4")});
    // Adding entries to an empty combo box selects the first one. Undoing that keeps "PRN" from
    // looking chosen when there is no port file, so OK then asks for a port.
    ComboBox1->setCurrentIndex(-1);
    lay->addWidget(ComboBox1);
    connect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
}

void TF_PortaImpressao7::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    FormShow();
}

// With no file the field is left as it is. setEditText accepts a port that is not among the
// entries, so one typed earlier shows again.
void TF_PortaImpressao7::FormShow() {
    modal::ModalDoor& prompts = modal::door();
    try {
        if (portFileExists())
            ComboBox1->setEditText(readPortFile());
    } catch (const Error& e) {
        prompts.error(e.message());
    }
}

void TF_PortaImpressao7::B_OKClick() {
    modal::ModalDoor& prompts = modal::door();
    const QString port = ComboBox1->currentText();
    if (port.isEmpty()) {
        prompts.error(QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    // A failed write returns before done, leaving the dialog open with the text still in the field
    // for another try.
    try {
        writePortFile(port);
    } catch (const Error& e) {
        prompts.error(e.message());
        return;
    }
    done(QDialog::Accepted);
}

} // namespace pcr1::labels
