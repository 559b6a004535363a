// The whole cycle on the demo plant through the host shell's scripted mode, on the embedded
// database and on a server: two lots, animals read by their documents, classified, confirmed and
// labelled; then every stored row.

#include "PlantaDemo.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace pcr1::station::test {
namespace {

struct Animal {
    QString documento, sexo;
    int lote = 0;
};

class CicloRegistro : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        PCR1_PLANTA_DEMO(planta, GetParam(), "ESTACAO-CICLO", QString());
        planta.desligarServico();
        planta.abrir(conn);
    }
    // Runs the scripted station to its end; its output when it failed.
    void rodar(const QStringList& roteiro) {
        conn.close();
        auto host = planta.iniciarEstacao(roteiro);
        ASSERT_TRUE(host->waitForFinished(300000));
        const QString saida = QString::fromUtf8(host->readAll());
        EXPECT_EQ(host->exitCode(), 0) << saida.right(4000).toStdString();
        planta.abrir(conn);
    }
    int contar(const QString& sql) { return db::selectValue(conn, sql).toInt(); }
    int historicoSemRegistro() {
        return contar(QStringLiteral("SELECT COUNT(*) N FROM VEXOR_PEC.HISTORICO_ANOMALIA H WHERE NOT EXISTS "
                                     "(SELECT 1 FROM VEXOR_PEC.REGISTRO_ABATE R WHERE "
                                     "R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE)"));
    }

    PlantaDemo planta;
    db::Connection conn;
};

INSTANTIATE_TEST_SUITE_P(Bancos, CicloRegistro, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         fixtures::backendName);

