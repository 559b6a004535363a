/*
 * Reads one day of slaughter registrations, and what surrounds them, into a PainelDia snapshot,
 * and lists the rows behind a figure on request. LeitorPainel first probes which optional tables
 * the session can read, then ler fills the snapshot inside one read-only scope, leaving out the
 * parts whose table is absent. detalhe builds its statement piece by piece from the same day and
 * company conditions. Values pass from the database through celula into table cells, and
 * textoCelula later turns those cells into Brazilian-style text. The SQL fragments share aliases
 * and bind names, so a fragment and its binds must change together.
 */
#include "painel/PainelDia.h"

#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/ReadOnly.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace pcr1::painel {

namespace {

// The day's registrations, optionally only those of one workstation. The station comes from the
// optional table that records each registration's moment and workstation; the text is fixed here,
// the station itself is always a bind.
QString registrosDoDia(bool porEstacao) {
    // The text goes straight after FROM, and further joins may follow it. The inner join drops
    // registrations that have no station row, and its :ESTACAO needs the bind that Binds adds
    // under the same flag.
    QString sql = QStringLiteral("VEXOR_PEC.REGISTRO_ABATE R");
    if (porEstacao)
        sql += QStringLiteral(" JOIN VEXOR_PEC.REGISTRO_ABATE_ESTACAO RE ON RE.ID_REGISTRO_ABATE = "
                              "R.ID_REGISTRO_ABATE AND RE.ESTACAO = :ESTACAO");
    return sql;
}

// Relies on the alias R from registrosDoDia or from a statement's own FROM.
const QString kDoDia = QStringLiteral("R.DATA_ABATE = :DIA AND R.CODIGO_EMPRESA = :EMPRESA");
// The integration log has no company: the day is its whole day, the correlations are the rows
// whose identifier the station writes ("Lote ... - Sequêncial ...").
const QString kCorrelacoesDoDia =
    QStringLiteral("G.DATA_HORA >= :DIA AND G.DATA_HORA < :AMANHA AND G.IDENTIFICADOR LIKE 'Lote %'");

// One list of binds goes with many statements, and not each of them names the whole list; the
// registration count, for one, has no :AMANHA. The connection therefore has to accept binds that a
// statement does not use.
struct Binds {
    std::vector<db::Bind> lista;
    Binds(const FiltroPainel& f, bool porEstacao) {
        lista.push_back({QStringLiteral("DIA"), Value(f.dia)});
        // The next day is an excluded upper bound, so a moment at 23:59:59 still belongs to the
        // day and midnight after it does not.
        lista.push_back({QStringLiteral("AMANHA"), Value(f.dia.addDays(1))});
        lista.push_back({QStringLiteral("EMPRESA"), Value(f.empresa)});
        if (porEstacao)
            lista.push_back({QStringLiteral("ESTACAO"), Value(f.estacao)});
    }
};

// The hour of a moment of the day, for grouping a whole day's rows. The embedded database answers
// TO_CHAR(..., 'HH24') from the stored text; a server runs its TO_CHAR twin per row, so there the
// hour is a comparison with the day's hour boundaries (binds H01..H23), which it does natively.
QString horaDe(const db::Connection& c, const QString& coluna) {
    if (c.dialect() == db::Dialect::SQLite)
        return QStringLiteral("TO_CHAR(%1, 'HH24')").arg(coluna);
    QString e = QStringLiteral("CASE");
    // CASE takes its first true branch, so the boundaries must ascend. 07:30 fails the tests up to
    // H07, passes "< H08" and gives 7; 00:10 passes "< H01" and gives 0.
    for (int h = 1; h < 24; ++h)
        e += QStringLiteral(" WHEN %1 < :H%2 THEN %3").arg(coluna).arg(h, 2, 10, QLatin1Char('0')).arg(h - 1);
    return e + QStringLiteral(" ELSE 23 END");
}

// Supplies the binds named by horaDe's CASE form, with the same two-digit numbering from H01 to
// H23. Callers add them just for a dialect other than SQLite, where horaDe writes no such names.
void limitesDasHoras(std::vector<db::Bind>& binds, const QDate& dia) {
    for (int h = 1; h < 24; ++h)
        binds.push_back(
            {QStringLiteral("H%1").arg(h, 2, 10, QLatin1Char('0')), Value(QDateTime(dia, QTime(h, 0)))});
}

// The variant type chosen here decides the later formatting in textoCelula: a numeric 3.0 becomes
// the integer 3, while 2.5 stays a double. A null becomes an empty variant, which shows as empty
// text and not as zero.
QVariant celula(const Value& v) {
    if (v.isNull())
        return {};
    if (v.isDateTime())
        return v.toDateTime();
    // Counts come back as numbers without a scale; a whole number shows and sorts as one.
    if (v.isInteger() || (v.isNumeric() && v.toDouble() == std::floor(v.toDouble())))
        return QVariant::fromValue(qlonglong(v.toInt64()));
    if (v.isNumeric())
        return v.toDouble();
    return v.toString();
}

// Headings and values are matched by position alone: the statement must select its columns in the
// order of the headings, and nothing here compares the two counts.
Tabela tabela(db::Connection& c, const QString& titulo, const QStringList& colunas, const QString& sql,
              const std::vector<db::Bind>& binds) {
    Tabela t{titulo, colunas, {}};
    const db::Result r = c.execute(sql, binds);
    for (const db::Row& row : r.rows) {
        std::vector<QVariant> linha;
        for (const Value& v : row)
            linha.push_back(celula(v));
        t.linhas.push_back(std::move(linha));
    }
    return t;
}

// Whether `objeto` can be read here: probed in a unit of its own, so a missing table on a server
// does not spoil the refresh's transaction.
bool existe(db::Connection& c, const QString& objeto) {
    db::ReadOnlySession s(c);
    try {
        // The condition 1 = 0 selects no rows, yet the database must still resolve the table name,
        // so a missing or unreadable table fails here at little cost. A DbError from any step
        // counts as "not there"; other exceptions pass to the caller.
        s.begin();
        c.execute(QStringLiteral("SELECT COUNT(*) N FROM ") + objeto + QStringLiteral(" WHERE 1 = 0"));
        s.end();
        return true;
    } catch (const DbError&) {
        s.abandon();
        return false;
    }
}

} // namespace

