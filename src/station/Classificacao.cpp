#include "station/Classificacao.h"

// Placeholder bodies so the station links; the real ones replace them.

namespace pcr1::station {

void CarregarFaixaIdade(StationContext&) {}
void ValidarSexo(StationContext&) {}
bool ValidarSexoPorGta(StationContext&) {
    return false;
}
void ValidarIdade(StationContext&) {}
void CapturarRaca(StationContext&) {}
void ValidarRaca(StationContext&) {}
void DefinirLinhaAbate(StationContext&) {}
void CarregarEspecies(StationContext&) {}
void CapturarGenero(StationContext&) {}
void ValidarIdadeGenero(StationContext&) {}
bool IdadeCadastrada(StationContext&, const QString&) {
    return false;
}
void CarregarRacas(StationContext&) {}
void CarregarLegendaIdade(StationContext&) {}
void AtivarSexo(StationContext&) {}
void AtivarIdade(StationContext&) {}
void AtivarRaca(StationContext&) {}
void AtivarGenero(StationContext&) {}
void edtSexoKeyPress(StationContext&, QChar&) {}
void edtSexoKeyDown(StationContext&, int&, TShiftState) {}
void edtSexoEnter(StationContext&) {}
void edtSexoExit(StationContext&) {}
void edtIdadeKeyPress(StationContext&, QChar&) {}
void edtIdadeKeyDown(StationContext&, int&, TShiftState) {}
void edtIdadeEnter(StationContext&) {}
void edtIdadeExit(StationContext&) {}
void LookupKeyDown(StationContext&, const QString&, int&, QChar, TShiftState) {}
void LookupEnter(StationContext&, const QString&) {}
void LookupExit(StationContext&, const QString&) {}
void LookupCloseUp(StationContext&, const QString&) {}

} // namespace pcr1::station
