/*
 * Reads from the host database what is needed to log in to the service: the company's CNPJ, the
 * user, the password and the base address. Both constructors go through Carregar, which raises
 * when no address is registered, so an object that exists has one. They differ in how the database
 * is remembered afterwards, by name or by pointer, and the two setters switch between those
 * bindings without reading the credentials again.
 */
#include "integration/U_FMXAutenticacao.h"

#include "platform/Error.h"
#include "platform/db/Query.h"

namespace pcr1::integration {

// ADatabase is used only while loading; afterwards the object keeps the name and a null connection
// pointer.
TFMXAutenticacao::TFMXAutenticacao(const QString& ADBNAME, db::Connection& ADatabase, int ACodigoEmpresa,
                                   const QString& ANomeAPI, int AIDAPI) {
    Carregar(ADatabase, ACodigoEmpresa, ANomeAPI, AIDAPI);
    FDBNAME = ADBNAME;
    FIsDBX = false;
}

// Keeps the pointer without taking ownership. The null test has to come before Carregar, which
// receives a reference.
TFMXAutenticacao::TFMXAutenticacao(db::Connection* ASQLConnection, int ACodigoEmpresa,
                                   const QString& ANomeAPI, int AIDAPI) {
    if (!ASQLConnection)
        throw Error(QStringLiteral("Autenticação da API sem conexão com o banco de dados."));
    Carregar(*ASQLConnection, ACodigoEmpresa, ANomeAPI, AIDAPI);
    FSQLConnection = ASQLConnection;
    FIsDBX = true;
}

// Changes the binding only: user, password, CNPJ and address stay as loaded from the earlier
// database.
void TFMXAutenticacao::setDBNAME(const QString& v) {
    if (v == FDBNAME)
        return;
    FDBNAME = v;
    FSQLConnection = nullptr;
    FIsDBX = false;
}

// The pointer replaces the name. Passing null to an object bound by name matches the null it
// already holds, so that binding stays.
void TFMXAutenticacao::setSQLCONNECTION(db::Connection* v) {
    if (v == FSQLConnection)
        return;
    FSQLConnection = v;
    FIsDBX = true;
    FDBNAME.clear();
}

// "srv:8080" after the slashes gives host "srv" and port "8080"; plain "srv" gives an empty port,
// clearing whatever APorta held before.
void TFMXAutenticacao::SplitURL(const QString& AURL, QString& AHost, QString& APorta) {
    const qsizetype slashes = AURL.indexOf(QLatin1String("//"));
    const QString part = slashes >= 0 ? AURL.mid(slashes + 2) : AURL.mid(1);
    const qsizetype colon = part.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        APorta = part.mid(colon + 1, 10);
        AHost = part.left(colon);
    } else {
        AHost = part;
        APorta.clear();
    }
}

void TFMXAutenticacao::Carregar(db::Connection& c, int ACodigoEmpresa, const QString& ANomeAPI, int AIDAPI) {
    db::Query empresa(
        c, QStringLiteral("SELECT CGC FROM VEXOR_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    empresa.bind(QStringLiteral("CODIGO_EMPRESA"), Value(ACodigoEmpresa));
    empresa.open();
    // A company that is not found leaves the CNPJ empty and raises nothing.
    QString cgc = empresa.isEmpty() ? QString() : empresa.field(QStringLiteral("CGC")).toString();
    // Keeps the digits alone: "12.345.678/0001-90" becomes "12345678000190".
    cgc.remove(QLatin1Char('/'));
    cgc.remove(QLatin1Char('-'));
    cgc.remove(QLatin1Char('.'));
    FCNPJ = cgc;

    // One statement serves both lookups: id 0 opens the first branch and searches by name, any
    // other id closes it and searches by id. Only the column is put in upper case, so ANomeAPI
    // must already be.
    db::Query api(c);
    api.addLine(QStringLiteral("SELECT USUARIO, SENHA, URL FROM VEXOR_MAT.INTEGRACAO_API"));
    api.addLine(QStringLiteral(" WHERE UPPER(NOME) = :NOME AND :ID_INTEGRACAO_API = 0"));
    api.addLine(QStringLiteral("UNION ALL"));
    api.addLine(QStringLiteral("SELECT USUARIO, SENHA, URL FROM VEXOR_MAT.INTEGRACAO_API"));
    api.addLine(QStringLiteral(" WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"));
    api.bind(QStringLiteral("NOME"), Value(ANomeAPI));
    api.bind(QStringLiteral("ID_INTEGRACAO_API"), Value(AIDAPI));
    api.open();
    QString url;
    // The first row returned is used and any others are ignored.
    if (!api.isEmpty()) {
        api.first();
        FEMAIL = api.field(QStringLiteral("USUARIO")).toString();
        FSENHA = api.field(QStringLiteral("SENHA")).toString();
        url = api.field(QStringLiteral("URL")).toString();
    }
    // Blank user or password passes, but nothing can be sent without an address, so this one
    // raises.
    if (url.trimmed().isEmpty())
        throw Error(QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
    SplitURL(url, FHOST, FPORTA);
    FBASEURL = url;
}

} // namespace pcr1::integration
