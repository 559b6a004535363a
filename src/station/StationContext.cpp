/*
 * Carries out the context operations that must keep several pieces of state in step: field text
 * with its read flags, cached lists with the database session, queued work with the screen's
 * scheduler. Steps and reads pass through the installed controller functions, and a null one
 * raises std::logic_error.
 */
#include "station/StationContext.h"

#include "platform/db/Connection.h"

#include <stdexcept>

namespace pcr1::station {

StationContext::StationContext(db::Connection& connection, modal::ModalDoor& m, PortasLeitores* p)
    : conn(connection), modal(m), portas(p ? *p : m_semPortas) {}

StationContext::ListasLidas& StationContext::listasDaSessao() {
    // A fresh ListasLidas holds session -1. After a reconnection the numbers differ, so lists from
    // the old session are dropped whole before the new number is stored.
    if (listasLidas.sessao != conn.sessionNumber()) {
        listasLidas = ListasLidas{};
        listasLidas.sessao = conn.sessionNumber();
    }
    return listasLidas;
}

void StationContext::setDataAbate(const QDate& d) {
    m_dataAbate = d;
    ui[QStringLiteral("edtDataAbate")].text = d.toString(QStringLiteral("dd/MM/yyyy"));
}

void StationContext::definirTexto(const QString& controle, const QString& texto) {
    auto& ctl = ui[controle];
    // Equal text returns before campoMudou, so setting the same ear tag again keeps leuBrinco.
    if (ctl.text == texto)
        return;
    ctl.text = texto;
    ++ui.revision;
    campoMudou(controle);
}

void StationContext::campoMudou(const QString& controle) {
    if (controle == QLatin1String("edtBrinco"))
        operacaoTela.leuBrinco = false;
    else if (controle == QLatin1String("edtCracha"))
        operacaoTela.leuCracha = false;
}

namespace {

template <typename F> F instalado(F f) {
    if (!f)
        throw std::logic_error("estação: contexto sem controlador de passos (instalarControlador)");
    return f;
}

} // namespace

void StationContext::executarPasso() {
    instalado(controlador.executarPasso)(*this);
}

void StationContext::processarLeitura(const QString& codigo) {
    instalado(controlador.processarLeitura)(*this, codigo);
}

void StationContext::proximoAnimal() {
    instalado(controlador.proximoAnimal)(*this);
}

void StationContext::entregarTecla(int key) {
    ui.keyPreview = true;
    // Enter (13) becomes PassoNenhum (-1), while F3 stays 114.
    operacaoTela.atalhoAcionado = key == VK_RETURN ? PassoNenhum : key;
    executarPasso();
}

void StationContext::adiar(std::function<void()> trabalho) {
    if (!agendar) {
        trabalho();
        return;
    }
    m_adiados.push_back(std::move(trabalho));
    // Only the first entry schedules a run; later ones join the same queue.
    if (m_adiados.size() == 1)
        agendar([this] { concluirAdiados(); });
}

void StationContext::concluirAdiados() {
    // In the order queued; what one queues while running waits for the next call.
    std::vector<std::function<void()>> lista;
    // Swapping empties the queue first, so work queued during the run makes size 1 again and gets
    // its own scheduling.
    lista.swap(m_adiados);
    for (size_t i = 0; i < lista.size(); ++i) {
        try {
            lista[i]();
        } catch (...) {
            // The rest still runs before the operator goes on; the first error is reported.
            for (size_t k = i + 1; k < lista.size(); ++k)
                try {
                    lista[k]();
                } catch (...) {
                }
            throw;
        }
    }
}

void StationContext::processarEventos() {
    if (aoMudar)
        aoMudar();
    modal.letPendingEventsRun();
}

} // namespace pcr1::station
