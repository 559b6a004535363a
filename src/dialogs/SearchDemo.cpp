/*
 * Two sample searches over the host tables, opened by openSearchDemo: which 0 picks one breed,
 * other values let several of today's lots be marked. Each uses the application's shared dialog if
 * it exists, or a temporary one, and reports the outcome through modal::door().
 */
#include "dialogs/SearchDemo.h"

#include "dialogs/TF_PesquisaGlobal7Report.h"
#include "library/ModalDoor.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"

#include <memory>

namespace pcr1::dialogs {

QString breedsDemoSql() {
    return QStringLiteral("SELECT R.ID_RACA, R.CODIGO_RACA, R.DESCRICAO\n"
                          "  FROM VEXOR_PEC.RACA R");
}

// A lot is active while it still has heads to register.
QString lotsOfTheDayDemoSql() {
    // Heads and registrations are summed in their own subqueries before joining; joined directly,
    // 2 pen rows and 3 registrations would count as 6. The LEFT JOINs keep lots lacking either,
    // and NVL turns the gap into 0. With 10 heads, 9 registered gives ATIVO 1 and 10 gives 0; a
    // lot without heads is 0 < 0, so not active.
    return QStringLiteral(
        "SELECT 0 AS SEL, L.NUMERO_LOTE, L.SEQUENCIA, D.SIGLA AS DESTINO, C.CABECAS,\n"
        "       NVL(A.ABATIDOS, 0) AS ABATIDOS,\n"
        "       CASE WHEN NVL(A.ABATIDOS, 0) < NVL(C.CABECAS, 0) THEN 1 ELSE 0 END AS ATIVO\n"
        "  FROM VEXOR_PEC.LOTE_ABATE L\n"
        "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE\n"
        "  LEFT JOIN (SELECT ID_LOTE_ABATE, SUM(QUANTIDADE) AS CABECAS\n"
        "               FROM VEXOR_PEC.LOTE_ABATE_CURRAL GROUP BY ID_LOTE_ABATE) C\n"
        "         ON C.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "  LEFT JOIN (SELECT ID_LOTE_ABATE, COUNT(*) AS ABATIDOS\n"
        "               FROM VEXOR_PEC.REGISTRO_ABATE GROUP BY ID_LOTE_ABATE) A\n"
        "         ON A.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        " WHERE TRUNC(L.DATA) = TRUNC(SYSDATE)\n"
        " ORDER BY L.SEQUENCIA");
}

void openSearchDemo(db::Connection& connection, int which, QWidget* parent) {
    if (!connection.isOpen())
        throw Error(QStringLiteral("Conecte ao banco de dados antes de abrir uma pesquisa."));
    const QString title = QStringLiteral("Pesquisa");
    if (which == 0) {
        // own stays empty when the shared dialog is used, so only a dialog made here is destroyed
        // on return.
        std::unique_ptr<TF_PesquisaGlobal7> own;
        TF_PesquisaGlobal7* dialog = F_PesquisaGlobal7;
        if (!dialog) {
            own = std::make_unique<TF_PesquisaGlobal7>(parent);
            dialog = own.get();
        }
        // Set on every call, since a shared dialog may still hold the connection of an earlier
        // one.
        dialog->connection = &connection;
        const Value chosen =
            dialog->Open(breedsDemoSql(), 1, 3, 3, pgWordSearch, QStringLiteral("DESCRICAO"));
        modal::door().message(modal::Icon::Information, title,
                              chosen.isNull()
                                  ? QStringLiteral("Nenhuma raça escolhida.")
                                  : QStringLiteral("Raça escolhida: ID_RACA %1.").arg(chosen.toString()));
        return;
    }
    std::unique_ptr<TF_PesquisaGlobal7Report> own;
    TF_PesquisaGlobal7Report* dialog = F_PesquisaGlobal7Report;
    if (!dialog) {
        own = std::make_unique<TF_PesquisaGlobal7Report>(parent);
        dialog = own.get();
    }
    dialog->connection = &connection;
    // The search settings are also written anew each time, before Open() is called with no
    // arguments.
    dialog->parametrosPesquisa.Sql = lotsOfTheDayDemoSql();
    dialog->parametrosPesquisa.DefaultField = 1;
    dialog->parametrosPesquisa.DefaultOperator = 1;
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialog->ResultField = 0;
    // No value and an empty list are different answers: the first means nothing was chosen, the
    // second that no lot was marked.
    const std::optional<QStringList> lots = dialog->Open();
    QString text;
    if (!lots)
        text = QStringLiteral("Nenhum lote escolhido.");
    else if (lots->isEmpty())
        text = QStringLiteral("Nenhum lote marcado.");
    else
        text = QStringLiteral("Lotes escolhidos: %1.").arg(lots->join(QStringLiteral(", ")));
    modal::door().message(modal::Icon::Information, title, text);
}

} // namespace pcr1::dialogs
