#include "station/StationContext.h"

#include "station/Identificacao.h"
#include "station/Registro.h"

namespace pcr1::station {

StationContext::StationContext(db::Connection& connection, StationModal& m) : conn(connection), modal(m) {
    imprimirEtiqueta = ImprimirEtiquetaAbate;
}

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
    if (controle == QLatin1String("edtBrinco"))
        edtBrincoChange(*this);
    else if (controle == QLatin1String("edtCracha"))
        edtCrachaChange(*this);
}

void StationContext::processarEventos() {
    if (aoMudar)
        aoMudar();
    modal.processarEventos();
}

} // namespace pcr1::station
