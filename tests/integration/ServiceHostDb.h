#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/fixtures/HostDb.h"

#include <QString>
#include <vector>

namespace pcr1::test {

// The shared host database fixture (in memory, or in `file`: created with the schema when missing,
// opened again as it is, for tests that run a station in another process) with the rows of the
// EcoTrace service and a reader of its integration log.
class ServiceHostDb : public fixtures::HostDb {
public:
    explicit ServiceHostDb(const QString& file = QStringLiteral(":memory:"));

    db::Connection& conn;

    void exec(const QString& sql, const std::vector<db::Bind>& binds = {});
    // The EcoTrace API row (id 1, named "EcoTrace"), company 1 with a punctuated CNPJ, and one
    // resource per operation at "/Ecotrace/<name>".
    void configureService(const QString& url,
                          const QString& user = QStringLiteral("usuario@frigorifico.com.br"),
                          const QString& password = QStringLiteral("s3nh@"));
    void setResource(const QString& name, const QString& address, int id);
    void removeResource(const QString& name);

    struct LogRow {
        int idRecurso = 0;
        QString identificador;
        int chave = 0;
        QString situacao;
        QString jsonEnvio;
        QString jsonRetorno; // "<null>" when null
        QString mensagem;
    };
    std::vector<LogRow> log();
};

} // namespace pcr1::test
