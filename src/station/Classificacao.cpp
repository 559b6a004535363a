/*
 * Judges the animal by sex, age band, breed and species: reads what the operator typed or chose,
 * completes it from the database, and sets the anomaly flags in c.RegistroAbate that
 * PintarAnomalias then shows. Key, exit and activation handlers lead to the Validar and Capturar
 * functions. An age code leads to a band through CarregarFaixaIdade, and the band decides which
 * species CarregarEspecies lists. Many answers are kept in the session lists to spare round trips,
 * and the functions that write an entry must build its key exactly as those that look it up.
 */
#include "station/Classificacao.h"

#include "library/U_VEXOR7.h"
#include "platform/db/Query.h"
#include "station/Paineis.h"

#include <algorithm>

namespace pcr1::station {

namespace {

const QString kSexo = QStringLiteral("edtSexo");
const QString kIdade = QStringLiteral("edtIdade");
const QString kIdadeMeses = QStringLiteral("lblDescricaoIdadeMeses");
const QString kRaca = QStringLiteral("dblkRaca");
const QString kGenero = QStringLiteral("DBLkGenero");

// Species lists kept for a run: a lot has a few sexes and bands, a day a few lots.
constexpr size_t kListasDeEspecies = 64;

Value textoOuNulo(const QString& s) {
    return s.isEmpty() ? Value() : Value(s);
}

// Oracle arithmetic: a null operand gives null.
Value somar(const Value& a, const Value& b, double sinal) {
    if (a.isNull() || b.isNull())
        return Value();
    return Value(a.toDouble() + sinal * b.toDouble());
}

StationContext::ListasLidas& listasDaSessao(StationContext& c) {
    return c.listasDaSessao();
}

// Null takes part in the order here, as the lowest value, unlike in somar: a null lower bound
// passes, and a null upper bound fails against a known number of months.
bool menorOuIgual(const Value& a, const Value& b) {
    return Value::compare(a, b) <= 0;
}

void ativar(StationContext& c, const QString& campo, bool selecionar = false) {
    c.ui[painelDoCampo(campo)].enabled = true;
    c.ui[campo].enabled = true;
    c.ui.focar(campo, selecionar);
}

// Q_FaixaAnimaisAbatidos: heads of the lot already registered, by sex.
std::pair<double, double> abatidosPorSexo(StationContext& c) {
    // The animal being judged is counted only once its row is in REGISTRO_ABATE, which is why the
    // callers add 1. NVL turns the null SUM of a lot without rows into 0; a SEXO other than M or F
    // counts in neither total.
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT NVL(SUM(DECODE(R.SEXO, 'M', 1, 0)), 0) QTD_MACHO,"));
    q.addLine(QStringLiteral("       NVL(SUM(DECODE(R.SEXO, 'F', 1, 0)), 0) QTD_FEMEA"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.REGISTRO_ABATE R"));
    q.addLine(QStringLiteral(" WHERE R.ID_LOTE_ABATE = :ID_LOTE_ABATE"));
    q.bind(QStringLiteral("ID_LOTE_ABATE"), c.RegistroAbate.idLoteAbate);
    q.open();
    return {q.field(QStringLiteral("QTD_MACHO")).toDouble(), q.field(QStringLiteral("QTD_FEMEA")).toDouble()};
}

} // namespace

// In automatic mode the flags are worked out from the data, so a check may run again with the same
// result. In the other modes ValidarIdade and ValidarRaca, and ValidarSexo for an animal
// classified by DIA, flip their flag when called; that is why the key and exit handlers go through
// them only in automatic mode.
bool modoAutomatico(const StationContext& c) {
    return c.Parametros.modoDesclassificacaoRastreab == Value(2);
}

FaixaIdade ConsultarIdade(StationContext& c, int mes, const Value& meses, const Value& codigo) {
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT ID_IDADE, CODIGO_IDADE, MESES_INICIO, MESES_FIM"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.IDADE"));
    // MES selects the half of the filter that applies: 1 searches by months, 0 by code, and the
    // bind of the other half may be null. The first row is taken, so where bands overlap, as 0 to
    // 24 and 20 to 36 do for 22 months, the one starting earlier wins.
    q.addLine(
        QStringLiteral(" WHERE (:MES = 1 AND MESES_INICIO <= :IDADE_MESES AND :IDADE_MESES <= MESES_FIM)"));
    q.addLine(QStringLiteral("    OR (:MES = 0 AND CODIGO_IDADE = :CODIGO_IDADE)"));
    q.addLine(QStringLiteral(" ORDER BY MESES_INICIO"));
    q.bind(QStringLiteral("MES"), Value(mes));
    q.bind(QStringLiteral("IDADE_MESES"), meses);
    q.bind(QStringLiteral("CODIGO_IDADE"), codigo);
    q.open();
    return {q.field(QStringLiteral("ID_IDADE")), q.field(QStringLiteral("CODIGO_IDADE")),
            q.field(QStringLiteral("MESES_INICIO")), q.field(QStringLiteral("MESES_FIM"))};
}

namespace {
void consultarIdadeDoDocumento(StationContext& c, const Value& meses);
}

FaixaIdade ConsultarIdadeDoDocumento(StationContext& c, const Value& meses) {
    auto& lidas = listasDaSessao(c);
    const QString chave = meses.toString();
    // The read stores its answer under the same key instead of returning it. For null months
    // nothing is stored, and operator[] below then leaves an empty entry that later calls find.
    if (!lidas.faixaDosMeses.count(chave))
        consultarIdadeDoDocumento(c, meses);
    const auto& lida = lidas.faixaDosMeses[chave];
    // Hands the band of the code to CarregarFaixaIdade, which then has no need to query when the
    // age field holds that same code.
    if (lida.doCodigo)
        lidas.faixaDoCodigo = lida.doCodigo;
    return {lida.id, lida.codigo, lida.inicio, lida.fim};
}

// meses is SQL text, not a value: it replaces every %1, so it may be a bind name or an expression
// of a larger statement. No order is set here; FaixasDosMesesLidas needs the rows found by months
// first and then the lowest start month, and the caller has to ask for it.
QString FaixasDosMesesSql(const QString& meses) {
    // Rows 1: the bands holding the months (Q_Idade by months); rows 0: every band sharing a code
    // with one of them, so that the band the age field's code finds (Q_Idade by code, which the
    // confirmation runs) comes in the same round trip.
    return QStringLiteral("SELECT 1 POR_MESES, I.ID_IDADE, I.CODIGO_IDADE, I.MESES_INICIO, I.MESES_FIM"
                          "  FROM VEXOR_PEC.IDADE I"
                          " WHERE I.MESES_INICIO <= %1 AND %1 <= I.MESES_FIM"
                          " UNION ALL"
                          " SELECT 0, C.ID_IDADE, C.CODIGO_IDADE, C.MESES_INICIO, C.MESES_FIM"
                          "  FROM VEXOR_PEC.IDADE C"
                          " WHERE C.CODIGO_IDADE IN (SELECT I.CODIGO_IDADE FROM VEXOR_PEC.IDADE I"
                          "                          WHERE I.MESES_INICIO <= %1 AND %1 <= I.MESES_FIM)")
        .arg(meses);
}

void FaixasDosMesesLidas(StationContext& c, const Value& meses, const std::vector<FaixaDosMeses>& faixas) {
    auto& lidas = listasDaSessao(c);
    const QString chave = meses.toString();
    if (meses.isNull() || lidas.faixaDosMeses.count(chave))
        return;
    // The entry is made before the rows are looked at, so months without a band are remembered as
    // such and not searched again.
    auto& lida = lidas.faixaDosMeses[chave];
    if (faixas.empty() || !faixas.front().porMeses)
        return;
    const FaixaDosMeses& f = faixas.front();
    lida = {f.id, f.codigo, f.inicio, f.fim, std::nullopt};
    const QString codigo = f.codigo.toString();
    if (f.codigo.isNull() || codigo != codigo.trimmed())
        return; // the field's text would not be this code: the confirmation asks for its own
    // With the rows in order of start month, the first match is the band that ConsultarIdade would
    // pick for the code. If code 3 covers both 10 to 15 and 25 to 36 months, an animal of 30
    // months gets 25 to 36 by months, but doCodigo holds 10 to 15.
    for (const FaixaDosMeses& g : faixas)
        if (!g.porMeses && g.codigo.toString() == codigo) {
            lida.doCodigo = StationContext::ListasLidas::Faixa{Value(codigo), g.id, g.inicio, g.fim};
            break;
        }
}

namespace {
void consultarIdadeDoDocumento(StationContext& c, const Value& meses) {
    db::Query q(c.conn);
    q.addLine(FaixasDosMesesSql(QStringLiteral(":IDADE_MESES")));
    // By position: column 1 is POR_MESES, column 4 MESES_INICIO.
    q.addLine(QStringLiteral(" ORDER BY 1 DESC, 4"));
    q.bind(QStringLiteral("IDADE_MESES"), meses);
    q.open();
    std::vector<FaixaDosMeses> faixas;
    for (; !q.eof(); q.next())
        faixas.push_back({q.field(QStringLiteral("POR_MESES")).toInt() == 1,
                          q.field(QStringLiteral("ID_IDADE")), q.field(QStringLiteral("CODIGO_IDADE")),
                          q.field(QStringLiteral("MESES_INICIO")), q.field(QStringLiteral("MESES_FIM"))});
    FaixasDosMesesLidas(c, meses, faixas);
}
} // namespace

namespace {
// The genders of a species (0: any) that admit an age band (0: any); a gender without bands
// admits every age.
void generosDaIdadeSql(db::Query& q) {
    // Adds lines to a query the caller has begun: a whole statement in GenerosDaIdade, an IN
    // subquery in lerEspecies. The caller binds ID_ESPECIE_GADO and ID_IDADE. UNION also removes
    // repeated genders.
    q.addLine(QStringLiteral("SELECT E.ID_GENERO FROM VEXOR_PEC.ESPECIE_GADO E"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GENERO_IDADE GI ON GI.ID_GENERO = E.ID_GENERO"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.IDADE I ON I.ID_IDADE = GI.ID_IDADE"));
    q.addLine(QStringLiteral(" WHERE (:ID_ESPECIE_GADO = 0 OR E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO)"));
    q.addLine(QStringLiteral("   AND (:ID_IDADE = 0 OR I.ID_IDADE = :ID_IDADE)"));
    q.addLine(QStringLiteral("UNION"));
    q.addLine(QStringLiteral("SELECT E.ID_GENERO FROM VEXOR_PEC.ESPECIE_GADO E"));
    q.addLine(QStringLiteral(" WHERE (:ID_ESPECIE_GADO = 0 OR E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO)"));
    q.addLine(QStringLiteral("   AND E.ID_GENERO IS NOT NULL"));
    q.addLine(QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM VEXOR_PEC.GENERO_IDADE GI"));
    q.addLine(QStringLiteral("                    WHERE GI.ID_GENERO = E.ID_GENERO)"));
}
} // namespace

std::vector<Value> GenerosDaIdade(StationContext& c, const Value& idEspecie, const Value& idIdade) {
    db::Query q(c.conn);
    generosDaIdadeSql(q);
    // 0 means any, null does not: with a null band the first half finds nothing and only genders
    // without bands come back.
    q.bind(QStringLiteral("ID_ESPECIE_GADO"), idEspecie);
    q.bind(QStringLiteral("ID_IDADE"), idIdade);
    q.open();
    std::vector<Value> generos;
    for (; !q.eof(); q.next())
        if (!q.field(0).isNull())
            generos.push_back(q.field(0));
    return generos;
}

// The species list is read for this band's genders from now on (none when the band is null).
void RecarregarGenerosDaIdade(StationContext& c, const Value& idFaixa) {
    listasDaSessao(c).faixaDosGeneros = idFaixa;
}

bool IdadeCadastrada(StationContext& c, const QString& codigo) {
    auto& lidas = listasDaSessao(c);
    // The read found the band of this very code for the animal.
    if (lidas.faixaDoCodigo && !lidas.faixaDoCodigo->id.isNull() &&
        lidas.faixaDoCodigo->codigoDigitado == Value(codigo))
        return true;
    const auto lida = lidas.idadeCadastrada.find(codigo);
    if (lida != lidas.idadeCadastrada.end())
        return lida->second;
    db::Query q(c.conn,
                QStringLiteral("SELECT ID_IDADE FROM VEXOR_PEC.IDADE WHERE CODIGO_IDADE = :CODIGO_IDADE"));
    q.bind(QStringLiteral("CODIGO_IDADE"), Value(codigo));
    q.open();
    return lidas.idadeCadastrada[codigo] = !q.isEmpty();
}

void CarregarFaixaIdade(StationContext& c) {
    auto& idade = c.RegistroAbate.idade;
    if (!c.operacaoTela.leuBrinco)
        return;
    idade.codigoFaixa = textoOuNulo(c.ui[kIdade].text.trimmed());
    auto& lidas = listasDaSessao(c);
    // Keeps the last code looked up, so confirming code 3 with a key and then leaving the field
    // runs at most one query.
    if (!lidas.faixaDoCodigo || lidas.faixaDoCodigo->codigoDigitado != idade.codigoFaixa) {
        const FaixaIdade f = ConsultarIdade(c, 0, Value(), idade.codigoFaixa);
        lidas.faixaDoCodigo = {idade.codigoFaixa, f.id, f.inicio, f.fim};
    }
    const auto faixa = *lidas.faixaDoCodigo;
    idade.idFaixa = faixa.id;
    idade.faixaInicial = faixa.inicio;
    idade.faixaFinal = faixa.fim;
    // The band goes in before the list is asked for, because CarregarEspecies builds its key from
    // it.
    RecarregarGenerosDaIdade(c, idade.idFaixa);
    CarregarEspecies(c);
}

bool ValidarSexoPorGta(StationContext& c) {
    const auto [machos, femeas] = abatidosPorSexo(c);
    const Value& sexo = c.RegistroAbate.sexo.value;
    const TGta& gta = c.RegistroAbate.Gta;
    // True means this head would exceed the GTA. For 20 males in it, 19 already registered give 20
    // < 20, false, and 20 registered give 20 < 21, true. A sex other than M or F is not judged and
    // gives false.
    if (sexo.is(QStringLiteral("M")))
        return double(gta.qtdMacho) < machos + 1;
    if (sexo.is(QStringLiteral("F")))
        return double(gta.qtdFemea) < femeas + 1;
    return false;
}

void ValidarSexo(StationContext& c) {
    auto& r = c.RegistroAbate;
    r.sexo.value = textoOuNulo(c.ui[kSexo].text.trimmed());

    // Three rules: outside DIA the heads in the GTA decide in every mode; with DIA in automatic
    // mode the typed sex must match the document's, and a document without a sex disqualifies
    // nobody; with DIA in the other modes the flag flips.
    auto& flagSexo = r.anomalias.sexo.desclassificado;
    if (r.anomalias.formaClassificacao != QLatin1String("DIA"))
        flagSexo = ValidarSexoPorGta(c);
    else if (modoAutomatico(c))
        flagSexo = r.sexo.value != r.DIA.sexo.value && !r.DIA.sexo.value.isNull();
    else
        flagSexo = !flagSexo;

    // Receiving rule: only an animal without document is judged against the heads received.
    if (r.DIA.idDIA.isNull()) {
        const bool macho = r.sexo.value.is(QStringLiteral("M"));
        const bool femea = r.sexo.value.is(QStringLiteral("F"));
        if (macho || femea) {
            // Same count as for the GTA: 10 males received and 10 registered compare 10 with 11
            // and disqualify the next male. An animal with a document, or with neither sex
            // informed, keeps the flag it had.
            const auto [machos, femeas] = abatidosPorSexo(c);
            r.anomalias.sexoRecebimento.desclassificado =
                macho ? Value::compare(r.qtdeMachoRecebimento, Value(machos + 1)) < 0
                      : Value::compare(r.qtdeFemeaRecebimento, Value(femeas + 1)) < 0;
        }
    }
    PintarAnomalias(c);
}

void ValidarIdade(StationContext& c) {
    auto& r = c.RegistroAbate;
    if (!c.operacaoTela.leuBrinco)
        return;
    // Comes first because the checks below read the band's id, start and end, which this refreshes
    // from the age field.
    CarregarFaixaIdade(c);

    auto& flagIdade = r.anomalias.idade.desclassificado;
    if (!modoAutomatico(c)) {
        flagIdade = !flagIdade;
    } else if (c.Parametros.utiliza_tolerancia_descl_idade == Value(0)) {
        flagIdade = r.idade.idFaixa != r.DIA.idade.idFaixa && !r.DIA.idade.idFaixa.isNull();
    } else {
        // With band 25 to 36 and a tolerance of 2, de is 23 and ate is 38: 38 months pass, 39 do
        // not. Falling outside still disqualifies only when the document has a band.
        const Value de = somar(r.idade.faixaInicial, c.Parametros.tolerancia_mes, -1);
        const Value ate = somar(r.idade.faixaFinal, c.Parametros.tolerancia_mes, +1);
        if (menorOuIgual(de, r.idade.meses) && menorOuIgual(r.idade.meses, ate))
            flagIdade = false;
        else
            flagIdade = !r.DIA.idade.idFaixa.isNull();
    }

    // Judged by the start of the band, not by the animal's months: with a maximum of 30, a band
    // from 24 passes and one from 30 is already disqualified. When any of the three conditions
    // fails, the chronology flag and motive stay as they were.
    const TDestino& d = r.destino;
    if (c.Parametros.ponto_desclass_cronologia.is(QStringLiteral("CAL")) && d.exigenciaCronologia.isOne() &&
        !d.motivoDesclassCronologia.isNull()) {
        // A null maximum orders below every start month (and equals a null start): such a
        // destination disqualifies every animal.
        if (Value::compare(r.idade.faixaInicial, d.mesMaximoCronologia) >= 0) {
            r.anomalias.cronologia.siglaMotivo = d.motivoDesclassCronologia.toString();
            r.anomalias.cronologia.desclassificado = true;
        } else {
            r.anomalias.cronologia.siglaMotivo.clear();
            r.anomalias.cronologia.desclassificado = false;
        }
    }
    PintarAnomalias(c);
}

void CapturarRaca(StationContext& c) {
    const LookupState& l = c.ui.lookups[kRaca];
    const bool escolhida = l.rowOfKey() >= 0;
    c.RegistroAbate.raca.idRaca = escolhida ? l.key : Value();
    c.RegistroAbate.raca.descricao = escolhida ? Value(l.displayText()) : Value();
}

void ValidarRaca(StationContext& c) {
    auto& r = c.RegistroAbate;
    CapturarRaca(c);
    auto& flag = r.anomalias.raca.desclassificado;
    if (modoAutomatico(c))
        flag = r.raca.idRaca != r.DIA.Raca.idRaca && !r.DIA.Raca.idRaca.isNull();
    else
        flag = !flag;
    PintarAnomalias(c);
    DefinirLinhaAbate(c);
}

// Gives a scalar expression, to be placed in a SELECT, with raca as SQL text. The breed's own line
// comes first; a breed that is unknown or has no line falls to the default line, and the result is
// null when there is neither. A null breed is searched as 0.
QString LinhaDaRacaSql(const QString& raca) {
    // The default line when two are marked default: the lowest, where the first row found was
    // whichever the server met first.
    return QStringLiteral("NVL((SELECT LA.ID_LINHA_ABATE FROM VEXOR_PEC.RACA R"
                          " JOIN VEXOR_PEC.LINHA_ABATE LA ON LA.ID_LINHA_ABATE = R.ID_LINHA_ABATE"
                          " WHERE R.ID_RACA = NVL(") +
           raca +
           QStringLiteral(
               ", 0)),"
               " (SELECT MIN(LP.ID_LINHA_ABATE) FROM VEXOR_PEC.LINHA_ABATE LP WHERE LP.PADRAO = 1))");
}

void LinhaDaRacaLida(StationContext& c, const Value& raca, const Value& linha) {
    // A null breed is kept under "-", as DefinirLinhaAbate expects. emplace leaves an answer
    // already stored for the breed in place.
    listasDaSessao(c).linhaDaRaca.emplace(raca.isNull() ? QStringLiteral("-") : raca.toString(), linha);
}

void DefinirLinhaAbate(StationContext& c) {
    const Value& raca = c.RegistroAbate.raca.idRaca;
    auto& linhas = listasDaSessao(c).linhaDaRaca;
    const QString chave = raca.isNull() ? QStringLiteral("-") : raca.toString();
    auto lida = linhas.find(chave);
    if (lida == linhas.end()) {
        db::Query q(c.conn);
        q.addLine(QStringLiteral("SELECT ") + LinhaDaRacaSql(QStringLiteral(":id_raca")) +
                  QStringLiteral(" ID_LINHA_ABATE FROM DUAL"));
        q.bind(QStringLiteral("id_raca"), raca.isNull() ? Value(0) : raca);
        q.open();
        // No line found leaves the animal's as it was: kept as null.
        lida = linhas.emplace(chave, q.isEmpty() ? Value() : q.field(0)).first;
    }
    if (!lida->second.isNull())
        c.RegistroAbate.idLinhaAbate = lida->second;
}

namespace {
void lerEspecies(StationContext& c, StationContext::ListasLidas::Lista& lista, const Value& faixa);

// The rows of a list read for every sex that the sex field admits, in the list's order (the
// statement's own filter, applied to the rows it returned).
std::vector<db::Row> especiesDoSexo(const StationContext::ListasLidas::Lista& lista, const QString& sexo) {
    // An empty sex field and X admit every species, rows with a null SEXO included; M or F leaves
    // those rows out.
    if (sexo.isEmpty() || sexo == QLatin1String("X"))
        return lista.linhas;
    int coluna = -1;
    // Found by name without regard to case; a list without the column, such as the empty one for a
    // null band, yields no rows.
    for (size_t i = 0; i < lista.colunas.size(); ++i)
        if (lista.colunas[i].name.compare(QLatin1String("SEXO"), Qt::CaseInsensitive) == 0)
            coluna = int(i);
    std::vector<db::Row> linhas;
    for (const db::Row& r : lista.linhas)
        if (coluna >= 0 && !r[size_t(coluna)].isNull() && r[size_t(coluna)].toString() == sexo)
            linhas.push_back(r);
    return linhas;
}
} // namespace

void CarregarEspecies(StationContext& c) {
    if (!c.Parametros.informa_genero_primeiro_ponto.isOne())
        return;
    c.ui[QStringLiteral("pnlGeneroContainer")].visible = true;
    const QString sexo = c.ui[kSexo].text.trimmed();
    LookupState& l = c.ui.lookups[kGenero];
    auto& lidas = listasDaSessao(c);
    // No band looked up yet in this session, or none found: no gender admits it, the list is empty.
    const Value faixa = lidas.faixaDosGeneros.value_or(Value());
    const QString chave =
        QStringList{c.RegistroAbate.idLoteAbate.toString(),
                    faixa.isNull() ? QStringLiteral("-") : faixa.toString(),
                    c.Parametros.defaultCompany.toString(), c.dataAbate().toString(Qt::ISODate)}
            .join(QLatin1Char('|'));
    // Two keys: chave finds the rows read for every sex, mostrada adds the sex and tells what the
    // field shows. Going from F to M with lot 812 and band 5 changes mostrada alone, so the kept
    // rows are filtered again without a query.
    const QString mostrada = chave + QLatin1Char('|') + sexo;
    if (lidas.especiesLidasPara != mostrada) {
        auto lida = lidas.especies.find(chave);
        if (lida == lidas.especies.end()) {
            StationContext::ListasLidas::Lista lista;
            lerEspecies(c, lista, faixa);
            // At 64 lists the whole map is emptied, not the oldest entry alone. It has to happen
            // before the emplace, or lida would point at an erased entry.
            if (lidas.especies.size() >= kListasDeEspecies)
                lidas.especies.clear();
            lida = lidas.especies.emplace(chave, std::move(lista)).first;
        }
        l.setRows(lida->second.colunas, especiesDoSexo(lida->second, sexo));
        lidas.especiesLidasPara = mostrada;
        lidas.listaMostrada = chave;
        lidas.faixaDaListaMostrada = faixa;
    }
    auto& especie = c.RegistroAbate.especie;
    const int coluna = l.columnIndex(QStringLiteral("ID_ESPECIE_GADO"));
    // Done also when the list did not change: a species recorded for the animal that is missing
    // from the rows now shown is taken out of the record.
    if (especie.idEspecieGado.toInt64() > 0 &&
        std::none_of(l.rows.begin(), l.rows.end(), [&](const db::Row& r) {
            return coluna >= 0 && r[size_t(coluna)] == especie.idEspecieGado;
        }))
        especie.idEspecieGado = Value();
    if (l.rowOfKey() < 0)
        l.clear();
    ++c.ui.revision;
}

namespace {
// The active species of the lot's order (or any, as the company's parameters say) whose gender
// admits the band, of every sex (the sex field picks its rows from them); with each, what the
// confirmation checks of it (the species' sex and the company's weighing classifications of it),
// so that it asks nothing more.
void lerEspecies(StationContext& c, StationContext::ListasLidas::Lista& lista, const Value& faixa) {
    if (faixa.isNull())
        return;
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT E.ID_ESPECIE_GADO, E.DESCRICAO, E.SEXO,"));
    q.addLine(QStringLiteral("       (SELECT COUNT(*) FROM VEXOR_PEC.CLASSIFICACAO_PESAGEM CP"));
    q.addLine(QStringLiteral("         WHERE CP.CODIGO_EMPRESA = :codigo_empresa"));
    q.addLine(QStringLiteral("           AND CP.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO) CLASSIFICACOES"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.ESPECIE_GADO E"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GENERO G ON G.ID_GENERO = E.ID_GENERO"));
    q.addLine(QStringLiteral(" WHERE E.ATIVO = 1"));
    q.addLine(QStringLiteral("   AND G.ID_GENERO IN ("));
    generosDaIdadeSql(q);
    q.addLine(QStringLiteral("   )"));
    // The parameters are those of the order's company, not of defaultCompany. With
    // ABATE_GENERO_NAO_NEGOCIADO at 1 every species passes this test, at 0 those on the order's
    // items, and with neither value none.
    q.addLine(QStringLiteral("   AND EXISTS (SELECT 1"));
    q.addLine(QStringLiteral("                 FROM VEXOR_PEC.LOTE_ABATE L"));
    q.addLine(QStringLiteral("                 JOIN VEXOR_PEC.ORDEM_COMPRA_GADO O"));
    q.addLine(QStringLiteral("                   ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO"));
    q.addLine(QStringLiteral(
        "                 JOIN VEXOR_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA"));
    q.addLine(QStringLiteral("                WHERE L.ID_LOTE_ABATE = :id_lote_abate"));
    q.addLine(QStringLiteral("                  AND (P.ABATE_GENERO_NAO_NEGOCIADO = 1"));
    q.addLine(QStringLiteral("                       OR (P.ABATE_GENERO_NAO_NEGOCIADO = 0"));
    q.addLine(QStringLiteral(
        "                           AND EXISTS (SELECT 1 FROM VEXOR_PEC.ITEM_ORDEM_COMPRA_GADO IO"));
    q.addLine(QStringLiteral(
        "                                        WHERE IO.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO"));
    q.addLine(QStringLiteral(
        "                                          AND IO.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO))))"));
    q.addLine(QStringLiteral(" ORDER BY E.DESCRICAO"));
    q.bind(QStringLiteral("id_lote_abate"), c.RegistroAbate.idLoteAbate);
    q.bind(QStringLiteral("codigo_empresa"), c.Parametros.defaultCompany.toInt());
    q.bind(QStringLiteral("ID_ESPECIE_GADO"), Value(0));
    q.bind(QStringLiteral("ID_IDADE"), faixa);
    q.open();
    lista.colunas = q.columns();
    lista.linhas = q.rows();
}
} // namespace

void CapturarGenero(StationContext& c) {
    auto& especie = c.RegistroAbate.especie;
    const LookupState& l = c.ui.lookups[kGenero];
    if (c.Parametros.informa_genero_primeiro_ponto.isOne() && l.rowOfKey() >= 0) {
        especie.idEspecieGado = l.key;
        especie.descricao = Value(l.displayText());
    } else {
        especie.idEspecieGado = Value();
        especie.descricao = Value();
    }
}

void ValidarIdadeGenero(StationContext& c) {
    auto& idade = c.RegistroAbate.idade;
    const LookupState& l = c.ui.lookups[kGenero];
    // Nothing chosen yet: judge the band against every species rather than none.
    const Value especie = l.rowOfKey() >= 0 ? l.key : Value(0);
    const Value faixa = idade.idFaixa.isNull() ? Value(0) : idade.idFaixa;
    auto& lidas = listasDaSessao(c);
    // A species of the list read for this band was listed because its gender admits the band.
    if (l.rowOfKey() >= 0 && !idade.idFaixa.isNull() && lidas.faixaDaListaMostrada == idade.idFaixa) {
        const auto lista = lidas.especies.find(lidas.listaMostrada);
        if (lista != lidas.especies.end()) {
            int coluna = -1;
            for (size_t i = 0; i < lista->second.colunas.size(); ++i)
                if (lista->second.colunas[i].name.compare(QLatin1String("ID_ESPECIE_GADO"),
                                                          Qt::CaseInsensitive) == 0)
                    coluna = int(i);
            if (coluna >= 0 && std::any_of(lista->second.linhas.begin(), lista->second.linhas.end(),
                                           [&](const db::Row& r) { return r[size_t(coluna)] == l.key; }))
                return;
        }
    }
    // Answers yes and no are both kept, under species and band: species 4 with band 9 is "4|9",
    // and 0 stands for a part not known.
    auto& admite = lidas.generoAdmiteIdade;
    const QString chave = especie.toString() + QLatin1Char('|') + faixa.toString();
    auto lida = admite.find(chave);
    if (lida == admite.end())
        lida = admite.emplace(chave, !GenerosDaIdade(c, especie, faixa).empty()).first;
    if (lida->second)
        return;
    // When they do not fit, the age gives way and the species stays: the field, its label and the
    // record's band are emptied together.
    c.ui[kIdade].text.clear();
    c.ui[kIdadeMeses].text.clear();
    idade.codigoFaixa = Value();
    idade.idFaixa = Value();
    ++c.ui.revision;
}

void CarregarRacas(StationContext& c) {
    db::Query q(c.conn, QStringLiteral("SELECT R.* FROM VEXOR_PEC.RACA R ORDER BY R.DESCRICAO"));
    q.open();
    c.ui.lookups[kRaca].setRows(q.columns(), q.rows());
}

void CarregarLegendaIdade(StationContext& c) {
    db::Query q(c.conn,
                QStringLiteral("SELECT CODIGO_IDADE, DESCRICAO FROM VEXOR_PEC.IDADE ORDER BY MESES_INICIO"));
    q.open();
    QStringList linhas;
    for (; !q.eof(); q.next())
        linhas << q.field(0).toString() + QStringLiteral(" - ") + q.field(1).toString();
    c.ui[QStringLiteral("lblLegendaIdade")].text = linhas.join(QLatin1Char('\n'));
}

void AtivarSexo(StationContext& c) {
    ativar(c, kSexo);
    // F becomes M; M, null or anything else becomes F. The field's text is written before
    // ValidarSexo, which reads the sex back from there.
    auto& sexo = c.RegistroAbate.sexo.value;
    sexo = sexo.is(QStringLiteral("F")) ? Value("M") : Value("F");
    c.ui[kSexo].text = sexo.toString();
    ValidarSexo(c);
}

void AtivarIdade(StationContext& c) {
    ativar(c, kIdade, true);
    ValidarIdade(c);
}

void AtivarRaca(StationContext& c) {
    ativar(c, kRaca);
    ValidarRaca(c);
}

void AtivarGenero(StationContext& c) {
    const QString idade = c.ui[kIdade].text;
    if (idade.trimmed().isEmpty()) {
        c.operacaoTela.atalhoAcionado = VK_F6;
        c.ui.mensagemTecnica(QStringLiteral("É necessário informar a Idade antes !"), cores::branco, 15);
        return;
    }
    if (!IdadeCadastrada(c, idade)) {
        c.operacaoTela.atalhoAcionado = VK_F6;
        c.ui.mensagemTecnica(QStringLiteral("IDADE informada não cadastrada!!"), cores::branco, 15);
        return;
    }
    if (!c.operacaoTela.leuBrinco) {
        c.ui.mensagem(QStringLiteral("É necessário LER O BRINCO antes !"));
        c.operacaoTela.atalhoAcionado = VK_F2;
        return;
    }
    // The list is brought up to date before the capture, which would otherwise read a choice that
    // this age no longer admits.
    CarregarEspecies(c);
    c.ui.mensagemTecnica(QString());
    ativar(c, kGenero);
    CapturarGenero(c);
}

void edtSexoKeyPress(StationContext& c, QChar& ch) {
    if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
        ch = ch.toUpper();
    if (ch == QLatin1Char('M') || ch == QLatin1Char('F')) {
        // Replaces the text instead of adding to it, so a second letter takes the place of the
        // first; ch is emptied so that the control does not insert it again. Typing m gives M.
        c.ui[kSexo].text = ch;
        c.RegistroAbate.sexo.value = Value(QString(ch));
        ++c.ui.revision;
        ch = QChar();
        return;
    }
    if (ch != QChar(VK_BACK))
        ch = QChar();
}

void edtSexoKeyDown(StationContext& c, int& key, TShiftState) {
    if (key != VK_RETURN && !isFunctionKey(key))
        return;
    // Skipped in the other modes, where it could flip the flag just for moving on.
    if (modoAutomatico(c))
        ValidarSexo(c);
    const int tecla = key;
    // Zeroed so that the caller takes the key as handled; the station gets the copy.
    key = 0;
    c.entregarTecla(tecla);
}

void edtSexoEnter(StationContext& c) {
    c.ui.keyPreview = false;
}

void edtSexoExit(StationContext& c) {
    c.ui.keyPreview = true;
    if (modoAutomatico(c))
        ValidarSexo(c);
}

void edtIdadeKeyPress(StationContext&, QChar& ch) {
    // Only the unaccented letters are dropped, so digits and control characters such as backspace
    // go through.
    const bool letra = (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
                       (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'));
    if (letra)
        ch = QChar();
}

static void confirmarIdade(StationContext& c) {
    // Both paths refresh the band, as ValidarIdade calls CarregarFaixaIdade itself. Outside
    // automatic mode only the band is loaded, because edtIdadeKeyDown and edtIdadeExit may both
    // come here for one entry and each would flip the flag.
    if (modoAutomatico(c))
        ValidarIdade(c);
    else
        CarregarFaixaIdade(c);
}

void edtIdadeKeyDown(StationContext& c, int& key, TShiftState) {
    if (key != VK_RETURN && !isFunctionKey(key))
        return;
    confirmarIdade(c);
    const int tecla = key;
    key = 0;
    c.entregarTecla(tecla);
}

void edtIdadeEnter(StationContext& c) {
    c.ui.keyPreview = false;
}

void edtIdadeExit(StationContext& c) {
    c.ui.keyPreview = true;
    confirmarIdade(c);
}

} // namespace pcr1::station
