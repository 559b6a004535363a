#pragma once

// A small plant for the identification, classification and capture tests: one lot of ten heads
// (lot 400, order 100, receiving 200, GTA 600) for destination "UE" on 17/05/2024, age bands,
// breeds, genders and species, and a context on it waiting for the ear tag (step F2).

#include "hostdb/HostRows.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "station/Navegacao.h"
#include "station/StationContext.h"
#include "tests/fixtures/HostDb.h"

#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace pcr1::station::test {

inline const QDate kDia(2024, 5, 17);
constexpr int kLote = 400;

// A modal interface that records what was asked and answers from hooks.
class ModalGravador : public StationModalNulo {
public:
    std::vector<QString> avisos;
    std::function<void()> aoAvisar;
    std::vector<QString> chamadas;
    bool falharDialogo = false;
    bool portas[3] = {false, false, false};
    std::optional<int> loteEscolhido; // the lot dialog's row; none: cancelled

    std::optional<int> pesquisaLote(db::Query&) override { return loteEscolhido; }

    void exibeAviso(const QString& texto, int, bool) override {
        avisos.push_back(texto);
        if (aoAvisar)
            aoAvisar();
    }
    // The real dialog closes the port, takes the settings and opens it again.
    bool dialogoPorta(int leitor) override {
        chamadas.push_back(QStringLiteral("dialogo %1").arg(leitor));
        if (falharDialogo) {
            portas[leitor] = false;
            throw Error(QStringLiteral("porta sumiu"));
        }
        portas[leitor] = true;
        return true;
    }
    void abrirPortaLeitor(int leitor, const TParametrizacaoPerifericoEstacao&) override {
        chamadas.push_back(QStringLiteral("abrir %1").arg(leitor));
        portas[leitor] = true;
    }
    void fecharPortaLeitor(int leitor) override {
        chamadas.push_back(QStringLiteral("fechar %1").arg(leitor));
        portas[leitor] = false;
    }
    bool portaLeitorAberta(int leitor) const override { return portas[leitor]; }
};

inline void inserir(db::Connection& c, const char* tabela, const hostdb::Row& row) {
    hostdb::insertRow(c, QString::fromLatin1(tabela), row);
}

inline QString t(const char* s) {
    return QString::fromUtf8(s);
}

struct Planta {
    fixtures::HostDb banco; // the host schema in a private in-memory database
    db::Connection& conn = banco.connection();
    ModalGravador modal;
    std::unique_ptr<StationContext> ctx;

    Planta() {
        seed();
        ctx = std::make_unique<StationContext>(conn, modal);
        instalarControlador(*ctx);
        prepararContexto(*ctx);
    }

    StationContext& c() { return *ctx; }

