#pragma once

#include "integration/JsonText.h"
#include "platform/db/Query.h"

#include <QString>
#include <utility>
#include <vector>

namespace pcr1::integration {

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One mapping entry: which result-set column becomes which JSON member, and how.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI,
                     TJSONTipoCampo ATipoDoCampoJSon)
        : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI),
          FTipoDoCampoJSON(ATipoDoCampoJSon) {}

    const QString& NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void setNomeColunaDataSet(const QString& v) { FNomeColunaDataSet = v; }
    const QString& NomeColunaAPI() const { return FNomeColunaAPI; }
    void setNomeColunaAPI(const QString& v) { FNomeColunaAPI = v; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void setTipoDoCampoJSON(TJSONTipoCampo v) { FTipoDoCampoJSON = v; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

// An ordered list of (column name, entry); the order is the order of the JSON members.
using TMapaJSON = std::vector<std::pair<QString, TDeDadosParaJSON>>;

// The lists of every operation. Built once, never changed.
const TMapaJSON& MapaEscalaAbate();
const TMapaJSON& MapaNotasFiscais();
const TMapaJSON& MapaClassificacaoAbate();
const TMapaJSON& MapaAtualizaPesoResgate();
const TMapaJSON& MapaAtualizaPeso();
const TMapaJSON& MapaCancelaPeso();
const TMapaJSON& MapaCorrelacionamento();
const TMapaJSON& MapaCodigoBarras();

// The current row as a JSON object (the null forms on an empty result set). With
// AIncluiNotas, "notas_fiscais" is appended holding ANotas parsed as a JSON array.
JsonValue GeraObjeto(const db::Query& ADataSet, const TMapaJSON& AMapa, const QString& ANotas = QString(),
                     bool AIncluiNotas = false);
// Text of GeraObjeto; empty without a result set.
QString GeraJSONObjeto(const db::Query* ADataSet, const TMapaJSON& AMapa, const QString& ANotas = QString(),
                       bool AIncluiNotas = false);
// One object per row, from the first to the end; leaves the result set past its last row.
QString GeraJSONArray(db::Query* ADataSet, const TMapaJSON& AMapa);

// "in_dt_abate=...&in_nr_sequencial=...&in_nr_lote_abate=...&in_nr_lado=..." from a barcode
// request object, values in plain text and not percent-encoded (the service reads them so).
QString MontaParametrosCodigoBarras(const JsonValue& AObjeto);
// The plain text of a member's value: strings bare, numbers in decimal, null as "null".
QString plainText(const JsonValue& v);
// The member of an object by name, or a null value.
JsonValue memberOf(const JsonValue& AObjeto, const QString& name);

// The slaughter schedule body: every schedule row with the array of all invoice rows, with its
// escapes turned back into characters, between brackets; empty when there is no schedule row.
QString MontaCorpoEscalaAbate(db::Query* AEscala, db::Query* ANotas);

} // namespace pcr1::integration
