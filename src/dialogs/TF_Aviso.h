#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace pcr1 {

// The blocking notice: a large red message, an OK button and, on request, the error sound.
class TF_Aviso : public QDialog {
    Q_OBJECT
public:
    explicit TF_Aviso(QWidget* owner = nullptr);

    QFrame* pnlAviso = nullptr;
    QPushButton* btnOk = nullptr;
    // The error sound's file (from the library settings; empty: none).
    QString PlayerErro;
    QLabel* lblAviso = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;
    int resposta = 0;            // 1 OK, 6 Yes, 7 No
    bool DisparaSomErro = false; // play the error sound when shown

    void btnOkClick();
    void btnSimClick();
    void btnNaoClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void TocaSomErro();
};

// The notice text as shown: leading and trailing blanks and control characters removed, inner
// line breaks (CR, LF or CR LF) kept as line breaks.
QString noticeText(const QString& mensagem);

// Shows a blocking notice with an OK button on the screen (the modal door's widget notice).
void ExibeAviso(const QString& Mensagem, int TamanhoFonte, bool DisparaSom);

} // namespace pcr1
