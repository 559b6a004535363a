#pragma once

// The station's state records. Plain values, copied by value; every member that holds what the
// database returned is a pcr1::Value (null until set; null equals only null and orders lowest).

#include "platform/db/Value.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace pcr1::station {

struct TDestino {
    Value siglaDestinoAbate; // sigla used for eligibility (the downgraded one when there is one)
    Value exigenciaCronologia;
    Value mesMinimoCronologia;
    Value mesMaximoCronologia;
    Value motivoDesclassCronologia;
    Value siglaDestinoRebaixada; // sigla shown for the lot
};

struct TSexo {
    Value value;
};

struct TIdade {
    Value idFaixa;
    Value codigoFaixa;
    Value meses;
    Value faixaInicial;
    Value faixaFinal;
};

struct TRaca {
    Value idRaca;
    Value descricao;
};

struct TEspecieGado {
    Value idEspecieGado;
    Value descricao;
};

struct TTipificacao {
    Value idTipificacao;
    Value descricao;
};

struct TQualidade {
    Value idQualidade;
    Value descricao;
};

struct TDia {
    Value idDIA; // null when the animal has no document
    TSexo sexo;
    TIdade idade;
    TRaca Raca;
};

struct TGta {
    std::int32_t qtdMacho = 0;
    std::int32_t qtdFemea = 0;
    double faixa1_m = 0, faixa1_f = 0;
    double faixa2_m = 0, faixa2_f = 0;
    double faixa3_m = 0, faixa3_f = 0;
    double faixa4_m = 0, faixa4_f = 0;
    double faixa5_m = 0, faixa5_f = 0;
    double qtdDIAGTA = 0;
};

// One anomaly check: it counts against the animal only when both flags hold.
struct TAnomaliaItem {
    QString siglaMotivo;
    bool validar = false;
    bool desclassificado = false;
    QString resultadoClassificacao;

    bool conta() const { return validar && desclassificado; }
};

using TListaPreAbate = std::vector<TAnomaliaItem>;

struct TAnomalia {
    QString formaClassificacao; // "DIA" or "GTA"
    TListaPreAbate preAbate;
    TAnomaliaItem DIA;
    TAnomaliaItem sexo;
    TAnomaliaItem idade;
    TAnomaliaItem raca;
    TAnomaliaItem cronologia;
    bool validarPreAbate = false;
    bool desclassificadoPreAbate = false;
    bool desclassificadoCanaleta = false;
    TAnomaliaItem sexoRecebimento;
};

struct TRegistroAbate {
    Value idRegistroAbate;
    Value idOrdemCompraGado;
    Value idLoteAbate;
    TDestino destino;
    Value numeroLoteAbate;
    Value quantidadeCbLote;
    Value quantidadeCbAbatidaLote;
    Value sequenciaLote;
    Value sequenciaAbate;
    Value numeroCracha;
    Value numeroBrinco;
    Value resultadoClassificacao;
    TSexo sexo;
    TIdade idade;
    TRaca raca;
    TEspecieGado especie;
    TDia DIA;
    TGta Gta;
    TAnomalia anomalias;
    Value idLinhaAbate;
    Value id_recebimento_gado;
    Value qtdeMachoRecebimento;
    Value qtdeFemeaRecebimento;
    Value tagRFID;
    TTipificacao Tipificacao;
    TQualidade Qualidade;
};

struct TParametros {
    Value defaultCompany;
    Value pontoLeituraCracha;
    Value metodoIdentificaAnimalAbate;
    Value idLayoutEtqIdentificaAbate;
    QString portaImpressora;
    Value modoDesclassificacaoRastreab;
    Value motivoDesclassificacaoCanaleta;
    Value utilizaSeqLoteAutomatica;
    Value buscaSequenciaRastreabilidade;
    Value permiteAlterarSeq;
    Value limpa_brinco_primeiro_ponto;
    Value tipo_leitor;
    Value estacao;
    Value tipo_sequencia_abate;
    Value obriga_raca_primeiro_ponto;
    Value informa_genero_primeiro_ponto;
    Value tolerancia_mes;
    Value utiliza_tolerancia_descl_idade;
    Value layout_etiqueta_ativo;
    Value exibi_quadro_sequencia_gerada;
    Value informar_veiculo_ponto1;
    Value ponto_desclass_cronologia;
    Value novo_layout;
    Value NaoAlteraClassifPontoAnt;
};

// The three identification codes read or typed in place of an ear tag.
struct TSiglaRastreabilidade {
    QString NR;
    QString SB;
    QString SB_EX;

    bool contem(const QString& codigo) const { return codigo == NR || codigo == SB || codigo == SB_EX; }
};

// Step values of TOperacao::atalhoAcionado besides the F-key codes.
enum : std::int32_t { PassoInicio = 0, PassoProximoAnimal = 1, PassoNenhum = -1 };

// Key codes the station works with (the host platform's virtual-key numbers).
enum : int {
    VK_BACK = 8,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_F1 = 112,
    VK_F2 = 113,
    VK_F3 = 114,
    VK_F4 = 115,
    VK_F5 = 116,
    VK_F6 = 117,
    VK_F7 = 118,
    VK_F8 = 119,
    VK_F9 = 120,
    VK_F10 = 121,
    VK_F11 = 122,
    VK_F12 = 123,
};

inline bool isFunctionKey(int key) {
    return key >= VK_F1 && key <= VK_F12;
}

struct TShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

struct TOperacao {
    std::int32_t atalhoAcionado = 0;
    bool selecionouLoteAbate = false;
    std::int32_t brincoManual = 0;
    bool leuBrinco = false;
    bool leuCracha = false;
    bool erroLeituraRFID = false;
};

// The workstation's peripheral settings as the station uses them. Filled from the peripherals
// unit's record when the screen is shown.
struct TParametrizacaoPerifericoEstacao {
    bool Parametrizado = false;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    std::int32_t AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    std::int32_t TerminalSemPortaSerial = 0;
};

} // namespace pcr1::station
