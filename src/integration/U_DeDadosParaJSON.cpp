/*
 * Turns result-set rows into the JSON text sent to the service. Each mapping list pairs a column
 * with a JSON member and a type; GeraObjeto walks one list over the current row and memberValue
 * converts each cell, so the list alone decides member names, order and form. GeraJSONObjeto and
 * GeraJSONArray wrap that for one row or a whole result set, and MontaCorpoEscalaAbate nests the
 * invoice array in each schedule row. MontaParametrosCodigoBarras goes the other way, reading
 * members back out of a built object for a query string. A value that cannot be converted raises
 * an Error instead of being sent in another form.
 */
#include "integration/U_DeDadosParaJSON.h"

#include "integration/U_FMXUtils.h"
#include "platform/Error.h"

#include <cmath>
#include <limits>

namespace pcr1::integration {

namespace {

using T = TJSONTipoCampo;

// Keys each entry by its column name. Entries without a column share the same blank key, which a
// vector allows and a real map would collapse into one; GeraObjeto therefore reads the entry and
// ignores the key.
TMapaJSON build(std::initializer_list<TDeDadosParaJSON> entries) {
    TMapaJSON m;
    m.reserve(entries.size());
    for (const auto& e : entries)
        m.emplace_back(e.NomeColunaDataSet(), e);
    return m;
}

// Marks a member that has no source column. memberValue never looks this name up and writes the
// type's default instead, so the member is still present in the JSON.
const QString kBlank = QStringLiteral(" ");

// Raises the message the operator reads, quoting the offending value, as in 'abc' não é um valor
// inteiro válido. It never returns, so callers need no branch after it.
[[noreturn]] void notA(const char* what, const Value& v) {
    throw Error(QStringLiteral("'%1' não é um valor %2 válido").arg(v.toString(), QLatin1String(what)));
}

// Numbers held as text convert when they read as numbers; anything else is a conversion error.
double asFloat(const Value& v) {
    // A null counts as zero, so an unfilled amount still produces a number. Blank text is
    // different: it does not read as a number and raises.
    if (v.isNull())
        return 0;
    if (v.isText()) {
        QString t = v.toString().trimmed();
        // Accepts the decimal comma: "12,5" becomes "12.5" and reads as 12.5. Thousands separators
        // are not accepted: "1.234,5" becomes "1.234.5", fails to parse and raises.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            notA("numérico", v);
        return d;
    }
    if (v.isDateTime())
        notA("numérico", v);
    return v.toDouble();
}

// Returns a 64-bit type but guarantees a value within the 32-bit range, or raises. Null gives 0,
// and text must be a whole number once trimmed: " 12 " gives 12, while "12.0" and "" raise.
std::int64_t asInt32(const Value& v) {
    if (v.isNull())
        return 0;
    if (v.isText()) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            notA("inteiro", v);
        return i;
    }
    if (v.isDateTime())
        notA("inteiro", v);
    if (v.isInteger()) {
        const std::int64_t i = v.toInt64();
        // Checked before returning because the column may be 64-bit: 2147483647 passes, 2147483648
        // raises instead of being cut short.
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
            notA("inteiro", v);
        return i;
    }
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    // The range is tested after rounding, so 2147483647.4 still passes.
    const double d = std::round(v.toDouble());
    // Written as a negated "inside the range" test so that NaN, for which both comparisons are
    // false, also raises and never reaches the cast below.
    if (!(d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max()))
        notA("inteiro", v);
    return std::int64_t(d);
}

// Decides whether a tpNumeric member is written as an integer or as a decimal. The declared column
// type wins where there is one, so a given column keeps one form on every row, whatever its
// values.
bool isSmallIntegerColumn(db::FieldType t, const Value& v) {
    switch (t) {
    case db::FieldType::Int8:
    case db::FieldType::Int16:
    case db::FieldType::Int32:
        return true;
    case db::FieldType::Unknown:
        // A backend that reports no type: the value decides.
        return v.isNull() || (v.isInteger() && v.toInt64() >= std::numeric_limits<std::int32_t>::min() &&
                              v.toInt64() <= std::numeric_limits<std::int32_t>::max());
    // Wider integers land here too, so an Int64 column mapped as tpNumeric is written as a
    // decimal, not as an integer.
    default:
        return false;
    }
}

// Expects a value that is neither null nor blank; memberValue sends JSON null for those before
// calling. Anything that does not read as a date raises with the value quoted.
QDateTime asDateTime(const Value& v) {
    const QDateTime d = v.toDateTime();
    if (!d.isValid())
        throw Error(QStringLiteral("'%1' não é uma data válida").arg(v.toString()));
    return d;
}

// Produces one JSON value from the current row in two stages: first the defaults for a member with
// no column, then the conversion of the cell by mapping type. It only reads the row and never
// moves the result set.
JsonValue memberValue(const db::Query& ds, const TDeDadosParaJSON& e) {
    // Index -1 stands for "no column", whether the entry is blank or the result set lacks that
    // name. A misspelt column in a list therefore raises nothing: the member simply goes out with
    // its default.
    const int col = e.NomeColunaDataSet() == kBlank || e.NomeColunaDataSet().trimmed().isEmpty()
                        ? -1
                        : ds.columnIndex(e.NomeColunaDataSet());
    // Defaults by type: empty string, 0, false, or null for dates. Dates use null because an empty
    // string would not be a date; the numeric types all give the integer 0 here.
    if (col < 0) {
        switch (e.TipoDoCampoJSON()) {
        case T::tpString:
            return JsonValue::string(QString());
        case T::tpNumeric:
        case T::tpInteger:
        case T::tpMoney:
            return JsonValue::integer(0);
        case T::tpBoolean:
            return JsonValue::boolean(false);
        case T::tpDate:
        case T::tpDateTime:
            return JsonValue::null();
        }
    }
    const Value v = ds.field(col);
    switch (e.TipoDoCampoJSON()) {
    case T::tpString:
        return JsonValue::string(v.isNull() ? QString() : v.toString());
    case T::tpNumeric:
        // The same value takes two forms depending on the column: 85 in an Int32 column goes out
        // as an integer, 85 in a floating-point column as a decimal. Changing a column's type in
        // the query thus changes the JSON.
        if (isSmallIntegerColumn(ds.columns()[size_t(col)].type, v))
            return JsonValue::integer(asInt32(v));
        return JsonValue::floating(asFloat(v));
    case T::tpInteger:
        return JsonValue::integer(asInt32(v));
    case T::tpBoolean:
        // Flags kept as text are compared after trimming and lowering, so " S " and "TRUE" are
        // true. Any other text, including an empty one, is false and raises nothing.
        if (v.isText()) {
            const QString t = v.toString().trimmed().toLower();
            return JsonValue::boolean(t == QLatin1String("true") || t == QLatin1String("t") ||
                                      t == QLatin1String("1") || t == QLatin1String("s"));
        }
        return JsonValue::boolean(!v.isNull() && v.toBool());
    case T::tpDate:
        // Blank text counts as no date and becomes null; without this test asDateTime would raise
        // for the row.
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return JsonValue::null();
        return JsonValue::string(asDateTime(v).toString(QStringLiteral("yyyy-MM-dd")));
    case T::tpDateTime:
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return JsonValue::null();
        return JsonValue::string(asDateTime(v).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    case T::tpMoney:
        // No list uses it: rendered like any amount, a quoted two-place decimal.
        return JsonValue::floating(asFloat(v));
    }
    return JsonValue::null();
}

} // namespace

// Members whose column is blank have no source here but are still sent with their default. The
// list is built on the first call and shared afterwards by reference, as with the other lists.
const TMapaJSON& MapaEscalaAbate() {
    static const TMapaJSON m = build({
        {QStringLiteral("NUMERO_ORDEM_PRODUCAO"), QStringLiteral("nr_op"), T::tpString},
        {QStringLiteral("DATA_ABATE"), QStringLiteral("dt_abate"), T::tpDate},
        {QStringLiteral("CNPJ_FRIGORIFICO"), QStringLiteral("cnpj_emp_destino"), T::tpString},
        {QStringLiteral("PROPRIEDADE_RURAL"), QStringLiteral("faz_nome"), T::tpString},
        {QStringLiteral("NUMERO_CAR"), QStringLiteral("faz_num_car"), T::tpString},
        {QStringLiteral("INCRA"), QStringLiteral("faz_num_incra"), T::tpString},
        {kBlank, QStringLiteral("faz_num_lar_lau"), T::tpString},
        {kBlank, QStringLiteral("faz_num_licenca_ambiental"), T::tpString},
        {kBlank, QStringLiteral("faz_num_licenca_operacao"), T::tpString},
        {QStringLiteral("NIRF"), QStringLiteral("faz_num_nirf"), T::tpString},
        {kBlank, QStringLiteral("faz_num_sisbov"), T::tpString},
        {QStringLiteral("PROPRIEDADE_ENDERECO"), QStringLiteral("faz_endereco"), T::tpString},
        {QStringLiteral("PROPRIEDADE_CIDADE"), QStringLiteral("faz_cidade"), T::tpString},
        {QStringLiteral("PROPRIEDADE_ESTADO"), QStringLiteral("faz_estado"), T::tpString},
        {QStringLiteral("PROPRIEDADE_CEP"), QStringLiteral("faz_cep"), T::tpString},
        {QStringLiteral("ID_LOTE_ECOTRACE"), QStringLiteral("nr_lote_abate"), T::tpString},
        {QStringLiteral("SEQUENCIA"), QStringLiteral("nr_escala_abate"), T::tpString},
        {QStringLiteral("SEQUENCIA_INICIAL_LOTE"), QStringLiteral("nr_seq_abate"), T::tpString},
        {QStringLiteral("CURRAIS"), QStringLiteral("nr_currais"), T::tpString},
        {QStringLiteral("SIGLA"), QStringLiteral("mercado"), T::tpString},
        {QStringLiteral("QUANTIDADE"), QStringLiteral("qtde"), T::tpInteger},
        {QStringLiteral("ESPECIE"), QStringLiteral("tipo_animal"), T::tpString},
        {QStringLiteral("GTAS"), QStringLiteral("gtas"), T::tpString},
        {QStringLiteral("NOME_PRODUTOR"), QStringLiteral("prod_nome_razaosocial"), T::tpString},
        {QStringLiteral("CNPJ_PROPRIEDADE"), QStringLiteral("prod_cpf_cnpj"), T::tpString},
        {QStringLiteral("INSCRICAO_PRODUTOR"), QStringLiteral("prod_num_ie"), T::tpString},
        {QStringLiteral("NUMERO_RG"), QStringLiteral("prod_rg"), T::tpString},
        {QStringLiteral("RG_ORGAO_EMISSOR"), QStringLiteral("prod_rg_orgaoemissor"), T::tpString},
        {QStringLiteral("DATA_NASCIMENTO_FORNECEDOR"), QStringLiteral("prod_dt_nascimento"), T::tpDate},
        {QStringLiteral("ENDERECO"), QStringLiteral("prod_endereco"), T::tpString},
        {QStringLiteral("CIDADE"), QStringLiteral("prod_cidade"), T::tpString},
        {QStringLiteral("UF"), QStringLiteral("prod_estado"), T::tpString},
        {QStringLiteral("CEP"), QStringLiteral("prod_cep"), T::tpString},
        {QStringLiteral("E_MAIL"), QStringLiteral("prod_email"), T::tpString},
        {kBlank, QStringLiteral("dt_alteracao_escala"), T::tpDate},
        {QStringLiteral("NUMERO_MONITORAMENTO_TAC"), QStringLiteral("id_monitoramento"), T::tpString},
    });
    return m;
}

// One invoice row. MontaCorpoEscalaAbate turns the invoices into an array with this list and
// GeraObjeto stores that array under "notas_fiscais".
const TMapaJSON& MapaNotasFiscais() {
    static const TMapaJSON m = build({
        {QStringLiteral("CHAVE_ACESSO"), QStringLiteral("chave"), T::tpString},
        {QStringLiteral("NUMERO_NOTA_FISCAL_PRODUTOR"), QStringLiteral("numero"), T::tpString},
        {QStringLiteral("SERIE"), QStringLiteral("serie"), T::tpString},
    });
    return m;
}

// "id_destino_mercado" and "peso" are tpNumeric, so their JSON form follows the column type in the
// query, whereas the tpInteger members are rounded to whole numbers whatever the column.
const TMapaJSON& MapaClassificacaoAbate() {
    static const TMapaJSON m = build({
        {QStringLiteral("id_acabamento"), QStringLiteral("in_id_acabamento"), T::tpInteger},
        {QStringLiteral("id_conformacao"), QStringLiteral("in_id_conformacao"), T::tpInteger},
        {QStringLiteral("id_contusao"), QStringLiteral("in_flag_contusao"), T::tpInteger},
        {QStringLiteral("data_abate"), QStringLiteral("in_dt_abate"), T::tpDate},
        {QStringLiteral("id_destino_abate"), QStringLiteral("in_id_destino_abate"), T::tpInteger},
        {QStringLiteral("id_destino_mercado"), QStringLiteral("in_id_destino_mercado"), T::tpNumeric},
        {QStringLiteral("st_genero_animal"), QStringLiteral("in_st_genero_animal"), T::tpString},
        {QStringLiteral("st_forn_cpf_cnpj"), QStringLiteral("in_st_forn_cpf_cnpj"), T::tpString},
        {QStringLiteral("id_escala_abate"), QStringLiteral("in_nr_escala_abate"), T::tpInteger},
        {QStringLiteral("id_empresa_abate"), QStringLiteral("in_id_empresa_abate"), T::tpString},
        {QStringLiteral("st_forn_ie"), QStringLiteral("in_st_forn_ie"), T::tpString},
        {QStringLiteral("id_status_integracao"), QStringLiteral("in_id_status_integracao"), T::tpInteger},
        {QStringLiteral("nr_banda"), QStringLiteral("in_nr_banda"), T::tpInteger},
        {QStringLiteral("id_maturidade"), QStringLiteral("in_id_maturidade"), T::tpInteger},
        {QStringLiteral("nr_lote_abate"), QStringLiteral("in_nr_lote_abate"), T::tpString},
        {QStringLiteral("id_raca"), QStringLiteral("in_id_raca"), T::tpInteger},
        {QStringLiteral("nr_sequencial"), QStringLiteral("in_nr_sequencial"), T::tpInteger},
        {QStringLiteral("nr_sequencial_final"), QStringLiteral("in_nr_sequencial_final"), T::tpInteger},
        {QStringLiteral("st_sisbov"), QStringLiteral("in_st_sisbov"), T::tpString},
        {QStringLiteral("st_chip"), QStringLiteral("in_st_chip"), T::tpString},
        {QStringLiteral("peso"), QStringLiteral("in_peso"), T::tpNumeric},
        {QStringLiteral("in_dif"), QStringLiteral("in_dif"), T::tpString},
        {QStringLiteral("cod_barra_ind"), QStringLiteral("in_cod_barra_ind"), T::tpString},
    });
    return m;
}

// The order matters beyond the JSON: MapaAtualizaPeso copies the leading entries of this list, so
// the lot must stay last and new entries must not be put before the weight without checking both.
const TMapaJSON& MapaAtualizaPesoResgate() {
    static const TMapaJSON m = build({
        {QStringLiteral("DATA_ABATE"), QStringLiteral("in_dt_abate"), T::tpDate},
        {QStringLiteral("SEQUENCIA"), QStringLiteral("in_nr_sequencial"), T::tpInteger},
        {QStringLiteral("CARCACA"), QStringLiteral("in_nr_banda"), T::tpInteger},
        {QStringLiteral("PESO"), QStringLiteral("in_peso"), T::tpNumeric},
        {QStringLiteral("ID_LOTE_ECOTRACE"), QStringLiteral("in_nr_lote_abate"), T::tpString},
    });
    return m;
}

// Takes the first four entries of the list above: date, sequence, side column CARCACA and weight,
// without the lot. Calling MapaAtualizaPesoResgate here also makes sure that list is built first.
const TMapaJSON& MapaAtualizaPeso() {
    static const TMapaJSON m =
        TMapaJSON(MapaAtualizaPesoResgate().begin(), MapaAtualizaPesoResgate().begin() + 4);
    return m;
}

// Identifies a weighing by date, sequence, CARCACA and lot; no weight is sent, since the row is
// only being cancelled.
const TMapaJSON& MapaCancelaPeso() {
    static const TMapaJSON m = build({
        {QStringLiteral("DATA_ABATE"), QStringLiteral("in_dt_abate"), T::tpDate},
        {QStringLiteral("SEQUENCIA"), QStringLiteral("in_nr_sequencial"), T::tpInteger},
        {QStringLiteral("CARCACA"), QStringLiteral("in_nr_banda"), T::tpInteger},
        {QStringLiteral("ID_LOTE_ECOTRACE"), QStringLiteral("in_nr_lote_abate"), T::tpString},
    });
    return m;
}

// The member names start with "v_", unlike the "in_" names of the neighbouring lists, so entries
// cannot be copied between lists without adjusting them.
const TMapaJSON& MapaCorrelacionamento() {
    static const TMapaJSON m = build({
        {QStringLiteral("data_abate"), QStringLiteral("v_dt_abate"), T::tpDate},
        {QStringLiteral("st_forn_cpf_cnpj"), QStringLiteral("v_forn_cpf_cnpj"), T::tpString},
        {QStringLiteral("st_forn_ie"), QStringLiteral("v_forn_ie"), T::tpString},
        {QStringLiteral("forn_nfs"), QStringLiteral("v_forn_nfes"), T::tpString},
        {QStringLiteral("nr_lote_abate"), QStringLiteral("v_nr_lote_abate"), T::tpString},
        {QStringLiteral("nr_sequencial"), QStringLiteral("v_nr_sequencial"), T::tpInteger},
        {QStringLiteral("nr_sequencial_final"), QStringLiteral("v_nr_sequencial_final"), T::tpInteger},
        {QStringLiteral("id_escala_abate"), QStringLiteral("v_nr_escala_abate"), T::tpInteger},
    });
    return m;
}

// These member names are looked up again as literals by MontaParametrosCodigoBarras and by the
// barcode request. Renaming one here alone would put the text "null" in the query string.
const TMapaJSON& MapaCodigoBarras() {
    static const TMapaJSON m = build({
        {QStringLiteral("dt_abate"), QStringLiteral("in_dt_abate"), T::tpDate},
        {QStringLiteral("nr_sequencial"), QStringLiteral("in_nr_sequencial"), T::tpInteger},
        {QStringLiteral("nr_lote_abate"), QStringLiteral("in_nr_lote_abate"), T::tpString},
        {QStringLiteral("nr_lado"), QStringLiteral("in_nr_lado"), T::tpInteger},
    });
    return m;
}

// Adds members strictly in list order, then the invoices last. A cell that fails to convert raises
// out of here, so no partly filled object is returned.
JsonValue GeraObjeto(const db::Query& ADataSet, const TMapaJSON& AMapa, const QString& ANotas,
                     bool AIncluiNotas) {
    JsonValue o = JsonValue::object();
    for (const auto& [name, entry] : AMapa)
        o.add(entry.NomeColunaAPI(), memberValue(ADataSet, entry));
    if (AIncluiNotas) {
        JsonValue notas = JsonValue::parse(ANotas);
        // ANotas must be an array, even an empty one such as "[]". An object or a plain value is
        // refused before it can be added under "notas_fiscais".
        if (notas.kind() != JsonValue::Kind::Array)
            throw Error(QStringLiteral("JSON inválido: as notas fiscais não formam uma lista"));
        o.add(QStringLiteral("notas_fiscais"), std::move(notas));
    }
    return o;
}

// Uses the row the caller is standing on. Empty text comes back only for a null pointer, and the
// senders read empty text as "no JSON generated"; a result set without rows still gives an object
// of defaults.
QString GeraJSONObjeto(const db::Query* ADataSet, const TMapaJSON& AMapa, const QString& ANotas,
                       bool AIncluiNotas) {
    if (!ADataSet)
        return QString();
    return GeraObjeto(*ADataSet, AMapa, ANotas, AIncluiNotas).toJson();
}

// Rewinds first, so it can be called again on the same result set, as MontaCorpoEscalaAbate does
// for each schedule row. Without rows it gives an array with no elements.
QString GeraJSONArray(db::Query* ADataSet, const TMapaJSON& AMapa) {
    if (!ADataSet)
        return QString();
    JsonValue a = JsonValue::array();
    ADataSet->first();
    while (!ADataSet->eof()) {
        a.append(GeraObjeto(*ADataSet, AMapa));
        ADataSet->next();
    }
    return a.toJson();
}

// Compares names exactly, case included, and returns a copy of the first match. An absent member
// and one holding null look the same to the caller.
JsonValue memberOf(const JsonValue& AObjeto, const QString& name) {
    for (const auto& [k, v] : AObjeto.members())
        if (k == name)
            return v;
    return JsonValue::null();
}

// Differs from toJson in that strings carry no quotes, as a query string or a log text needs.
// Floats get two places, so 85.5 reads "85.50"; arrays and objects stay JSON.
QString plainText(const JsonValue& v) {
    switch (v.kind()) {
    case JsonValue::Kind::Null:
        return QStringLiteral("null");
    case JsonValue::Kind::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonValue::Kind::Integer:
        return QString::number(v.toInteger());
    case JsonValue::Kind::Float:
        return twoPlaces(v.toFloat());
    case JsonValue::Kind::String:
        return v.text();
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object:
        return v.toJson();
    }
    return QString();
}

// For date 2024-05-03, sequence 12, lot 7 and side 1 it gives
// "in_dt_abate=2024-05-03&in_nr_sequencial=12&in_nr_lote_abate=7&in_nr_lado=1". A null date is
// written as the word "null".
QString MontaParametrosCodigoBarras(const JsonValue& AObjeto) {
    return QStringLiteral("in_dt_abate=") + plainText(memberOf(AObjeto, QStringLiteral("in_dt_abate"))) +
           QStringLiteral("&in_nr_sequencial=") +
           plainText(memberOf(AObjeto, QStringLiteral("in_nr_sequencial"))) +
           QStringLiteral("&in_nr_lote_abate=") +
           plainText(memberOf(AObjeto, QStringLiteral("in_nr_lote_abate"))) + QStringLiteral("&in_nr_lado=") +
           plainText(memberOf(AObjeto, QStringLiteral("in_nr_lado")));
}

// Joins the objects as text instead of building one array value, because the escapes are turned
// back over the whole joined text before the brackets go on.
QString MontaCorpoEscalaAbate(db::Query* AEscala, db::Query* ANotas) {
    if (!AEscala)
        return QString();
    QString text;
    bool read = false;
    AEscala->first();
    while (!AEscala->eof()) {
        // The separator goes before each object except the first, so two rows give "{...},{...}"
        // with no trailing comma.
        if (!text.isEmpty())
            text += QLatin1Char(',');
        // Each schedule row runs through the invoice result set again from its first row. Without
        // an invoice result set the member is still sent, as an empty array.
        const QString notas = ANotas ? GeraJSONArray(ANotas, MapaNotasFiscais()) : QStringLiteral("[]");
        text += GeraObjeto(*AEscala, MapaEscalaAbate(), notas, true).toJson();
        read = true;
        AEscala->next();
    }
    text = text.trimmed();
    // No row was read: empty text, not "[]", so that EnviaObjeto logs a failed generation and
    // sends nothing.
    if (!read)
        return QString();
    return QLatin1Char('[') + TFMXUtils::ReplaceHexToString(text) + QLatin1Char(']');
}

} // namespace pcr1::integration
