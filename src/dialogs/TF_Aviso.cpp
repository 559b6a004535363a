/*
 * Shows a modal notice with a message, up to three answer buttons and an optional sound.
 * ExibeAviso cleans the text, sets up a fresh dialog with just the OK button and blocks in exec()
 * until it is closed. On the way in, showEvent calls FormShow, which plays the sound if asked and
 * focuses OK; on the way out, the clicked button stores its code in resposta and ends the dialog
 * with it.
 */
#include "dialogs/TF_Aviso.h"

#include "library/LibrarySettings.h"
#include "library/ModalDoor.h"
#include "library/U_VEXOR7.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace pcr1 {

namespace {
QPushButton* noticeButton(QWidget* parent, const QString& name, const QString& caption, int left) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // The buttons share one row and size, so the caller gives just the left edge: 86, 245 and 404
    // with a width of 138 leave gaps of 21 pixels.
    b->setGeometry(left, 183, 138, 28);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(19);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, Qt::black);
    b->setPalette(p);
    return b;
}
} // namespace

TF_Aviso::TF_Aviso(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(605, 222);

    pnlAviso = new QFrame(this);
    pnlAviso->setObjectName(QStringLiteral("pnlAviso"));
    pnlAviso->setGeometry(0, 0, 605, 222);
    pnlAviso->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlAviso->setLineWidth(4);
    QFont pf(QStringLiteral("Microsoft Sans Serif"));
    pf.setPixelSize(27);
    pf.setBold(true);
    pnlAviso->setFont(pf);
    QPalette pp = pnlAviso->palette();
    // The label inherits this colour from the panel; the buttons set their own ButtonText and stay
    // black.
    pp.setColor(QPalette::WindowText, QColor(191, 0, 0));
    pnlAviso->setPalette(pp);

    btnOk = noticeButton(pnlAviso, QStringLiteral("btnOk"), QStringLiteral("OK"), 245);
    PlayerErro = LibrarySettings::soundFile();

    lblAviso = new QLabel(pnlAviso);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setAlignment(Qt::AlignCenter);
    lblAviso->setWordWrap(true);
    lblAviso->setGeometry(8, 8, 589, 170);

    btnSim = noticeButton(pnlAviso, QStringLiteral("btnSim"), QStringLiteral("Sim"), 86);
    btnNao = noticeButton(pnlAviso, QStringLiteral("btnNao"), QStringLiteral("Não"), 404);

    // OK first in tab order.
    setTabOrder(btnOk, btnSim);
    setTabOrder(btnSim, btnNao);
    btnOk->setDefault(true);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnSim, &QPushButton::clicked, this, [this] { btnSimClick(); });
    connect(btnNao, &QPushButton::clicked, this, [this] { btnNaoClick(); });
}

// Passing the code to done() makes exec() return the same number. Closing with Esc runs no button
// handler, so resposta keeps its initial 0.
void TF_Aviso::btnOkClick() {
    resposta = 1;
    done(resposta);
}
void TF_Aviso::btnSimClick() {
    resposta = 6;
    done(resposta);
}
void TF_Aviso::btnNaoClick() {
    resposta = 7;
    done(resposta);
}

void TF_Aviso::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TF_Aviso::FormShow() {
    if (DisparaSomErro)
        TocaSomErro();
    btnOk->setFocus();
    // Handles pending events while still inside showEvent, so their handlers can run before the
    // show has finished.
    QCoreApplication::processEvents();
}

void TF_Aviso::TocaSomErro() {
    // This runs inside a Qt event handler, which an exception must not leave. If the sound fails,
    // the notice still appears, just silently.
    try {
        if (!PlayerErro.isEmpty() && QFileInfo::exists(PlayerErro)) {
            // A file that cannot be played still gets the operator's attention.
            if (!modal::door().playSound(PlayerErro))
                modal::door().beep();
        } else {
            modal::door().beep();
        }
    } catch (...) {
    }
}

QString noticeText(const QString& mensagem) {
    QString t = trimControls(mensagem);
    // CR LF has to go first: "A\r\nB" becomes "A\nB", while replacing the single CR first would
    // give two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void ExibeAviso(const QString& Mensagem, int TamanhoFonte, bool DisparaSom) {
    const QString text = noticeText(Mensagem);
    // Owned by the application (no parent), released when closed, also on error.
    auto aviso = std::make_unique<TF_Aviso>(nullptr);
    // Starts from the bold font inherited from the panel; the point size replaces its 27 pixels. A
    // size of zero or less falls back to 15 points.
    QFont f = aviso->lblAviso->font();
    f.setPointSize(TamanhoFonte > 0 ? TamanhoFonte : 15);
    aviso->lblAviso->setFont(f);
    aviso->lblAviso->setText(text);
    aviso->DisparaSomErro = DisparaSom;
    aviso->btnSim->hide();
    aviso->btnOk->show();
    aviso->btnNao->hide();
    aviso->exec();
}

} // namespace pcr1
