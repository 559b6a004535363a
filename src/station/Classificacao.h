#pragma once

// Classification: sex, age band, breed, species.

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
// The slaughter line of the breed `raca` (an expression of the statement it goes in; null: no
// breed): the breed's line, else the default line. DefinirLinhaAbate asks for it on its own when
// the breed's line was not read with the ear tag (LinhaDaRacaLida).
QString LinhaDaRacaSql(const QString& raca);
void LinhaDaRacaLida(StationContext& c, const Value& raca, const Value& linha);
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

// The disqualification mode of the station is the automatic one (2).
bool modoAutomatico(const StationContext& c);

// Q_Idade: with mes 1 the band holding `meses`, with mes 0 the band of `codigo`; all null when
// none.
struct FaixaIdade {
    Value id, codigo, inicio, fim;
};
FaixaIdade ConsultarIdade(StationContext& c, int mes, const Value& meses, const Value& codigo);
// Q_Idade by the document's months; the band of the found band's code is kept for the animal.
FaixaIdade ConsultarIdadeDoDocumento(StationContext& c, const Value& meses);
// The bands of a number of months as FaixasDosMesesSql lists them (the months an expression of the
// statement it goes in), those holding the months first, each list by its first month; kept per
// session and lot choice, so that ConsultarIdadeDoDocumento answers from them.
QString FaixasDosMesesSql(const QString& meses);
struct FaixaDosMeses {
    bool porMeses; // holds the months; otherwise shares a code with a band that does
    Value id, codigo, inicio, fim;
};
void FaixasDosMesesLidas(StationContext& c, const Value& meses, const std::vector<FaixaDosMeses>& faixas);
// Q_ValidaIdadeGenero: genders whose species (0: any) admit the band (0: any).
std::vector<Value> GenerosDaIdade(StationContext& c, const Value& idEspecie, const Value& idIdade);
// Rebuilds scratch list 10 with the genders that admit the band (emptied when the band is null).
void RecarregarGenerosDaIdade(StationContext& c, const Value& idFaixa);

} // namespace pcr1::station
