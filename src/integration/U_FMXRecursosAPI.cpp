/*
 * Looks up, for a named operation, the text stored in the STORED_PROCEDURE column for one API, and
 * remembers the id of the row it came from. The operation methods pass a fixed name to
 * ConsultaRecurso, which takes its query from query() and runs it with that name. The constructor
 * used decides which connection serves the lookups. The query is built at the first lookup and
 * then reused, with only the resource name bound again each time.
 */
#include "integration/U_FMXRecursosAPI.h"

#include "platform/Error.h"

namespace pcr1::integration {

namespace {

// The API is chosen by name (any case) when its id is 0, else by id. The API name is a bound
// value, never part of the statement text.
const char* const kBuscaRecurso =
    "SELECT R.ID_INTEGRACAO_RECURSO, R.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE\n"
    "  FROM VEXOR_MAT.INTEGRACAO_RECURSO R\n"
    "  JOIN VEXOR_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API\n"
    " WHERE R.NOME_RECURSO = :NOME_RECURSO\n"
    "   AND UPPER(A.NOME) = :NOME_API\n"
    "   AND :ID_API_NOME = 0\n"
    "UNION ALL\n"
    "SELECT R.ID_INTEGRACAO_RECURSO, R.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE\n"
    "  FROM VEXOR_MAT.INTEGRACAO_RECURSO R\n"
    "  JOIN VEXOR_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API\n"
    " WHERE R.NOME_RECURSO = :NOME_RECURSO\n"
    "   AND A.ID_INTEGRACAO_API = :ID_API";

// Both halves of the UNION ALL share one statement, and the bound id decides which of them can
// return rows. With idApi 7 the first half is off because 7 = 0 is false, and the second picks API
// 7. With idApi 0 the first half matches by name. The name is upper-cased here because the
// statement compares it with UPPER(A.NOME). NOME_RECURSO stays unbound until ConsultaRecurso.
std::unique_ptr<db::Query> makeQuery(db::Connection& c, const QString& nomeApi, int idApi) {
    auto q = std::make_unique<db::Query>(c, QString::fromLatin1(kBuscaRecurso));
    q->bind(QStringLiteral("NOME_API"), Value(nomeApi.toUpper()));
    q->bind(QStringLiteral("ID_API_NOME"), Value(idApi));
    q->bind(QStringLiteral("ID_API"), Value(idApi));
    return q;
}

} // namespace

// Both constructors keep a plain pointer to the connection and do not own it, so the connection
// must outlive this object.
TFMXRecursosAPI::TFMXRecursosAPI(const QString& ADBNAME, db::Connection& ADatabase, const QString& ANomeAPI,
                                 int AIDAPI)
    : FIsDBX(false), FDBNAME(ADBNAME), m_bancoDoNome(&ADatabase), FNOMEAPI(ANomeAPI), FIDAPI(AIDAPI) {}

TFMXRecursosAPI::TFMXRecursosAPI(db::Connection* ASQLConnection, const QString& ANomeAPI, int AIDAPI)
    : FSQLConnection(ASQLConnection), FIsDBX(true), FNOMEAPI(ANomeAPI), FIDAPI(AIDAPI) {}

TFMXRecursosAPI::~TFMXRecursosAPI() = default;

db::Query& TFMXRecursosAPI::query() {
    if (FIsDBX) {
        // The pointer constructor accepts null, so a missing connection shows up at the first
        // lookup and not at construction.
        if (!FSQLConnection)
            throw Error(QStringLiteral("Recursos da API sem conexão com o banco de dados."));
        // The API name and id are bound when the query is built, so the values held at the first
        // lookup serve the later ones too.
        if (!FBuscaRecursoDBX)
            FBuscaRecursoDBX = makeQuery(*FSQLConnection, FNOMEAPI, FIDAPI);
        return *FBuscaRecursoDBX;
    }
    if (!FBuscaRecurso)
        FBuscaRecurso = makeQuery(*m_bancoDoNome, FNOMEAPI, FIDAPI);
    return *FBuscaRecurso;
}

QString TFMXRecursosAPI::ConsultaRecurso(const QString& ANomeRecurso) {
    // Reset first, so a lookup that finds no row leaves 0 and not the id of the previous resource.
    FULTIMOIDINTEGRACAO = 0;
    db::Query& q = query();
    QString result;
    q.close();
    try {
        q.bind(QStringLiteral("NOME_RECURSO"), Value(ANomeRecurso));
        q.open();
        if (!q.isEmpty()) {
            // Only the first row counts if several match.
            q.first();
            FULTIMOIDINTEGRACAO = q.field(QStringLiteral("ID_INTEGRACAO_RECURSO")).toInt();
            result = q.field(QStringLiteral("STORED_PROCEDURE")).toString().trimmed();
        }
    } catch (...) {
        // The query is kept for the next lookup, so it is closed on the error path as well before
        // the error goes on.
        q.close();
        throw;
    }
    q.close();
    // A missing row and a row whose address is blank raise the same error. In the second case the
    // resource id has already been recorded.
    if (result.isEmpty())
        throw Error(QStringLiteral("%1 , Recurso não encontrado/não cadastrado").arg(ANomeRecurso));
    return result;
}

QString TFMXRecursosAPI::EscalaAbate() {
    return ConsultaRecurso(QStringLiteral("EscalaAbate"));
}
QString TFMXRecursosAPI::EnviaCorrelacionamentoAbate() {
    return ConsultaRecurso(QStringLiteral("EnviaCorrelacionamentoAbate"));
}
QString TFMXRecursosAPI::EnviaClassificacaoAbate() {
    return ConsultaRecurso(QStringLiteral("EnviaClassificacaoAbate"));
}
QString TFMXRecursosAPI::SolicitaCodigoBarras() {
    return ConsultaRecurso(QStringLiteral("SolicitaCodigoBarras"));
}
QString TFMXRecursosAPI::AtualizaPeso() {
    return ConsultaRecurso(QStringLiteral("AtualizaPeso"));
}
QString TFMXRecursosAPI::AtualizaPesoResgate() {
    return ConsultaRecurso(QStringLiteral("AtualizaPesoResgate"));
}
QString TFMXRecursosAPI::CancelaPeso() {
    return ConsultaRecurso(QStringLiteral("CancelaPeso"));
}
QString TFMXRecursosAPI::CancelaPesoMorto() {
    return ConsultaRecurso(QStringLiteral("CancelaPesoMorto"));
}
// The resource name searched for has no "IA" suffix, unlike the method name.
QString TFMXRecursosAPI::ConsultaSequencialIA() {
    return ConsultaRecurso(QStringLiteral("ConsultaSequencial"));
}

} // namespace pcr1::integration
