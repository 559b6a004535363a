#include "station/Identificacao.h"

// Placeholder bodies so the station links; the real ones replace them.

namespace pcr1::station {

QString NormalizarBrinco(StationContext&, const QString& codigo) {
    return codigo.trimmed();
}
void ProcessarBrinco(StationContext&, const QString&) {}
void ProcessarCracha(StationContext&, const QString&) {}
void ValidarDigitacao(StationContext&) {}
QString NormalizarTagRFID(const QString&) {
    return {};
}
void ProcessarTagRFID(StationContext&, const QString&) {}
void ComDataPacketPacket(StationContext&, const QString&) {}
void ComDataPacketRFIDPacket(StationContext&, const QString&) {}
void edtBrincoKeyDown(StationContext&, int&, TShiftState) {}
void edtBrincoChange(StationContext&) {}
void edtBrincoEnter(StationContext&) {}
void edtBrincoExit(StationContext&) {}
void edtCrachaKeyDown(StationContext&, int&, TShiftState) {}
void edtCrachaChange(StationContext&) {}
void edtCrachaEnter(StationContext&) {}
void edtCrachaExit(StationContext&) {}
void edtIdentificadorRFIDEnter(StationContext&) {}
void edtIdentificadorRFIDExit(StationContext&) {}
void edtIdentificadorRFIDKeyDown(StationContext&, int&, TShiftState) {}
void B_PortaClick(StationContext&) {}
void btnLeitorRFIDClick(StationContext&) {}

} // namespace pcr1::station