// Adds the NE results of tracked lots. It works from the day's schedule, so an NE registration in
// a lot of another day is in resultados but not in this sum.
long long PainelDia::perderamQualificacao() const {
    long long n = 0;
    for (const LotePainel& l : lotes)
        if (l.rastreado)
            n += l.ne;
    return n;
}

long long PainelDia::ultimaHora() const {
    long long n = 0;
    for (const EstacaoPainel& e : estacoes)
        n += e.ultimaHora;
    return n;
}

// The caller names the counter by member pointer, for example &ServicoHora::falhas, so one loop
// serves the different hourly counters.
long long PainelDia::servicoTotal(long long ServicoHora::*campo) const {
    long long n = 0;
    for (const ServicoHora& h : servico)
        n += h.*campo;
    return n;
}

// Silence has a meaning just for the current day and for a station that has registered something;
// otherwise the answer is false. The limit itself is not silence: with 10 minutes, 600 seconds
// gives false and 601 gives true.
bool PainelDia::silenciosa(const EstacaoPainel& e, int minutos) const {
    if (filtro.dia != agora.date() || !e.ultimoRegistro.isValid())
        return false;
    return e.ultimoRegistro.secsTo(agora) > qint64(minutos) * 60;
}

LeitorPainel::LeitorPainel(db::Connection& conexao) : m_conn(conexao) {}

// The probes are repeated when the connection's session number changes, since a new session may
// reach another database or have other rights. The number is stored after the four probes, so an
// exception among them leaves the old number and the next call probes again.
const TabelasOpcionais& LeitorPainel::opcionais() {
    if (m_sessaoSondada != m_conn.sessionNumber()) {
        m_opcionais.estacaoRegistro = existe(m_conn, QStringLiteral("VEXOR_PEC.REGISTRO_ABATE_ESTACAO"));
        m_opcionais.integracaoLog = existe(m_conn, QStringLiteral("VEXOR_MAT.INTEGRACAO_LOG"));
        m_opcionais.layoutExp = existe(m_conn, QStringLiteral("VEXOR_VEN.LAYOUT_EXP"));
        m_opcionais.grfImpressao = existe(m_conn, QStringLiteral("VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO"));
        m_sessaoSondada = m_conn.sessionNumber();
    }
    return m_opcionais;
}

