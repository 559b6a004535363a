// The station screen's life: construction, events (each drawn once at its end), showing and
// closing, reader packets (kept while a dialog is open) and the library going away. The widgets
// are built in TelaEstacaoConstrucao.cpp, drawn in TelaEstacaoDesenho.cpp, keys are handled in
// TelaEstacaoTeclado.cpp and dialogs opened in TelaEstacaoDialogos.cpp.
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include "platform/Error.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/ui/LeitoresEstacao.h"
#include "station/ui/WidgetsEstacao.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

namespace pcr1::station {

TF_PontoControleRastreabilidade1::TF_PontoControleRastreabilidade1(db::Connection& connection, QWidget* owner)
    : TCF_Single_Form7(owner) {
    m_leitores = new LeitoresEstacao(this, m_porta, [this](int leitor, const QString& pacote) {
        leitor == 2 ? pacoteRFID(pacote) : pacoteLeitor(pacote);
    });
    m_ctx = std::make_unique<StationContext>(connection, m_porta, m_leitores);
    instalarControlador(*m_ctx);
    // Once the event that queued it is drawn, before the next event is taken: the operator sees the
    // answer first, and no key meets the screen in between.
    m_ctx->agendar = [this](std::function<void()> trabalho) {
        if (m_aninhamento > 0) {
            m_depoisDeDesenhar = std::move(trabalho);
            return;
        }
        QTimer::singleShot(0, this, [this, trabalho = std::move(trabalho)] { evento(trabalho); });
    };
    setObjectName(QStringLiteral("F_PontoControleRastreabilidade1"));
    setWindowTitle(QStringLiteral("Ponto de Controle da Rastreabilidade #1"));
    m_ctx->ui.formWidth = kLarguraBase;
    construir();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, this, [this] { evento([this] { TimerLimpaMensagemTimer(*m_ctx); }); });
    FormCreate();
    station::FormCreate(*m_ctx);
    setFixedSize(m_ctx->ui.formWidth, m_ctx->ui.formHeight);
}

TF_PontoControleRastreabilidade1::~TF_PontoControleRastreabilidade1() {
    // The base dialog hides its children after this object's members are gone: a drop-down
    // closing then must not call back.
    for (const char* n : kLookups)
        static_cast<ListaEstacao*>(m_widgets[QString::fromLatin1(n)])->aoFechar = nullptr;
}

void TF_PontoControleRastreabilidade1::desligar() {
    if (m_desligada)
        return;
    m_desligada = true;
    m_timer->stop();
    m_leitores->fechar(1);
    m_leitores->fechar(2);
    m_ctx->aoMudar = nullptr;
    m_ctx->ui.mensagem(QStringLiteral("Biblioteca encerrada: feche esta tela."), cores::vermelho);
    clientArea()->setEnabled(false);
    render();
}

void TF_PontoControleRastreabilidade1::evento(const std::function<void()>& f) {
    if (m_desligada)
        return;
    ++m_aninhamento;
    try {
        f();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        m_ctx->ui.mensagemTecnica(errorMessage(e), cores::vermelho, 11);
    }
    --m_aninhamento;
    if (m_ctx->aoMudar)
        m_ctx->aoMudar();
    // Events handled inside another one (pending events let through by the logic) are drawn
    // with it, once.
    if (m_aninhamento == 0)
        render();
    else
        m_redesenhar = true;
    concluirDepoisDeDesenhar();
}

void TF_PontoControleRastreabilidade1::concluirDepoisDeDesenhar() {
    if (m_aninhamento > 0 || !m_depoisDeDesenhar)
        return;
    const std::function<void()> depois = std::move(m_depoisDeDesenhar);
    m_depoisDeDesenhar = nullptr;
    repaint();
    evento(depois);
}

void TF_PontoControleRastreabilidade1::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    m_abrindo = true;
    evento([this] { FormShow(*m_ctx); });
    m_abrindo = false;
}

void TF_PontoControleRastreabilidade1::closeEvent(QCloseEvent* event) {
    if (m_abrindo) {
        // A close that arrives while the screen is still opening (pending events let through)
        // would hide it before a modal exec starts waiting on it, for ever: close after the show.
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    evento([this] { station::FormClose(*m_ctx); });
    m_mostrado = false;
    TCF_Single_Form7::closeEvent(event);
}

void TF_PontoControleRastreabilidade1::pacoteLeitor(const QString& pacote) {
    if (m_dialogos > 0) {
        m_pacotesPendentes.push_back({1, pacote});
        return;
    }
    evento([this, pacote] { ComDataPacketPacket(*m_ctx, pacote); });
}

void TF_PontoControleRastreabilidade1::pacoteRFID(const QString& pacote) {
    if (m_dialogos > 0) {
        m_pacotesPendentes.push_back({2, pacote});
        return;
    }
    evento([this, pacote] { ComDataPacketRFIDPacket(*m_ctx, pacote); });
}

TF_PontoControleRastreabilidade1::DialogoAberto::DialogoAberto(TF_PontoControleRastreabilidade1& t)
    : tela(t) {
    ++tela.m_dialogos;
}

TF_PontoControleRastreabilidade1::DialogoAberto::~DialogoAberto() {
    // Packets that came while the dialog was open are handled in order once it has closed, after
    // the event that opened it.
    if (--tela.m_dialogos == 0 && !tela.m_pacotesPendentes.empty())
        QTimer::singleShot(0, &tela, [t = &tela] { t->pacotesPendentes(); });
}

void TF_PontoControleRastreabilidade1::pacotesPendentes() {
    while (m_dialogos == 0 && !m_pacotesPendentes.empty()) {
        const auto [leitor, pacote] = m_pacotesPendentes.front();
        m_pacotesPendentes.pop_front();
        leitor == 2 ? pacoteRFID(pacote) : pacoteLeitor(pacote);
    }
}

void TF_PontoControleRastreabilidade1::processarEventos() {
    // Inside an event the screen is drawn once, at its end: keys and packets that arrive
    // meanwhile wait their turn in the queue and then meet the fields and focus as drawn.
    if (m_aninhamento > 0 || m_renderizando)
        return;
    render();
    QCoreApplication::processEvents();
}

} // namespace pcr1::station
