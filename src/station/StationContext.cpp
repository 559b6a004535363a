#include "station/StationContext.h"

namespace pcr1::station {

StationContext::StationContext(db::Connection& connection, StationModal& m) : conn(connection), modal(m) {}

void StationContext::setDataAbate(const QDate& d) {
    m_dataAbate = d;
    ui[QStringLiteral("edtDataAbate")].text = d.toString(QStringLiteral("dd/MM/yyyy"));
}

void StationContext::definirTexto(const QString& controle, const QString& texto) {
    auto& ctl = ui[controle];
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

void StationContext::processarEventos() {
    if (aoMudar)
        aoMudar();
    modal.processarEventos();
}

} // namespace pcr1::station
