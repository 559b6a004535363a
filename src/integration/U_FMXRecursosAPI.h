#pragma once

#include "platform/db/Query.h"

#include <QString>
#include <memory>

namespace pcr1::integration {

// Turns the name of a service operation into the address configured for it in the host
// database, remembering the resource id for the integration log.
class TFMXRecursosAPI {
public:
    // Bound by name: `ADatabase` is the database known by that name, handed in by its owner.
    TFMXRecursosAPI(const QString& ADBNAME, db::Connection& ADatabase, const QString& ANomeAPI, int AIDAPI);
    TFMXRecursosAPI(db::Connection* ASQLConnection, const QString& ANomeAPI, int AIDAPI);
    ~TFMXRecursosAPI();
    TFMXRecursosAPI(const TFMXRecursosAPI&) = delete;
    TFMXRecursosAPI& operator=(const TFMXRecursosAPI&) = delete;

    QString EscalaAbate();
    QString EnviaCorrelacionamentoAbate();
    QString EnviaClassificacaoAbate();
    QString SolicitaCodigoBarras();
    QString AtualizaPeso();
    QString AtualizaPesoResgate();
    QString CancelaPeso();
    QString CancelaPesoMorto();
    QString ConsultaSequencialIA();

    // The lookup behind every accessor; raises "<name> , Recurso não encontrado/não cadastrado".
    QString ConsultaRecurso(const QString& ANomeRecurso);

    const QString& DBNAME() const { return FDBNAME; }
    const QString& NOMEAPI() const { return FNOMEAPI; }
    void setNOMEAPI(const QString& v) { FNOMEAPI = v; }
    int ULTIMOIDINTEGRACAO() const { return FULTIMOIDINTEGRACAO; }
    void setULTIMOIDINTEGRACAO(int v) { FULTIMOIDINTEGRACAO = v; }
    db::Connection* SQLConnection() const { return FSQLConnection; }
    bool IsDBX() const { return FIsDBX; }

private:
    db::Query& query();

    db::Connection* FSQLConnection = nullptr;
    std::unique_ptr<db::Query> FBuscaRecursoDBX;
    bool FIsDBX = false;
    QString FDBNAME;
    db::Connection* m_bancoDoNome = nullptr; // the database of FDBNAME
    QString FNOMEAPI;
    int FULTIMOIDINTEGRACAO = 0;
    std::unique_ptr<db::Query> FBuscaRecurso;
    int FIDAPI = 0;
};

} // namespace pcr1::integration
