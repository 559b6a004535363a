/*
 * Finds the lot the next animals come from and puts its identification, destination, chronology
 * limits and head counts into c.RegistroAbate. Two paths lead to the same copy: the operator picks
 * one of the day's lots, or the database works out which lot holds the next slaughter sequence.
 * Both clear the animal and the RFID tag first and load counts and species last, when the lot is
 * already in place. The codes in c.SiglaRastreabilidade travel with the counts on the manual path
 * and take their own query on the schedule path. The copy looks columns up by name, so the
 * statements' aliases are its contract.
 */
#include "station/SelecaoLote.h"

#include "platform/db/Query.h"
#include "station/CamposCaptura.h"
#include "station/Classificacao.h"
#include "station/Elegibilidade.h"
#include "station/Parametros.h"
#include "station/Registro.h"

namespace pcr1::station {

namespace {

// Heads of the lot over its pens, optionally only of one sex of species.
QString somaCurrais(const QString& sexo) {
    // The sum is correlated to the caller's LA alias, so it works only inside a statement that
    // names LOTE_ABATE that way. For a lot without matching pens it yields null rather than zero,
    // which is why the statements wrap the per-sex sums in NVL.
    QString s = QStringLiteral(
        "(SELECT SUM(LAC.QUANTIDADE)"
        "   FROM VEXOR_PEC.LOTE_ABATE_CURRAL LAC"
        "   JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO IRG"
        "     ON IRG.ID_ITEM_RECEBIMENTO_GADO = LAC.ID_ITEM_RECEBIMENTO_GADO"
        "   JOIN VEXOR_PEC.RECEBIMENTO_GADO RG ON RG.ID_RECEBIMENTO_GADO = IRG.ID_RECEBIMENTO_GADO"
        "   LEFT JOIN VEXOR_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = IRG.ID_ESPECIE_GADO"
        "  WHERE LAC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE"
        "    AND RG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO");
    // sexo becomes part of the statement text, not a bind, so it must be a constant such as M or
    // F. The filter also drops items without a species, which the LEFT JOIN keeps in the
    // unfiltered total: with 10 males, 8 females and 2 heads without species the total is 20, but
    // the two sexes add up to 18.
    if (!sexo.isEmpty())
        s += QStringLiteral(" AND EG.SEXO = '") + sexo + QStringLiteral("'");
    s += QStringLiteral(")");
    return s;
}

// The destination columns both statements select; the statement around them must supply the
// aliases LA and DA. The text ends without a comma, so a caller that adds columns after it has to
// start with one. When the package function gives no destination, the inner select finds no row
// and NVL falls back to the lot's own DA.SIGLA.
QString colunasDestino() {
    return QStringLiteral(
        "       DA.SIGLA SIGLA_DESTINO, DA.UTILIZA_CRONOLOGIA DESTINO_UTILIZA_CRONOLOGIA,\n"
        "       DA.FORMA_CLASSIFICACAO_CRONOLOGIA, DA.EXIGENCIA_CRONOLOGIA, DA.MES_MININO_CRONOLOGIA,\n"
        "       DA.MES_MAXIMO_CRONOLOGIA, DA.MOTIVO_DESCLASS_CRONOLOGIA,\n"
        "       VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0, LA.ID_LOTE_ABATE)"
        " ID_DESTINO_ABATE_REBAIXADO,\n"
        "       NVL((SELECT DR.SIGLA FROM VEXOR_PEC.DESTINO_ABATE DR\n"
        "             WHERE DR.ID_DESTINO_ABATE =\n"
        "                   VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA(0, 0, "
        "LA.ID_LOTE_ABATE)),\n"
        "           DA.SIGLA) SIGLA_DESTINO_REBAIXADA\n");
}

// Copies the lot columns shared by the dialog and the schedule into the registration.
void copiarLote(TRegistroAbate& r, const std::vector<db::Column>& cols, const db::Row& row) {
    // Looks a column up by name, ignoring case, and gives an empty Value when it is not there. A
    // misspelt or renamed alias therefore raises nothing and just leaves its field empty. The same
    // rule makes a call with no columns and no row clear every field assigned below, since row is
    // not touched unless a name matches.
    auto f = [&](const char* nome) -> Value {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return row[i];
        return {};
    };
    r.idOrdemCompraGado = f("ID_ORDEM_COMPRA_GADO");
    r.idLoteAbate = f("ID_LOTE_ABATE");
    r.numeroLoteAbate = f("NUMERO_LOTE");
    r.quantidadeCbLote = f("QUANTIDADE_CABECAS");
    r.quantidadeCbAbatidaLote = f("QUANTIDADE_CABECAS_ABATIDAS");
    r.sequenciaLote = f("SEQUENCIA_LOTE");
    r.destino.siglaDestinoAbate = f("SIGLA_DESTINO_REBAIXADA");
    r.destino.siglaDestinoRebaixada = f("SIGLA_DESTINO_REBAIXADA");
    r.destino.exigenciaCronologia = f("EXIGENCIA_CRONOLOGIA");
    r.destino.mesMinimoCronologia = f("MES_MININO_CRONOLOGIA");
    r.destino.mesMaximoCronologia = f("MES_MAXIMO_CRONOLOGIA");
    r.destino.motivoDesclassCronologia = f("MOTIVO_DESCLASS_CRONOLOGIA");
    const Value femea = f("QTDE_FEMEA");
    const Value macho = f("QTDE_MACHO");
    // A null count stays null instead of becoming 0. Both statements already turn a missing sum
    // into 0, so null here means that no lot was copied.
    r.qtdeFemeaRecebimento = femea.isNull() ? Value() : Value(femea.toDouble());
    r.qtdeMachoRecebimento = macho.isNull() ? Value() : Value(macho.toDouble());
}

// "Pesquisa Lote": the lots of the query as the operator chooses among them.
modal::RowChoice escolhaDeLote(const db::Query& q) {
    // Each pair is the heading shown and the alias it is read from in sqlPesquisaLote; the order
    // here is the order on the screen.
    static const char* const colunas[][2] = {{"Seq", "SEQUENCIA_LOTE"},
                                             {"Lote", "NUMERO_LOTE"},
                                             {"Curral", "CURRAL"},
                                             {"O.C.", "ID_ORDEM_COMPRA_GADO"},
                                             {"Pecuarista", "PECUARISTA"},
                                             {"Cidade", "PROCEDENCIA"},
                                             {"Quantidade", "QUANTIDADE_CABECAS"},
                                             {"Rastreado", "DESCRICAO_RASTREADO"},
                                             {"Procedência", "SIGLA_DESTINO_REBAIXADA"},
                                             {"Espécie", "ESPECIE"}};
    modal::RowChoice escolha{QStringLiteral("Pesquisa Lote"), {}, {}};
    std::vector<int> indices;
    for (const auto& col : colunas) {
        escolha.columns << QString::fromUtf8(col[0]);
        // Positions are resolved once for all rows. A negative one marks a column the query does
        // not have, and its cells are shown blank.
        indices.push_back(q.columnIndex(QString::fromLatin1(col[1])));
    }
    // Rows keep the query's order and none is skipped, because the caller uses the chosen position
    // as an index into q.rows().
    for (const db::Row& linha : q.rows()) {
        QStringList textos;
        for (int i : indices)
            textos << (i < 0 ? QString() : linha[size_t(i)].toString());
        escolha.rows.push_back(textos);
    }
    return escolha;
}

// The position in this list is the number in the TEM_SIGLA_ and SIGLA_ aliases and also the index
// into destinos in aplicarSiglas. Reordering or extending it means changing destinos the same way.
const char* const kSiglas[] = {"NR", "SB", "SB-EX"};

// The codes the lot :ID_LOTE_ABATE's destination names for an animal without ear tag: how many
// rows, and for each code whether it is named and as what (the highest, if named twice).
QStringList colunasSiglas() {
    // Everything is a scalar subselect, so the columns can be added to any one-row select that
    // binds ID_LOTE_ABATE. Three codes give seven columns: the overall count, then a count and a
    // value for each code.
    const QString origem =
        QStringLiteral(" FROM VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE V"
                       " JOIN VEXOR_PEC.LOTE_ABATE LA ON LA.ID_DESTINO_ABATE = V.ID_DESTINO_PROCEDENCIA"
                       " WHERE LA.ID_LOTE_ABATE = :ID_LOTE_ABATE");
    QStringList colunas{QStringLiteral("(SELECT COUNT(*)") + origem + QStringLiteral(") SIGLAS_DO_LOTE")};
    for (int i = 0; i < int(std::size(kSiglas)); ++i) {
        // The count is needed beside the MAX because a null MAX cannot tell a code the destination
        // does not name from one it names with an empty identification.
        const QString sigla = QStringLiteral(" AND V.SIGLA = '%1'").arg(QLatin1String(kSiglas[i]));
        colunas << QStringLiteral("(SELECT COUNT(*)") + origem + sigla +
                       QStringLiteral(") TEM_SIGLA_%1").arg(i)
                << QStringLiteral("(SELECT MAX(V.IDENTIFICACAO_SIGLA)") + origem + sigla +
                       QStringLiteral(") SIGLA_%1").arg(i);
    }
    return colunas;
}

// Without codes of its own the lot uses the plain ones; a code the destination does not name
// keeps the one in use.
void aplicarSiglas(StationContext& c, const db::Query& q) {
    auto& s = c.SiglaRastreabilidade;
    // SIGLAS_DO_LOTE counts the destination's rows for any code, even one outside kSiglas. A
    // single such row is enough to skip these defaults and leave NR, SB and SB_EX to the loop
    // below.
    if (q.eof() || q.field(QStringLiteral("SIGLAS_DO_LOTE")).toInt64() == 0) {
        s.NR = QStringLiteral("NR");
        s.SB = QStringLiteral("SB");
        s.SB_EX = QStringLiteral("SB-EX");
        return;
    }
    // Same order as kSiglas. If the destination names only SB, TEM_SIGLA_1 is 1 and s.SB is
    // replaced, while the zeros in TEM_SIGLA_0 and TEM_SIGLA_2 leave s.NR and s.SB_EX untouched.
    QString* destinos[] = {&s.NR, &s.SB, &s.SB_EX};
    for (int i = 0; i < int(std::size(kSiglas)); ++i)
        if (q.field(QStringLiteral("TEM_SIGLA_%1").arg(i)).toInt64() > 0)
            *destinos[i] = q.field(QStringLiteral("SIGLA_%1").arg(i)).toString();
}

} // namespace

// Lists the lots of :DATA_ABATE for :EMPRESA, in sequence order, and nothing at all if the company
// has no PARAMETROS row. A lot needs a purchase order to appear, but its entity, property and
// destination may be missing. PECUARISTA takes the lot's own name first; failing that, it takes
// ENT.NOME when the order has no ID_ENTIDADE_PROPRIETARIO and the order's name otherwise.
QString sqlPesquisaLote() {
    return QStringLiteral(
               "SELECT LA.ID_LOTE_ABATE, LA.SEQUENCIA SEQUENCIA_LOTE, LA.NUMERO_LOTE, LA.RASTREADO,\n"
               "       DECODE(LA.RASTREADO, 1, 'RASTR.', '') DESCRICAO_RASTREADO,\n"
               "       LA.ID_ORDEM_COMPRA_GADO,\n"
               "       SUBSTR(VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS(LA.ID_LOTE_ABATE), 1, 40) CURRAL,\n"
               "       ") +
           somaCurrais(QString()) + QStringLiteral(" QUANTIDADE_CABECAS,\n       NVL(") +
           somaCurrais(QStringLiteral("M")) + QStringLiteral(", 0) QTDE_MACHO,\n       NVL(") +
           somaCurrais(QStringLiteral("F")) +
           QStringLiteral(
               ", 0) QTDE_FEMEA,\n"
               "       (SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE R\n"
               "         WHERE R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE AND R.DATA_ABATE = :DATA_ABATE)"
               " QUANTIDADE_CABECAS_ABATIDAS,\n"
               "       SUBSTR(NVL(VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(LA.ID_LOTE_ABATE),\n"
               "                  DECODE(OC.ID_ENTIDADE_PROPRIETARIO, NULL, ENT.NOME,\n"
               "                         VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(OC.ID_ORDEM_COMPRA_GADO))),"
               " 1, 200) PECUARISTA,\n"
               "       SUBSTR(NVL(VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(LA.ID_LOTE_ABATE),\n"
               "                  VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL(OC.ID_ORDEM_COMPRA_GADO)),"
               " 1, 200) PROCEDENCIA,\n"
               "       PR.DESCRICAO PROPRIEDADE_RURAL,\n"
               "       SUBSTR(VEXOR_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO(OC.ID_ORDEM_COMPRA_GADO, NULL,"
               " LA.ID_LOTE_ABATE), 1, 200) ESPECIE,\n"
               "       (SELECT COUNT(DISTINCT IRG.ID_ESPECIE_GADO)\n"
               "          FROM VEXOR_PEC.LOTE_ABATE_CURRAL LAC\n"
               "          JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO IRG\n"
               "            ON IRG.ID_ITEM_RECEBIMENTO_GADO = LAC.ID_ITEM_RECEBIMENTO_GADO\n"
               "         WHERE LAC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) QUANTIDADE_ESPECIE,\n") +
           colunasDestino() +
           QStringLiteral(
               "  FROM VEXOR_PEC.LOTE_ABATE LA\n"
               "  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO\n"
               "  LEFT JOIN VEXOR_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = OC.ID_ENTIDADE_ACESSOR\n"
               "  LEFT JOIN VEXOR_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = "
               "OC.ID_PROPRIEDADE_RURAL\n"
               "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = LA.ID_DESTINO_ABATE\n"
               " WHERE LA.DATA = :DATA_ABATE\n"
               "   AND OC.CODIGO_EMPRESA = :EMPRESA\n"
               "   AND EXISTS (SELECT 1 FROM VEXOR_PEC.PARAMETROS P WHERE P.CODIGO_EMPRESA = "
               "OC.CODIGO_EMPRESA)\n"
               " ORDER BY LA.SEQUENCIA, LA.NUMERO_LOTE");
}

// Picks the lot whose range of positions contains the next sequence. MAXIMA_SEQ_LOTE is the
// running total of heads in lot order: lots of 30 and 20 heads end at 30 and 50, so they cover 1
// to 30 and 31 to 50, and with 30 as the highest sequence registered, SEQUENCIA_LIDA is 31 and the
// second lot is returned. Past the last range no row comes back, and a lot without pens has a null
// quantity and cannot match.
QString sqlLoteAbateAutomaticoEscala() {
    return QStringLiteral(
               "SELECT E.*,\n"
               "       (SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE R\n"
               "         WHERE R.ID_LOTE_ABATE = E.ID_LOTE_ABATE AND R.DATA_ABATE = :DATA_ABATE)"
               " QUANTIDADE_CABECAS_ABATIDAS\n"
               "  FROM (SELECT B.*,\n"
               "               SUM(B.QUANTIDADE_CABECAS) OVER (ORDER BY B.SEQUENCIA_LOTE\n"
               "                   ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) MAXIMA_SEQ_LOTE\n"
               "          FROM (SELECT DISTINCT LA.ID_LOTE_ABATE, LA.SEQUENCIA SEQUENCIA_LOTE, "
               "LA.NUMERO_LOTE,\n"
               "                       ") +
           somaCurrais(QString()) +
           QStringLiteral(" QUANTIDADE_CABECAS,\n                       LA.ID_ORDEM_COMPRA_GADO,\n") +
           colunasDestino() + QStringLiteral("                     , NVL(") +
           somaCurrais(QStringLiteral("M")) +
           QStringLiteral(", 0) QTDE_MACHO,\n                       NVL(") +
           somaCurrais(QStringLiteral("F")) +
           QStringLiteral(
               ", 0) QTDE_FEMEA\n"
               "                  FROM VEXOR_PEC.LOTE_ABATE LA\n"
               "                  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO OC\n"
               "                    ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO\n"
               "                  LEFT JOIN VEXOR_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = "
               "LA.ID_DESTINO_ABATE\n"
               "                 WHERE LA.DATA = :DATA_ABATE\n"
               "                   AND OC.CODIGO_EMPRESA = :EMPRESA) B) E\n"
               " CROSS JOIN (SELECT NVL(MAX(R.SEQUENCIA_ABATE), 0) + 1 SEQUENCIA_LIDA\n"
               "               FROM VEXOR_PEC.REGISTRO_ABATE R\n"
               "              WHERE R.DATA_ABATE = :DATA_ABATE\n"
               "                AND (R.CODIGO_EMPRESA = :EMPRESA_SEQUENCIA OR :EMPRESA_SEQUENCIA = 0)) S\n"
               " WHERE S.SEQUENCIA_LIDA BETWEEN E.MAXIMA_SEQ_LOTE - E.QUANTIDADE_CABECAS + 1"
               " AND E.MAXIMA_SEQ_LOTE\n"
               " ORDER BY E.SEQUENCIA_LOTE");
}

void SelecionarLoteManual(StationContext& c) {
    LimparAnimal(c);
    LimparTagRFID(c);
    // The identification codes of the lot chosen come with its counts.
    bool escolheu = false;
    ColunasDoLote siglas{colunasSiglas(), [&c](const db::Query& q) { aplicarSiglas(c, q); }, {}, {}, {}};
    // So do its reception stamps, which F3 shows next.
    if (c.Parametros.informar_veiculo_ponto1.isOne()) {
        siglas.linhas = CarimbosSql();
        siglas.colunasDasLinhas =
            QStringList{QStringLiteral("ID_RECEBIMENTO_GADO"), QStringLiteral("CARIMBO_RECEPCAO")};
        // Built before the operator chooses, so it captures c and reads the lot number when it
        // runs, by which time the chosen lot has been copied.
        siglas.lerLinhas = [&c](const std::vector<db::Column>& colunas, const std::vector<db::Row>& linhas) {
            CarimbosLidos(c, c.RegistroAbate.idLoteAbate.toDouble(), colunas, linhas);
        };
    }
    // Runs on every way out of the dialog: choice, cancel or exception. The codes and stamps are
    // requested only after a choice; otherwise the counts are loaded without them.
    auto fechamento = [&] {
        c.operacaoTela.selecionouLoteAbate = !c.RegistroAbate.idLoteAbate.toString().isEmpty();
        if (ehTexto(c.Parametros.tipo_leitor, "L")) {
            c.operacaoTela.atalhoAcionado = VK_F2;
            c.executarPasso();
        }
        CarregarContagensEValidacoes(c, escolheu ? &siglas : nullptr);
        CarregarEspecies(c);
        AtualizarSequenciasGeradas(c);
    };
    try {
        db::Query q(c.conn, sqlPesquisaLote());
        q.bind(QStringLiteral("EMPRESA"), c.Parametros.defaultCompany.toString());
        q.bind(QStringLiteral("DATA_ABATE"), Value(c.dataAbate()));
        q.open();
        const std::optional<int> linha = c.modal.chooseRow(escolhaDeLote(q));
        // No value means the operator left without choosing, and then nothing is copied. A
        // position outside the rows still counts as a choice, but empties the lot fields.
        if (linha) {
            if (*linha >= 0 && *linha < q.recordCount())
                copiarLote(c.RegistroAbate, q.columns(), q.rows()[size_t(*linha)]);
            else
                copiarLote(c.RegistroAbate, {}, {});
            // After a choice the lot number is not left null: 0 stands in for it. The schedule
            // path keeps the null and uses it to skip its loads.
            if (c.RegistroAbate.idLoteAbate.isNull())
                c.RegistroAbate.idLoteAbate = Value(0);
            escolheu = true;
        }
    } catch (...) {
        // The screen is brought up to date before the error goes on to the caller. If the closing
        // itself raises, its exception replaces the first one.
        fechamento();
        throw;
    }
    fechamento();
}

// Takes the lot from the schedule without asking the operator. Unlike the manual choice, it
// neither runs the F2 step nor refreshes the list of sequences.
void SelecionarLoteEscala(StationContext& c) {
    LimparAnimal(c);
    LimparTagRFID(c);
    db::Query q(c.conn, sqlLoteAbateAutomaticoEscala());
    q.bind(QStringLiteral("EMPRESA"), c.Parametros.defaultCompany.toString());
    q.bind(QStringLiteral("DATA_ABATE"), Value(c.dataAbate()));
    // With type E the next sequence is counted within the company; otherwise 0 switches the
    // company filter off and the whole plant's registrations count.
    q.bind(QStringLiteral("EMPRESA_SEQUENCIA"),
           ehTexto(c.Parametros.tipo_sequencia_abate, "E") ? c.Parametros.defaultCompany.toDouble() : 0.0);
    q.open();
    if (!q.eof()) {
        copiarLote(c.RegistroAbate, q.columns(), q.rows().front());
        CarregarSiglasRastreabilidade(c, c.RegistroAbate.idLoteAbate.toDouble());
    } else {
        // No lot covers the next sequence, so the previous lot's fields are emptied rather than
        // left on the registration.
        copiarLote(c.RegistroAbate, {}, {});
    }
    q.close();
    c.operacaoTela.selecionouLoteAbate = !c.RegistroAbate.idLoteAbate.toString().isEmpty();
    if (!c.RegistroAbate.idLoteAbate.isNull()) {
        CarregarContagensEValidacoes(c);
        CarregarEspecies(c);
    }
}

// Selecting from DUAL returns one row even when the lot has no codes, so that case reaches
// aplicarSiglas as a zero count and not as an empty result.
void CarregarSiglasRastreabilidade(StationContext& c, double idLoteAbate) {
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT ") + colunasSiglas().join(QStringLiteral(",\n       ")));
    q.addLine(QStringLiteral("  FROM DUAL"));
    q.bind(QStringLiteral("ID_LOTE_ABATE"), idLoteAbate);
    q.open();
    aplicarSiglas(c, q);
}

} // namespace pcr1::station
