#pragma once

#include "integration/U_FMXRecursosAPI.h"
#include "platform/db/Query.h"
#include "platform/http/HttpClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace pcr1::hostdb {
class ServiceLogJournal;
}

namespace pcr1::integration {

enum class TIntegracao {
    tiCorrelacionamento,
    tiClassificacaoAbate,
    tiCodigoDeBarra,
    tiPesoResgate,
    tiEscalaAbate,
    tiCancelaPeso,
    tiCancelaPesoMorto,
    tiAtualizaPeso,
    tiConsultaSequencialIA
};

// Client of the EcoTrace traceability service. Every call blocks the caller for at most the
// request timeouts (1 s to connect, 1 s without data) per request; every exchange is written
// to the integration log. Lives for one send or a few.
class TFMXEcoTrace {
public:
    // Both arguments are accepted for the callers' sake and not used: every request takes its
    // address from the host database.
    TFMXEcoTrace(const QString& ABaseURL, int APorta);
    ~TFMXEcoTrace();
    TFMXEcoTrace(const TFMXEcoTrace&) = delete;
    TFMXEcoTrace& operator=(const TFMXEcoTrace&) = delete;

    // Binding.
    db::Connection* SQLConexao() const { return FSQLConnection; }
    void setSQLConexao(db::Connection* v);
    const QString& DataBaseNameLog() const { return FDataBaseNameLog; }
    // Binds by name: `database` is the database known by that name, handed in by its owner.
    void setDataBaseNameLog(const QString& v, db::Connection& database);
    bool IsDBX() const { return FIsDBX; }

    // Plain properties.
    const QString& JSONEnvio() const { return FJSONEnvio; }
    void setJSONEnvio(const QString& v) { FJSONEnvio = v; }
    const QString& MSGRetorno() const { return FMSGRetorno; }
    // The service's message when its last answer (received, HTTP 2xx) refused the request:
    // "success" false, or a body that is not JSON; empty when it accepted it or said nothing the
    // log can describe. The log reads the answer the same way ("Falha na Execução").
    QString RecusaDoServico() const;
    void setMSGRetorno(const QString& v) { FMSGRetorno = v; }
    int CodigoEmpresaAutenticacao() const { return FCodigoEmpresaAutenticacao; }
    void setCodigoEmpresaAutenticacao(int v) { FCodigoEmpresaAutenticacao = v; }
    int IdApiIntegracao() const { return FIdApiIntegracao; }
    void setIdApiIntegracao(int v) { FIdApiIntegracao = v; }
    const QString& SeqCodBarras() const { return FSeqCodBarras; }
    void setSeqCodBarras(const QString& v) { FSeqCodBarras = v; }
    const QString& LoteCodBarras() const { return FLoteCodBarras; }
    void setLoteCodBarras(const QString& v) { FLoteCodBarras = v; }
    const QString& BandaCodBarras() const { return FBandaCodBarras; }
    void setBandaCodBarras(const QString& v) { FBandaCodBarras = v; }
    const QString& Identificador() const { return FIdentificador; }
    void setIdentificador(const QString& v) { FIdentificador = v; }
    bool verificaAPIECOTRace() const { return FverificaAPIECOTRace; }
    void setverificaAPIECOTRace(bool v) { FverificaAPIECOTRace = v; }
    TIntegracao Integracao() const { return FIntegracao; }
    const QString& Servico() const { return FServico; }
    TFMXRecursosAPI* RecursoAPI() const { return FRecursoAPI.get(); }

    // Authentication.
    QString AutenticacaoExceptionEcoTraceMETODO();
    QString AutenticacaoEcoTraceMETODO();
    QString AutenticacaoExceptionEcoTraceMETODO_IA();

    // Operations.
    bool EnviaCorrelacionamentoAbateEcotraceMETODO(db::Query* ADataSet);
    bool EnviaClassificaoAbateEcotraceMETODO(db::Query* ADataSet);
    bool SolicitaCodigoBarrasEcotraceMETODO(db::Query* ADataSet);
    bool EscalaAbateEcotraceMETODO(db::Query* ADataSet, db::Query* ANotaFiscalDS);
    bool AtualizaPesoEcotraceMETODO(db::Query* ADataSet);
    bool AtualizaPesoResgateEcotraceMETODO(db::Query* ADataSet);
    bool CancelaPesoEcotraceMETODO(db::Query* ADataSet);
    bool CancelaPesoMortoEcotraceMETODO();
    bool ConsultaSequencialMETODO_IA(const QDateTime& ADataAbate, const QString& ASequencia, int ABanda,
                                     QString& ARetorno);

