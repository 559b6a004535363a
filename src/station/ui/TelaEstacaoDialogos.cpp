// What the screen opens over itself: the modal door's answers (scripted mode and tests), the
// lot search, notices, input boxes, the reader ports and the toolbar's dialogs.
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include "dialogs/ModalSeam.h"
#include "dialogs/TF_Aviso.h"
#include "labels/ui/TF_ImpressaoGRF7.h"
#include "labels/ui/TF_Impressora.h"
#include "platform/db/Query.h"
#include "station/Identificacao.h"
#include "station/SlaughterLabel.h"
#include "station/ui/EtiquetaVisualizada.h"
#include "station/ui/LeitoresEstacao.h"
#include "station/ui/TF_PontoControlePesquisaLote.h"

#include <QInputDialog>
#include <QToolButton>

namespace pcr1::station {

std::optional<QString> TF_PontoControleRastreabilidade1::proximaResposta(const QString& oQue) {
    if (!m_respostas.scripted)
        return std::nullopt;
    if (m_respostas.fila.empty() && m_respostas.lerAdiante) {
        if (auto r = m_respostas.lerAdiante())
            return r;
    }
    if (m_respostas.fila.empty()) {
        m_respostas.falhas << (oQue + QStringLiteral(" aberto sem resposta"));
        return QStringLiteral("cancel");
    }
    const QString r = m_respostas.fila.front();
    m_respostas.fila.pop_front();
    return r;
}

std::optional<int> TF_PontoControleRastreabilidade1::pesquisaLote(db::Query& q) {
    const DialogoAberto aberto(*this);
    if (auto r = proximaResposta(QStringLiteral("Pesquisa Lote"))) {
        if (r->startsWith(QLatin1String("row ")))
            return r->mid(4).trimmed().toInt() - 1;
        if (*r == QLatin1String("ok"))
            return q.isEmpty() ? -1 : 0;
        return std::nullopt;
    }
    TF_PontoControlePesquisaLote dlg(q, this);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return q.isEmpty() ? -1 : dlg.linhaAtual();
}

void TF_PontoControleRastreabilidade1::exibeAviso(const QString& texto, int fontSize, bool som) {
    const DialogoAberto aberto(*this);
    if (m_respostas.scripted) // what a script or test saw; a working day keeps none of it
        m_respostas.avisos << texto;
    // A script that answers through the modal door sees the notice there.
    if (m_respostas.scripted && !dialogs::noticeHandler()) {
        proximaResposta(QStringLiteral("Aviso"));
        return;
    }
    ExibeAviso(texto, fontSize, som);
}

QString TF_PontoControleRastreabilidade1::inputBox(const QString& titulo, const QString& prompt,
                                                   const QString& padrao) {
    const DialogoAberto aberto(*this);
    if (auto r = proximaResposta(titulo))
        return *r == QLatin1String("cancel") ? padrao : *r;
    bool ok = false;
    const QString t = QInputDialog::getText(this, titulo, prompt, QLineEdit::Normal, padrao, &ok);
    return ok ? t : padrao;
}

bool TF_PontoControleRastreabilidade1::dialogoPorta(int leitor) {
    const DialogoAberto aberto(*this);
    if (auto r = proximaResposta(QStringLiteral("Porta")))
        return *r == QLatin1String("ok");
    return m_leitores->configurar(leitor);
}

TParametrizacaoPerifericoEstacao
TF_PontoControleRastreabilidade1::perifericos(db::Connection& conn, int empresa, const QString& estacao) {
    return m_leitores->ler(conn, empresa, estacao);
}

void TF_PontoControleRastreabilidade1::abrirPortaLeitor(int leitor, const TParametrizacaoPerifericoEstacao&) {
    m_leitores->abrir(leitor == 2 ? 2 : 1);
}

void TF_PontoControleRastreabilidade1::fecharPortaLeitor(int leitor) {
    m_leitores->fechar(leitor == 2 ? 2 : 1);
}

bool TF_PontoControleRastreabilidade1::portaLeitorAberta(int leitor) const {
    return m_leitores->aberta(leitor == 2 ? 2 : 1);
}

void TF_PontoControleRastreabilidade1::ligarFerramentas() {
    m_widgets[QStringLiteral("B_SegundaVia")]->setToolTip(QStringLiteral("Emitir segunda Via"));
    m_widgets[QStringLiteral("B_UltimaEtiqueta")]->setToolTip(QStringLiteral("Emitir Última Etiqueta"));
    m_widgets[QStringLiteral("B_CarregarGRF")]->setToolTip(QStringLiteral("Carregar Arquivos GRF"));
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
                evento([this] {
                    const DialogoAberto aberto(*this);
                    labels::B_ImpressoraClick(m_ctx->Parametros.portaImpressora, this,
                                              [this](QWidget* owner) { VerUltimaEtiqueta(*m_ctx, owner); });
                });
            });
    connect(static_cast<QToolButton*>(m_widgets[QStringLiteral("B_CarregarGRF")]), &QToolButton::clicked,
            this, [this] {
                evento([this] {
                    const DialogoAberto aberto(*this);
                    labels::B_CarregarGRFClick(m_ctx->conn, m_ctx->FLayout_EXP_GRF, this);
                });
            });
}

} // namespace pcr1::station
