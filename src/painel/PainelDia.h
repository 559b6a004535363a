#pragma once

#include "platform/db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace pcr1::db {
class Connection;
}

namespace pcr1::painel {

// Which day, company and (optionally) station the panel shows.
struct FiltroPainel {
    QDate dia;
    int empresa = 1;
    QString estacao; // empty: every station
};

// Rows for a screen table, a CSV file or a page of the report: typed cells (numbers stay numbers so a
// column sorts as numbers), headers in the plant's words.
struct Tabela {
    QString titulo;
    QStringList colunas;
    std::vector<std::vector<QVariant>> linhas;
};

// The host objects the panel reads but a plant's database may lack; each one missing leaves its
// section empty with a note instead of failing the whole refresh.
struct TabelasOpcionais {
    bool estacaoRegistro =
        false; // VEXOR_PEC.REGISTRO_ABATE_ESTACAO: moment and workstation of each registration
    bool integracaoLog = false; // VEXOR_MAT.INTEGRACAO_LOG
    bool layoutExp = false;     // VEXOR_VEN.LAYOUT_EXP (DATA_UTILIZACAO)
    bool grfImpressao = false;  // VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO
};

struct LotePainel {
    long long idLote = 0;
    int sequencia = 0;
    long long numeroLote = 0;
    QString destino;   // SIGLA of the lot's destination
    QString rebaixado; // SIGLA of the destination it was downgraded to, if any
    bool rastreado = false;
    long long programados = 0; // heads in its pens
    long long registrados = 0;
    long long nr = 0, ex = 0, ne = 0;
};

struct EstacaoPainel {
    QString nome;
    std::array<long long, 24> porHora{};
    long long total = 0;
    long long ultimaHora = 0; // registrations within the hour before `agora`
    QDateTime ultimoRegistro;
};

struct ServicoHora {
    long long enviadas = 0; // attempts logged
    long long aceitas = 0;  // "Executada"
    long long falhas = 0;   // "Falha na Execução": refused by the service or not delivered
};

// One refresh: every figure the panel shows, read in one read-only unit of work.
struct PainelDia {
    FiltroPainel filtro;
    QDateTime lidoEm; // when the figures were read
    QDateTime agora;  // the clock the silent-station and last-hour figures use
    QString empresaNome;
    TabelasOpcionais opcionais;
    bool filtroEstacaoIgnorado = false; // a station was asked for, but the database does not record it
    // The pace comes from the integration log (the moment the service accepted each registration's
    // correlation), as one series for the whole line: the database records no station for the day.
    bool ritmoPeloServico = false;

    long long registrados = 0;
    long long programados = 0;
    std::vector<LotePainel> lotes;           // schedule order
    std::map<QString, long long> resultados; // result code -> registrations ("" for none)
    long long semHora = 0;                   // registrations without a recorded moment
    std::vector<EstacaoPainel> estacoes;     // by name (one, the line, when ritmoPeloServico)
    Tabela anomalias;                        // motive, description, control point, count
    Tabela perdasPorLote;                    // lot, destination, registered, lost qualification
    std::array<ServicoHora, 24> servico{};
    Tabela ultimasFalhas;         // the latest failed exchanges with their messages
    Tabela correlacoesSemSucesso; // correlations that never got through
    Tabela layouts;               // label layouts used on the day
    Tabela envioGrf;              // graphic packages sent to printers on the day

    long long perderamQualificacao() const;
    long long ultimaHora() const;
    long long servicoTotal(long long ServicoHora::*campo) const;
    // Stations whose last registration is older than `minutos` before `agora` (today only).
    bool silenciosa(const EstacaoPainel& e, int minutos) const;
};

// What a click on a figure asks for: the rows behind it.
struct Detalhe {
    enum Tipo {
        Registros,          // registrations of the day (optionally by lot, result, station, hour)
        Anomalias,          // anomaly history rows (optionally by motive and control point)
        PerdasQualificacao, // registrations with result NE in lots that were traceable
        Servico,            // integration log rows (optionally by hour, only failures)
    } tipo = Registros;
    std::optional<long long> idLote;
    std::optional<QString> resultado;
    std::optional<QString> estacao;
    std::optional<int> hora;
    std::optional<QString> motivo;
    std::optional<QString> pontoControle;
    bool soFalhas = false;
};

// The panel's reading of the host database. Every statement is Oracle SQL through the layer, on a
// connection the caller opened; nothing is ever written.
class LeitorPainel {
public:
    explicit LeitorPainel(db::Connection& conexao);

    // Reads the day. `agora` is the clock for "last hour" and silent stations. Throws pcr1::Error
    // with the database's message when the connection fails.
    PainelDia ler(const FiltroPainel& filtro, const QDateTime& agora);
    // The rows behind one figure.
    Tabela detalhe(const FiltroPainel& filtro, const Detalhe& pedido);

    // The optional objects, probed once per database session.
    const TabelasOpcionais& opcionais();

private:
    db::Connection& m_conn;
    long long m_sessaoSondada = -1;
    TabelasOpcionais m_opcionais;
};

// "dd/mm/aaaa" strictly (a day that does not exist is refused); an invalid QDate when it is not.
QDate lerData(const QString& texto);

// Numbers and moments in the plant's conventions.
QString numeroBr(long long n);
QString decimalBr(double v, int casas);
QString dataHoraBr(const QDateTime& t);
QString textoCelula(const QVariant& v);

} // namespace pcr1::painel
