#pragma once

// Station parameters, layout by parameters, clearing of the animal, and the screen's
// creation, show and close.

#include "station/StationContext.h"

namespace pcr1::station {

void CarregarParametros(StationContext& c);
void AjustarLayoutParametros(StationContext& c);
void ExibirQuadroSequencias(StationContext& c);
void LimparAnimal(StationContext& c);
void LimparTagRFID(StationContext& c);
void DesmarcarDesclassificacoes(StationContext& c);
// One unchecked item per disqualification motive, its text the motive's SIGLA.
void ReconstruirListaDesclassificacao(StationContext& c);

void FormCreate(StationContext& c);
void FormShow(StationContext& c);
void FormClose(StationContext& c);

} // namespace pcr1::station

namespace pcr1::station {

// Design geometry of the parts the parameters rearrange (pixels).
struct LayoutPadrao {
    int racaLeft = 8;
    int atalhoWidth = 44;
    int generoContainerLeft = 8;
    int generoContainerWidth = 440;
    int carimboContainerLeft = 452;
    int carimboContainerWidth = 440;
    int crachaWidth = 250;
};
const LayoutPadrao& layoutPadrao();
void aplicarLayoutPadrao(StationUi& ui);

// Clears the fields of the animal shown when the last ear tag was not an identification code.
void limparCamposClassificacao(StationContext& c, bool comBrinco);
void abrirTestaMetodo(StationContext& c);
void atualizarLampadas(StationContext& c);

} // namespace pcr1::station