    void seed() {
        inserir(conn, "VEXOR_PEC.PARAMETROS",
                {{t("CODIGO_EMPRESA"), 1},
                 {t("CADASTRAR_GTA_LOTE_ABATE"), 0},
                 {t("ABATE_GENERO_NAO_NEGOCIADO"), 1}});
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
        for (const auto& b : bandas)
            inserir(conn, "VEXOR_PEC.IDADE",
                    {{t("ID_IDADE"), b.id},
                     {t("CODIGO_IDADE"), t(b.codigo)},
                     {t("DESCRICAO"), t(b.descricao)},
                     {t("MESES_INICIO"), b.de},
                     {t("MESES_FIM"), b.ate}});
        // Gender 1 (males) admits bands 2 to 4 only; gender 2 has no band rows: every band.
        inserir(conn, "VEXOR_PEC.GENERO", {{t("ID_GENERO"), 1}, {t("DESCRICAO"), t("MACHO")}});
        inserir(conn, "VEXOR_PEC.GENERO", {{t("ID_GENERO"), 2}, {t("DESCRICAO"), t("FEMEA")}});
        for (int b = 2; b <= 4; ++b)
            inserir(conn, "VEXOR_PEC.GENERO_IDADE",
                    {{t("ID_GENERO_IDADE"), b}, {t("ID_GENERO"), 1}, {t("ID_IDADE"), b}});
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
            inserir(conn, "VEXOR_PEC.ESPECIE_GADO",
                    {{t("ID_ESPECIE_GADO"), e.id},
                     {t("DESCRICAO"), t(e.descricao)},
                     {t("SEXO"), t(e.sexo)},
                     {t("ATIVO"), e.ativo},
                     {t("ID_GENERO"), e.genero}});
        inserir(conn, "VEXOR_PEC.LINHA_ABATE",
                {{t("ID_LINHA_ABATE"), 1}, {t("DESCRICAO"), t("LINHA 1")}, {t("PADRAO"), 0}});
        inserir(conn, "VEXOR_PEC.LINHA_ABATE",
                {{t("ID_LINHA_ABATE"), 2}, {t("DESCRICAO"), t("PADRAO")}, {t("PADRAO"), 1}});
        const struct {
            int id, codigo;
            const char* descricao;
            Value linha;
        } racas[] = {{1, 10, "NELORE", Value(1)},
                     {2, 20, "ANGUS", Value()},
                     {3, 30, "nelore cruzado", Value(1)},
                     {4, 40, "BRAHMAN", Value(1)}};
        for (const auto& r : racas)
            inserir(conn, "VEXOR_PEC.RACA",
                    {{t("ID_RACA"), r.id},
                     {t("CODIGO_RACA"), r.codigo},
                     {t("DESCRICAO"), t(r.descricao)},
                     {t("ID_LINHA_ABATE"), r.linha}});
        inserir(conn, "VEXOR_PEC.DESTINO_ABATE", {{t("ID_DESTINO_ABATE"), 1}, {t("SIGLA"), t("UE")}});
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
            inserir(conn, "VEXOR_PEC.MOTIVO_DESCLASSIFICACAO",
                    {{t("ID_MOTIVO_DESCLASSIFICACAO"), m.id},
                     {t("SIGLA"), t(m.sigla)},
                     {t("DESCRICAO"), t(m.descricao)},
                     {t("ATIVO"), 1},
                     {t("VISIB_CALHA"), 1}});
            if (m.desclassifica >= 0)
                inserir(conn, "VEXOR_PEC.DESTINO_ABATE_MOTIVO",
                        {{t("ID_DESTINO_ABATE_MOTIVO"), m.id},
                         {t("ID_DESTINO_ABATE"), 1},
                         {t("ID_MOTIVO_DESCLASSIFICACAO"), m.id},
                         {t("DESCLASSIFICA"), m.desclassifica}});
        }
        const char* const siglas[][2] = {{"NR", "NR"}, {"SB", "SB"}, {"SB_EX", "SB-EX"}};
        for (int i = 0; i < 3; ++i)
            inserir(conn, "VEXOR_PEC.SIGLA_IDENT_RASTREABILIDADE",
                    {{t("ID_SIGLA_IDENT_RASTREABILIDADE"), i + 1},
                     {t("ID_DESTINO_ABATE"), 1},
                     {t("SIGLA"), t(siglas[i][0])},
                     {t("IDENTIFICACAO_SIGLA"), t(siglas[i][1])},
                     {t("ATIVO"), 1}});
        inserir(
            conn, "VEXOR_FRO.EQUIPAMENTO",
            {{t("CODIGO_EQUIPAMENTO"), 7}, {t("PLACA"), t("ABC1234")}, {t("CARIMBO_RECEPCAO"), t("C-77")}});
        ordem(100, kDia);
        recebimento(200, 100, 7);
        item(300, 200, 10, 10);
        inserir(conn, "VEXOR_PEC.LOTE_ABATE",
                {{t("ID_LOTE_ABATE"), kLote},
                 {t("ID_ORDEM_COMPRA_GADO"), 100},
                 {t("DATA"), Value(kDia)},
                 {t("SEQUENCIA"), 1},
                 {t("NUMERO_LOTE"), 1},
                 {t("ID_DESTINO_ABATE"), 1}});
        curral(500, kLote, 300, 10);
        gta(600, 200);
    }

    void ordem(int id, const QDate& abate, int empresa = 1) {
        inserir(conn, "VEXOR_PEC.ORDEM_COMPRA_GADO",
                {{t("ID_ORDEM_COMPRA_GADO"), id},
                 {t("CODIGO_EMPRESA"), empresa},
                 {t("DATA_ABATE"), Value(abate)}});
    }
    void recebimento(int id, int ordem, Value equipamento = Value()) {
        inserir(conn, "VEXOR_PEC.RECEBIMENTO_GADO",
                {{t("ID_RECEBIMENTO_GADO"), id},
                 {t("ID_ORDEM_COMPRA_GADO"), ordem},
                 {t("EQUIPAMENTO_CODIGO"), equipamento}});
    }
    void item(int id, int recebimento, int especie, int qtde) {
        inserir(conn, "VEXOR_PEC.ITEM_RECEBIMENTO_GADO",
                {{t("ID_ITEM_RECEBIMENTO_GADO"), id},
                 {t("ID_RECEBIMENTO_GADO"), recebimento},
                 {t("ID_ESPECIE_GADO"), especie},
                 {t("QUANTIDADE"), qtde}});
    }
    void curral(int id, int lote, int item, int qtde) {
        inserir(conn, "VEXOR_PEC.LOTE_ABATE_CURRAL",
                {{t("ID_LOTE_ABATE_CURRAL"), id},
                 {t("ID_LOTE_ABATE"), lote},
                 {t("ID_ITEM_RECEBIMENTO_GADO"), item},
                 {t("CURRAL"), t("C1")},
                 {t("QUANTIDADE"), qtde}});
    }
    void gta(int id, int recebimento, Value lote = Value(), int desclassificado = 0) {
        inserir(conn, "VEXOR_PEC.GTA",
                {{t("ID_GTA"), id},
                 {t("ID_RECEBIMENTO_GADO"), recebimento},
                 {t("ID_LOTE_ABATE"), lote},
                 {t("DESCLASSIFICADO"), desclassificado}});
    }
    void documento(int id, const QString& numero, int gta, Value sexo, Value meses, Value raca,
                   int desclassificado = 0, Value nascimento = Value()) {
        inserir(conn, "VEXOR_PEC.DIA",
                {{t("ID_DIA"), id},
                 {t("NUMERO_DIA"), numero},
                 {t("ID_GTA"), gta},
                 {t("SEXO"), sexo},
                 {t("IDADE_MESES"), meses},
                 {t("ID_RACA"), raca},
                 {t("DESCLASSIFICADO"), desclassificado},
                 {t("DATA_NASCIMENTO"), nascimento}});
    }
    void registro(int id, const hostdb::Row& extra) {
        hostdb::Row row = {{t("ID_REGISTRO_ABATE"), id},
                           {t("DATA_ABATE"), Value(kDia)},
                           {t("CODIGO_EMPRESA"), 1},
                           {t("ID_LOTE_ABATE"), kLote},
                           {t("SEQUENCIA_ABATE"), id}};
        inserir(conn, "VEXOR_PEC.REGISTRO_ABATE", hostdb::merged(row, extra));
    }

    // The station as the lot selection leaves it: lot 400 chosen, waiting for the ear tag, in
    // the automatic comparison mode with the species field in use.
    static void prepararContexto(StationContext& c) {
        auto& p = c.Parametros;
        p.defaultCompany = Value(1);
        p.modoDesclassificacaoRastreab = Value(2);
        p.informa_genero_primeiro_ponto = Value(1);
        p.pontoLeituraCracha = Value(1);
        p.metodoIdentificaAnimalAbate = Value("C");
        p.tolerancia_mes = Value(0);
        p.limpa_brinco_primeiro_ponto = Value(0);
        c.SiglaRastreabilidade = {t("NR"), t("SB"), t("SB-EX")};
        auto& r = c.RegistroAbate;
        r.idLoteAbate = Value(kLote);
        r.quantidadeCbLote = Value(10.0);
        r.quantidadeCbAbatidaLote = Value(0.0);
        r.destino.siglaDestinoAbate = Value("UE");
        r.destino.siglaDestinoRebaixada = Value("UE");
        r.anomalias.DIA.siglaMotivo = t("B#D.I.A.");
        r.anomalias.sexo.siglaMotivo = t("S#D.I.A.");
        r.anomalias.idade.siglaMotivo = t("I#D.I.A.");
        r.anomalias.raca.siglaMotivo = t("R#D.I.A.");
        r.anomalias.sexoRecebimento.siglaMotivo = t("S#RECEB");
        r.anomalias.formaClassificacao = t("DIA");
        c.operacaoTela.selecionouLoteAbate = true;
        c.operacaoTela.atalhoAcionado = 113;
        c.setDataAbate(kDia);
        c.ui[t("pnlGeneroCarimbo")].visible = true;
        c.ui[t("pnlGeneroContainer")].visible = true;
    }
};

} // namespace pcr1::station::test
