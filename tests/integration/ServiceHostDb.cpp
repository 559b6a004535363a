/*
 * Prepares the host database for the integration tests and reads back what the integration wrote
 * to its log. configureService inserts the company and the API row, then registers each known
 * operation as a resource through setResource, which tests can also call to redirect a single one.
 * All statements go through the one connection owned by the base class.
 */
#include "ServiceHostDb.h"

#include "tests/fixtures/HostDbBuilder.h"

namespace pcr1::test {

// The API row and the resources share this id, which is what ties them together.
static constexpr int kApi = 1;
// The position decides the resource id: configureService numbers from 10, so EscalaAbate is 10 and
// ConsultaSequencial is 18. Reordering changes the ids that log rows refer to.
static const char* const kResources[] = {"EscalaAbate",
                                         "EnviaCorrelacionamentoAbate",
                                         "EnviaClassificacaoAbate",
                                         "SolicitaCodigoBarras",
                                         "AtualizaPeso",
                                         "AtualizaPesoResgate",
                                         "CancelaPeso",
                                         "CancelaPesoMorto",
                                         "ConsultaSequencial"};

// The base is constructed before the members, so its connection already exists when the reference
// is bound.
ServiceHostDb::ServiceHostDb(const QString& file) : fixtures::HostDb(file), conn(connection()) {}

void ServiceHostDb::exec(const QString& sql, const std::vector<db::Bind>& binds) {
    conn.execute(sql, binds);
}

void ServiceHostDb::configureService(const QString& url, const QString& user, const QString& password) {
    fixtures::Builder b(conn);
    b.insert(QStringLiteral("VEXOR_FIS.EMPRESA"),
             {{QStringLiteral("CODIGO_EMPRESA"), 1},
              {QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Frigorifico Teste")},
              {QStringLiteral("CGC"), QStringLiteral("12.345.678/0001-90")}});
    b.api(url, {},
          {{QStringLiteral("ID_INTEGRACAO_API"), kApi},
           {QStringLiteral("NOME"), QStringLiteral("EcoTrace")},
           {QStringLiteral("USUARIO"), user},
           {QStringLiteral("SENHA"), password}});
    int id = 10;
    for (const char* r : kResources)
        setResource(QString::fromLatin1(r), QStringLiteral("/Ecotrace/") + QString::fromLatin1(r), id++);
}

// Deleting first makes this a replacement: a second call with the same name leaves one row, with
// the new address and id.
void ServiceHostDb::setResource(const QString& name, const QString& address, int id) {
    removeResource(name);
    fixtures::Builder(conn).resource(kApi, name, address, {{QStringLiteral("ID_INTEGRACAO_RECURSO"), id}});
}

// A name that is not registered deletes nothing and is no error.
void ServiceHostDb::removeResource(const QString& name) {
    exec(QStringLiteral("DELETE FROM VEXOR_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = :N"),
         {{QStringLiteral("N"), Value(name)}});
}

// Rows come in log id order, so tests can compare them by position.
std::vector<ServiceHostDb::LogRow> ServiceHostDb::log() {
    db::Query q(conn,
                QStringLiteral("SELECT ID_INTEGRACAO_RECURSO, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, "
                               "JSON_RETORNO, MENSAGEM_RETORNO FROM VEXOR_MAT.INTEGRACAO_LOG "
                               "ORDER BY ID_INTEGRACAO_LOG"));
    q.open();
    std::vector<LogRow> rows;
    for (q.first(); !q.eof(); q.next()) {
        LogRow r;
        r.idRecurso = q.field(QStringLiteral("ID_INTEGRACAO_RECURSO")).toInt();
        r.identificador = q.field(QStringLiteral("IDENTIFICADOR")).toString();
        r.chave = q.field(QStringLiteral("CHAVE")).toInt();
        r.situacao = q.field(QStringLiteral("SITUACAO")).toString();
        r.jsonEnvio = q.field(QStringLiteral("JSON_ENVIO")).toString();
        // A null reply gets a marker of its own, to keep it apart from an empty one.
        const Value jr = q.field(QStringLiteral("JSON_RETORNO"));
        r.jsonRetorno = jr.isNull() ? QStringLiteral("<null>") : jr.toString();
        r.mensagem = q.field(QStringLiteral("MENSAGEM_RETORNO")).toString();
        rows.push_back(r);
    }
    return rows;
}

} // namespace pcr1::test
