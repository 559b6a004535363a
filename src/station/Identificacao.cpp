/*
 * Turns ear tag, badge and RFID reads into the animal held in c.RegistroAbate and shown on the
 * screen. Reader packets and typed text both go to c.processarLeitura, while RFID packets go
 * straight to ProcessarTagRFID. The current step, operacaoTela.atalhoAcionado, decides how a typed
 * or read value is taken. ProcessarBrinco looks the number up, fills the animal and sets
 * leuBrinco, without which ProcessarCracha refuses a badge. While a notice opened by
 * NormalizarBrinco is on the screen, packets wait in c.leiturasRetidas and are replayed when it
 * closes.
 */
#include "station/Identificacao.h"

#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "station/Classificacao.h"
#include "station/Paineis.h"
#include "station/Parametros.h"
#include "station/Registro.h"

namespace pcr1::station {

namespace {

const QString kBrinco = QStringLiteral("edtBrinco");
const QString kCracha = QStringLiteral("edtCracha");
const QString kRFID = QStringLiteral("edtIdentificadorRFID");

// A document belongs to the lot through its GTA (companies that register GTAs per lot) or
// through its receiving having items in the lot's pens (the others).
const char* const kDocumentoDoLote =
    "   AND ((P.CADASTRAR_GTA_LOTE_ABATE = 1 AND G.ID_LOTE_ABATE = L.ID_LOTE_ABATE)\n"
    "     OR (NVL(P.CADASTRAR_GTA_LOTE_ABATE, 0) = 0\n"
    "         AND EXISTS (SELECT 1\n"
    "                       FROM VEXOR_PEC.ITEM_RECEBIMENTO_GADO I\n"
    "                       JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LC\n"
    "                         ON LC.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO\n"
    "                      WHERE I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO\n"
    "                        AND LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE)))";

// Needs the document table under the alias D in the query it is appended to. There is no date
// condition, so a registration on another day also excludes the document.
const char* const kNaoRegistrado =
    "   AND NOT EXISTS (SELECT 1 FROM VEXOR_PEC.REGISTRO_ABATE RA WHERE RA.ID_DIA = D.ID_DIA)";

// Replays the held packets in order of arrival. The count of open notices is tested again on each
// turn because a replayed packet can open a notice itself, and the rest must then wait. The entry
// is copied and removed before it is handled, so a nested call cannot handle it twice.
void processarPendentes(StationContext& c) {
    auto& retidas = c.leiturasRetidas;
    while (!retidas.fila.empty() && retidas.avisosAbertos == 0) {
        const StationContext::LeituraRetida p = retidas.fila.front();
        retidas.fila.pop_front();
        if (p.rfid)
            ComDataPacketRFIDPacket(c, p.pacote);
        else
            ComDataPacketPacket(c, p.pacote);
    }
}

// Plain means an ordinary number, not one of the identification codes used for animals without a
// traceable tag.
bool ehPlano(const StationContext& c, const QString& brinco) {
    return !c.SiglaRastreabilidade.contem(brinco);
}

// Keeps an empty tag as null in the record instead of as an empty string.
Value textoOuNulo(const QString& s) {
    return s.isEmpty() ? Value() : Value(s);
}

// Q_14Digitos: the latest slaughter date's unregistered documents with that short number.
struct Resultado14 {
    // When achou is false the other two members keep their defaults. qtdeData counts the matches
    // on the slaughter date of the returned number, not all matches.
    bool achou = false;
    QString numero;
    long long qtdeData = 0;
};
// The short number is the six digits before the last one, whichever the length. In 12345678901234
// characters 8 to 13 give 890123; in 0123456789012345 characters 10 to 15 give 901234. Neither the
// lot nor the company restricts this search.
Resultado14 consultar14Digitos(StationContext& c, const QString& sisbov) {
    db::Query q(c.conn);
    // One branch per number length, each reached through its own short-number index, so the
    // look-up never walks the documents of other days.
    q.addLine(QStringLiteral("SELECT X.NUMERO_DIA, O.DATA_ABATE,"));
    // Counting per date lets the first row answer for the latest date alone. With one match on the
    // latest date and three on an earlier one, QTDE_DATA is 1 and the number is not ambiguous.
    q.addLine(QStringLiteral("       COUNT(*) OVER (PARTITION BY O.DATA_ABATE) QTDE_DATA"));
    q.addLine(QStringLiteral("  FROM (SELECT D.ID_DIA, D.NUMERO_DIA, D.ID_GTA"));
    q.addLine(QStringLiteral("          FROM VEXOR_PEC.DIA D"));
    q.addLine(
        QStringLiteral("         WHERE SUBSTR(D.NUMERO_DIA, 8, 6) = :SISBOV AND LENGTH(D.NUMERO_DIA) = 14"));
    q.addLine(QStringLiteral("        UNION ALL"));
    q.addLine(QStringLiteral("        SELECT D.ID_DIA, D.NUMERO_DIA, D.ID_GTA"));
    q.addLine(QStringLiteral("          FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral(
        "         WHERE SUBSTR(D.NUMERO_DIA, 10, 6) = :SISBOV AND LENGTH(D.NUMERO_DIA) = 16) X"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GTA G ON G.ID_GTA = X.ID_GTA"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.RECEBIMENTO_GADO RG ON RG.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = RG.ID_ORDEM_COMPRA_GADO"));
    // Same condition as kNaoRegistrado, written out because the document's alias here is X.
    q.addLine(QStringLiteral(
        " WHERE NOT EXISTS (SELECT 1 FROM VEXOR_PEC.REGISTRO_ABATE RA WHERE RA.ID_DIA = X.ID_DIA)"));
    q.addLine(QStringLiteral(" ORDER BY O.DATA_ABATE DESC, X.NUMERO_DIA"));
    q.bind(QStringLiteral("SISBOV"), Value(sisbov));
    q.open();
    if (q.isEmpty())
        return {};
    return {true, q.field(QStringLiteral("NUMERO_DIA")).toString(),
            q.field(QStringLiteral("QTDE_DATA")).toInt64()};
}

// Q_SISBOV: unregistered documents of the slaughter date and company with that short number.
std::pair<QString, long long> consultarSisbov(StationContext& c, const QString& sisbov) {
    db::Query q(c.conn);
    // The window count repeats the total on every row, so the first row gives both the lowest
    // number and how many documents matched.
    q.addLine(QStringLiteral(
        "SELECT D.NUMERO_DIA, SUBSTR(D.NUMERO_DIA, 10, 6) SISBOV, COUNT(*) OVER () QUANTIDADE"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.ORDEM_COMPRA_GADO O"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.RECEBIMENTO_GADO RG ON RG.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GTA G ON G.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.DIA D ON D.ID_GTA = G.ID_GTA"));
    q.addLine(QStringLiteral(" WHERE O.DATA_ABATE = :DATA_ABATE"));
    q.addLine(QStringLiteral("   AND O.CODIGO_EMPRESA = :EMPRESA"));
    q.addLine(QStringLiteral("   AND SUBSTR(D.NUMERO_DIA, 10, 6) = :SISBOV"));
    q.addLine(QString::fromLatin1(kNaoRegistrado));
    q.addLine(QStringLiteral(" ORDER BY D.NUMERO_DIA"));
    q.bind(QStringLiteral("DATA_ABATE"), Value(c.dataAbate()));
    q.bind(QStringLiteral("EMPRESA"), Value(c.Parametros.defaultCompany.toDouble()));
    q.bind(QStringLiteral("SISBOV"), Value(sisbov));
    q.open();
    // An empty number with a count of 0 tells NormalizarBrinco to keep the text as it was typed.
    if (q.isEmpty())
        return {QString(), 0};
    return {q.field(QStringLiteral("NUMERO_DIA")).toString(),
            q.field(QStringLiteral("QUANTIDADE")).toInt64()};
}

// Q_SISBOVLote: the lot's unregistered documents with that short number.
Value consultarSisbovLote(StationContext& c, const QString& sisbov) {
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT D.NUMERO_DIA"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GTA G ON G.ID_GTA = D.ID_GTA"));
    q.addLine(QStringLiteral(" WHERE SUBSTR(D.NUMERO_DIA, 10, 6) = :SISBOV"));
    q.addLine(QStringLiteral("   AND EXISTS (SELECT 1"));
    q.addLine(QStringLiteral("                 FROM VEXOR_PEC.ITEM_RECEBIMENTO_GADO I"));
    q.addLine(QStringLiteral("                 JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LC"));
    q.addLine(
        QStringLiteral("                   ON LC.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral("                WHERE I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral("                  AND LC.ID_LOTE_ABATE = :LOTE)"));
    q.addLine(QString::fromLatin1(kNaoRegistrado));
    q.addLine(QStringLiteral(" ORDER BY D.NUMERO_DIA"));
    q.bind(QStringLiteral("LOTE"), c.RegistroAbate.idLoteAbate);
    q.bind(QStringLiteral("SISBOV"), Value(sisbov));
    q.open();
    return q.field(QStringLiteral("NUMERO_DIA"));
}

// Q_VerificaDia: the lot's document with that number (whole or short), with the slaughter line of
// each breed it names (DefinirLinhaAbate) and the age bands of its months (ConsultarIdadeDoDocumento),
// which the read asks for.
// Q_DIA, Q_RegistroAbate by document and Q_VerificaDiaCurral in one round trip, read nowhere else in
// the event and written by none of it: rows of ORIGEM 1 are the lot's documents of the number (the
// first by id is the animal's) with their registrations on the slaughter date; rows of ORIGEM 2 what
// the lot's pens recorded of the number, oldest first. Returns whether the document was registered.
bool consultarDocumento(StationContext& c, db::Query& q, const QString& dia) {
    // DOC is named once because three places need it: the rows of ORIGEM 1 and, twice, the choice
    // of the months whose age bands are read.
    q.addLine(QStringLiteral("WITH DOC AS ("));
    q.addLine(QStringLiteral("SELECT D.ID_DIA, D.SEXO,"));
    // The recorded months win; without them the age is the whole months from birth to today. TRUNC
    // drops the started month, so 20 months and 25 days count as 20.
    q.addLine(QStringLiteral(
        "       NVL(D.IDADE_MESES, TRUNC(MONTHS_BETWEEN(SYSDATE, D.DATA_NASCIMENTO))) IDADE_MESES,"));
    q.addLine(QStringLiteral("       D.ID_RACA, RC.DESCRICAO DESCRICAO_RACA,"));
    // Counted inside the read so that ProcessarBrinco needs no second query for an animal with a
    // document. The lot is not part of this condition, so a registration in another lot on the
    // same date counts.
    q.addLine(QStringLiteral("       (SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE R"));
    q.addLine(QStringLiteral(
        "         WHERE R.ID_DIA = D.ID_DIA AND R.DATA_ABATE = :DATA_ABATE) REGISTROS_NO_DIA,"));
    q.addLine(QStringLiteral("       ") + LinhaDaRacaSql(QStringLiteral("D.ID_RACA")) +
              QStringLiteral(" ID_LINHA_ABATE"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GTA G ON G.ID_GTA = D.ID_GTA"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = :LOTE"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA"));
    q.addLine(QStringLiteral("  LEFT JOIN VEXOR_PEC.RACA RC ON RC.ID_RACA = D.ID_RACA"));
    // Accepts the whole number or its short form, so several documents of the lot can match the
    // same text; the lowest ID_DIA is then taken.
    q.addLine(QStringLiteral(" WHERE (D.NUMERO_DIA = :DIA OR SUBSTR(D.NUMERO_DIA, 10, 6) = :DIA)"));
    q.addLine(QString::fromLatin1(kDocumentoDoLote));
    q.addLine(QStringLiteral(")"));
    // The branches of the union are matched by position and take their column names from this one.
    // A column added here needs its counterpart, or a NULL, at the same place in the pens' and the
    // age bands' branches.
    q.addLine(QStringLiteral("SELECT 1 ORIGEM, DOC.ID_DIA ORDEM, DOC.ID_DIA, DOC.SEXO, DOC.IDADE_MESES,"));
    q.addLine(QStringLiteral("       DOC.ID_RACA, DOC.DESCRICAO_RACA, DOC.REGISTROS_NO_DIA,"));
    q.addLine(QStringLiteral("       NULL CODIGO_IDADE, NULL ID_IDADE, DOC.ID_LINHA_ABATE,"));
    q.addLine(QStringLiteral("       NULL MESES_INICIO, NULL MESES_FIM"));
    q.addLine(QStringLiteral("  FROM DOC"));
    q.addLine(QStringLiteral("UNION ALL"));
    q.addLine(QStringLiteral("SELECT 2, RC.ID_REGISTRO_CURRAL, RC.ID_DIA, RC.SEXO,"));
    q.addLine(
        QStringLiteral("       NVL(RC.IDADE_MESES, TRUNC(MONTHS_BETWEEN(SYSDATE, D.DATA_NASCIMENTO))),"));
    q.addLine(QStringLiteral("       RC.ID_RACA, RA.DESCRICAO, NULL, I.CODIGO_IDADE, RC.ID_IDADE,"));
    // The band's months are not read from these rows; they give the columns a type on PostgreSQL.
    q.addLine(QStringLiteral("       ") + LinhaDaRacaSql(QStringLiteral("RC.ID_RACA")) +
              QStringLiteral(", I.MESES_INICIO, I.MESES_FIM"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.REGISTRO_CURRAL RC ON RC.ID_DIA = D.ID_DIA"));
    q.addLine(QStringLiteral("  LEFT JOIN VEXOR_PEC.IDADE I ON I.ID_IDADE = RC.ID_IDADE"));
    q.addLine(QStringLiteral("  LEFT JOIN VEXOR_PEC.RACA RA ON RA.ID_RACA = RC.ID_RACA"));
    q.addLine(QStringLiteral(" WHERE (D.NUMERO_DIA = :DIA OR SUBSTR(D.NUMERO_DIA, 10, 6) = :DIA)"));
    q.addLine(QStringLiteral("   AND RC.ID_LOTE_ABATE = :LOTE"));
    // The age bands of the document's months (rows 3 hold them, rows 4 share a code with them).
    q.addLine(QStringLiteral("UNION ALL"));
    // A band with POR_MESES 1 becomes ORIGEM 3 and one with 0 becomes ORIGEM 4, so bands holding
    // the months sort ahead of those that merely share a code.
    q.addLine(QStringLiteral("SELECT 4 - F.POR_MESES, F.MESES_INICIO, NULL, NULL, NULL, NULL, NULL, NULL,"));
    q.addLine(QStringLiteral("       F.CODIGO_IDADE, F.ID_IDADE, NULL, F.MESES_INICIO, F.MESES_FIM"));
    // Takes the months of the document with the lowest ID_DIA, the same one the code below treats
    // as the animal's. The two choices must stay in step, or the bands would belong to another
    // document's age.
    q.addLine(QStringLiteral("  FROM (") +
              FaixasDosMesesSql(QStringLiteral("(SELECT MAX(DM.IDADE_MESES) FROM DOC DM"
                                               " WHERE DM.ID_DIA = (SELECT MIN(D2.ID_DIA) FROM DOC D2))")) +
              QStringLiteral(") F"));
    // Everything below relies on this order: the document's rows, the pens' rows, then the bands.
    // Within an origin the second column is the document id, the pens' record id or the band's
    // first month.
    q.addLine(QStringLiteral(" ORDER BY 1, 2"));
    q.bind(QStringLiteral("LOTE"), c.RegistroAbate.idLoteAbate);
    q.bind(QStringLiteral("DIA"), Value(dia));
    q.bind(QStringLiteral("DATA_ABATE"), Value(c.dataAbate()));
    q.open();
    // The slaughter line of the document's breed and of the one the pens recorded.
    for (int origem = 1; origem <= 2; ++origem)
        for (q.first(); !q.eof(); q.next())
            if (q.field(QStringLiteral("ORIGEM")).toInt() == origem) {
                LinhaDaRacaLida(c, q.field(QStringLiteral("ID_RACA")),
                                q.field(QStringLiteral("ID_LINHA_ABATE")));
                // Leaves just the inner walk, so the outer loop still looks for the other origin.
                // Given the ordering, the row used is the lowest id of its origin.
                break;
            }
    // The walk above may have stopped anywhere, so the cursor goes back to the start. If the first
    // row is not ORIGEM 1, the lot has no such document, even though pens' rows may follow.
    q.first();
    const bool documento = !q.eof() && q.field(QStringLiteral("ORIGEM")).toInt() == 1;
    if (documento) {
        const Value meses = q.field(QStringLiteral("IDADE_MESES"));
        std::vector<FaixaDosMeses> faixas;
        // Runs to the end of the rows, past those of the pens. The first member of each band is
        // true for ORIGEM 3, meaning that the band holds the document's months.
        for (; !q.eof(); q.next())
            if (q.field(QStringLiteral("ORIGEM")).toInt() >= 3)
                faixas.push_back(
                    {q.field(QStringLiteral("ORIGEM")).toInt() == 3, q.field(QStringLiteral("ID_IDADE")),
                     q.field(QStringLiteral("CODIGO_IDADE")), q.field(QStringLiteral("MESES_INICIO")),
                     q.field(QStringLiteral("MESES_FIM"))});
        FaixasDosMesesLidas(c, meses, faixas);
        // Collecting the bands left the cursor at the end; campo reads the current row, which must
        // be the document's again.
        q.first();
    }
    // Gives null for every field when there is no document. Without this test the pens' first row
    // could be taken for the document, and the values of the previous animal's document must be
    // overwritten too.
    const auto campo = [&](const char* nome) {
        return documento ? q.field(QString::fromLatin1(nome)) : Value();
    };
    TDia& d = c.RegistroAbate.DIA;
    d.idDIA = campo("ID_DIA");
    d.sexo.value = campo("SEXO");
    d.idade.meses = campo("IDADE_MESES");
    d.Raca.idRaca = campo("ID_RACA");
    d.Raca.descricao = campo("DESCRICAO_RACA");
    return documento && q.field(QStringLiteral("REGISTROS_NO_DIA")).toInt64() > 0;
}

// Q_RegistroAbate by number: an ear tag without document already registered on the slaughter date
// in the lot (the lot's identification codes never count; by document it comes with the document).
bool registrado(StationContext& c, const QString& brinco) {
    db::Query q(c.conn);
    // The registration asks the same again under its lock (RegistrarAbate).
    q.addLine(QStringLiteral("SELECT R.ID_REGISTRO_ABATE, COUNT(*) OVER () QUANTIDADE"));
    // Sharing the condition with the registration keeps the two answers alike: a tag accepted here
    // is judged by the same rule when it is saved.
    q.addLine(RegistrosJaFeitos(JaRegistrado::Brinco));
    q.bind(QStringLiteral("NUMERO_BRINCO"), Value(brinco));
    q.bind(QStringLiteral("ID_LOTE_ABATE"), c.RegistroAbate.idLoteAbate);
    q.bind(QStringLiteral("DATA_ABATE"), Value(c.dataAbate()));
    q.open();
    return !q.isEmpty();
}

// Q_Desclassificacao: the document's pre-slaughter anomalies that disqualify for the lot's
// destination (its GTA's, when the GTA is disqualified, and its own, when it is).
void lerAnomaliasPreAbate(StationContext& c) {
    auto& r = c.RegistroAbate;
    db::Query q(c.conn);
    // The result is part of the distinct row, so a motive recorded with two different results
    // comes back twice.
    q.addLine(QStringLiteral("SELECT DISTINCT X.MOTIVO, X.RESULTADO_CLASSIFICACAO, M.DESCRICAO"));
    q.addLine(QStringLiteral("  FROM (SELECT H.MOTIVO_DESCLASSIFICACAO MOTIVO, H.RESULTADO_CLASSIFICACAO"));
    q.addLine(QStringLiteral("          FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral("          JOIN VEXOR_PEC.GTA G ON G.ID_GTA = D.ID_GTA"));
    q.addLine(QStringLiteral("          JOIN VEXOR_PEC.HISTORICO_ANOMALIA_GTA H ON H.ID_GTA = G.ID_GTA"));
    q.addLine(QStringLiteral("         WHERE D.ID_DIA = :DIA"));
    // A GTA's history counts only while the GTA itself is marked as disqualified and its receiving
    // has items in this lot's pens. The document's own history, in the second half, needs just the
    // document's mark.
    q.addLine(QStringLiteral("           AND G.DESCLASSIFICADO = 1"));
    q.addLine(QStringLiteral("           AND EXISTS (SELECT 1"));
    q.addLine(QStringLiteral("                         FROM VEXOR_PEC.ITEM_RECEBIMENTO_GADO I"));
    q.addLine(QStringLiteral("                         JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LC"));
    q.addLine(QStringLiteral(
        "                           ON LC.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral("                        WHERE I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral("                          AND LC.ID_LOTE_ABATE = :ID_LOTE_ABATE)"));
    q.addLine(QStringLiteral("        UNION"));
    q.addLine(QStringLiteral("        SELECT H.MOTIVO_DESCLASSIFICACAO MOTIVO, H.RESULTADO_CLASSIFICACAO"));
    q.addLine(QStringLiteral("          FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral("          JOIN VEXOR_PEC.HISTORICO_ANOMALIA_DIA H ON H.ID_DIA = D.ID_DIA"));
    q.addLine(QStringLiteral("         WHERE D.ID_DIA = :DIA"));
    q.addLine(QStringLiteral("           AND D.DESCLASSIFICADO = 1) X"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.MOTIVO_DESCLASSIFICACAO M ON M.SIGLA = X.MOTIVO"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.DESTINO_ABATE_MOTIVO DM"));
    q.addLine(QStringLiteral("    ON DM.ID_MOTIVO_DESCLASSIFICACAO = M.ID_MOTIVO_DESCLASSIFICACAO"));
    q.addLine(
        QStringLiteral("  JOIN VEXOR_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE"));
    q.addLine(QStringLiteral(" WHERE DA.SIGLA = :SIGLA_DESTINO"));
    // A recorded motive is not enough by itself: the destination must treat it as disqualifying.
    // The same animal can therefore pass for one destination and fail for another.
    q.addLine(QStringLiteral("   AND DM.DESCLASSIFICA = 1"));
    q.addLine(QStringLiteral(" ORDER BY X.MOTIVO, X.RESULTADO_CLASSIFICACAO"));
    q.bind(QStringLiteral("DIA"), r.DIA.idDIA);
    q.bind(QStringLiteral("SIGLA_DESTINO"), r.destino.siglaDestinoAbate);
    q.bind(QStringLiteral("ID_LOTE_ABATE"), r.idLoteAbate);
    q.open();
    if (q.isEmpty()) {
        // Also reached by an animal that has a history, when none of its motives disqualifies for
        // this destination.
        c.ui.mensagem(QStringLiteral("Brinco OK"));
        return;
    }
    // The motives' descriptions joined, as the line shows them (at most 100 characters).
    QStringList descricoes;
    for (q.first(); !q.eof(); q.next()) {
        const QString d = q.field(QStringLiteral("DESCRICAO")).toString();
        // A motive with two results gives two rows but is shown once here; both results are still
        // kept in preAbate below.
        if (!descricoes.contains(d))
            descricoes << d;
    }
    c.ui.mensagem(descricoes.join(QLatin1Char(',')).left(100), cores::vermelho);
    r.anomalias.desclassificadoPreAbate = true;
    r.anomalias.preAbate.clear();
    // The first walk ended past the last row, so the rows are walked again from the start, this
    // time without joining repeated motives.
    for (q.first(); !q.eof(); q.next()) {
        TAnomaliaItem item;
        item.siglaMotivo = q.field(QStringLiteral("MOTIVO")).toString();
        item.resultadoClassificacao = q.field(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString();
        r.anomalias.preAbate.push_back(item);
    }
}

// Q_VerificaDiaCurral (read with the document): what the pens recorded of the animal overrides
// its document.
void aplicarRegistroCurral(StationContext& c, db::Query& q) {
    auto& r = c.RegistroAbate;
    // Starts over because consultarDocumento leaves the cursor on the document or wherever its
    // walk stopped. If the pens recorded nothing, the loop runs past the age bands to the end and
    // the function returns without changes.
    for (q.first(); !q.eof() && q.field(QStringLiteral("ORIGEM")).toInt() != 2;)
        q.next();
    if (q.eof())
        return;
    // A value the pens did not record (null) leaves the document's.
    const Value sexo = q.field(QStringLiteral("SEXO"));
    const Value idIdade = q.field(QStringLiteral("ID_IDADE"));
    const Value codigoIdade = q.field(QStringLiteral("CODIGO_IDADE"));
    const Value idRaca = q.field(QStringLiteral("ID_RACA"));
    // Only a difference from the document is applied, as if entered on the screen: the field is
    // changed, then the step is run. Sex has no validation of its own here because ProcessarBrinco
    // calls ValidarSexo right after.
    if (!sexo.isNull() && sexo != r.DIA.sexo.value) {
        c.ui[QStringLiteral("edtSexo")].text = sexo.toString();
        ++c.ui.revision;
        c.executarPasso();
    }
    // Compares with the band ProcessarBrinco worked out from the document's months, so that must
    // be done before this function is called. The ids are compared, while the field shows the
    // code.
    if (!idIdade.isNull() && idIdade != r.DIA.idade.idFaixa) {
        c.ui[QStringLiteral("edtIdade")].text = codigoIdade.toString();
        ++c.ui.revision;
        ValidarIdade(c);
        c.executarPasso();
    }
    if (!idRaca.isNull() && idRaca != r.DIA.Raca.idRaca) {
        c.ui.lookups[QStringLiteral("dblkRaca")].key = idRaca;
        ++c.ui.revision;
        ValidarRaca(c);
        c.executarPasso();
    }
}

} // namespace

// Alters text only in the ear tag step; in other steps it is just trimmed. Codes are reduced to
// their bare form, a six-character short number is replaced by the document's full number, and 15
// characters are filled up to 16. May throw SilentAbort when the short number is ambiguous.
QString NormalizarBrinco(StationContext& c, const QString& codigo) {
    const QString texto = codigo.trimmed();
    if (c.operacaoTela.atalhoAcionado != VK_F2)
        return texto;
    const TSiglaRastreabilidade& s = c.SiglaRastreabilidade;
    // Whatever follows the mark is dropped, so the record keeps the bare code. The two tests below
    // do the same by comparing the first five and the first two characters.
    if (texto.startsWith(QStringLiteral("SB ")))
        return s.SB;
    if (texto.left(5) == s.SB_EX)
        return s.SB_EX;
    if (texto.left(2) == s.NR)
        return s.NR;

    QString resultado = texto;
    // Only a text of exactly six characters is looked up as a short number; if nothing is found it
    // goes on unchanged.
    if (texto.size() == 6) {
        const Resultado14 r14 = consultar14Digitos(c, texto);
        if (r14.achou) {
            if (r14.qtdeData > 1) {
                // Makes the packet handlers queue what the readers send while the notice is open,
                // so that no new read starts in the middle of this one.
                ++c.leiturasRetidas.avisosAbertos;
                try {
                    c.modal.notice(
                        QStringLiteral("Operação não permitida! \rIdentificado mais de um brinco com o "
                                       "número informado.\rInforme o brinco inteiro."),
                        15, false);
                } catch (...) {
                    // Without this, a failure in the notice would leave the count above zero, and
                    // later packets would be queued and never handled.
                    --c.leiturasRetidas.avisosAbertos;
                    throw;
                }
                --c.leiturasRetidas.avisosAbertos;
                // Has to follow the decrement, since the queue is not touched while a notice is
                // counted, and precede the throw, which ends this read.
                processarPendentes(c);
                throw SilentAbort();
            }
            resultado = r14.numero;
        } else {
            // Second attempt, limited to the slaughter date and the company. The first search
            // already covered numbers of 14 and 16 characters on all dates.
            const auto [numero, quantidade] = consultarSisbov(c, texto);
            if (!numero.isEmpty()) {
                resultado = numero;
                if (quantidade > 1) {
                    // With several matches on the day, the lot's own document is preferred. If the
                    // lot has none, the lowest number of the day stays.
                    const Value doLote = consultarSisbovLote(c, texto);
                    if (!doLote.isNull())
                        resultado = doLote.toString();
                }
            }
        }
    }
    // Brings the number to the 16-character form in which the short number sits at characters 10
    // to 15: 123456789012345 becomes 0123456789012345, whose short number is 901234.
    if (resultado.size() == 15)
        resultado.prepend(QLatin1Char('0'));
    return resultado;
}

// Handles one ear tag from the lot checks to the screen. LimparAnimal runs before the checks, so a
// refused read does not keep the animal that was there before.
void ProcessarBrinco(StationContext& c, const QString& texto) {
    auto& r = c.RegistroAbate;
    auto& op = c.operacaoTela;
    LimparAnimal(c);
    c.ui[QStringLiteral("pnlAguardandoBrinco")].visible = false;
    const QString brinco = texto.trimmed();

    if (!op.selecionouLoteAbate) {
        c.ui.mensagem(QStringLiteral("Selecione o Lote para informar o Brinco!"), cores::vermelho);
    } else if (Value::compare(r.quantidadeCbAbatidaLote, r.quantidadeCbLote) >= 0) {
        // Reached once the slaughtered count equals the lot's: with 40 head, the read after the
        // 40th registration stops here.
        c.ui.mensagem(QStringLiteral("Lote Esgotado !"), cores::vermelho);
    } else if (brinco.isEmpty() || brinco == QLatin1String("?")) {
        op.atalhoAcionado = VK_F2;
        c.ui.mensagem(QStringLiteral("Informe o Número do BRINCO antes!"));
    } else {
        // Stays open through this whole branch because aplicarRegistroCurral reads the pens' rows
        // from the same result further down.
        db::Query documento(c.conn);
        const bool registradoPorDocumento = consultarDocumento(c, documento, texto);
        // consultarDocumento sets the months but not the band, which is found here. A document
        // without an age, or no document at all, skips this.
        if (!r.DIA.idade.meses.isNull()) {
            const FaixaIdade f = ConsultarIdadeDoDocumento(c, r.DIA.idade.meses);
            r.DIA.idade.idFaixa = f.id;
            r.DIA.idade.codigoFaixa = f.codigo;
            RecarregarGenerosDaIdade(c, f.id);
            CarregarEspecies(c);
        }

        r.numeroBrinco = Value(texto);
        const bool plano = ehPlano(c, brinco);
        // An identification code stands for no particular document, so only an ordinary number
        // takes over the document's data. If no document was found the values copied are null,
        // which also empties the animal's fields.
        if (plano) {
            r.sexo.value = r.DIA.sexo.value;
            r.idade.idFaixa = r.DIA.idade.idFaixa;
            r.idade.codigoFaixa = r.DIA.idade.codigoFaixa;
            r.idade.meses = r.DIA.idade.meses;
            r.raca.idRaca = r.DIA.Raca.idRaca;
            r.raca.descricao = r.DIA.Raca.descricao;
            c.ui[QStringLiteral("edtIdade")].text = r.idade.codigoFaixa.toString();
            c.ui[QStringLiteral("lblDescricaoIdadeMeses")].text = r.idade.meses.toString();
            c.ui[QStringLiteral("edtSexo")].text = r.sexo.value.toString();
            c.ui.lookups[QStringLiteral("dblkRaca")].key = r.raca.idRaca;
            c.ui.lookups[QStringLiteral("DBLkGenero")].key = r.especie.idEspecieGado;
            ++c.ui.revision;
        }

        if (!r.DIA.idDIA.isNull()) {
            if (registradoPorDocumento) {
                // Leaving leuBrinco false is what blocks the animal: ProcessarCracha then asks for
                // the ear tag again.
                op.leuBrinco = false;
                c.ui.mensagem(QStringLiteral("Brinco já foi lido"), cores::vermelho);
            } else {
                op.leuBrinco = true;
                lerAnomaliasPreAbate(c);
            }
        } else {
            // Without a document nothing can confirm sex, age or breed, so all four are marked
            // together. This applies to identification codes as well as to numbers not found.
            r.anomalias.DIA.desclassificado = true;
            r.anomalias.sexo.desclassificado = true;
            r.anomalias.idade.desclassificado = true;
            r.anomalias.raca.desclassificado = true;
            if (registrado(c, texto)) {
                op.leuBrinco = false;
                c.ui.mensagem(QStringLiteral("Brinco já foi lido"), cores::vermelho);
            } else {
                op.leuBrinco = true;
                const TSiglaRastreabilidade& s = c.SiglaRastreabilidade;
                if (plano)
                    c.ui.mensagem(QStringLiteral("D.I.A. Não Localizado!"));
                else if (brinco == s.SB_EX)
                    c.ui.mensagem(QStringLiteral("Animal sem Brinco - Exportável!"));
                else if (brinco == s.SB)
                    c.ui.mensagem(QStringLiteral("Animal Sem Brinco!"));
                else
                    c.ui.mensagem(QStringLiteral("Animal Não Rastreado!"));
            }
        }

        // Runs after the document's values are in place, because it compares against them, and
        // before ValidarSexo, so that a sex taken from the pens is the one validated.
        aplicarRegistroCurral(c, documento);
        ValidarSexo(c);
        CapturarGenero(c);
    }

    // These run for refused reads too, so the colours and the confirmation always follow the
    // outcome of the latest read.
    PintarAnomalias(c);
    HabilitarConfirmacao(c);
    DefinirLinhaAbate(c);
    c.processarEventos();
}

void ProcessarCracha(StationContext& c, const QString& texto) {
    auto& op = c.operacaoTela;
    // Cleared first, so that each refusal below leaves the badge as not read; a single branch sets
    // it again.
    op.leuCracha = false;
    if (!op.leuBrinco) {
        ResetarPaineis(c);
        PintarAnomalias(c);
        op.atalhoAcionado = VK_F2;
        c.ui.mensagem(QStringLiteral("Informe o BRINCO para poder continuar!"));
    } else if (c.Parametros.metodoIdentificaAnimalAbate.is(QStringLiteral("E"))) {
        ResetarPaineis(c);
        PintarAnomalias(c);
        // Animals identified by label have no badge, so the step moves on to F5 without storing
        // the text.
        op.atalhoAcionado = VK_F5;
    } else {
        db::Query q(c.conn);
        q.addLine(QStringLiteral("SELECT R.ID_REGISTRO_ABATE"));
        q.addLine(RegistrosJaFeitos(JaRegistrado::Cracha));
        q.bind(QStringLiteral("CRACHA"), Value(texto));
        q.bind(QStringLiteral("DATA_ABATE"), Value(c.dataAbate()));
        q.open();
        if (!q.isEmpty()) {
            // The step is left unchanged here, unlike in the accepted case, so another badge can
            // be read at once.
            c.RegistroAbate.numeroCracha = Value();
            // The line keeps the colour it already has.
            c.ui[QStringLiteral("lblMensagem")].text = CrachaJaLido(c.dataAbate());
            ++c.ui.revision;
        } else {
            c.RegistroAbate.numeroCracha = Value(texto);
            op.leuCracha = true;
            ResetarPaineis(c);
            PintarAnomalias(c);
            op.atalhoAcionado = VK_F5;
        }
    }
    HabilitarConfirmacao(c);
    c.processarEventos();
}

// Checks what was typed in the field of the current step and passes it on like a reader's packet.
// In steps other than F2 and F4 it does nothing.
void ValidarDigitacao(StationContext& c) {
    auto& op = c.operacaoTela;
    if (op.atalhoAcionado == VK_F2) {
        const QString campo = c.ui[kBrinco].text;
        // An ear tag must be all digits or one of the identification codes. The trimmed text is
        // used for the check, but the field's text is passed on as it stands.
        const QString t = campo.trimmed();
        const bool valido =
            !t.isEmpty() && t != QLatin1String("?") && (!HasNonDigit(t) || c.SiglaRastreabilidade.contem(t));
        if (valido) {
            c.processarLeitura(campo);
        } else {
            op.atalhoAcionado = VK_F2;
            c.ui.mensagem(QStringLiteral("NÚMERO DO BRINCO INVÁLIDO!"));
            // The next number typed or read replaces the wrong one instead of following it.
            c.ui.selecionarTexto = kBrinco;
        }
    } else if (op.atalhoAcionado == VK_F4) {
        const QString campo = c.ui[kCracha].text;
        const QString t = campo.trimmed();
        // Unlike the ear tag, a badge may contain letters; just an empty field or a question mark
        // is refused.
        if (!t.isEmpty() && t != QLatin1String("?")) {
            c.processarLeitura(campo);
        } else {
            op.atalhoAcionado = VK_F4;
            c.ui.mensagem(QStringLiteral("NÚMERO DO CRACHÁ INVÁLIDO!"));
            c.ui.selecionarTexto = kCracha;
        }
    }
}

// Picks the tag out of the packet by its length. With 34 characters or more it is characters 8 to
// 22, as mid counts from 0; with 16 to 33 it is the first 15; a shorter text is taken whole.
QString NormalizarTagRFID(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.size() >= 34)
        return t.mid(7, 15);
    if (t.size() >= 16)
        return t.left(15);
    return t;
}

void ProcessarTagRFID(StationContext& c, const QString& pacote) {
    // An RFID packet can arrive while the ear tag is awaited; the ear tag step is run again first,
    // and then the tag is stored.
    if (c.operacaoTela.atalhoAcionado == VK_F2) {
        c.ui.keyPreview = true;
        c.operacaoTela.atalhoAcionado = VK_F2;
        c.executarPasso();
    }
    // The field is upper case and holds at most 15 characters.
    const QString tag = NormalizarTagRFID(pacote).left(15).toUpper();
    c.ui[kRFID].text = tag;
    ++c.ui.revision;
    c.RegistroAbate.tagRFID = textoOuNulo(tag);
    // Comes last because the tag must already be in the record and on the screen when it is
    // checked against the lot.
    VerificarTagRFIDLote(c);
}

void ComDataPacketPacket(StationContext& c, const QString& pacote) {
    // The false marks a packet that is not RFID, which processarPendentes sends back to this
    // function. The step is looked at when the packet is replayed, not when it arrived.
    if (c.leiturasRetidas.avisosAbertos > 0) {
        c.leiturasRetidas.fila.push_back({false, pacote});
        return;
    }
    // Marks the number as coming from the reader; edtBrincoKeyDown sets 1 when the operator types.
    if (c.operacaoTela.atalhoAcionado == VK_F2)
        c.operacaoTela.brincoManual = 0;
    c.processarLeitura(pacote);
}

void ComDataPacketRFIDPacket(StationContext& c, const QString& pacote) {
    if (c.leiturasRetidas.avisosAbertos > 0) {
        // Both readers share one queue, so their packets keep their order relative to each other.
        c.leiturasRetidas.fila.push_back({true, pacote});
        return;
    }
    ProcessarTagRFID(c, pacote);
}

void edtBrincoKeyDown(StationContext& c, int& key, TShiftState) {
    // Any other key is ordinary typing: the number is marked as manual and the key stays with the
    // field.
    if (key != VK_RETURN && !isFunctionKey(key)) {
        c.operacaoTela.brincoManual = 1;
        return;
    }
    // The key is saved before being set to 0, which consumes it, because the function key is still
    // needed below.
    const int tecla = key;
    key = 0;
    // A number already accepted is not processed a second time when the operator leaves the field
    // with Enter or a function key.
    if (!c.operacaoTela.leuBrinco)
        ValidarDigitacao(c);
    c.ui.keyPreview = true;
    // The step changes after the validation, which relies on it to know which field to check.
    // Enter requests no step of its own.
    if (isFunctionKey(tecla) && tecla != VK_F2) {
        c.operacaoTela.atalhoAcionado = tecla;
        c.executarPasso();
    }
}

void edtBrincoChange(StationContext& c) {
    c.campoMudou(kBrinco);
}

void edtBrincoEnter(StationContext& c) {
    // While the field has the focus, its own handler deals with Enter and the function keys;
    // leaving the field restores the preview.
    c.ui.keyPreview = false;
    // An accepted number survives a return to the field; one that was not accepted is wiped.
    if (!c.operacaoTela.leuBrinco)
        c.definirTexto(kBrinco, QString());
}

void edtBrincoExit(StationContext& c) {
    c.ui.keyPreview = true;
}

void edtCrachaKeyDown(StationContext& c, int& key, TShiftState) {
    if (key != VK_RETURN && !isFunctionKey(key))
        return;
    const int tecla = key;
    key = 0;
    // Runs before the step changes for the same reason as in the ear tag field.
    if (!c.operacaoTela.leuCracha)
        ValidarDigitacao(c);
    c.ui.keyPreview = true;
    if (isFunctionKey(tecla) && tecla != VK_F4) {
        c.operacaoTela.atalhoAcionado = tecla;
        c.executarPasso();
    }
}

void edtCrachaChange(StationContext& c) {
    c.campoMudou(kCracha);
}

void edtCrachaEnter(StationContext& c) {
    // Unlike the ear tag, the badge is wiped and marked as not read on every entry, so coming back
    // to this field means reading it again.
    c.definirTexto(kCracha, QString());
    c.operacaoTela.leuCracha = false;
    c.ui.keyPreview = false;
    c.operacaoTela.atalhoAcionado = VK_F4;
    DestacarAtalhos(c);
}

void edtCrachaExit(StationContext& c) {
    c.ui.keyPreview = true;
}

void edtIdentificadorRFIDEnter(StationContext& c) {
    c.ui.keyPreview = false;
}

void edtIdentificadorRFIDExit(StationContext& c) {
    c.ui.keyPreview = true;
}

void edtIdentificadorRFIDKeyDown(StationContext& c, int& key, TShiftState) {
    if (key != VK_RETURN && !isFunctionKey(key))
        return;
    // Enter leaves the station with no step, while a function key selects its own. Nothing is
    // validated here, and the key must be read before it is set to 0.
    c.operacaoTela.atalhoAcionado = key == VK_RETURN ? PassoNenhum : key;
    key = 0;
    c.ui.keyPreview = true;
    c.executarPasso();
}

namespace {

void configurarPorta(StationContext& c, int leitor, const QString& lampada) {
    // The port dialog closes the port, takes the operator's settings, keeps them in PORT.INI
    // and opens the port again with them.
    try {
        c.portas.configurar(leitor);
    } catch (...) {
        // Setting up a port never stops the station; the lamp tells whether it is open.
    }
    // Reached after a failure as well, so the lamp shows the port's real state and not whether the
    // dialog succeeded.
    c.ui[lampada].enabled = c.portas.aberta(leitor);
    ++c.ui.revision;
}

} // namespace

// Reader 1 is the bar code port and reader 2, below, the RFID one; the number must match the lamp
// passed with it.
void B_PortaClick(StationContext& c) {
    configurarPorta(c, 1, QStringLiteral("lampLeitorCodBar"));
}

void btnLeitorRFIDClick(StationContext& c) {
    configurarPorta(c, 2, QStringLiteral("lampLeitorRFID"));
}

} // namespace pcr1::station
