#pragma once

// Classification: sex, age band, breed, species; the key rules common to every lookup.

#include "station/StationContext.h"

#include <QChar>
#include <vector>

namespace pcr1::station {

void CarregarFaixaIdade(StationContext& c);
void ValidarSexo(StationContext& c);
bool ValidarSexoPorGta(StationContext& c);
void ValidarIdade(StationContext& c);
void CapturarRaca(StationContext& c);
void ValidarRaca(StationContext& c);
void DefinirLinhaAbate(StationContext& c);
void CarregarEspecies(StationContext& c);
void CapturarGenero(StationContext& c);
void ValidarIdadeGenero(StationContext& c);
bool IdadeCadastrada(StationContext& c, const QString& codigo);

// Lists loaded when the screen is shown: breeds (Q_Raca into ui.lookups["dblkRaca"]) and the
// age legend (ui["lblLegendaIdade"]; may raise, the caller ignores it).
void CarregarRacas(StationContext& c);
void CarregarLegendaIdade(StationContext& c);

// Activations by the step controller. F5, F6, F7 are called only with an ear tag read.
// F9 is called whenever its container is shown: it makes its own age and ear-tag checks.
void AtivarSexo(StationContext& c);
void AtivarIdade(StationContext& c);
void AtivarRaca(StationContext& c);
void AtivarGenero(StationContext& c);

// Field handlers of edtSexo and edtIdade. KeyPress may change `ch` (QChar() = discarded).
void edtSexoKeyPress(StationContext& c, QChar& ch);
void edtSexoKeyDown(StationContext& c, int& key, TShiftState shift);
void edtSexoEnter(StationContext& c);
void edtSexoExit(StationContext& c);
void edtIdadeKeyPress(StationContext& c, QChar& ch);
void edtIdadeKeyDown(StationContext& c, int& key, TShiftState shift);
void edtIdadeEnter(StationContext& c);
void edtIdadeExit(StationContext& c);

// Common lookup handling for dblkRaca, DBLkGenero, dblkCarimbo, DBLkTipificacao, DBLkQualidade:
// `lookup` is the control name. KeyDown may change `key` (0 = consumed); `ch` is the character
// of the key, when it has one. CloseUp runs when the drop-down closes.
void LookupKeyDown(StationContext& c, const QString& lookup, int& key, QChar ch, TShiftState shift);
void LookupEnter(StationContext& c, const QString& lookup);
void LookupExit(StationContext& c, const QString& lookup);
void LookupCloseUp(StationContext& c, const QString& lookup);

// Helpers shared by the identification and capture units.

// Panel that holds a field (a field takes the focus only while its panel is enabled).
QString painelDoCampo(const QString& campo);
// Resumes the screen-level keys and hands a key pressed in a field to the step controller:
// Enter as "no step", a function key as its own step.
void entregarTecla(StationContext& c, int key);

// Q_Idade: with mes 1 the band holding `meses`, with mes 0 the band of `codigo`; all null when
// none.
struct FaixaIdade {
    Value id, codigo, inicio, fim;
};
FaixaIdade ConsultarIdade(StationContext& c, int mes, const Value& meses, const Value& codigo);
// Q_ValidaIdadeGenero: genders whose species (0: any) admit the band (0: any).
std::vector<Value> GenerosDaIdade(StationContext& c, const Value& idEspecie, const Value& idIdade);
// Rebuilds scratch list 10 with the genders that admit the band (emptied when the band is null).
void RecarregarGenerosDaIdade(StationContext& c, const Value& idFaixa);
// Moves a lookup to the first row whose shown column begins with `texto`, ignoring case;
// returns that row, or -1 (selection unchanged).
int PosicionarPesquisa(LookupState& l, const QString& texto);

} // namespace pcr1::station
