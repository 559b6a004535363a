/*
 * Supplies a ready plant for tests that need a lot, animals and reader ports without the real
 * screen or hardware. Building a Planta fills its own database through seed, creates the station
 * context on that connection, installs the controller and then sets by hand the state that a
 * chosen lot leaves behind. Tests add further rows through the small insert helpers and drive the
 * context through c(). The reader ports and the modal door are members, so a test can script them
 * beforehand and look afterwards at what the logic asked of them.
 */
#pragma once

// A small plant for the identification, classification and capture tests: one lot of ten heads
// (lot 400, order 100, receiving 200, GTA 600) for destination "UE" on 17/05/2024, age bands,
// breeds, genders and species, and a context on it waiting for the ear tag (step F2).

#include "hostdb/HostRows.h"
#include "library/ScriptedDoor.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "station/Navegacao.h"
#include "station/StationContext.h"
#include "tests/fixtures/HostDb.h"
#include "tests/fixtures/HostDbBuilder.h"

#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace pcr1::station::test {

// The slaughter date shared by the seeded order, the lot, the rows made by registro and the
// context; a row on another date falls outside the station's day.
inline const QDate kDia(2024, 5, 17);
constexpr int kLote = 400;

// Reader ports that record what the logic asked of them. The real settings dialog closes the
// port, takes the settings and opens it again.
class PortasGravadas : public PortasLeitoresNulas {
public:
    // Calls in the order they came, as "fechar 1", "dialogo 1", "abrir 1", so a test can check the
    // sequence and not just the final state.
    std::vector<QString> chamadas;
    // Makes the next dialogs fail until a test sets it back to false.
    bool falharDialogo = false;
    // Open state by reader number, which must be 0, 1 or 2.
    bool portas[3] = {false, false, false};
    bool configurar(int leitor) override {
        chamadas.push_back(QStringLiteral("dialogo %1").arg(leitor));
        // The call is recorded before the failure, and the port is left closed, so callers can be
        // tested on recovering from a dialog that lost the port.
        if (falharDialogo) {
            portas[leitor] = false;
            throw Error(QStringLiteral("porta sumiu"));
        }
        portas[leitor] = true;
        return true;
    }
    // The settings are not recorded; a test sees which reader was opened but not with what
    // parameters.
    void abrir(int leitor, const TParametrizacaoPerifericoEstacao&) override {
        chamadas.push_back(QStringLiteral("abrir %1").arg(leitor));
        portas[leitor] = true;
    }
    void fechar(int leitor) override {
        chamadas.push_back(QStringLiteral("fechar %1").arg(leitor));
        portas[leitor] = false;
    }
    bool aberta(int leitor) const override { return portas[leitor]; }
};

// Decodes UTF-8, so accented literals in the tests reach the database and the screen intact.
inline QString t(const char* s) {
    return QString::fromUtf8(s);
}

// Member order matters here: conn refers into banco and linhas uses conn, so they must be built in
// this order, and ctx comes last so that it is destroyed before the connection, door and ports it
// was given.
struct Planta {
    fixtures::HostDb banco; // the host schema in a private in-memory database
    db::Connection& conn = banco.connection();
    // The plant's rows, with the ids the tests name.
    fixtures::Builder linhas{conn};
    modal::ScriptedDoor modal; // records the notices; `onShown` runs while one is open
    PortasGravadas portas;
    std::unique_ptr<StationContext> ctx;

    Planta() {
        // The rows go in before the context exists, so whatever the context or the controller
        // reads from the database finds the plant complete.
        seed();
        ctx = std::make_unique<StationContext>(conn, modal, &portas);
        instalarControlador(*ctx);
        prepararContexto(*ctx);
    }

    StationContext& c() { return *ctx; }

    void inserir(const char* tabela, const hostdb::Row& row) {
        linhas.insert(QString::fromLatin1(tabela), row);
    }

