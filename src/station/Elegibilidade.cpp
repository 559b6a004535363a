/*
 * Decides which anomaly checks apply to the animals of a slaughter lot, derives each animal's
 * classification and writes its anomaly history to Oracle. The record in StationContext is the
 * shared state: loading a lot fills its destination and GTA counts, and the destination's motives
 * then switch the validar flags on or off. The classification reads those flags together with the
 * ear tag, and the history takes over the result already stored in the record. So the order is lot
 * data, flags, classification, history. Several loaders fold the counts, the flags and the day's
 * highest sequence into one statement to save round trips.
 */
#include "station/Elegibilidade.h"

#include "platform/db/Query.h"
#include "station/Classificacao.h"

#include <QSet>
#include <vector>

namespace pcr1::station {

namespace {

// The tag number field also carries special codes instead of a real number, so a plain comparison
// with a code tells the two apart.
bool ehCodigo(const TRegistroAbate& r, const QString& codigo) {
    return r.numeroBrinco == Value(codigo);
}

// An ordinary tag is one that equals none of the three special codes. Most history rows are
// written only for such tags.
bool brincoComum(const TRegistroAbate& r, const TSiglaRastreabilidade& s) {
    return !ehCodigo(r, s.NR) && !ehCodigo(r, s.SB) && !ehCodigo(r, s.SB_EX);
}

// The columns contagensGtaSql yields, in the same order. The array's size also feeds the column
// arithmetic of CarregarContagensEValidacoes, so a column added to that statement must be added
// here too, or the NULL padding of its union no longer fits.
constexpr const char* kColunasGta[] = {"FAIXA1_M",  "FAIXA1_F",  "FAIXA2_M",      "FAIXA2_F", "FAIXA3_M",
                                       "FAIXA3_F",  "FAIXA4_M",  "FAIXA4_F",      "FAIXA5_M", "FAIXA5_F",
                                       "QTD_MACHO", "QTD_FEMEA", "QUANTIDADE_DIA"};

// The GTA counts of the lot :ID_LOTE_ABATE: one row, of nulls when the lot has no GTA.
QString contagensGtaSql() {
    // One pass over the five bands and two sexes builds three texts: the plain sum of each band,
    // and one expression per sex that adds its bands. For the males it grows to NVL(G.FAIXA1_M, 0)
    // + NVL(G.FAIXA2_M, 0) and so on up to band 5. The NVL is needed because a single null band
    // would otherwise make that GTA's whole addition null.
    QString somas;
    QString machos;
    QString femeas;
    for (int i = 1; i <= 5; ++i) {
        for (const char* s : {"M", "F"}) {
            const QString col = QStringLiteral("FAIXA%1_%2").arg(i).arg(QLatin1String(s));
            somas +=
                QStringLiteral("       SUM(G.") + col + QStringLiteral(") ") + col + QStringLiteral(",\n");
            QString& alvo = s[0] == 'M' ? machos : femeas;
            alvo += (alvo.isEmpty() ? QString() : QStringLiteral(" + ")) + QStringLiteral("NVL(G.") + col +
                    QStringLiteral(", 0)");
        }
    }
    // The GTAs are picked with IN and not joined to the lot's pens, so a GTA reached through two
    // pens is still summed once. With no GROUP BY the aggregates return exactly one row even when
    // nothing matches, which is what lets other statements join this one without losing or
    // multiplying rows.
    return QStringLiteral("SELECT\n") + somas + QStringLiteral("       SUM(") + machos +
           QStringLiteral(") QTD_MACHO,\n") + QStringLiteral("       SUM(") + femeas +
           QStringLiteral(") QTD_FEMEA,\n") +
           QStringLiteral(
               "       NVL(SUM((SELECT COUNT(*) FROM VEXOR_PEC.DIA D WHERE D.ID_GTA = G.ID_GTA)), 0)"
               " QUANTIDADE_DIA\n"
               "  FROM VEXOR_PEC.GTA G\n"
               " WHERE G.ID_GTA IN (SELECT G2.ID_GTA\n"
               "                      FROM VEXOR_PEC.GTA G2\n"
               "                      JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO IRG\n"
               "                        ON IRG.ID_RECEBIMENTO_GADO = G2.ID_RECEBIMENTO_GADO\n"
               "                      JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LAC\n"
               "                        ON LAC.ID_ITEM_RECEBIMENTO_GADO = IRG.ID_ITEM_RECEBIMENTO_GADO\n"
               "                     WHERE LAC.ID_LOTE_ABATE = :ID_LOTE_ABATE)");
}

void lerContagensGta(StationContext& c, const db::Query& q) {
    auto& g = c.RegistroAbate.Gta;
    // Cleared before the test for a row, so that the counts of the previous lot do not survive an
    // empty result.
    g = TGta{};
    if (q.eof())
        return;
    auto f = [&](const char* n) { return q.field(QString::fromLatin1(n)); };
    g.qtdMacho = f("QTD_MACHO").toInt();
    g.qtdFemea = f("QTD_FEMEA").toInt();
    g.faixa1_m = f("FAIXA1_M").toDouble();
    g.faixa1_f = f("FAIXA1_F").toDouble();
    g.faixa2_m = f("FAIXA2_M").toDouble();
    g.faixa2_f = f("FAIXA2_F").toDouble();
    g.faixa3_m = f("FAIXA3_M").toDouble();
    g.faixa3_f = f("FAIXA3_F").toDouble();
    g.faixa4_m = f("FAIXA4_M").toDouble();
    g.faixa4_f = f("FAIXA4_F").toDouble();
    g.faixa5_m = f("FAIXA5_M").toDouble();
    g.faixa5_f = f("FAIXA5_F").toDouble();
    g.qtdDIAGTA = f("QUANTIDADE_DIA").toDouble();
}

} // namespace

// The motives a destination names, with the destination (DA) and the motive (MD) joined in.
static void motivosDoDestino(db::Query& q) {
    // Adds only the FROM and the joins. The caller must already have added its SELECT list and
    // adds the WHERE afterwards, using the aliases DAM, DA and MD.
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.DESTINO_ABATE_MOTIVO DAM"));
    q.addLine(
        QStringLiteral("  JOIN VEXOR_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = DAM.ID_DESTINO_ABATE"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.MOTIVO_DESCLASSIFICACAO MD"));
    q.addLine(QStringLiteral("    ON MD.ID_MOTIVO_DESCLASSIFICACAO = DAM.ID_MOTIVO_DESCLASSIFICACAO"));
}

namespace {

// The checks a destination's motives switch on, each with its motive.
struct ItemValidado {
    // Points into the anomalies of the context's record, so setting validar through it changes the
    // record itself. The motive beside it is a copy and does not follow later changes of the
    // record.
    TAnomaliaItem* item;
    QString motivo;
};
std::vector<ItemValidado> itensValidados(StationContext& c) {
    auto& r = c.RegistroAbate;
    auto& a = r.anomalias;
    // The position in this list is a contract: item i goes with the bind MOTIVOi and the column
    // DESCLASSIFICA_i, and ConfigurarValidacoes has one placeholder for each of the six. The
    // chronology check takes its motive from the destination and not from its own siglaMotivo, so
    // the list has to be built again once another destination is loaded.
    return {{&a.DIA, a.DIA.siglaMotivo},
            {&a.sexo, a.sexo.siglaMotivo},
            {&a.sexoRecebimento, a.sexoRecebimento.siglaMotivo},
            {&a.idade, a.idade.siglaMotivo},
            {&a.raca, a.raca.siglaMotivo},
            {&a.cronologia, r.destino.motivoDesclassCronologia.toString()}};
}

// Every check off; true when the lot and its destination let them be switched on.
bool validacoesPossiveis(StationContext& c) {
    auto& r = c.RegistroAbate;
    auto& a = r.anomalias;
    // The pre-slaughter check is not tied to a motive of the destination here: it is switched on
    // even when the function goes on to return false.
    a.validarPreAbate = true;
    for (TAnomaliaItem* i : {&a.DIA, &a.sexo, &a.idade, &a.raca, &a.cronologia, &a.sexoRecebimento})
        i->validar = false;
    return !r.idLoteAbate.isNull() && !r.destino.siglaDestinoAbate.toString().isEmpty();
}

} // namespace

QString RegistrosDaSequenciaDoDia(const StationContext& c) {
    const auto& p = c.Parametros;
    // Sequence type "E" numbers the animals per company. The second argument is true only for a
    // parameter that is neither null nor zero.
    return RegistrosDaSequenciaDoDia(ehTexto(p.tipo_sequencia_abate, "E"),
                                     !p.buscaSequenciaRastreabilidade.isNull() &&
                                         p.buscaSequenciaRastreabilidade.toDouble() != 0);
}

QString RegistrosDaSequenciaDoDia(bool porEmpresa, bool doLote) {
    // An empty text tells the callers to leave out the preview column and its binds. Only the
    // combination of both flags gives it; with doLote alone the text still covers the whole day,
    // across companies.
    if (doLote && porEmpresa)
        return QString();
    // Two texts rather than "OR :CODIGO_EMPRESA = 0": each reads its maximum from an index.
    return QStringLiteral("  FROM VEXOR_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :DATA") +
           (porEmpresa ? QStringLiteral(" AND CODIGO_EMPRESA = :CODIGO_EMPRESA") : QString());
}

void AtualizarDadosLote(StationContext& c) {
    auto& r = c.RegistroAbate;
    // Dropped first, so that a path that reads no new maximum leaves no value from an earlier lot
    // behind.
    c.maiorSequenciaComLote.reset();
    if (c.operacaoTela.selecionouLoteAbate) {
        // The preview of the sequence that follows the refresh comes in the same round trip.
        const QString doDia = RegistrosDaSequenciaDoDia(c);
        // So do the destination's answers for the motives of the checks (ConfigurarValidacoes):
        // the destination is the lot's, read by the inner query.
        const auto itens = itensValidados(c);
        db::Query q(c.conn);
        q.addLine(QStringLiteral("SELECT L.*,"));
        // Each check becomes one scalar subquery. MAX keeps it to a single value however many rows
        // match, and gives null when the destination does not name the motive.
        for (size_t i = 0; i < itens.size(); ++i) {
            q.addLine(QStringLiteral("       (SELECT MAX(DAM.DESCLASSIFICA)"));
            motivosDoDestino(q);
            // The chronology motive belongs to the lot that this very statement is reading, so the
            // record may still hold that of the previous lot. It is therefore taken from the inner
            // query's column, while the other five motives are known beforehand and go in as
            // binds.
            q.addLine(QStringLiteral("         WHERE MD.SIGLA = ") +
                      (itens[i].item == &r.anomalias.cronologia
                           ? QStringLiteral("L.MOTIVO_DESCLASS_CRONOLOGIA")
                           : QStringLiteral(":MOTIVO%1").arg(i)));
            q.addLine(QStringLiteral("           AND DA.SIGLA = L.SIGLA_DESTINO_REBAIXADA"));
            q.addLine(QStringLiteral("           AND NVL(MD.ATIVO, 1) = 1) DESCLASSIFICA_%1%2")
                          .arg(i)
                          .arg(i + 1 < itens.size() ? QStringLiteral(",") : QString()));
            if (itens[i].item != &r.anomalias.cronologia)
                q.bind(QStringLiteral("MOTIVO%1").arg(i), itens[i].motivo);
        }
        q.addLine(QStringLiteral("  FROM ("));
        q.addLine(QStringLiteral("SELECT LA.ID_LOTE_ABATE, LA.SEQUENCIA SEQUENCIA_LOTE, LA.NUMERO_LOTE,"));
        q.addLine(QStringLiteral("       LA.ID_ORDEM_COMPRA_GADO, DA.SIGLA SIGLA_DESTINO,"));
        // The destination returned by the package function wins, and the lot's own destination is
        // the fallback when there is none. The checks are judged against this resulting
        // destination, since it also fills siglaDestinoAbate below.
        q.addLine(QStringLiteral("       NVL((SELECT DR.SIGLA FROM VEXOR_PEC.DESTINO_ABATE DR"));
        q.addLine(QStringLiteral("             WHERE DR.ID_DESTINO_ABATE ="));
        q.addLine(QStringLiteral(
            "                   VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0,"
            " LA.ID_LOTE_ABATE)),"));
        q.addLine(QStringLiteral("           DA.SIGLA) SIGLA_DESTINO_REBAIXADA,"));
        q.addLine(QStringLiteral(
            "       DA.UTILIZA_CRONOLOGIA DESTINO_UTILIZA_CRONOLOGIA, DA.FORMA_CLASSIFICACAO_CRONOLOGIA,"));
        q.addLine(QStringLiteral(
            "       DA.EXIGENCIA_CRONOLOGIA, DA.MES_MININO_CRONOLOGIA, DA.MES_MAXIMO_CRONOLOGIA,"));
        q.addLine(QStringLiteral("       DA.MOTIVO_DESCLASS_CRONOLOGIA,"));
        q.addLine(QStringLiteral("       (SELECT SUM(LAC.QUANTIDADE) FROM VEXOR_PEC.LOTE_ABATE_CURRAL LAC"));
        q.addLine(QStringLiteral("         WHERE LAC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) QUANTIDADE_CABECAS,"));
        q.addLine(QStringLiteral("       (SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE R"));
        q.addLine(QStringLiteral(
            "         WHERE R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) QUANTIDADE_CABECAS_ABATIDAS,"));
        // Runs twice to produce QTDE_MACHO and QTDE_FEMEA, the heads received per sex, taken from
        // the species of each receipt item.
        for (const char* sexo : {"M", "F"}) {
            q.addLine(
                QStringLiteral("       (SELECT SUM(LAC.QUANTIDADE) FROM VEXOR_PEC.LOTE_ABATE_CURRAL LAC"));
            q.addLine(QStringLiteral("          JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO IRG"));
            q.addLine(
                QStringLiteral("            ON IRG.ID_ITEM_RECEBIMENTO_GADO = LAC.ID_ITEM_RECEBIMENTO_GADO"));
            q.addLine(QStringLiteral(
                "          JOIN VEXOR_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = IRG.ID_ESPECIE_GADO"));
            q.addLine(QStringLiteral("         WHERE LAC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE AND EG.SEXO = '") +
                      QLatin1String(sexo) + QStringLiteral("') QTDE_") +
                      (sexo[0] == 'M' ? QStringLiteral("MACHO") : QStringLiteral("FEMEA")) +
                      QStringLiteral(","));
        }
        // The lot's GTA counts in the same round trip.
        QStringList gta;
        for (const char* coluna : kColunasGta)
            gta << QStringLiteral("CG.") + QLatin1String(coluna);
        // The comma follows only when the sequence column comes next, as this is otherwise the
        // last column of the inner select.
        q.addLine(QStringLiteral("       ") + gta.join(QStringLiteral(", ")) +
                  (doDia.isEmpty() ? QString() : QStringLiteral(",")));
        if (!doDia.isEmpty())
            q.addLine(QStringLiteral("       (SELECT NVL(MAX(SEQUENCIA_ABATE), 0)") + doDia +
                      QStringLiteral(") SEQUENCIAL_ABATE"));
        q.addLine(QStringLiteral("  FROM VEXOR_PEC.LOTE_ABATE LA"));
        q.addLine(QStringLiteral(
            "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = LA.ID_DESTINO_ABATE"));
        // The counts are always a single row, so the cross join neither repeats nor drops the lot.
        // Both parts name :ID_LOTE_ABATE and share the one bind.
        q.addLine(QStringLiteral(" CROSS JOIN (") + contagensGtaSql() + QStringLiteral(") CG"));
        q.addLine(QStringLiteral(" WHERE LA.ID_LOTE_ABATE = :ID_LOTE_ABATE) L"));
        q.bind(QStringLiteral("ID_LOTE_ABATE"), r.idLoteAbate.toDouble());
        if (!doDia.isEmpty()) {
            q.bind(QStringLiteral("DATA"), Value(c.dataAbate()));
            if (doDia.contains(QLatin1String(":CODIGO_EMPRESA")))
                q.bind(QStringLiteral("CODIGO_EMPRESA"), c.Parametros.defaultCompany.toDouble());
        }
        q.open();
        // Opening the lot query reloads the species list.
        CarregarEspecies(c);
        if (!q.eof()) {
            auto f = [&](const char* n) { return q.field(QString::fromLatin1(n)); };
            // Keeps a null total null instead of letting it become the number 0.
            auto real = [&](const char* n) {
                const Value v = f(n);
                return v.isNull() ? Value() : Value(v.toDouble());
            };
            r.idOrdemCompraGado = f("ID_ORDEM_COMPRA_GADO");
            r.numeroLoteAbate = f("NUMERO_LOTE");
            r.quantidadeCbLote = real("QUANTIDADE_CABECAS");
            r.quantidadeCbAbatidaLote = real("QUANTIDADE_CABECAS_ABATIDAS");
            r.sequenciaLote = f("SEQUENCIA_LOTE");
            r.destino.siglaDestinoAbate = f("SIGLA_DESTINO_REBAIXADA");
            r.destino.siglaDestinoRebaixada = f("SIGLA_DESTINO_REBAIXADA").toString();
            r.destino.exigenciaCronologia = f("EXIGENCIA_CRONOLOGIA");
            r.destino.mesMinimoCronologia = f("MES_MININO_CRONOLOGIA");
            r.destino.mesMaximoCronologia = f("MES_MAXIMO_CRONOLOGIA");
            r.destino.motivoDesclassCronologia = f("MOTIVO_DESCLASS_CRONOLOGIA");
            r.qtdeFemeaRecebimento = f("QTDE_FEMEA");
            r.qtdeMachoRecebimento = f("QTDE_MACHO");
            c.ui[QStringLiteral("lblDescricaoLote")].text = r.sequenciaLote.toString();
            c.ui[QStringLiteral("lblDescricaoQtd")].text =
                r.quantidadeCbAbatidaLote.toString() + QStringLiteral(" - ") + r.quantidadeCbLote.toString();
            c.ui[QStringLiteral("lblDescricaoDestino")].text = f("SIGLA_DESTINO_REBAIXADA").toString();
        }
        // Runs even when the lot was not found, because it then clears the counts.
        lerContagensGta(c, q);
        if (!q.eof()) {
            if (!doDia.isEmpty())
                c.maiorSequenciaComLote = q.field(QStringLiteral("SEQUENCIAL_ABATE")).toDouble();
            // Must come after the destination was copied into the record above, since it tests
            // that destination. When it returns false, the checks stay off and formaClassificacao
            // keeps its former value.
            if (validacoesPossiveis(c)) {
                auto& a = r.anomalias;
                // Built again because the chronology motive has just been replaced by the new
                // lot's. The positions are the same as in the list that built the statement, so
                // index i still finds its own column.
                const auto lidos = itensValidados(c);
                for (size_t i = 0; i < lidos.size(); ++i)
                    lidos[i].item->validar = !lidos[i].motivo.isEmpty() &&
                                             q.field(QStringLiteral("DESCLASSIFICA_%1").arg(i)).isOne();
                a.formaClassificacao = a.DIA.validar ? QStringLiteral("DIA") : QStringLiteral("GTA");
            }
            // The flags came with the lot, so the separate query of ConfigurarValidacoes is
            // skipped. It is reached only when no lot was chosen or the lot's row was not found.
            return;
        }
    } else {
        CarregarContagensGta(c);
    }
    ConfigurarValidacoes(c);
}

void CarregarContagensGta(StationContext& c) {
    db::Query q(c.conn);
    q.setSql(contagensGtaSql());
    q.bind(QStringLiteral("ID_LOTE_ABATE"), c.RegistroAbate.idLoteAbate.toDouble());
    q.open();
    lerContagensGta(c, q);
}

// An empty optional means the destination does not name an active motive with this code, which
// differs from a motive that is named but does not disqualify. GravarHistoricoAnomalias depends on
// the difference: the first writes no row, the second writes one with "EX".
std::optional<Value> MotivoDesclassifica(db::Connection& conn, const QString& siglaMotivo,
                                         const Value& siglaDestino) {
    db::Query q(conn);
    q.addLine(QStringLiteral("SELECT DAM.DESCLASSIFICA"));
    motivosDoDestino(q);
    q.addLine(QStringLiteral(" WHERE MD.SIGLA = :sigla_motivo"));
    q.addLine(QStringLiteral("   AND DA.SIGLA = :sigla_destino"));
    // A motive whose ATIVO is null counts as active.
    q.addLine(QStringLiteral("   AND NVL(MD.ATIVO, 1) = 1"));
    q.bind(QStringLiteral("sigla_motivo"), siglaMotivo);
    q.bind(QStringLiteral("sigla_destino"), siglaDestino.toString());
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.field(QStringLiteral("DESCLASSIFICA"));
}

void ConfigurarValidacoes(StationContext& c) {
    auto& r = c.RegistroAbate;
    auto& a = r.anomalias;
    // Leaves with the checks already switched off, so a record without a lot or destination keeps
    // no flag from the animal before.
    if (!validacoesPossiveis(c))
        return;
    const auto itens = itensValidados(c);
    // One statement for the six motives: this runs for every animal.
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT MD.SIGLA, DAM.DESCLASSIFICA"));
    motivosDoDestino(q);
    q.addLine(QStringLiteral(" WHERE MD.SIGLA IN (:m0, :m1, :m2, :m3, :m4, :m5)"));
    q.addLine(QStringLiteral("   AND DA.SIGLA = :sigla_destino"));
    q.addLine(QStringLiteral("   AND NVL(MD.ATIVO, 1) = 1"));
    int n = 0;
    for (const auto& i : itens)
        q.bind(QStringLiteral("m%1").arg(n++), i.motivo);
    q.bind(QStringLiteral("sigla_destino"), r.destino.siglaDestinoAbate.toString());
    q.open();
    // The rows are scanned again from the start for each check, because the database returns them
    // in no set order and two checks may share one motive.
    for (const auto& i : itens) {
        // As the single look-up: the first row of the motive decides; no row leaves the flag off.
        for (q.first(); !q.eof(); q.next()) {
            if (q.field(QStringLiteral("SIGLA")).toString() == i.motivo && !i.motivo.isEmpty()) {
                i.item->validar = q.field(QStringLiteral("DESCLASSIFICA")).isOne();
                break;
            }
        }
    }
    a.formaClassificacao = a.DIA.validar ? QStringLiteral("DIA") : QStringLiteral("GTA");
}

void CarregarContagensEValidacoes(StationContext& c, const ColunasDoLote* mais) {
    auto& r = c.RegistroAbate;
    // Works on the destination already in the record, so the caller must have set it before. The
    // result also decides whether the motive columns exist in the statement, and everything below
    // that counts, binds or reads them has to test it.
    const bool possiveis = validacoesPossiveis(c);
    const auto itens = itensValidados(c);
    // The preview of the sequence that follows the lot's choice comes in the same round trip.
    const QString doDia = RegistrosDaSequenciaDoDia(c);
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT CG.*"));
    if (!doDia.isEmpty())
        q.addLine(QStringLiteral("     , (SELECT NVL(MAX(SEQUENCIA_ABATE), 0)") + doDia +
                  QStringLiteral(") SEQUENCIAL_ABATE"));
    if (mais)
        for (const QString& coluna : mais->colunas)
            q.addLine(QStringLiteral("     , ") + coluna);
    for (size_t i = 0; possiveis && i < itens.size(); ++i) {
        q.addLine(QStringLiteral("     , (SELECT MAX(DAM.DESCLASSIFICA)"));
        motivosDoDestino(q);
        q.addLine(QStringLiteral("         WHERE MD.SIGLA = :MOTIVO%1 AND DA.SIGLA = :SIGLA_DESTINO").arg(i));
        q.addLine(QStringLiteral("           AND NVL(MD.ATIVO, 1) = 1) DESCLASSIFICA_%1").arg(i));
        q.bind(QStringLiteral("MOTIVO%1").arg(i), itens[i].motivo);
    }
    q.addLine(QStringLiteral("  FROM (") + contagensGtaSql() + QStringLiteral(") CG"));
    const bool comLinhas = mais && !mais->linhas.isEmpty();
    // Counts the columns of the lot's select as it was just built. With the day's sequence, no
    // extra columns and the checks possible it is 13 + 1 + 0 + 6 = 20. Each entry of mais->colunas
    // must therefore be exactly one column.
    int colunasDoLote = int(std::size(kColunasGta)) + (doDia.isEmpty() ? 0 : 1) +
                        (mais ? int(mais->colunas.size()) : 0) + (possiveis ? int(itens.size()) : 0);
    if (comLinhas) {
        // The lot's row first (ORIGEM 1), then the rows (ORIGEM 2), each side's columns null on the other.
        QString lote = q.sql();
        q.setSql(QStringLiteral("SELECT 1 ORIGEM, X.*"));
        for (const QString& coluna : mais->colunasDasLinhas)
            q.addLine(QStringLiteral("     , NULL ") + coluna);
        q.addLine(QStringLiteral("  FROM (") + lote + QStringLiteral(") X"));
        q.addLine(QStringLiteral("UNION ALL"));
        // Both sides of a UNION ALL need the same number of columns, so the rows are padded with
        // one NULL for each column of the lot.
        q.addLine(QStringLiteral("SELECT 2") + QStringLiteral(", NULL").repeated(colunasDoLote));
        for (const QString& coluna : mais->colunasDasLinhas)
            q.addLine(QStringLiteral("     , L.") + coluna);
        q.addLine(QStringLiteral("  FROM (") + mais->linhas + QStringLiteral(") L"));
        // Sorts by position: first ORIGEM, which puts the lot's row on top, then the last of the
        // row columns, which the caller thereby uses as the sort key. With 20 lot columns and 3
        // row columns the position is 2 + 20 + 3 - 1 = 24, the last column of the statement.
        q.addLine(QStringLiteral(" ORDER BY 1, %1")
                      .arg(2 + colunasDoLote + int(mais->colunasDasLinhas.size()) - 1));
    }
    q.bind(QStringLiteral("ID_LOTE_ABATE"), r.idLoteAbate.toDouble());
    if (possiveis)
        q.bind(QStringLiteral("SIGLA_DESTINO"), r.destino.siglaDestinoAbate.toString());
    if (!doDia.isEmpty()) {
        q.bind(QStringLiteral("DATA"), Value(c.dataAbate()));
        if (doDia.contains(QLatin1String(":CODIGO_EMPRESA")))
            q.bind(QStringLiteral("CODIGO_EMPRESA"), c.Parametros.defaultCompany.toDouble());
    }
    q.open();
    if (comLinhas) {
        // Zero-based index of the first row column: ORIGEM is 0 and 20 lot columns take 1 to 20,
        // so the rows begin at 21. Names and values are cut at the same place and keep matching.
        const size_t primeira = size_t(1 + colunasDoLote);
        const std::vector<db::Column> colunas(q.columns().begin() + long(primeira), q.columns().end());
        std::vector<db::Row> linhas;
        for (const db::Row& linha : q.rows())
            if (linha[0].toInt() == 2)
                linhas.emplace_back(linha.begin() + long(primeira), linha.end());
        if (mais->lerLinhas)
            mais->lerLinhas(colunas, linhas);
        // Back to the first row, which is the lot's, as the counts, the caller's reader and the
        // flags below all read from it.
        q.first();
    }
    lerContagensGta(c, q);
    // The caller's reader runs before the sequence preview and the flags are stored, so at this
    // point it still finds the six checks off.
    if (mais && mais->ler)
        mais->ler(q);
    c.maiorSequenciaComLote.reset();
    if (!doDia.isEmpty() && !q.eof())
        c.maiorSequenciaComLote = q.field(QStringLiteral("SEQUENCIAL_ABATE")).toDouble();
    if (!possiveis)
        return;
    for (size_t i = 0; i < itens.size(); ++i)
        itens[i].item->validar =
            !itens[i].motivo.isEmpty() && q.field(QStringLiteral("DESCLASSIFICA_%1").arg(i)).isOne();
    r.anomalias.formaClassificacao = r.anomalias.DIA.validar ? QStringLiteral("DIA") : QStringLiteral("GTA");
}

void CalcularResultadoClassificacao(StationContext& c) {
    // Needs the ear tag, the anomalies and their validar flags to be settled. The stored result is
    // the one GravarHistoricoAnomalias later writes.
    c.RegistroAbate.resultadoClassificacao = ResultadoClassificacao(c.RegistroAbate, c.SiglaRastreabilidade);
}

Value ResultadoClassificacao(const TRegistroAbate& r, const TSiglaRastreabilidade& s) {
    const auto& a = r.anomalias;
    // The special codes are tested before the anomalies and so override them: a tag equal to SB_EX
    // gives "EX" even when the age check counts, while an ordinary tag in the same state gives
    // "NE". The sex-at-receipt check is not consulted here, although it can have its own history
    // row.
    if (ehCodigo(r, s.SB) || ehCodigo(r, s.NR))
        return QStringLiteral("NR");
    if (ehCodigo(r, s.SB_EX))
        return QStringLiteral("EX");
    if ((a.validarPreAbate && a.desclassificadoPreAbate) || a.DIA.conta() || a.sexo.conta() ||
        a.idade.conta() || a.raca.conta() || a.cronologia.conta())
        return QStringLiteral("NE");
    return QStringLiteral("EX");
}

namespace {

// One statement, so a repeated entry for the same registration, motive and point is harmless
// and the history is never updated or deleted. With a destination, the row is written only when
// the destination's motive disqualifies: the look-up rides in the insert, a round trip fewer.
void registrarAnomalia(db::Connection& conn, double idRegistroAbate, const QString& resultado,
                       const QString& motivo, const QString& ponto, const Value* destinoQueDesclassifica) {
    db::Query q(conn);
    q.addLine(QStringLiteral("INSERT INTO VEXOR_PEC.HISTORICO_ANOMALIA"));
    q.addLine(QStringLiteral("  (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO,"));
    q.addLine(QStringLiteral("   MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE)"));
    q.addLine(QStringLiteral(
        "SELECT VEXOR_PEC.SQ_HISTORICO_ANOMALIA.NEXTVAL, :ID_REGISTRO_ABATE, :RESULTADO_CLASSIFICACAO,"));
    q.addLine(QStringLiteral("       :MOTIVO_DESCLASSIFICACAO, NVL(:PONTO_CONTROLE, 'CAL')"));
    q.addLine(QStringLiteral("  FROM DUAL"));
    // The point goes through the same NVL here as in the inserted values, so a row stored under
    // the default 'CAL' is found again when the entry is repeated without a point.
    q.addLine(QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM VEXOR_PEC.HISTORICO_ANOMALIA H"));
    q.addLine(QStringLiteral("                    WHERE H.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
    q.addLine(
        QStringLiteral("                      AND H.MOTIVO_DESCLASSIFICACAO = :MOTIVO_DESCLASSIFICACAO"));
    q.addLine(QStringLiteral("                      AND H.PONTO_CONTROLE = NVL(:PONTO_CONTROLE, 'CAL'))"));
    // A null pointer leaves the condition out, and the row is then written whatever the
    // destination says.
    if (destinoQueDesclassifica) {
        q.addLine(QStringLiteral("   AND EXISTS (SELECT 1"));
        motivosDoDestino(q);
        q.addLine(QStringLiteral("                WHERE MD.SIGLA = :MOTIVO_DESCLASSIFICACAO"));
        q.addLine(QStringLiteral("                  AND DA.SIGLA = :sigla_destino"));
        q.addLine(QStringLiteral("                  AND NVL(MD.ATIVO, 1) = 1"));
        q.addLine(QStringLiteral("                  AND DAM.DESCLASSIFICA = 1)"));
        q.bind(QStringLiteral("sigla_destino"), destinoQueDesclassifica->toString());
    }
    q.bind(QStringLiteral("ID_REGISTRO_ABATE"), idRegistroAbate);
    q.bind(QStringLiteral("RESULTADO_CLASSIFICACAO"), resultado);
    q.bind(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), motivo);
    q.bind(QStringLiteral("PONTO_CONTROLE"), ponto);
    q.execute();
}

} // namespace

void RegistrarAnomalia(StationContext& c, double idRegistroAbate, const QString& resultado,
                       const QString& motivo, const QString& ponto) {
    registrarAnomalia(c.conn, idRegistroAbate, resultado, motivo, ponto, nullptr);
}

void RegistrarAnomalia(db::Connection& conn, double idRegistroAbate, const QString& resultado,
                       const QString& motivo, const QString& ponto) {
    registrarAnomalia(conn, idRegistroAbate, resultado, motivo, ponto, nullptr);
}

namespace {

// The rows are built with positional braces, so the order of the fields matters.
struct LinhaHistorico {
    QString resultado, motivo, ponto;
    bool conferirMotivo; // written only when the destination's motive disqualifies
};

// The rows of one registration in one statement, in their order. Two rows for the same motive
// and point would both pass the check against the rows already written, so such a set goes row by
// row, where the second finds the first.
void registrarAnomalias(db::Connection& conn, double id, const std::vector<LinhaHistorico>& linhas,
                        const Value& destino) {
    QSet<QString> chaves;
    // An empty point is keyed as "CAL", just as the SQL stores it. Motive X with no point and
    // motive X at "CAL" thus give one key and count as a duplicate.
    for (const auto& l : linhas)
        chaves.insert(l.motivo + QLatin1Char('\n') + (l.ponto.isEmpty() ? QStringLiteral("CAL") : l.ponto));
    // Also takes the sets of one row and of none. An empty set must not go on, because the
    // statement below gets its FROM clause from the first row; here the loop simply writes
    // nothing.
    if (linhas.size() < 2 || chaves.size() < int(linhas.size())) {
        for (const auto& l : linhas)
            registrarAnomalia(conn, id, l.resultado, l.motivo, l.ponto,
                              l.conferirMotivo ? &destino : nullptr);
        return;
    }
    db::Query q(conn);
    q.addLine(QStringLiteral("INSERT INTO VEXOR_PEC.HISTORICO_ANOMALIA"));
    q.addLine(QStringLiteral("  (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO,"));
    q.addLine(QStringLiteral("   MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE)"));
    // The sequence is read in the outermost select because Oracle does not allow NEXTVAL inside a
    // subquery or a union.
    q.addLine(QStringLiteral("SELECT VEXOR_PEC.SQ_HISTORICO_ANOMALIA.NEXTVAL, :ID_REGISTRO_ABATE, "
                             "X.RESULTADO, X.MOTIVO, X.PONTO"));
    for (size_t i = 0; i < linhas.size(); ++i) {
        const QString n = QString::number(i);
        // The check is part of the text, not a bind: inside a union a bind's type is a guess.
        const QString conferir = linhas[i].conferirMotivo ? QStringLiteral("1") : QStringLiteral("0");
        // The first branch opens the derived table and names its columns, and the others are
        // appended with UNION ALL. For the second row without a check this gives :R1, :M1,
        // NVL(:P1, 'CAL') and 0 as CONFERIR.
        q.addLine((i == 0 ? QStringLiteral("  FROM (SELECT ") : QStringLiteral("        UNION ALL SELECT ")) +
                  QStringLiteral(":R%1 RESULTADO, :M%1 MOTIVO, NVL(:P%1, 'CAL') PONTO, %2 CONFERIR FROM DUAL")
                      .arg(n, conferir));
        q.bind(QStringLiteral("R") + n, linhas[i].resultado);
        q.bind(QStringLiteral("M") + n, linhas[i].motivo);
        q.bind(QStringLiteral("P") + n, linhas[i].ponto);
    }
    q.addLine(QStringLiteral("       ) X"));
    q.addLine(QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM VEXOR_PEC.HISTORICO_ANOMALIA H"));
    q.addLine(QStringLiteral("                    WHERE H.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
    q.addLine(QStringLiteral("                      AND H.MOTIVO_DESCLASSIFICACAO = X.MOTIVO"));
    q.addLine(QStringLiteral("                      AND H.PONTO_CONTROLE = X.PONTO)"));
    // Rows with CONFERIR 0 skip the look-up, so one statement can mix both kinds.
    q.addLine(QStringLiteral("   AND (X.CONFERIR = 0 OR EXISTS (SELECT 1"));
    motivosDoDestino(q);
    q.addLine(QStringLiteral("                WHERE MD.SIGLA = X.MOTIVO"));
    q.addLine(QStringLiteral("                  AND DA.SIGLA = :sigla_destino"));
    q.addLine(QStringLiteral("                  AND NVL(MD.ATIVO, 1) = 1"));
    q.addLine(QStringLiteral("                  AND DAM.DESCLASSIFICA = 1))"));
    q.bind(QStringLiteral("ID_REGISTRO_ABATE"), id);
    q.bind(QStringLiteral("sigla_destino"), destino.toString());
    q.execute();
}

} // namespace

void GravarHistoricoAnomalias(StationContext& c) {
    std::vector<QString> motivosManuais;
    // Takes the texts of the ticked entries as motive codes; they are later compared with
    // MD.SIGLA.
    for (const auto& item : c.ui.desclassificacoes)
        if (item.checked)
            motivosManuais.push_back(item.text);
    GravarHistoricoAnomalias(c.conn, c.RegistroAbate, c.SiglaRastreabilidade, motivosManuais);
}

void GravarHistoricoAnomalias(db::Connection& conn, const TRegistroAbate& r, const TSiglaRastreabilidade& s,
                              const std::vector<QString>& motivosManuais) {
    const auto& a = r.anomalias;
    // The registration must already have its id, and its classification must already be
    // calculated, because both are copied into the rows.
    const double id = r.idRegistroAbate.toDouble();
    const QString resultado = r.resultadoClassificacao.toString();
    const QString cal = QStringLiteral("CAL");
    const bool comum = brincoComum(r, s);
    const Value destino = r.destino.siglaDestinoAbate;
    std::vector<LinhaHistorico> linhas;

    if (a.DIA.desclassificado && a.DIA.validar && comum)
        linhas.push_back({resultado, a.DIA.siglaMotivo, cal, false});
    // Special tags get their DIA row here, without regard to a.DIA.validar but only if the lot's
    // GTAs have DIA entries. The motive is the SB code for either tag, the result is fixed to
    // "NE", and the destination must disqualify for that motive or nothing is written.
    if (a.DIA.desclassificado && (ehCodigo(r, s.SB) || ehCodigo(r, s.SB_EX)) && r.Gta.qtdDIAGTA > 0)
        linhas.push_back({QStringLiteral("NE"), s.SB, cal, true});
    if (a.sexo.desclassificado && a.sexo.validar && comum)
        linhas.push_back({resultado, a.sexo.siglaMotivo, cal, false});
    // Unlike the other checks around it, this one and the chronology are recorded for special tags
    // as well.
    if (a.sexoRecebimento.desclassificado && a.sexoRecebimento.validar)
        linhas.push_back({resultado, a.sexoRecebimento.siglaMotivo, cal, false});
    if (a.idade.desclassificado && a.idade.validar && comum)
        linhas.push_back({resultado, a.idade.siglaMotivo, cal, false});
    if (a.cronologia.desclassificado && a.cronologia.validar) {
        // Nothing fills the item's own result; without this the row would be stored with none.
        const QString& proprio = a.cronologia.resultadoClassificacao;
        linhas.push_back({proprio.isEmpty() ? resultado : proprio, a.cronologia.siglaMotivo, cal, false});
    }
    if (a.raca.desclassificado && a.raca.validar && comum)
        linhas.push_back({resultado, a.raca.siglaMotivo, cal, false});
    if (a.desclassificadoCanaleta) {
        for (const QString& motivo : motivosManuais) {
            // The look-up is made here because its answer also chooses the result, so the row
            // itself needs no further check. A motive the destination does not name is left out.
            const auto d = MotivoDesclassifica(conn, motivo, destino);
            if (d)
                linhas.push_back(
                    {d->isOne() ? QStringLiteral("NE") : QStringLiteral("EX"), motivo, cal, false});
        }
    }
    if (a.desclassificadoPreAbate && a.validarPreAbate && comum) {
        // These rows carry each item's own result and the point "CUR", so they do not clash with a
        // row for the same motive at "CAL". The destination is consulted inside the insert.
        for (const auto& item : a.preAbate)
            linhas.push_back({item.resultadoClassificacao, item.siglaMotivo, QStringLiteral("CUR"), true});
    }
    registrarAnomalias(conn, id, linhas, destino);
}

} // namespace pcr1::station
