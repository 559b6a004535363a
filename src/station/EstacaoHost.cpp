#include "station/EstacaoHost.h"

#include "platform/db/Query.h"

namespace pcr1::station::host {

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