    // Reference tables come first and the chain of the lot last, so that a row is inserted after
    // the rows it points to. Tests rely on the literal ids, so changing one here changes their
    // meaning.
    void seed() {
        inserir("VEXOR_PEC.PARAMETROS",
                {{"CODIGO_EMPRESA", 1}, {"CADASTRAR_GTA_LOTE_ABATE", 0}, {"ABATE_GENERO_NAO_NEGOCIADO", 1}});
        // Bands 0-12, 13-24, 25-29, 30 and more.
        const struct {
            int id;
            const char* codigo;
            const char* descricao;
            int de, ate;
        } bandas[] = {{1, "1", "ATE 12 MESES", 0, 12},
                      {2, "2", "13 A 24 MESES", 13, 24},
                      {3, "3", "25 A 29 MESES", 25, 29},
                      {4, "4", "30 MESES OU MAIS", 30, 999}};
        // The ids are given explicitly and equal the band codes, so band 3 means 25 to 29 months
        // whether a test names the code or the id.
        for (const auto& b : bandas)
            linhas.ageBand(t(b.codigo), b.de, b.ate, {{"ID_IDADE", b.id}, {"DESCRICAO", b.descricao}});
        // Gender 1 (males) admits bands 2 to 4 only; gender 2 has no band rows: every band.
        inserir("VEXOR_PEC.GENERO", {{"ID_GENERO", 1}, {"DESCRICAO", "MACHO"}});
        inserir("VEXOR_PEC.GENERO", {{"ID_GENERO", 2}, {"DESCRICAO", "FEMEA"}});
        for (int b = 2; b <= 4; ++b)
            inserir("VEXOR_PEC.GENERO_IDADE", {{"ID_GENERO_IDADE", b}, {"ID_GENERO", 1}, {"ID_IDADE", b}});
        // TOURO is the inactive species, and it shares gender 1 with BOI and NOVILHO, so a list of
        // active species for that gender should hold two entries.
        const struct {
            int id;
            const char* descricao;
            const char* sexo;
            int ativo, genero;
        } especies[] = {{10, "BOI", "M", 1, 1},
                        {11, "NOVILHO", "M", 1, 1},
                        {20, "VACA", "F", 1, 2},
                        {30, "TOURO", "M", 0, 1}};
        for (const auto& e : especies)
            linhas.species(t(e.descricao), t(e.sexo),
                           {{"ID_ESPECIE_GADO", e.id}, {"ATIVO", e.ativo}, {"ID_GENERO", e.genero}});
        inserir("VEXOR_PEC.LINHA_ABATE", {{"ID_LINHA_ABATE", 1}, {"DESCRICAO", "LINHA 1"}, {"PADRAO", 0}});
        inserir("VEXOR_PEC.LINHA_ABATE", {{"ID_LINHA_ABATE", 2}, {"DESCRICAO", "PADRAO"}, {"PADRAO", 1}});
        const struct {
            int id, codigo;
            const char* descricao;
            Value linha;
        } racas[] = {{1, 10, "NELORE", Value(1)},
                     {2, 20, "ANGUS", Value()},
                     {3, 30, "nelore cruzado", Value(1)},
                     {4, 40, "BRAHMAN", Value(1)}};
        for (const auto& r : racas)
            linhas.breed(t(r.descricao),
                         {{"ID_RACA", r.id}, {"CODIGO_RACA", r.codigo}, {"ID_LINHA_ABATE", r.linha}});
        inserir("VEXOR_PEC.DESTINO_ABATE", {{"ID_DESTINO_ABATE", 1}, {"SIGLA", "UE"}});
        const struct {
            int id;
            const char* sigla;
            const char* descricao;
            int desclassifica; // for "UE"; -1: no row
        } motivos[] = {{1, "VACINA", "FALTA DE VACINA", 1},
                       {2, "ABSCESSO", "ABSCESSO DE VACINA NA PALETA", 1},
                       {3, "HEMATOMA", "HEMATOMA", 0},
                       {4, "OUTRO", "OUTRO MOTIVO", -1}};
        for (const auto& m : motivos) {
            linhas.motive(
                t(m.sigla),
                {{"ID_MOTIVO_DESCLASSIFICACAO", m.id}, {"DESCRICAO", m.descricao}, {"VISIB_CALHA", 1}});
            // Three situations towards destination UE: motives 1 and 2 disqualify, motive 3 has a
            // row that says 0, and motive 4 has no row at all.
            if (m.desclassifica >= 0)
                inserir("VEXOR_PEC.DESTINO_ABATE_MOTIVO", {{"ID_DESTINO_ABATE_MOTIVO", m.id},
                                                           {"ID_DESTINO_ABATE", 1},
                                                           {"ID_MOTIVO_DESCLASSIFICACAO", m.id},
                                                           {"DESCLASSIFICA", m.desclassifica}});
        }
        // The third code is spelled differently in its two columns: SB_EX is the SIGLA, SB-EX the
        // text that identifies it. The context below uses the second form.
        const char* const siglas[][2] = {{"NR", "NR"}, {"SB", "SB"}, {"SB_EX", "SB-EX"}};
        for (int i = 0; i < 3; ++i)
            inserir("VEXOR_PEC.SIGLA_IDENT_RASTREABILIDADE", {{"ID_SIGLA_IDENT_RASTREABILIDADE", i + 1},
                                                              {"ID_DESTINO_ABATE", 1},
                                                              {"SIGLA", siglas[i][0]},
                                                              {"IDENTIFICACAO_SIGLA", siglas[i][1]},
                                                              {"ATIVO", 1}});
        linhas.vehicle(QStringLiteral("C-77"), {{"CODIGO_EQUIPAMENTO", 7}, {"PLACA", "ABC1234"}});
        // The chain to keep consistent: order 100, receiving 200 on vehicle 7, item 300 with ten
        // heads of species 10, lot 400, and pen row 500 linking the lot to the item.
        ordem(100, kDia);
        recebimento(200, 100, 7);
        item(300, 200, 10, 10);
        inserir("VEXOR_PEC.LOTE_ABATE", {{"ID_LOTE_ABATE", kLote},
                                         {"ID_ORDEM_COMPRA_GADO", 100},
                                         {"DATA", Value(kDia)},
                                         {"SEQUENCIA", 1},
                                         {"NUMERO_LOTE", 1},
                                         {"ID_DESTINO_ABATE", 1}});
        curral(500, kLote, 300, 10);
        gta(600, 200);
    }