    // "yyyy/mm/dd" -> "dd/mm/yyyy" by character positions.
    static QString InverteData(const QString& AData);
    // {"msg":"<message as is>","success":false}
    static QString MontaRetornoFalha(const QString& AMensagem);

    // Request limits (timeouts, CA file); defaults come from the library settings.
    void setHttpOptions(const http::Options& o) { m_options = o; }
    const http::Options& httpOptions() const { return m_options; }

private:
    TFMXRecursosAPI& recurso();
    db::Connection& conexaoBinding();
    class TFMXAutenticacao carregarCredenciais(int AIDAPI);

    void GravaLogEcoTrace(const QString& AJSONEnvio, const QString& AJSONRetorno);
    // An answer as the log writes it: its situation, message and JSON; nothing for an answer the
    // log writes no line of.
    struct RespostaLida {
        bool falhou = false;
        QString mensagem;
        QJsonValue retorno{QJsonValue::Null};
    };
    std::optional<RespostaLida> leResposta(const QString& AJSONRetorno) const;
    QString identificadorDoLog() const;
    void anotaRequisicao(const QString& APayload);
    void fechaRegistroPendente();
    void executaLinhaDoLog(db::Connection& conexao, const QJsonArray& linha, const QString& registro);
    db::Connection& conexaoDoLog();
    bool ExecutaRequisicao(const QString& AToken, const QString& APayload);
    bool ExecutaRequisicaoREST(const QString& AToken, const QString& APayload);
    void EnviaRecurso(TIntegracao AIntegracao, QString (TFMXRecursosAPI::*AAcessor)(), const QString& AToken,
                      const QString& APayload, bool ABearer = false);
    // Up to three attempts, each with a fresh token from `AAutentica`, each logged.
    bool TresTentativas(
        const QString& APayload, const std::function<void(const QString& token)>& AEnvia,
        QString (TFMXEcoTrace::*AAutentica)() = &TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO);
    // One body to one resource: sets the kind and the resource, builds the body (an empty one is
    // logged as a generation failure of ARotina) and sends it in up to three attempts.
    bool EnviaObjeto(TIntegracao AIntegracao, QString (TFMXRecursosAPI::*AAcessor)(), const char* ARotina,
                     const std::function<QString()>& AMontaCorpo);
    void GravaCarcacaPesagem(const QString& AResposta, int AIdCarcacaPesagem);
    QString resolveUrl(const QString& address) const;
    http::Response post(const QString& url, const QByteArray& body, bool tokenTransport);
    // The company's login (CNPJ, e-mail, password) posted to the token service.
    http::Response postAutenticacao();

    bool FisMSGCodigoBarras = false;
    QString FSeqCodBarras;
    QString FLoteCodBarras;
    QString FBandaCodBarras;
    QString FIdentificador;
    bool FverificaAPIECOTRace = false;
    QString FJSONEnvio;
    QString FMSGRetorno;
    QString FServico;
    QString FDataBaseNameLog;
    db::Connection* m_bancoDoNome = nullptr; // the database of FDataBaseNameLog
    std::unique_ptr<TFMXRecursosAPI> FRecursoAPI;
    int FCodigoEmpresaAutenticacao = 0;
    int FIdApiIntegracao = 0;
    db::Connection* FSQLConnection = nullptr;
    // The log's own session on a database server (see conexaoDoLog).
    std::unique_ptr<db::Connection> m_sessaoLog;
    // The journal record of the request under way on an embedded database (see anotaRequisicao).
    hostdb::ServiceLogJournal* m_diarioLog = nullptr;
    QString m_registroLog;
    // On a database server, the line written before the request under way (its id), which the answer
    // completes (see anotaRequisicao).
    std::optional<double> m_linhaEnviada;
    bool FIsDBX = false;
    TIntegracao FIntegracao = TIntegracao::tiCorrelacionamento;

    // Token transport: the method and address of the previous request carry over.
    QByteArray m_method = "GET";
    QString m_lastUrl;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QString m_lastAuthBody; // the last authentication answer that carried no token
    http::Options m_options;
};

} // namespace pcr1::integration
