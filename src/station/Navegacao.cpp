#include "station/Navegacao.h"

namespace pcr1::station {

void ExecutarPasso(StationContext&) {}
void FecharListas(StationContext&) {}
void ResetarPaineis(StationContext&) {}
void PintarAnomalias(StationContext&) {}
void HabilitarConfirmacao(StationContext&) {}
void DestacarAtalhos(StationContext&) {}
void ProcessarLeitura(StationContext&, const QString&) {}
void FormKeyDown(StationContext&, int&, TShiftState) {}
void FormKeyPress(StationContext&, QChar&) {}
void TimerLimpaMensagemTimer(StationContext&) {}

} // namespace pcr1::station