    void ordem(int id, const QDate& abate, int empresa = 1) {
        inserir("VEXOR_PEC.ORDEM_COMPRA_GADO",
                {{"ID_ORDEM_COMPRA_GADO", id}, {"CODIGO_EMPRESA", empresa}, {"DATA_ABATE", Value(abate)}});
    }
    // Without an equipment code the receiving has no vehicle, since the default is null.
    void recebimento(int id, int ordem, Value equipamento = Value()) {
        inserir("VEXOR_PEC.RECEBIMENTO_GADO", {{"ID_RECEBIMENTO_GADO", id},
                                               {"ID_ORDEM_COMPRA_GADO", ordem},
                                               {"EQUIPAMENTO_CODIGO", equipamento}});
    }
    void item(int id, int recebimento, int especie, int qtde) {
        inserir("VEXOR_PEC.ITEM_RECEBIMENTO_GADO", {{"ID_ITEM_RECEBIMENTO_GADO", id},
                                                    {"ID_RECEBIMENTO_GADO", recebimento},
                                                    {"ID_ESPECIE_GADO", especie},
                                                    {"QUANTIDADE", qtde}});
    }
    void curral(int id, int lote, int item, int qtde) {
        inserir("VEXOR_PEC.LOTE_ABATE_CURRAL", {{"ID_LOTE_ABATE_CURRAL", id},
                                                {"ID_LOTE_ABATE", lote},
                                                {"ID_ITEM_RECEBIMENTO_GADO", item},
                                                {"CURRAL", "C1"},
                                                {"QUANTIDADE", qtde}});
    }
    // By default the GTA is tied to its receiving but to no lot, and is not disqualified; pass a
    // lot to bind it.
    void gta(int id, int recebimento, Value lote = Value(), int desclassificado = 0) {
        inserir("VEXOR_PEC.GTA", {{"ID_GTA", id},
                                  {"ID_RECEBIMENTO_GADO", recebimento},
                                  {"ID_LOTE_ABATE", lote},
                                  {"DESCLASSIFICADO", desclassificado}});
    }
    void documento(int id, const QString& numero, int gta, Value sexo, Value meses, Value raca,
                   int desclassificado = 0, Value nascimento = Value()) {
        // Only the GTA of the lot description is filled in, so the document hangs from the GTA and
        // not from an explicitly given lot.
        fixtures::Lot lote;
        lote.gta = gta;
        linhas.document(numero, lote,
                        {{"ID_DIA", id},
                         {"SEXO", sexo},
                         {"IDADE_MESES", meses},
                         {"ID_RACA", raca},
                         {"DESCLASSIFICADO", desclassificado},
                         {"DATA_NASCIMENTO", nascimento}});
    }
    void registro(int id, const hostdb::Row& extra) {
        // The id doubles as the slaughter sequence: registro(5, {}) stores sequence 5. Further
        // columns come in through extra.
        hostdb::Row row = {{"ID_REGISTRO_ABATE", id},
                           {"DATA_ABATE", Value(kDia)},
                           {"CODIGO_EMPRESA", 1},
                           {"ID_LOTE_ABATE", kLote},
                           {"SEQUENCIA_ABATE", id}};
        inserir("VEXOR_PEC.REGISTRO_ABATE", hostdb::merged(row, extra));
    }

