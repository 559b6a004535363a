#pragma once

#include "painel/PainelDia.h"

#include <QColor>

class QChart;
class QBarSet;

namespace pcr1::painel {

// Colours that stay apart for the colour-blind (the Okabe-Ito set) and on a washed-out projector;
// every chart also labels its series, so no figure depends on colour alone.
QColor corSerie(int i);
inline const QColor kCorAceita(0x00, 0x72, 0xB2); // blue
inline const QColor kCorFalha(0xD5, 0x5E, 0x00);  // vermilion
inline const QColor kCorAlerta(0xD5, 0x5E, 0x00);

// Charts of the day, for the window and the report. The caller owns the chart. Each bar set keeps, in
// its "estacao" property, the station it stands for, and the hours shown are in the chart's
// "horas" property (the category index -> hour of the day).
QChart* graficoRitmo(const PainelDia& p);
QChart* graficoResultados(const PainelDia& p);
QChart* graficoServico(const PainelDia& p);
QChart* graficoLotes(const PainelDia& p);

} // namespace pcr1::painel
