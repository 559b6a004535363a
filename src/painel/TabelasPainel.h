#pragma once

#include "painel/PainelDia.h"

#include <QString>
#include <vector>

namespace pcr1::painel {

// The day's tables as the screen, the report and the CSV files show them: one definition each.
Tabela tabelaEstacoes(const PainelDia& p, int minutosSilencio);
Tabela tabelaRitmo(const PainelDia& p); // hour by station
Tabela tabelaLotes(const PainelDia& p);
Tabela tabelaResultados(const PainelDia& p);
Tabela tabelaServico(const PainelDia& p);
Tabela tabelaResumo(const PainelDia& p);

// What the database cannot tell about labels (and why), for the screen and the report.
QStringList notasEtiquetas(const PainelDia& p);
// What is missing from this database, in the plant's words (optional tables, station filter).
QStringList avisos(const PainelDia& p);

struct ArquivoCsv {
    QString nome; // file name without folder
    Tabela tabela;
};
std::vector<ArquivoCsv> arquivosCsv(const PainelDia& p, int minutosSilencio);

// Writes every table into `pasta` (created when missing) in the plant's spreadsheet conventions:
// UTF-8 with a byte-order mark, ";" between fields, "," as the decimal separator, dates
// dd/mm/aaaa hh:mm:ss. Returns the files written; throws pcr1::Error when a file cannot be written.
QStringList gravarCsv(const PainelDia& p, const QString& pasta, int minutosSilencio);
QByteArray textoCsv(const Tabela& t);

} // namespace pcr1::painel
