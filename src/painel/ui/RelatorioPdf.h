#pragma once

#include "painel/PainelDia.h"

#include <QString>

namespace pcr1::painel {

// The day as a PDF for the file: the plant and the day in every page's header, page numbers, the
// summary, the charts and the tables. Throws pcr1::Error when the file cannot be written.
void gravarPdf(const PainelDia& p, const QString& caminho, int minutosSilencio);

} // namespace pcr1::painel
