/*
 * Probes a database with one small query per relation and per reading function, and counts which
 * of them succeed. Relations and sequences come from parsing the schema's DDL, while functions and
 * procedures are listed here by hand. Each probe has its own read-only transaction, ended on
 * success and abandoned on an error, so one failing object does not stop the others.
 */
#include "PlantCheck.h"

#include "HostObjects.h"
#include "hostdb/Schema.h"
#include "library/LoginText.h"
#include "platform/Error.h"

namespace pcr1::sqltool {

namespace {

// The host functions that only read, with how many arguments each takes.
struct Routine {
    const char* name;
    // The probe passes this many NULLs, so it has to match the function's parameters.
    int arguments;
};
const Routine kReadingRoutines[] = {
    {"VEXOR.PKG_VEXOR.GET_EMPRESA", 0},
    {"VEXOR_PEC.PKG_LOTE_ABATE.CURRAIS", 1},
    {"VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE", 1},
    {"VEXOR_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA", 1},
    {"VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE", 1},
    {"VEXOR_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL", 1},
    {"VEXOR_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO", 3},
    {"VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA.RETORNA_PROXIMA_PROCEDENCIA", 3},
    {"VEXOR_PEC.PKG_NOTA_FISCAL_PRODUTOR.CONCATENA_NOTA_PRODUTOR", 1},
};
// Procedures: they run only in a PL/SQL block and change the session or write.
const char* const kProcedures[] = {
    "VEXOR.PKG_VEXOR.SET_EMPRESA",
    "VEXOR.SET_NLS_PARAMETERS",
    "VEXOR_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO",
    "VEXOR_MAT.PKG_INTEGRACAO_LOG.INSERIR_LOG_ECOTRACE",
};

} // namespace

DatabaseTarget databaseTarget(const QString& name) {
    const BackendChoice c = chooseBackend(name);
    return {c.driver, c.database};
}

PlantCheckSummary
checkPlantDatabase(db::Connection& conn, db::ReadOnlySession& session,
                   const std::function<void(const QString& name, const QString& fault)>& each) {
    PlantCheckSummary summary;
    auto probe = [&](const QString& name, const QString& sql) {
        // Stays outside the try: a failure to start must reach the caller instead of counting the
        // object as missing.
        session.begin();
        try {
            conn.execute(sql);
            session.end();
            each(name, QString());
            ++summary.ok;
        } catch (const Error& e) {
            session.abandon();
            each(name, e.message().isEmpty() ? QStringLiteral("erro sem mensagem") : e.message());
            ++summary.missing;
            summary.missingNames << name;
        }
    };
    const HostObjects host = hostObjects(hostdb::schemaStatements());
    for (const Relation& r : host.relations) {
        const QString columns =
            r.columns.isEmpty() ? QStringLiteral("1 X") : r.columns.join(QStringLiteral(", "));
        // The false condition returns no rows, yet the database must still resolve the relation
        // and every listed column.
        probe(r.name, QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns, r.name));
    }
    for (const Routine& f : kReadingRoutines) {
        const QString name = QString::fromLatin1(f.name);
        QStringList nulls;
        for (int i = 0; i < f.arguments; ++i)
            nulls << QStringLiteral("NULL");
        // Three arguments give NAME(NULL, NULL, NULL); with none, the parentheses are left out.
        const QString call =
            nulls.isEmpty() ? name
                            : name + QLatin1Char('(') + nulls.join(QStringLiteral(", ")) + QLatin1Char(')');
        probe(name, QStringLiteral("SELECT %1 V FROM DUAL").arg(call));
    }
    summary.sequences = host.sequences;
    for (const char* p : kProcedures)
        summary.procedures << QString::fromLatin1(p);
    return summary;
}

} // namespace pcr1::sqltool
