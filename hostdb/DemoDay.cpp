/*
 * Writes one working day of the slaughter line on top of the seeded demo plant, inside a single
 * transaction. Twelve lots go in first, each with its purchase order, receiving and pen; a loop
 * then walks them head by head and writes for each registration its row, its station row, at times
 * an anomaly, and its correlation log. A generator with a fixed seed supplies the variation, so
 * the same day, moment and stations give the same choices. Lots and their parents have constant
 * ids, while registrations, anomalies, logs and label files draw theirs from sequences.
 */
#include "hostdb/DemoDay.h"

#include "hostdb/DemoSeed.h"
#include "hostdb/HostRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QString>
#include <algorithm>

namespace pcr1::hostdb {

namespace {

// The sequence name is spliced into the text because SQL cannot bind an identifier, so pass
// constants here.
long long nextVal(db::Connection& c, const char* sequence) {
    return db::selectValue(c, QStringLiteral("SELECT %1.NEXTVAL N FROM DUAL").arg(QLatin1String(sequence)))
        .toInt64();
}

} // namespace

// These are plain CREATE statements, so the schema must not hold the table or its index yet.
// seedFullDay calls this first, which is why it suits a database that has not had its full day.
void createRegistrationStationTable(db::Connection& c) {
    c.execute(QStringLiteral("CREATE TABLE VEXOR_PEC.REGISTRO_ABATE_ESTACAO (\n"
                             "    ID_REGISTRO_ABATE  NUMBER(12,0) NOT NULL,\n"
                             "    ESTACAO            VARCHAR2(60),\n"
                             "    DATA_HORA          DATE,\n"
                             "    CONSTRAINT PK_REGISTRO_ABATE_ESTACAO PRIMARY KEY (ID_REGISTRO_ABATE)\n"
                             ")"));
    // The day view reads it by moment (the last hour, the day's hours).
    c.execute(QStringLiteral(
        "CREATE INDEX VEXOR_PEC.IX_REGISTRO_ABATE_ESTACAO_DATA ON VEXOR_PEC.REGISTRO_ABATE_ESTACAO "
        "(DATA_HORA, ESTACAO)"));
}

int seedFullDay(db::Connection& c, const QDate& day, const QDateTime& now, const QStringList& stationNames) {
    const QStringList stations =
        stationNames.isEmpty()
            ? QStringList{QStringLiteral("ABATE-01"), QStringLiteral("ABATE-02"), QStringLiteral("ABATE-03")}
            : stationNames;
    int written = 0;
    db::runInTransaction(c, [&] {
        createRegistrationStationTable(c);
        auto put = [&c](const char* table, const Row& row) { insertRow(c, QString::fromLatin1(table), row); };
        // Fixed seed: each draw shifts those after it, so a call to next added, removed or moved
        // changes the data generated from there on.
        quint32 rnd = 271828;
        auto next = [&rnd](int n) {
            // The unsigned product wraps at 2^32, and the high 16 bits give a number from 0 to n -
            // 1. The first draw, next(140), is 23362 % 140 = 122, so the first lot gets 302 heads.
            rnd = rnd * 1103515245u + 12345u;
            return int((rnd >> 16) % quint32(n));
        };
        // The demo's own four lots move to the end of the schedule: they are what the station's
        // walk-through registers next.
        constexpr int kLots = 12;
        // Has to run before the new lots are inserted, or they would move too. The demo's places 1
        // to 4 become 13 to 16 and leave 1 to 12 free.
        c.execute(
            QStringLiteral("UPDATE VEXOR_PEC.LOTE_ABATE SET SEQUENCIA = SEQUENCIA + :N WHERE DATA = :DIA"),
            {{QStringLiteral("N"), Value(kLots)}, {QStringLiteral("DIA"), Value(day)}});

        // Working hours: from 06:00 to now when the day is under way, else a whole shift.
        const QDateTime start(day, QTime(6, 0));
        QDateTime end(day, QTime(16, 0));
        // At 12:00 on the day itself the shift ends at 11:59; up to 07:00, or from 16:00 on, it
        // stays whole. The minute held back is more than the 19 seconds of jitter and 3 of logging
        // added later, so on a running day no registration or log lies after now.
        if (now.date() == day && now > start.addSecs(3600) && now < end)
            end = now.addSecs(-60);
        // One entry per lot, so the array must keep kLots entries. Destination 2 is the untraced
        // one; the sixth lot alone is also downgraded to it.
        const struct {
            int destination;
            int downgraded;
        } kinds[] = {{1, 0}, {2, 0}, {3, 0}, {1, 0}, {2, 0}, {1, 2},
                     {3, 0}, {2, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 0}};
        struct Lot {
            int id;
            int heads;
            int destination;
        };
        std::vector<Lot> lots;
        int totalHeads = 0;
        for (int i = 0; i < kLots; ++i) {
            // These ranges stay clear of seedDemo's, whose lots start at 101, orders at 1001,
            // receivings at 2001, items at 3001 and pens at 4001.
            const int id = 201 + i, order = 2001 + i, receiving = 2201 + i, item = 2301 + i;
            const int heads = 180 + next(140);
            lots.push_back({id, heads, kinds[i].destination});
            totalHeads += heads;
            put("VEXOR_PEC.ORDEM_COMPRA_GADO", {{"ID_ORDEM_COMPRA_GADO", order},
                                                {"CODIGO_EMPRESA", demo::kCompany},
                                                {"DATA_ABATE", Value(day)},
                                                {"ID_ENTIDADE_PROPRIETARIO", 1 + i % 5},
                                                {"ID_PROPRIEDADE_RURAL", 1 + i % 3}});
            put("VEXOR_PEC.RECEBIMENTO_GADO", {{"ID_RECEBIMENTO_GADO", receiving},
                                               {"ID_ORDEM_COMPRA_GADO", order},
                                               {"DATA_RECEBIMENTO", Value(day.addDays(-1))}});
            put("VEXOR_PEC.ITEM_RECEBIMENTO_GADO", {{"ID_ITEM_RECEBIMENTO_GADO", item},
                                                    {"ID_RECEBIMENTO_GADO", receiving},
                                                    {"ID_ESPECIE_GADO", 1 + i % 4},
                                                    {"QUANTIDADE", heads}});
            put("VEXOR_PEC.LOTE_ABATE",
                {{"ID_LOTE_ABATE", id},
                 {"ID_ORDEM_COMPRA_GADO", order},
                 {"DATA", Value(day)},
                 {"SEQUENCIA", i + 1},
                 {"NUMERO_LOTE", 601 + i},
                 {"ID_DESTINO_ABATE", kinds[i].destination},
                 {"ID_DESTINO_REBAIXADO", kinds[i].downgraded ? Value(kinds[i].downgraded) : Value()},
                 {"RASTREADO", kinds[i].destination == 2 ? 0 : 1}});
            put("VEXOR_PEC.LOTE_ABATE_CURRAL",
                {{"ID_LOTE_ABATE_CURRAL", 4201 + i},
                 {"ID_LOTE_ABATE", id},
                 {"ID_ITEM_RECEBIMENTO_GADO", item},
                 {"CURRAL", QStringLiteral("D%1").arg(i + 1, 2, 10, QLatin1Char('0'))},
                 {"QUANTIDADE", heads}});
        }
        // The line registers about 85% of the schedule over the hours worked; the last station
        // stopped 25 minutes ago (a station the panel shows as silent).
        const int toRegister = totalHeads * 85 / 100 * int(start.secsTo(end)) / (10 * 3600);
        // toRegister shrinks with the hours worked: 3000 heads give 2550 over the whole 36000
        // seconds and 1275 over half of them. At no more than 85% of the heads, the last lots of
        // the schedule stay open.
        const qint64 span = start.secsTo(end);
        const char* motives[][2] = {{"VAC", "CAL"},      {"CRONO", "CAL"},    {"S#D.I.A.", "CAL"},
                                    {"CONTUSAO", "CUR"}, {"ABSCESSO", "CUR"}, {"I#D.I.A.", "CAL"}};
        int lotIndex = 0, inLot = 0;
        long long seq = 0;
        // The station logs its correlations under the correlation resource's id.
        const long long correlation =
            db::selectValue(
                c, QStringLiteral("SELECT MAX(ID_INTEGRACAO_RECURSO) N FROM VEXOR_MAT.INTEGRACAO_RECURSO "
                                  "WHERE NOME_RECURSO = 'EnviaCorrelacionamentoAbate'"))
                .toInt64();
        for (int k = 0; k < toRegister && lotIndex < kLots; ++k) {
            // The lot is full, so the next one begins; inLot restarts while seq runs on through
            // the whole day.
            if (inLot >= lots[size_t(lotIndex)].heads) {
                ++lotIndex;
                inLot = 0;
                if (lotIndex >= kLots)
                    break;
            }
            const Lot& lot = lots[size_t(lotIndex)];
            ++inLot;
            ++seq;
            // Spreads the registrations evenly, then adds 0 to 19 seconds. With 2550 over a whole
            // shift, k = 1275 falls at 11:00 plus the jitter; neighbours are about 14 seconds
            // apart, so a moment can come before that of the previous sequence number.
            QDateTime when = start.addSecs(span * k / std::max(1, toRegister) + next(20));
            int st = k % int(stations.size());
            if (st == int(stations.size()) - 1 && stations.size() > 1 && when > end.addSecs(-25 * 60))
                st = 0; // the silent station's share goes to the first
            const bool traced = lot.destination != 2;
            // Untraced lots stop at the first operand and use no draw; of the traced heads about
            // 4% lose their qualification.
            const bool lost = traced && next(100) < 4;
            const QString result = !traced ? QStringLiteral("NR")
                                   : lost  ? QStringLiteral("NE")
                                           : QStringLiteral("EX");
            const long long id = nextVal(c, "VEXOR_PEC.SQ_REGISTRO_ABATE");
            // The ear tag has 16 digits: id 1 gives 1053509 followed by 000007919. As 7919 shares
            // no factor with 10^9, ids below 10^9 get different tags. Braced initialisers run left
            // to right, which fixes the order of the draws within the row.
            put("VEXOR_PEC.REGISTRO_ABATE",
                {{"ID_REGISTRO_ABATE", id},
                 {"DATA_ABATE", Value(day)},
                 {"CODIGO_EMPRESA", demo::kCompany},
                 {"NUMERO_BRINCO",
                  QStringLiteral("1053509%1").arg(id * 7919 % 1000000000LL, 9, 10, QLatin1Char('0'))},
                 {"ID_LOTE_ABATE", lot.id},
                 {"SEQUENCIA_ABATE", seq},
                 {"SEXO", QString::fromLatin1(inLot % 3 ? "M" : "F")},
                 {"ID_IDADE", 1 + next(4)},
                 {"ID_RACA", 1 + next(5)},
                 {"RESULTADO_CLASSIFICACAO", result},
                 {"MANUAL", next(50) == 0 ? 1 : 0},
                 {"ID_LINHA_ABATE", 1},
                 {"ID_ESPECIE", 1}});
            put("VEXOR_PEC.REGISTRO_ABATE_ESTACAO",
                {{"ID_REGISTRO_ABATE", id}, {"ESTACAO", stations[st]}, {"DATA_HORA", Value(when)}});
            // A lost qualification gets its motive on record; about 2% of the others get an
            // anomaly too, while their registration keeps EX or NR.
            if (lost || next(100) < 2) {
                const auto& m = motives[next(6)];
                put("VEXOR_PEC.HISTORICO_ANOMALIA",
                    {{"ID_HISTORICO_ANOMALIA", nextVal(c, "VEXOR_PEC.SQ_HISTORICO_ANOMALIA")},
                     {"ID_REGISTRO_ABATE", id},
                     {"RESULTADO_CLASSIFICACAO", QStringLiteral("NE")},
                     {"MOTIVO_DESCLASSIFICACAO", QString::fromUtf8(m[0])},
                     {"PONTO_CONTROLE", QString::fromLatin1(m[1])}});
            }
            // The correlation: now and then a failed attempt before the one that got through.
            const QString ident =
                QStringLiteral("Lote %1-%2 - Sequêncial %3").arg(2001 + lotIndex).arg(lotIndex + 1).arg(seq);
            // Each attempt is a row of its own; the shared ident ties a failure to the success
            // that follows it.
            auto log = [&](const QDateTime& at, bool ok, const QString& message) {
                put("VEXOR_MAT.INTEGRACAO_LOG",
                    {{"ID_INTEGRACAO_LOG", nextVal(c, "VEXOR_MAT.SQ_INTEGRACAO_LOG")},
                     {"ID_INTEGRACAO_RECURSO", correlation},
                     {"DATA_HORA", Value(at)},
                     {"IDENTIFICADOR", ident},
                     {"CHAVE", correlation},
                     {"SITUACAO", QString::fromUtf8(ok ? "Executada" : "Falha na Execução")},
                     {"JSON_ENVIO", QStringLiteral("{\"nr_sequencial\":%1}").arg(seq)},
                     {"JSON_RETORNO", QStringLiteral("{\"msg\":\"%1\",\"success\":%2}")
                                          .arg(message, QLatin1String(ok ? "true" : "false"))},
                     {"MENSAGEM_RETORNO", message}});
            };
            // Rolls 0 and 1 log a socket failure and 2 a refusal, one second after the
            // registration, with the success at three seconds. The other 97 log a success alone,
            // at one second.
            const int roll = next(100);
            if (roll < 2)
                log(when.addSecs(1), false, QStringLiteral("Socket Error - Servidor não Localizado"));
            else if (roll < 3)
                log(when.addSecs(1), false, QStringLiteral("Registro recusado pelo servico"));
            log(when.addSecs(roll < 3 ? 3 : 1), true, QStringLiteral("Executada com sucesso"));
            ++written;
        }
        // Correlations that failed three times: the registration was undone at the station.
        for (int f = 0; f < 6; ++f) {
            // The six moments fall at 1/13, 3/13 and so on up to 11/13 of the span; in a whole
            // shift the first is 06:46:09. Their sequence numbers start at 9000, beyond the 3253
            // registrations a day can reach, so they match no registration.
            const QDateTime at = start.addSecs(span * (f * 2 + 1) / 13);
            const QString ident = QStringLiteral("Lote 2003-3 - Sequêncial %1").arg(9000 + f);
            for (int attempt = 0; attempt < 3; ++attempt)
                put("VEXOR_MAT.INTEGRACAO_LOG",
                    {{"ID_INTEGRACAO_LOG", nextVal(c, "VEXOR_MAT.SQ_INTEGRACAO_LOG")},
                     {"ID_INTEGRACAO_RECURSO", correlation},
                     {"DATA_HORA", Value(at.addSecs(attempt))},
                     {"IDENTIFICADOR", ident},
                     {"CHAVE", correlation},
                     {"SITUACAO", QString::fromUtf8("Falha na Execução")},
                     {"JSON_RETORNO",
                      QStringLiteral(
                          "{\"msg\":\"Socket Error - Servidor não Localizado\",\"success\":false}")},
                     {"MENSAGEM_RETORNO", QStringLiteral("Socket Error - Servidor não Localizado")}});
        }
        // Labels: the station's layout in use, the graphic packages sent at the start of the shift.
        c.execute(
            QStringLiteral(
                "UPDATE VEXOR_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = :QUANDO WHERE ID_LAYOUT_EXP = :ID"),
            {{QStringLiteral("QUANDO"), Value(end)}, {QStringLiteral("ID"), Value(demo::kLayoutTemplate)}});
        // One sending per station, a minute apart, the first at 05:50.
        for (int g = 0; g < int(stations.size()); ++g)
            put("VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO",
                {{"ID_ARQUIVOS_GRF_IMPRESSAO", nextVal(c, "VEXOR_PCP.SQ_ARQUIVOS_GRF_IMPRESSAO")},
                 {"DESCRICAO_PACOTE", QStringLiteral("LOGOTIPOS")},
                 {"NOME_ARQUIVO", QStringLiteral("LOGO.GRF")},
                 {"DATA_IMPRESSAO", Value(start.addSecs(-600 + g * 60))},
                 {"USUARIO_IMPRESSAO", QStringLiteral("SUPERVISOR")},
                 {"ESTACAO_TRABALHO", stations[g]},
                 {"PORTA_IMPRESSAO", QStringLiteral("ZEBRA")}});
    });
    return written;
}

} // namespace pcr1::hostdb