TEST_P(CicloRegistro, DoisLotesDoDemoPeloModoRoteiro) {
    // Documented males of the day's first two lots (16 on the demo plant), in the order of the lot dialog.
    db::Query q(conn);
    q.addLine(QStringLiteral("SELECT D.NUMERO_DIA, D.SEXO, LA.ID_LOTE_ABATE, LA.SEQUENCIA"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.DIA D"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.GTA G ON G.ID_GTA = D.ID_GTA"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral(
        "  JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LC ON LC.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = LC.ID_LOTE_ABATE"));
    q.addLine(QStringLiteral(" WHERE D.SEXO = 'M' ORDER BY LA.SEQUENCIA, D.ID_DIA"));
    q.open();
    std::vector<Animal> animais;
    std::vector<int> lotes;
    for (; !q.eof(); q.next()) {
        const int lote = q.field(QStringLiteral("ID_LOTE_ABATE")).toInt();
        if (std::find(lotes.begin(), lotes.end(), lote) == lotes.end()) {
            if (lotes.size() == 2)
                break;
            lotes.push_back(lote);
        }
        const auto n =
            std::count_if(animais.begin(), animais.end(), [&](const Animal& a) { return a.lote == lote; });
        const QString doc = q.field(QStringLiteral("NUMERO_DIA")).toString();
        const bool repetido =
            std::any_of(animais.begin(), animais.end(), [&](const Animal& a) { return a.documento == doc; });
        if (n < 10 && !repetido)
            animais.push_back({q.field(QStringLiteral("NUMERO_DIA")).toString(),
                               q.field(QStringLiteral("SEXO")).toString(), lote});
    }
    ASSERT_EQ(lotes.size(), 2u);
    ASSERT_GE(animais.size(), 16u);

    QStringList roteiro;
    int loteAtual = 0;
    for (const Animal& a : animais) {
        if (a.lote != loteAtual) {
            loteAtual = a.lote;
            roteiro << QStringLiteral("key F3")
                    << QStringLiteral("answer row %1").arg(loteAtual == lotes[0] ? 1 : 2);
        }
        roteiro << QStringLiteral("read ") + a.documento
                << QStringLiteral(
                       "read G1\nkey F10\nkey Down\nkey Enter\nkey F12\nexpect message CONFIRMADO!");
    }
    rodar(roteiro);

    db::Query r(conn, QStringLiteral("SELECT * FROM VEXOR_PEC.REGISTRO_ABATE ORDER BY ID_REGISTRO_ABATE"));
    r.open();
    ASSERT_EQ(r.recordCount(), int(animais.size()));
    int seq = 0;
    for (const Animal& a : animais) {
        SCOPED_TRACE(a.documento.toStdString());
        ++seq;
        EXPECT_EQ(r.field(QStringLiteral("NUMERO_BRINCO")).toString(), a.documento);
        EXPECT_EQ(r.field(QStringLiteral("ID_LOTE_ABATE")).toInt(), a.lote);
        EXPECT_EQ(r.field(QStringLiteral("SEQUENCIA_ABATE")).toInt(),
                  seq); // one day sequence for the company
        EXPECT_EQ(r.field(QStringLiteral("CRACHA")).toString(),
                  QString::number(seq).rightJustified(4, QLatin1Char('0')));
        EXPECT_EQ(r.field(QStringLiteral("SEXO")).toString(), a.sexo);
        EXPECT_FALSE(r.field(QStringLiteral("ID_DIA")).isNull());
        EXPECT_FALSE(r.field(QStringLiteral("ID_IDADE")).isNull());
        EXPECT_EQ(r.field(QStringLiteral("ID_ESPECIE")).toInt(), 1);
        EXPECT_FALSE(r.field(QStringLiteral("ID_RECEBIMENTO_GADO")).isNull());
        const QString resultado = r.field(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString();
        EXPECT_TRUE(resultado == QLatin1String("EX") || resultado == QLatin1String("NE"))
            << resultado.toStdString();
        // A "NE" history row means the animal was not left eligible.
        const int ne =
            db::selectValue(conn,
                            QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.HISTORICO_ANOMALIA WHERE "
                                           "ID_REGISTRO_ABATE = :ID AND RESULTADO_CLASSIFICACAO = 'NE'"),
                            {{QStringLiteral("ID"), r.field(QStringLiteral("ID_REGISTRO_ABATE"))}})
                .toInt();
        if (ne > 0) {
            EXPECT_EQ(resultado, QStringLiteral("NE"));
        }
        r.next();
    }
    EXPECT_EQ(historicoSemRegistro(), 0);
}

// One animal of the scripted cycle and what its rows must hold.
struct Caso {
    int linhaLote;        // row of the lot dialog: 1 is lot 101 (UE), 2 is lot 102 (MI)
    const char* leituras; // reader packets before the stamp, blank-separated
    const char* manual;   // the reader's disqualification command read before F12, or ""
    const char* brinco;   // stored NUMERO_BRINCO (the document, or the lot's code)
    const char* sexo;
    int especie, idade;
    const char* resultado;
    std::vector<const char*> historico; // "MOTIVO PONTO RESULTADO", in the order written
};

// The demo plant's first two lots: documented animals (some corrected in the pens), animals
// without a document read by the lot's codes, manual disqualifications, the documents and the
// GTA disqualified before slaughter, heifers and cows.
const std::vector<Caso>& casos() {
    static const std::vector<Caso> c = {
        // Lot 101, European Union: every document anomaly disqualifies.
        {1, "0105350001000370 G1", "", "0105350001000370", "M", 1, 3, "NE", {"R#D.I.A. CAL NE"}}, // pen:
                                                                                                  // breed
        {1,
         "0105350001000741 G1",
         "DMCONTUSAO",
         "0105350001000741",
         "M",
         1,
         5,
         "NE",
         {"I#D.I.A. CAL NE", "CRONO CAL NE", "CONTUSAO CAL EX"}}, // pen: 50 months; bruise allowed in UE
        {1, "0105350001001112 G1", "", "0105350001001112", "M", 1, 3, "EX", {}},
        {1, "0105350001001483 G1", "", "0105350001001483", "M", 1, 3, "NE", {"VAC CUR NE"}},
        {1, "0105350001001854 G1", "", "0105350001001854", "M", 1, 3, "EX", {}}, // age from birth date
        // A manual disqualification stays out of the stored result.
        {1, "0105350001002225 G1", "DMTUBERC", "0105350001002225", "M", 1, 2, "EX", {"TUBERC CAL NE"}},
        {1, "0105350001004071 G1", "", "0105350001004071", "M", 1, 4, "NE", {"CRONO CAL NE", "VAC CUR NE"}},
        {1, "SB S1 I2 R1 G1", "", "SB", "M", 1, 2, "NR", {"SB CAL NE"}},
        {1, "NR S1 I3 R1 G1", "", "NR", "M", 1, 3, "NR", {}},
        {1, "SB-EX S1 I2 R1 G1", "", "SB-EX", "M", 1, 2, "EX", {"SB CAL NE"}},
        {1, "0105350001007400 G3", "", "0105350001007400", "F", 3, 2, "NE", {"GTA-VENC CUR NE"}},
        {1,
         "0105350001007771 G3",
         "DMCISTI",
         "0105350001007771",
         "F",
         3,
         3,
         "NE",
         {"CISTI CAL NE", "GTA-VENC CUR NE"}},
        {1, "SB S2 I2 R1 G3", "", "SB", "F", 3, 2, "NR", {"SB CAL NE"}},
        // Lot 102, domestic market: only the sanitary motives disqualify, no codes of its own.
        {2, "0105350001010730 G2", "", "0105350001010730", "F", 2, 4, "EX", {}},
        {2, "0105350001011472 G2", "", "0105350001011472", "F", 2, 5, "EX", {}}, // vaccination: allowed
        {2, "0105350001011101 G2", "DMTUBERC", "0105350001011101", "F", 2, 5, "EX", {"TUBERC CAL NE"}},
        {2, "0105350001011843 G2", "DMCONTUSAO", "0105350001011843", "F", 2, 5, "EX", {"CONTUSAO CAL EX"}},
        {2, "0105350001014802 G1", "", "0105350001014802", "M", 1, 3, "EX", {}},
        {2, "0105350001015545 G1", "", "0105350001015545", "M", 1, 2, "EX", {}},
        {2, "SB S1 I2 R1 G1", "", "SB", "M", 1, 2, "NR", {}},
        {2, "NR S2 I3 R1 G2", "", "NR", "F", 2, 3, "NR", {}},
        {2, "SB-EX S1 I2 R1 G1", "", "SB-EX", "M", 1, 2, "EX", {}},
    };
    return c;
}

TEST_P(CicloRegistro, CodigosDesclassificacoesEFemeasNosDoisLotes) {
    QStringList roteiro;
    int linhaAtual = 0;
    for (const Caso& a : casos()) {
        if (a.linhaLote != linhaAtual) {
            linhaAtual = a.linhaLote;
            roteiro << QStringLiteral("key F3") << QStringLiteral("answer row %1").arg(linhaAtual);
        }
        for (const QString& l : QString::fromLatin1(a.leituras).split(QLatin1Char(' ')))
            roteiro << QStringLiteral("read ") + l;
        roteiro << QStringLiteral("key F10\nkey Down\nkey Enter");
        if (*a.manual)
            roteiro << QStringLiteral("read ") + QLatin1String(a.manual);
        roteiro << QStringLiteral("key F12\nexpect message CONFIRMADO!");
    }
    rodar(roteiro);

    db::Query r(conn, QStringLiteral("SELECT * FROM VEXOR_PEC.REGISTRO_ABATE ORDER BY ID_REGISTRO_ABATE"));
    r.open();
    ASSERT_EQ(r.recordCount(), int(casos().size()));
    int seq = 0;
    for (const Caso& a : casos()) {
        ++seq;
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(QLatin1String(a.leituras)).arg(seq).toStdString());
        const QString brinco = QString::fromLatin1(a.brinco);
        EXPECT_EQ(r.field(QStringLiteral("NUMERO_BRINCO")).toString(), brinco);
        EXPECT_EQ(r.field(QStringLiteral("ID_LOTE_ABATE")).toInt(), a.linhaLote == 1 ? 101 : 102);
        EXPECT_EQ(r.field(QStringLiteral("SEQUENCIA_ABATE")).toInt(),
                  seq); // one day sequence for the company
        EXPECT_EQ(r.field(QStringLiteral("CRACHA")).toString(),
                  QString::number(seq).rightJustified(4, QLatin1Char('0')));
        EXPECT_EQ(r.field(QStringLiteral("SEXO")).toString(), QLatin1String(a.sexo));
        EXPECT_EQ(r.field(QStringLiteral("ID_ESPECIE")).toInt(), a.especie);
        EXPECT_EQ(r.field(QStringLiteral("ID_IDADE")).toInt(), a.idade);
        EXPECT_EQ(r.field(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString(), QLatin1String(a.resultado));
        EXPECT_EQ(r.field(QStringLiteral("MANUAL")).toInt(), 0);
        EXPECT_FALSE(r.field(QStringLiteral("ID_RECEBIMENTO_GADO")).isNull());
        // A document links its row; a code has none.
        const Value dia =
            db::selectValue(conn, QStringLiteral("SELECT ID_DIA FROM VEXOR_PEC.DIA WHERE NUMERO_DIA = :N"),
                            {{QStringLiteral("N"), brinco}});
        EXPECT_EQ(r.field(QStringLiteral("ID_DIA")).isNull(), dia.isNull());
        if (!dia.isNull()) {
            EXPECT_EQ(r.field(QStringLiteral("ID_DIA")).toInt(), dia.toInt());
        }
        db::Query h(conn);
        h.addLine(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, RESULTADO_CLASSIFICACAO"));
        h.addLine(QStringLiteral("  FROM VEXOR_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = :ID"));
        h.addLine(QStringLiteral(" ORDER BY ID_HISTORICO_ANOMALIA"));
        h.bind(QStringLiteral("ID"), r.field(QStringLiteral("ID_REGISTRO_ABATE")));
        h.open();
        QStringList visto, esperado;
        for (; !h.eof(); h.next())
            visto << QStringLiteral("%1 %2 %3")
                         .arg(h.field(0).toString(), h.field(1).toString(), h.field(2).toString());
        for (const char* e : a.historico)
            esperado << QString::fromLatin1(e);
        EXPECT_EQ(visto.join(QStringLiteral(" | ")).toStdString(),
                  esperado.join(QStringLiteral(" | ")).toStdString());
        r.next();
    }
    EXPECT_EQ(historicoSemRegistro(), 0);
}

} // namespace
} // namespace pcr1::station::test
