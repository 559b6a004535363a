/*
 * Runs the panel's database reading on a worker thread and hands the results back as signals on
 * the object's own thread. Requests are posted to m_noThread, which lives on the worker, so they
 * run one at a time and in order over the connection kept in Leitura. Each request opens that
 * connection if needed, reads, and posts its reply to the owner; a failure drops the connection.
 */
#include "painel/ui/AtualizadorPainel.h"

#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"

#include <QPointer>

namespace pcr1::painel {

// Used only from code running on the reading thread, so it needs no lock. The reader is declared
// after the connection it refers to and is therefore destroyed first.
struct AtualizadorPainel::Leitura {
    std::unique_ptr<db::Connection> conexao;
    std::unique_ptr<LeitorPainel> leitor;

    LeitorPainel& pronto(const Abertura& abrir) {
        if (!conexao || !conexao->isOpen()) {
            // The reader goes before the assignment below destroys the old connection. If abrir
            // throws, no reader is left and the next call tries to open again.
            leitor.reset();
            conexao = abrir();
            leitor = std::make_unique<LeitorPainel>(*conexao);
        }
        return *leitor;
    }
    // After a failure the next request starts on a fresh connection.
    void descartar() noexcept {
        leitor.reset();
        // The function is noexcept, so an exception escaping from close on a broken connection
        // would end the program.
        try {
            if (conexao)
                conexao->close();
        } catch (...) {
        }
        conexao.reset();
    }
};

AtualizadorPainel::AtualizadorPainel(Abertura abertura, QObject* parent)
    : QObject(parent), m_abertura(std::move(abertura)), m_leitura(std::make_shared<Leitura>()) {
    qRegisterMetaType<std::shared_ptr<const PainelDia>>();
    qRegisterMetaType<Tabela>();
    // Created without a parent because Qt does not move an object that has one to another thread;
    // the finished signal deletes it instead.
    m_noThread = new QObject;
    m_noThread->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_noThread, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("painel-leitura"));
    m_thread.start();
}

AtualizadorPainel::~AtualizadorPainel() {
    // The connection closes on the thread that opened it.
    auto leitura = m_leitura;
    // The blocking call waits behind requests already queued, then closes the connection. It would
    // deadlock if this destructor ran on the reading thread itself.
    QMetaObject::invokeMethod(
        m_noThread, [leitura] { leitura->descartar(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void AtualizadorPainel::atualizar(const FiltroPainel& filtro) {
    // A refresh asked for while another is pending is dropped, not queued; the reply clears the
    // flag.
    if (m_ocupado)
        return;
    m_ocupado = true;
    auto leitura = m_leitura;
    const Abertura abrir = m_abertura;
    AtualizadorPainel* self = this; // still alive: the destructor drains the reading thread first
    QPointer<AtualizadorPainel> eu(this);
    QMetaObject::invokeMethod(m_noThread, [leitura, abrir, filtro, self, eu] {
        std::shared_ptr<const PainelDia> painel;
        QString erro;
        long long idas = 0;
        try {
            LeitorPainel& leitor = leitura->pronto(abrir);
            // Sampled after pronto, so opening the connection is not counted: 120 before and 131
            // after gives 11.
            const long long antes = leitura->conexao->stats().roundTrips;
            painel = std::make_shared<const PainelDia>(leitor.ler(filtro, Clock::localNow()));
            idas = leitura->conexao->stats().roundTrips - antes;
        } catch (const std::exception& e) {
            erro = errorMessage(e);
            leitura->descartar();
        }
        QMetaObject::invokeMethod(
            self,
            [eu, painel, erro, idas] {
                if (!eu)
                    return;
                // Cleared before the signals, so a slot may ask for another refresh at once.
                eu->m_ocupado = false;
                if (painel) {
                    eu->m_idas = idas;
                    emit eu->lido(painel);
                } else {
                    emit eu->falhou(erro);
                }
            },
            Qt::QueuedConnection);
    });
}

// Does not consult m_ocupado: details queue behind a running refresh and share its connection.
void AtualizadorPainel::detalhar(const FiltroPainel& filtro, const Detalhe& pedido) {
    auto leitura = m_leitura;
    const Abertura abrir = m_abertura;
    AtualizadorPainel* self = this;
    QPointer<AtualizadorPainel> eu(this);
    QMetaObject::invokeMethod(m_noThread, [leitura, abrir, filtro, pedido, self, eu] {
        // Empty means failure, which keeps it distinct from a successful read with no rows.
        std::optional<Tabela> tabela;
        QString erro;
        try {
            tabela = leitura->pronto(abrir).detalhe(filtro, pedido);
        } catch (const std::exception& e) {
            erro = errorMessage(e);
            leitura->descartar();
        }
        QMetaObject::invokeMethod(
            self,
            [eu, tabela, erro] {
                if (!eu)
                    return;
                if (tabela)
                    emit eu->detalhado(*tabela);
                else
                    emit eu->detalheFalhou(erro);
            },
            Qt::QueuedConnection);
    });
}

} // namespace pcr1::painel