    // The station as the lot selection leaves it: lot 400 chosen, waiting for the ear tag, in
    // the automatic comparison mode with the species field in use.
    static void prepararContexto(StationContext& c) {
        // Parameters are assigned here and not loaded, so the PARAMETROS row seeded above does not
        // decide them; a test that needs another mode changes the context.
        auto& p = c.Parametros;
        p.defaultCompany = Value(1);
        p.modoDesclassificacaoRastreab = Value(2);
        p.informa_genero_primeiro_ponto = Value(1);
        p.pontoLeituraCracha = Value(1);
        // Together with the reading point 1 above, method C makes the badge part of the
        // identification at this station.
        p.metodoIdentificaAnimalAbate = Value("C");
        p.tolerancia_mes = Value(0);
        p.limpa_brinco_primeiro_ponto = Value(0);
        c.SiglaRastreabilidade = {t("NR"), t("SB"), t("SB-EX")};
        auto& r = c.RegistroAbate;
        r.idLoteAbate = Value(kLote);
        // Ten heads matches the pen row seeded for lot 400. Nothing here counts rows, so
        // registrations inserted through registro leave the slaughtered quantity at 0.
        r.quantidadeCbLote = Value(10.0);
        r.quantidadeCbAbatidaLote = Value(0.0);
        r.destino.siglaDestinoAbate = Value("UE");
        // Starts equal to the lot's destination, meaning that no downgrade has happened yet.
        r.destino.siglaDestinoRebaixada = Value("UE");
        // The motive codes are set by hand because no parameter load runs in this plant.
        r.anomalias.DIA.siglaMotivo = t("B#D.I.A.");
        r.anomalias.sexo.siglaMotivo = t("S#D.I.A.");
        r.anomalias.idade.siglaMotivo = t("I#D.I.A.");
        r.anomalias.raca.siglaMotivo = t("R#D.I.A.");
        r.anomalias.sexoRecebimento.siglaMotivo = t("S#RECEB");
        r.anomalias.formaClassificacao = t("DIA");
        c.operacaoTela.selecionouLoteAbate = true;
        // 113 is the virtual key code of F2, the ear tag step.
        c.operacaoTela.atalhoAcionado = 113;
        c.setDataAbate(kDia);
        // The panels are switched on directly, in agreement with informa_genero_primeiro_ponto
        // being 1, because the layout code is not called here.
        c.ui[t("pnlGeneroCarimbo")].visible = true;
        c.ui[t("pnlGeneroContainer")].visible = true;
    }
};

} // namespace pcr1::station::test