// Fills the snapshot in dependent steps: the grouped registrations feed the lots, the lots feed
// the loss table, and the station pace decides whether the service log has to stand in for it. The
// caller supplies agora, so the last-hour figures and silenciosa work from one and the same
// moment.
PainelDia LeitorPainel::ler(const FiltroPainel& filtro, const QDateTime& agora) {
    PainelDia p;
    p.filtro = filtro;
    p.agora = agora;
    // The probes open read-only sessions of their own on this connection, so they have to finish
    // before the scope below begins.
    p.opcionais = opcionais();
    const bool porEstacao = !filtro.estacao.isEmpty() && p.opcionais.estacaoRegistro;
    // Without the station table the filter cannot be applied. The figures then cover the whole
    // company, and this flag lets the caller say so.
    p.filtroEstacaoIgnorado = !filtro.estacao.isEmpty() && !p.opcionais.estacaoRegistro;
    const Binds b(filtro, porEstacao);
    const QString registros = registrosDoDia(porEstacao);

    db::ReadOnlyScope unidade(m_conn);
    // MAX makes the statement return one row even for an unknown company, whose name is then null.
    p.empresaNome = db::selectValue(m_conn,
                                    QStringLiteral("SELECT MAX(NVL(NOME_FANTASIA, RAZAO_SOCIAL)) NOME FROM "
                                                   "VEXOR_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"),
                                    {{QStringLiteral("EMPRESA"), Value(filtro.empresa)}})
                        .toString();

    // The day's registrations in one pass: by lot and result code. The lots and the results are
    // both sums of these groups (a registration in a lot of another day counts in the results).
    std::map<long long, std::map<QString, long long>> porLote;
    const db::Result grupos =
        m_conn.execute(QStringLiteral("SELECT R.ID_LOTE_ABATE, R.RESULTADO_CLASSIFICACAO, COUNT(*) N FROM ") +
                           registros + QStringLiteral(" WHERE ") + kDoDia +
                           QStringLiteral(" GROUP BY R.ID_LOTE_ABATE, R.RESULTADO_CLASSIFICACAO"),
                       b.lista);
    // Each group adds to three sums. Groups (lot 10, NE, 3), (lot 10, NR, 2) and (lot 11, NE, 1)
    // give lot 10 its NE 3 and NR 2, resultados NE 4 and NR 2, and registrados 6. A null code is
    // kept under the empty text, which detalhe accepts as a request for null codes.
    for (const db::Row& r : grupos.rows) {
        const long long n = r[2].toInt64();
        porLote[r[0].toInt64()][r[1].toString()] += n;
        p.resultados[r[1].toString()] += n;
        p.registrados += n;
    }

    // The schedule, with each lot's heads (the sum of its pens).
    const db::Result lotes = m_conn.execute(
        QStringLiteral(
            "SELECT L.ID_LOTE_ABATE, L.SEQUENCIA, L.NUMERO_LOTE, D.SIGLA DESTINO, DR.SIGLA REBAIXADO, "
            "L.RASTREADO,\n"
            "       NVL(P.CABECAS, 0) PROGRAMADOS\n"
            "  FROM VEXOR_PEC.LOTE_ABATE L\n"
            "  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO\n"
            "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE\n"
            "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE DR ON DR.ID_DESTINO_ABATE = L.ID_DESTINO_REBAIXADO\n"
            "  LEFT JOIN (SELECT C.ID_LOTE_ABATE, SUM(C.QUANTIDADE) CABECAS FROM VEXOR_PEC.LOTE_ABATE_CURRAL "
            "C\n"
            "               JOIN VEXOR_PEC.LOTE_ABATE LC ON LC.ID_LOTE_ABATE = C.ID_LOTE_ABATE\n"
            "              WHERE LC.DATA = :DIA GROUP BY C.ID_LOTE_ABATE) P ON P.ID_LOTE_ABATE = "
            "L.ID_LOTE_ABATE\n"
            " WHERE L.DATA = :DIA AND O.CODIGO_EMPRESA = :EMPRESA\n"
            " ORDER BY L.SEQUENCIA, L.NUMERO_LOTE, L.ID_LOTE_ABATE"),
        b.lista);
    // Fields are read by position, so a change in the select list above must be followed here.
    for (const db::Row& r : lotes.rows) {
        LotePainel l;
        l.idLote = r[0].toInt64();
        l.sequencia = r[1].toInt();
        l.numeroLote = r[2].toInt64();
        l.destino = r[3].toString();
        l.rebaixado = r[4].toString();
        l.rastreado = r[5].isOne();
        l.programados = r[6].toInt64();
        // A lot with no registrations has no entry in porLote but is still listed with its planned
        // heads. The count of registrations takes in codes other than NR, EX and NE, so it can
        // exceed the sum of those three.
        if (const auto it = porLote.find(l.idLote); it != porLote.end()) {
            for (const auto& [codigo, n] : it->second) {
                l.registrados += n;
                if (codigo == QLatin1String("NR"))
                    l.nr += n;
                else if (codigo == QLatin1String("EX"))
                    l.ex += n;
                else if (codigo == QLatin1String("NE"))
                    l.ne += n;
            }
        }
        p.programados += l.programados;
        p.lotes.push_back(l);
    }

    // COUNT(*) counts history rows, so an animal with two different motives adds one to each of
    // two lines. The description is not grouped and therefore needs MAX, and the LEFT JOIN keeps
    // motives that have no description. ORDER BY 4 refers to the count by position.
    p.anomalias = tabela(
        m_conn, QStringLiteral("Histórico de anomalias"),
        {QStringLiteral("Motivo"), QStringLiteral("Descrição"), QStringLiteral("Ponto de controle"),
         QStringLiteral("Animais")},
        QStringLiteral(
            "SELECT H.MOTIVO_DESCLASSIFICACAO, MAX(M.DESCRICAO) DESCRICAO, H.PONTO_CONTROLE, COUNT(*) N\n"
            "  FROM ") +
            registros +
            QStringLiteral(
                "\n  JOIN VEXOR_PEC.HISTORICO_ANOMALIA H ON H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE\n"
                "  LEFT JOIN VEXOR_PEC.MOTIVO_DESCLASSIFICACAO M ON M.SIGLA = H.MOTIVO_DESCLASSIFICACAO\n"
                " WHERE ") +
            kDoDia +
            QStringLiteral("\n GROUP BY H.MOTIVO_DESCLASSIFICACAO, H.PONTO_CONTROLE ORDER BY 4 DESC, 1, 3"),
        b.lista);

    p.perdasPorLote = {QStringLiteral("Animais que perderam a qualificação, por lote"),
                       {QStringLiteral("Sequência"), QStringLiteral("Lote"), QStringLiteral("Destino"),
                        QStringLiteral("Registrados"), QStringLiteral("Perderam a qualificação"),
                        QStringLiteral("% do lote")},
                       {}};
    // Derived from the lots already read, without another statement. A lot with 40 registrations
    // and 3 losses shows 7.5 percent.
    for (const LotePainel& l : p.lotes)
        if (l.rastreado && l.ne > 0)
            p.perdasPorLote.linhas.push_back(
                {l.sequencia, qlonglong(l.numeroLote), l.destino, qlonglong(l.registrados), qlonglong(l.ne),
                 l.registrados ? 100.0 * double(l.ne) / double(l.registrados) : 0.0});

    if (p.opcionais.estacaoRegistro) {
        // Per station and hour over the whole day.
        const QString horaE = horaDe(m_conn, QStringLiteral("E.DATA_HORA"));
        // A copy, so that the hour boundaries do not travel with the later statements that use
        // b.lista.
        std::vector<db::Bind> bHoras = b.lista;
        if (m_conn.dialect() != db::Dialect::SQLite)
            limitesDasHoras(bHoras, filtro.dia);
        // This statement joins the station table itself as E and does not go through
        // registrosDoDia, so the station condition is repeated here for that alias, with the same
        // :ESTACAO bind.
        const QString soEstacao = porEstacao ? QStringLiteral(" AND E.ESTACAO = :ESTACAO") : QString();
        // The hour is computed once per row in an inner query and grouped by name outside it.
        const db::Result ritmo = m_conn.execute(
            QStringLiteral("SELECT X.ESTACAO, X.HORA, COUNT(*) N, MAX(X.DATA_HORA) ULTIMO FROM (\n"
                           "SELECT E.ESTACAO, ") +
                horaE +
                QStringLiteral(
                    " HORA, E.DATA_HORA\n"
                    "  FROM VEXOR_PEC.REGISTRO_ABATE R\n"
                    "  JOIN VEXOR_PEC.REGISTRO_ABATE_ESTACAO E ON E.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE\n"
                    " WHERE ") +
                kDoDia + soEstacao + QStringLiteral(") X\n GROUP BY X.ESTACAO, X.HORA"),
            bHoras);
        // The last hour: a range of moments, so only the recent rows are read.
        std::vector<db::Bind> bh = b.lista;
        // The range excludes its start and includes its end: with agora at 10:00:00, a
        // registration at 09:00:00 is out and one at 10:00:00 is in.
        bh.push_back({QStringLiteral("DESDE"), Value(agora.addSecs(-3600))});
        bh.push_back({QStringLiteral("AGORA"), Value(agora)});
        // The station table is searched by moment first; EXISTS then ties each row back to a
        // registration of the chosen day and company. For a past day the range of moments usually
        // finds nothing, so the last-hour figures stay at zero.
        const db::Result recentes = m_conn.execute(
            QStringLiteral("SELECT E.ESTACAO, COUNT(*) N\n"
                           "  FROM VEXOR_PEC.REGISTRO_ABATE_ESTACAO E\n"
                           " WHERE E.DATA_HORA > :DESDE AND E.DATA_HORA <= :AGORA") +
                soEstacao +
                QStringLiteral("\n   AND EXISTS (SELECT 1 FROM VEXOR_PEC.REGISTRO_ABATE R\n"
                               "                WHERE R.ID_REGISTRO_ABATE = E.ID_REGISTRO_ABATE AND ") +
                kDoDia + QStringLiteral(")\n GROUP BY E.ESTACAO"),
            bh);
        // Merges the two results by station name, whichever of them mentions the station, and
        // later hands the stations over in the map's name order.
        std::map<QString, EstacaoPainel> porNome;
        long long comHora = 0;
        for (const db::Row& r : ritmo.rows) {
            EstacaoPainel& e = porNome[r[0].toString()];
            e.nome = r[0].toString();
            const int hora = r[1].toInt();
            const long long n = r[2].toInt64();
            // The hour indexes a fixed array, so it is checked before the cast to size_t. The row
            // still counts in the station's total and in comHora.
            if (hora >= 0 && hora < 24)
                e.porHora[size_t(hora)] += n;
            e.total += n;
            comHora += n;
            const QDateTime ultimo = r[3].toDateTime();
            // The statement gives one latest moment per hour group, so the station's latest is the
            // greatest of them. The validity test lets the first row set the value.
            if (!e.ultimoRegistro.isValid() || ultimo > e.ultimoRegistro)
                e.ultimoRegistro = ultimo;
        }
        for (const db::Row& r : recentes.rows) {
            EstacaoPainel& e = porNome[r[0].toString()];
            e.nome = r[0].toString();
            e.ultimaHora += r[1].toInt64();
        }
        for (auto& [nome, e] : porNome)
            p.estacoes.push_back(e);
        // What remains are registrations without a station row: 50 registered and 47 found with a
        // station give 3. Both numbers carry the same station filter, so they can be subtracted.
        p.semHora = p.registrados - comHora;
    } else {
        p.semHora = p.registrados;
    }

    // Without the stations' moments for the day, the line's pace is the moment the service accepted
    // each registration's correlation: its first accepted line, matched to the day's registrations
    // by the identifier the station writes (an undone registration has none).
    if (p.opcionais.integracaoLog && p.estacoes.empty() && !porEstacao &&
        (!p.opcionais.estacaoRegistro || p.registrados > 0)) {
        // Reached when no station produced a figure and no station filter is in force, because the
        // service log does not tell stations apart. Where the station table exists, there must
        // also be registrations to explain; otherwise the empty day stands as it is.
        const QString horaY = horaDe(m_conn, QStringLiteral("Y.ACEITA"));
        std::vector<db::Bind> bl = b.lista;
        if (m_conn.dialect() != db::Dialect::SQLite)
            limitesDasHoras(bl, filtro.dia);
        bl.push_back({QStringLiteral("DESDE"), Value(agora.addSecs(-3600))});
        bl.push_back({QStringLiteral("AGORA"), Value(agora)});
        // MIN keeps one moment per identifier, so a registration accepted at 08:59 and again at
        // 09:03 counts once, in hour 8. The identifier is rebuilt in SQL and compared as text:
        // order 15, lot sequence 2 and slaughter sequence 7 give "Lote 15-2 - Sequêncial 7". Its
        // blanks, hyphens and accent must stay exactly as the station writes them.
        const db::Result linha = m_conn.execute(
            QStringLiteral(
                "SELECT X.HORA, COUNT(*) N,\n"
                "       SUM(CASE WHEN X.ACEITA > :DESDE AND X.ACEITA <= :AGORA THEN 1 ELSE 0 END) RECENTES,\n"
                "       MAX(X.ACEITA) ULTIMO\n"
                "  FROM (SELECT ") +
                horaY +
                QStringLiteral(
                    " HORA, Y.ACEITA FROM (\n"
                    "        SELECT G.IDENTIFICADOR, MIN(G.DATA_HORA) ACEITA FROM VEXOR_MAT.INTEGRACAO_LOG "
                    "G\n"
                    "         WHERE G.DATA_HORA >= :DIA AND G.DATA_HORA < :AMANHA AND G.SITUACAO = "
                    "'Executada'\n"
                    "           AND G.ID_INTEGRACAO_RECURSO IN (SELECT IR.ID_INTEGRACAO_RECURSO\n"
                    "                 FROM VEXOR_MAT.INTEGRACAO_RECURSO IR\n"
                    "                WHERE IR.NOME_RECURSO = 'EnviaCorrelacionamentoAbate')\n"
                    "           AND G.IDENTIFICADOR IN (SELECT 'Lote ' || L.ID_ORDEM_COMPRA_GADO || '-' || "
                    "L.SEQUENCIA ||\n"
                    "                 ' - Sequêncial ' || R.SEQUENCIA_ABATE\n"
                    "                 FROM VEXOR_PEC.REGISTRO_ABATE R\n"
                    "                 JOIN VEXOR_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
                    "                WHERE ") +
                kDoDia + QStringLiteral(")\n         GROUP BY G.IDENTIFICADOR) Y) X\n GROUP BY X.HORA"),
            bl);
        // With no accepted line nothing is added, and semHora keeps the value set earlier.
        if (!linha.rows.empty()) {
            // The whole line appears as one station entry, so code that reads estacoes, such as
            // ultimaHora, works on it unchanged.
            EstacaoPainel e;
            e.nome = QStringLiteral("Linha (pelo serviço)");
            for (const db::Row& r : linha.rows) {
                const int hora = r[0].toInt();
                const long long n = r[1].toInt64();
                if (hora >= 0 && hora < 24)
                    e.porHora[size_t(hora)] += n;
                e.total += n;
                e.ultimaHora += r[2].toInt64();
                const QDateTime ultimo = r[3].toDateTime();
                if (!e.ultimoRegistro.isValid() || ultimo > e.ultimoRegistro)
                    e.ultimoRegistro = ultimo;
            }
            p.estacoes.push_back(e);
            // Replaces the earlier value, since the hours now come from the log: 50 registrations
            // and 48 accepted identifiers leave 2 without an hour.
            p.semHora = p.registrados - e.total;
        }
        // Set even when the log had no matching rows: it tells which source was consulted, not
        // that it had data.
        p.ritmoPeloServico = true;
    }

    if (p.opcionais.integracaoLog) {
        const QString horaG = horaDe(m_conn, QStringLiteral("G.DATA_HORA"));
        std::vector<db::Bind> bHorasG = b.lista;
        if (m_conn.dialect() != db::Dialect::SQLite)
            limitesDasHoras(bHorasG, filtro.dia);
        // Counts log lines and not animals, so a correlation sent three times adds three to
        // enviadas. The log has no company or station, so neither filter narrows these figures.
        const db::Result s = m_conn.execute(
            QStringLiteral("SELECT X.HORA, COUNT(*) N, SUM(CASE WHEN X.SITUACAO = 'Executada' THEN 1 ELSE 0 "
                           "END) ACEITAS\n"
                           "  FROM (SELECT ") +
                horaG + QStringLiteral(" HORA, G.SITUACAO FROM VEXOR_MAT.INTEGRACAO_LOG G WHERE ") +
                kCorrelacoesDoDia + QStringLiteral(") X\n GROUP BY X.HORA"),
            bHorasG);
        for (const db::Row& r : s.rows) {
            const int hora = r[0].toInt();
            if (hora < 0 || hora > 23)
                continue;
            ServicoHora& h = p.servico[size_t(hora)];
            h.enviadas += r[1].toInt64();
            h.aceitas += r[2].toInt64();
            // A failure is a line that was not 'Executada': 12 lines in the hour with 10 accepted
            // give 2 failures.
            h.falhas += r[1].toInt64() - r[2].toInt64();
        }
        // Shows the 20 newest failures; the log id settles the order of lines with the same
        // moment, so the cut does not vary between refreshes of the same data.
        p.ultimasFalhas =
            tabela(m_conn, QStringLiteral("Últimas falhas do serviço"),
                   {QStringLiteral("Quando"), QStringLiteral("Identificador"), QStringLiteral("Situação"),
                    QStringLiteral("Mensagem")},
                   QStringLiteral("SELECT G.DATA_HORA, G.IDENTIFICADOR, G.SITUACAO, G.MENSAGEM_RETORNO\n"
                                  "  FROM VEXOR_MAT.INTEGRACAO_LOG G WHERE ") +
                       kCorrelacoesDoDia +
                       QStringLiteral(
                           " AND G.SITUACAO <> 'Executada'\n"
                           " ORDER BY G.DATA_HORA DESC, G.ID_INTEGRACAO_LOG DESC FETCH FIRST 20 ROWS ONLY"),
                   b.lista);
        // HAVING looks at the whole group of one identifier: two failures followed by an
        // acceptance leave it out, while three failures without one list it with 3 attempts.
        p.correlacoesSemSucesso =
            tabela(m_conn, QStringLiteral("Correlações que não foram aceitas (o registro foi desfeito)"),
                   {QStringLiteral("Identificador"), QStringLiteral("Tentativas"),
                    QStringLiteral("Última tentativa")},
                   QStringLiteral("SELECT G.IDENTIFICADOR, COUNT(*) TENTATIVAS, MAX(G.DATA_HORA) ULTIMA\n"
                                  "  FROM VEXOR_MAT.INTEGRACAO_LOG G WHERE ") +
                       kCorrelacoesDoDia +
                       QStringLiteral("\n GROUP BY G.IDENTIFICADOR\n"
                                      "HAVING SUM(CASE WHEN G.SITUACAO = 'Executada' THEN 1 ELSE 0 END) = 0\n"
                                      " ORDER BY 3 DESC"),
                   b.lista);
    }
    // The layout table is read by date of use alone, so the company and station of the filter do
    // not narrow this list or the package list after it.
    if (p.opcionais.layoutExp)
        p.layouts = tabela(
            m_conn, QStringLiteral("Layouts de etiqueta usados no dia"),
            {QStringLiteral("Layout"), QStringLiteral("Descrição"), QStringLiteral("Último uso")},
            QStringLiteral("SELECT ID_LAYOUT_EXP, DESCRICAO, DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP\n"
                           " WHERE DATA_UTILIZACAO >= :DIA AND DATA_UTILIZACAO < :AMANHA ORDER BY 3 DESC"),
            b.lista);
    if (p.opcionais.grfImpressao)
        p.envioGrf =
            tabela(m_conn, QStringLiteral("Pacotes gráficos (GRF) enviados às impressoras"),
                   {QStringLiteral("Quando"), QStringLiteral("Pacote"), QStringLiteral("Arquivo"),
                    QStringLiteral("Estação"), QStringLiteral("Porta"), QStringLiteral("Usuário")},
                   QStringLiteral("SELECT DATA_IMPRESSAO, DESCRICAO_PACOTE, NOME_ARQUIVO, ESTACAO_TRABALHO,\n"
                                  "       PORTA_IMPRESSAO, USUARIO_IMPRESSAO\n"
                                  "  FROM VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO\n"
                                  " WHERE DATA_IMPRESSAO >= :DIA AND DATA_IMPRESSAO < :AMANHA\n"
                                  " ORDER BY 1 DESC"),
                   b.lista);
    // Taken from the clock once the statements are done, so it can be later than agora, which was
    // fixed before the reading began.
    p.lidoEm = QDateTime::currentDateTime();
    return p;
}

