#pragma once

#include "painel/PainelDia.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace pcr1::painel {

// Reads the day on a thread of its own, so the window never waits for the database. The thread owns
// the one connection the panel uses (a server driver's connection lives on the thread that opened
// it); the window asks and gets its answer back as a queued call.
class AtualizadorPainel : public QObject {
    Q_OBJECT
public:
    // Opens a new connection on the calling thread (the reading thread); throws pcr1::Error.
    using Abertura = std::function<std::unique_ptr<db::Connection>()>;

    explicit AtualizadorPainel(Abertura abertura, QObject* parent = nullptr);
    ~AtualizadorPainel() override;

    // One refresh; ignored while one is under way (the next tick asks again).
    void atualizar(const FiltroPainel& filtro);
    // The rows behind a figure.
    void detalhar(const FiltroPainel& filtro, const Detalhe& pedido);
    bool ocupado() const { return m_ocupado; }
    // Statements and round trips of the last refresh.
    long long idasUltimaLeitura() const { return m_idas; }

signals:
    void lido(std::shared_ptr<const pcr1::painel::PainelDia> painel);
    void falhou(const QString& mensagem);
    void detalhado(const pcr1::painel::Tabela& tabela);
    void detalheFalhou(const QString& mensagem);

private:
    struct Leitura; // lives on the reading thread
    Abertura m_abertura;
    QThread m_thread;
    QObject* m_noThread = nullptr; // context object that lives on m_thread
    std::shared_ptr<Leitura> m_leitura;
    bool m_ocupado = false;
    long long m_idas = 0;
};

} // namespace pcr1::painel
