#include "station/EstacaoHost.h"

#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Query.h"

namespace pcr1::station::host {

QDateTime ServerDateTime(db::Connection& c) {
    db::Query q(c, QStringLiteral("select SYSDATE \"Data\" from DUAL"));
    q.open();
    return q.field(QStringLiteral("Data")).toDateTime();
}

int CurrentCompany(db::Connection& c) {
    db::Query q(c, QStringLiteral("select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual"));
    q.open();
    return q.field(QStringLiteral("EMPRESA")).toInt();
}

Value ReadGlobalConfig(db::Connection& c, const QString& coluna) {
    // Callers pass fixed column names only.
    db::Query q(c, QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM VEXOR.CONFIG_VEXOR"));
    q.open();
    if (q.eof())
        return {};
    return q.field(coluna);
}

double NextSequenceValue(db::Connection& c, const QString& nome) {
    const QString n = nome.trimmed();
    try {
        db::Query q(c, QStringLiteral("SELECT ") + n + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q.open();
        return q.field(QStringLiteral("SEQUENCIAL")).toDouble();
    } catch (...) {
        throw Error(QStringLiteral("Sequence ") + n + QStringLiteral(" não existe!"));
    }
}

void ClearInClause(db::Connection& c, int chave) {
    db::Query q(c, QStringLiteral("DELETE VEXOR.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.bind(QStringLiteral("Chave"), Value::ofInteger(chave, Value::Type::Int32));
    q.execute();
}

void AddInClauseValue(db::Connection& c, int chave, const Value& valor) {
    QString coluna;
    if (valor.isDateTime())
        coluna = QStringLiteral("DATA");
    else if (valor.isText())
        coluna = QStringLiteral("CARACTER");
    else if (valor.isNumeric() || valor.isNull())
        coluna = QStringLiteral("NUMERO");
    else
        throw Error(QStringLiteral("Tipo de dado inválido!"));
    db::Query q(c);
    q.addLine(QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN ( CHAVE , "));
    q.addLine(coluna + QStringLiteral(" ) "));
    q.addLine(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q.bind(QStringLiteral("CHAVE"), Value::ofInteger(chave, Value::Type::Int32));
    q.bind(QStringLiteral("DADOS"), valor);
    q.execute();
}

bool HasNonDigit(const QString& texto) {
    for (QChar ch : texto)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return true;
    return false;
}

QString StationName() {
    return pcr1::LabelStationName();
}

TParametrizacaoPerifericoEstacao LoadPeripheralSettings(db::Connection& c, int empresa,
                                                        const QString& estacao) {
    TParametrizacaoPerifericoEstacao p;
    db::Query q(c);
    q.addLine(QStringLiteral("SELECT * FROM VEXOR_PCP.PARAMETRO_BALANCA"));
    q.addLine(QStringLiteral("WHERE ESTACAO = :ESTACAO AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.bind(QStringLiteral("ESTACAO"), estacao);
    q.bind(QStringLiteral("CODIGO_EMPRESA"), double(empresa));
    q.open();
    if (q.eof())
        return p;
    auto texto = [&](const char* col) {
        const QString n = QString::fromLatin1(col);
        return q.hasField(n) ? q.field(n).toString() : QString();
    };
    auto inteiro = [&](const char* col) {
        const QString n = QString::fromLatin1(col);
        return q.hasField(n) ? q.field(n).toInt() : 0;
    };
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = texto("PORTA_LEITOR").toUpper();
    p.TipoLeitor = texto("TIPO_LEITOR");
    p.StringInicioLeitor = texto("STRING_INICIO_LEITOR");
    p.StringFimLeitor = texto("STRING_FIM_LEITOR");
    p.AtivaLeitor2 = inteiro("ATIVA_LEITOR_2");
    p.PortaComunicacaoLeitor2 = texto("PORTA_LEITOR_2").toUpper();
    p.TipoLeitor2 = texto("TIPO_LEITOR_2");
    p.StringInicioLeitor2 = texto("STRING_INICIO_LEITOR_2");
    p.StringFimLeitor2 = texto("STRING_FIM_LEITOR_2");
    p.TerminalSemPortaSerial = inteiro("TERMINAL_SEM_PORTA_SERIAL");
    return p;
}

} // namespace pcr1::station::host
