#pragma once

// Identification of the animal: ear tag, badge, RFID identifier, and the handlers of their
// fields and reader packets.

#include "station/StationContext.h"

namespace pcr1::station {

// Ear-tag text to process; changes the code only at step 113. May raise SilentAbort (ambiguous
// short number, after the notice).
QString NormalizarBrinco(StationContext& c, const QString& codigo);
void ProcessarBrinco(StationContext& c, const QString& texto);
void ProcessarCracha(StationContext& c, const QString& texto);
void ValidarDigitacao(StationContext& c);
QString NormalizarTagRFID(const QString& texto);
void ProcessarTagRFID(StationContext& c, const QString& pacote);

// Reader packets.
void ComDataPacketPacket(StationContext& c, const QString& pacote);
void ComDataPacketRFIDPacket(StationContext& c, const QString& pacote);

// Field handlers. KeyDown may change `key` (0 = consumed). Change runs after the field's text
// (ui["edtBrinco"].text) was updated, by the operator or by definirTexto().
void edtBrincoKeyDown(StationContext& c, int& key, TShiftState shift);
void edtBrincoChange(StationContext& c);
void edtBrincoEnter(StationContext& c);
void edtBrincoExit(StationContext& c);
void edtCrachaKeyDown(StationContext& c, int& key, TShiftState shift);
void edtCrachaChange(StationContext& c);
void edtCrachaEnter(StationContext& c);
void edtCrachaExit(StationContext& c);
void edtIdentificadorRFIDEnter(StationContext& c);
void edtIdentificadorRFIDExit(StationContext& c);
void edtIdentificadorRFIDKeyDown(StationContext& c, int& key, TShiftState shift);

// Toolbar buttons "Leitor CodBar" and "Leitor RFID".
void B_PortaClick(StationContext& c);
void btnLeitorRFIDClick(StationContext& c);

} // namespace pcr1::station