// Lists the rows behind a panel figure: either lines of the service log or registrations, with
// optional conditions that narrow them. As in ler, the probes come before the read-only scope.
Tabela LeitorPainel::detalhe(const FiltroPainel& filtro, const Detalhe& pedido) {
    const TabelasOpcionais& op = opcionais();
    const bool porEstacao = !filtro.estacao.isEmpty() && op.estacaoRegistro;
    // Not const, unlike in ler, because the optional conditions below append their binds to this
    // list.
    Binds b(filtro, porEstacao);
    db::ReadOnlyScope unidade(m_conn);

    // This branch returns on its own and looks at soFalhas and hora; the lot, result and station
    // of the request have no counterpart in the log.
    if (pedido.tipo == Detalhe::Servico) {
        // A one-cell table carries the notice, so the caller can show it like any other result and
        // needs no error path.
        if (!op.integracaoLog)
            return {QStringLiteral("Serviço"),
                    {QStringLiteral("Aviso")},
                    {{QStringLiteral(
                        "Este banco não tem o registro de integração (VEXOR_MAT.INTEGRACAO_LOG).")}}};
        QString sql = QStringLiteral("SELECT G.DATA_HORA, G.IDENTIFICADOR, G.SITUACAO, G.MENSAGEM_RETORNO\n"
                                     "  FROM VEXOR_MAT.INTEGRACAO_LOG G WHERE ") +
                      kCorrelacoesDoDia;
        if (pedido.soFalhas)
            sql += QStringLiteral(" AND G.SITUACAO <> 'Executada'");
        if (pedido.hora) {
            sql += QStringLiteral(" AND TO_CHAR(G.DATA_HORA, 'HH24') = :HORA");
            // TO_CHAR gives two digits, so the hour is padded to match: 7 is bound as "07".
            b.lista.push_back({QStringLiteral("HORA"),
                               Value(QStringLiteral("%1").arg(*pedido.hora, 2, 10, QLatin1Char('0')))});
        }
        sql += QStringLiteral(" ORDER BY G.DATA_HORA, G.ID_INTEGRACAO_LOG");
        return tabela(m_conn, QStringLiteral("Trocas com o serviço EcoTrace"),
                      {QStringLiteral("Quando"), QStringLiteral("Identificador"), QStringLiteral("Situação"),
                       QStringLiteral("Mensagem")},
                      sql, b.lista);
    }

    // Registrations, with what the panel knows of each.
    const bool comEstacao = op.estacaoRegistro;
    // The select list and the headings grow side by side. A column added to one needs its heading
    // at the same place in the other, since tabela pairs them by position.
    QString sql =
        QStringLiteral("SELECT R.SEQUENCIA_ABATE, L.SEQUENCIA SEQ_LOTE, L.NUMERO_LOTE, D.SIGLA DESTINO,\n"
                       "       R.NUMERO_BRINCO, R.SEXO, R.ID_IDADE, R.RESULTADO_CLASSIFICACAO");
    QStringList colunas = {QStringLiteral("Sequência"), QStringLiteral("Seq. lote"), QStringLiteral("Lote"),
                           QStringLiteral("Destino"),   QStringLiteral("Brinco"),    QStringLiteral("Sexo"),
                           QStringLiteral("Faixa"),     QStringLiteral("Resultado")};
    if (comEstacao) {
        sql += QStringLiteral(", E.ESTACAO, E.DATA_HORA");
        colunas << QStringLiteral("Estação") << QStringLiteral("Registrado em");
    }
    if (pedido.tipo == Detalhe::Anomalias) {
        sql += QStringLiteral(", H.MOTIVO_DESCLASSIFICACAO, H.PONTO_CONTROLE");
        colunas << QStringLiteral("Motivo") << QStringLiteral("Ponto de controle");
    }
    // With a station filter the station table is joined twice under different aliases: RE
    // restricts the registrations, while E below brings the columns to show.
    sql += QStringLiteral("\n  FROM ") + registrosDoDia(porEstacao) +
           QStringLiteral("\n  JOIN VEXOR_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
                          "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE");
    // The LEFT JOIN keeps registrations that have no station row; their two station cells stay
    // empty.
    if (comEstacao)
        sql += QStringLiteral(
            "\n  LEFT JOIN VEXOR_PEC.REGISTRO_ABATE_ESTACAO E ON E.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE");
    // Gives one line per recorded anomaly, so an animal with two anomalies appears twice, in step
    // with the counts in the panel's anomaly table.
    if (pedido.tipo == Detalhe::Anomalias)
        sql += QStringLiteral(
            "\n  JOIN VEXOR_PEC.HISTORICO_ANOMALIA H ON H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE");
    sql += QStringLiteral("\n WHERE ") + kDoDia;
    // Adds a condition and its bind in one step, so that neither is left without the other. It
    // starts with AND and so can be used just after the WHERE above has been written.
    auto filtrar = [&](const QString& condicao, const QString& nome, const Value& v) {
        sql += QStringLiteral(" AND ") + condicao;
        b.lista.push_back({nome, v});
    };
    if (pedido.idLote)
        filtrar(QStringLiteral("R.ID_LOTE_ABATE = :ID_LOTE"), QStringLiteral("ID_LOTE"),
                Value(*pedido.idLote));
    if (pedido.resultado) {
        // Present but empty asks for registrations without a result code, the group that ler keeps
        // under the empty text. Comparing with an empty bind would not find them, because Oracle
        // treats empty text as null and equality with null does not hold.
        if (pedido.resultado->isEmpty())
            sql += QStringLiteral(" AND R.RESULTADO_CLASSIFICACAO IS NULL");
        else
            filtrar(QStringLiteral("R.RESULTADO_CLASSIFICACAO = :RESULTADO"), QStringLiteral("RESULTADO"),
                    Value(*pedido.resultado));
    }
    // The same rule as perderamQualificacao, an NE result in a tracked lot, so that the list
    // explains that figure.
    if (pedido.tipo == Detalhe::PerdasQualificacao)
        sql += QStringLiteral(" AND R.RESULTADO_CLASSIFICACAO = 'NE' AND L.RASTREADO = 1");
    // The station picked in the panel has a bind name of its own, because :ESTACAO may already be
    // in the statement for the general filter. Both can then apply together.
    if (comEstacao && pedido.estacao)
        filtrar(QStringLiteral("E.ESTACAO = :ESTACAO_DETALHE"), QStringLiteral("ESTACAO_DETALHE"),
                Value(*pedido.estacao));
    if (comEstacao && pedido.hora)
        filtrar(QStringLiteral("TO_CHAR(E.DATA_HORA, 'HH24') = :HORA"), QStringLiteral("HORA"),
                Value(QStringLiteral("%1").arg(*pedido.hora, 2, 10, QLatin1Char('0'))));
    // The alias H exists just in the anomaly form of the statement, so its conditions must stay
    // behind the same test on tipo.
    if (pedido.tipo == Detalhe::Anomalias && pedido.motivo)
        filtrar(QStringLiteral("H.MOTIVO_DESCLASSIFICACAO = :MOTIVO"), QStringLiteral("MOTIVO"),
                Value(*pedido.motivo));
    if (pedido.tipo == Detalhe::Anomalias && pedido.pontoControle)
        filtrar(QStringLiteral("H.PONTO_CONTROLE = :PONTO"), QStringLiteral("PONTO"),
                Value(*pedido.pontoControle));
    // The registration id settles equal slaughter sequences, which different registrations of the
    // day may share.
    sql += QStringLiteral("\n ORDER BY R.SEQUENCIA_ABATE, R.ID_REGISTRO_ABATE");
    const QString titulo = pedido.tipo == Detalhe::Anomalias ? QStringLiteral("Anomalias registradas")
                           : pedido.tipo == Detalhe::PerdasQualificacao
                               ? QStringLiteral("Perderam a qualificação")
                               : QStringLiteral("Animais registrados");
    return tabela(m_conn, titulo, colunas, sql, b.lista);
}

