// What the screen opens over itself, all through the modal door: what its logic asks (lot search,
// notices, input boxes, the reader ports' settings) and the toolbar's dialogs.
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include "labels/ui/TF_ImpressaoGRF7.h"
#include "labels/ui/TF_Impressora.h"
#include "station/Identificacao.h"
#include "station/SlaughterLabel.h"
#include "station/ui/EtiquetaVisualizada.h"

#include <QToolButton>

namespace pcr1::station {

// The named guard lives until the next door's call returns, so it spans the whole time the notice
// is up; an unnamed temporary would be gone before the dialog opened. The other forwards below
// that can open a dialog follow the same pattern.
void TF_PontoControleRastreabilidade1::PortaDaTela::notice(const QString& text, int fontSize, bool sound) {
    const DialogoAberto aberto(tela);
    next().notice(text, fontSize, sound);
}

modal::Button TF_PontoControleRastreabilidade1::PortaDaTela::message(modal::Icon icon, const QString& title,
                                                                     const QString& text,
                                                                     modal::Buttons buttons,
                                                                     modal::Button defaultButton) {
    const DialogoAberto aberto(tela);
    // The answer is taken from the next door before `aberto` is destroyed, so the guard still
    // covers the box while the operator decides.
    return next().message(icon, title, text, buttons, defaultButton);
}

QString TF_PontoControleRastreabilidade1::PortaDaTela::input(const QString& title, const QString& prompt,
                                                             const QString& fallback) {
    const DialogoAberto aberto(tela);
    return next().input(title, prompt, fallback);
}

std::optional<int> TF_PontoControleRastreabilidade1::PortaDaTela::chooseRow(const modal::RowChoice& choice) {
    const DialogoAberto aberto(tela);
    return next().chooseRow(choice);
}

bool TF_PontoControleRastreabilidade1::PortaDaTela::show(const modal::DialogRequest& request) {
    const DialogoAberto aberto(tela);
    return next().show(request);
}

// Goes to the screen itself, not to next(), and takes no DialogoAberto: nothing is opened here.
void TF_PontoControleRastreabilidade1::PortaDaTela::letPendingEventsRun() {
    tela.processarEventos();
}

// Needs the buttons already stored in m_widgets under these names, and of type QToolButton, since
// static_cast checks nothing. Call it once: a second call would connect each lambda again and run
// its handler twice per click.
void TF_PontoControleRastreabilidade1::ligarFerramentas() {
    m_widgets[QStringLiteral("B_SegundaVia")]->setToolTip(QStringLiteral("Emitir segunda Via"));
    m_widgets[QStringLiteral("B_UltimaEtiqueta")]->setToolTip(QStringLiteral("Emitir Última Etiqueta"));
    m_widgets[QStringLiteral("B_CarregarGRF")]->setToolTip(QStringLiteral("Carregar Arquivos GRF"));
    // As with keys and focus changes, the handler runs inside evento() rather than straight from
    // the signal. Passing `this` as context drops the connection when the screen is destroyed.
    connect(static_cast<QToolButton*>(m_widgets[QStringLiteral("B_Porta")]), &QToolButton::clicked, this,
            [this] { evento([this] { B_PortaClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[QStringLiteral("btnLeitorRFID")]), &QToolButton::clicked,
            this, [this] { evento([this] { btnLeitorRFIDClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[QStringLiteral("B_SegundaVia")]), &QToolButton::clicked, this,
            [this] { evento([this] { B_SegundaViaClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[QStringLiteral("B_UltimaEtiqueta")]), &QToolButton::clicked,
            this, [this] { evento([this] { B_UltimaEtiquetaClick(*m_ctx); }); });
    connect(static_cast<QToolButton*>(m_widgets[QStringLiteral("B_Impressora")]), &QToolButton::clicked, this,
            [this] {
                // Two wrappers with different jobs: evento() surrounds the click, and the door
                // receives the dialog as a callable inside a titled request, so the door decides
                // when it runs.
                evento([this] {
                    m_porta.show({QStringLiteral("Configurações de Impressão"), [this] {
                                      // The printer dialog's own result becomes the callable's
                                      // answer. The preview's owner comes from whoever calls back,
                                      // so it can be a window other than this screen.
                                      return labels::B_ImpressoraClick(
                                          m_ctx->Parametros.portaImpressora, this,
                                          [this](QWidget* owner) { VerUltimaEtiqueta(*m_ctx, owner); });
                                  }});
                });
            });
    connect(static_cast<QToolButton*>(m_widgets[QStringLiteral("B_CarregarGRF")]), &QToolButton::clicked,
            this, [this] {
                evento([this] {
                    m_porta.show({QStringLiteral("Impressão Etiquetas GRF"), [this] {
                                      // The request's callable must return a bool and this call's
                                      // outcome is not used, hence the fixed true.
                                      labels::B_CarregarGRFClick(m_ctx->conn, m_ctx->FLayout_EXP_GRF, this);
                                      return true;
                                  }});
                });
            });
}

} // namespace pcr1::station