// Accepts day, month and year with two, two and four digits, with blanks allowed around them:
// "05/03/2024" is 5 March. "31/02/2024" has the right form but gives an invalid QDate, as does
// text of another form, so callers test isValid().
QDate lerData(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const QRegularExpressionMatch m = forma.match(texto.trimmed());
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

// Points are inserted from the right, so the positions still to come do not shift: 1234567 becomes
// 1234.567 and then 1.234.567. The sign is set aside first; otherwise -123456 would be counted
// with its minus.
QString numeroBr(long long n) {
    QString s = QString::number(n < 0 ? -n : n);
    for (int i = int(s.size()) - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char('.'));
    return n < 0 ? QLatin1Char('-') + s : s;
}

// Rounds first and groups afterwards: -1234.56 with one decimal is "-1234.6" and then "-1.234,6".
// The sign is handled as text because the whole part of -0.5 is zero as a number and would lose
// it; the result is "-0,5".
QString decimalBr(double v, int casas) {
    QString s = QString::number(v, 'f', casas);
    const qsizetype ponto = s.indexOf(QLatin1Char('.'));
    const QString inteira = ponto < 0 ? s : s.left(ponto);
    const bool negativo = inteira.startsWith(QLatin1Char('-'));
    QString r = numeroBr(inteira.mid(negativo ? 1 : 0).toLongLong());
    if (negativo)
        r.prepend(QLatin1Char('-'));
    // With zero decimals there is no point in the text, and no comma is added.
    if (ponto >= 0)
        r += QLatin1Char(',') + s.mid(ponto + 1);
    return r;
}

QString dataHoraBr(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// Formats by the type that celula or ler stored: whole numbers get thousands points, doubles one
// decimal, moments the Brazilian order. An empty variant falls to the default and gives empty
// text. Whole numbers in a table are grouped whatever they mean, so a lot number 1234 shows as
// 1.234.
QString textoCelula(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return numeroBr(v.toLongLong());
    case QMetaType::Double:
        return decimalBr(v.toDouble(), 1);
    case QMetaType::QDateTime:
        return dataHoraBr(v.toDateTime());
    default:
        return v.toString();
    }
}

} // namespace pcr1::painel
