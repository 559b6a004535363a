// pcr1-demo-db [--station NAME]... PATH
//
// Creates the embedded demo host database at PATH (a new SQLite file): the schema and a demo
// plant whose slaughter schedule is dated today. The workstation's peripheral row is written
// for this machine's station name (terminal client name or computer name, upper case) and for
// every --station given. An existing file is never touched.
//
// pcr1-demo-db [--station NAME]... postgresql://USER@HOST:PORT/DATABASE
//
// The same on an empty PostgreSQL database (schemas, tables, helpers and host routines). A
// database that already holds the host schemas is never touched.
//
// --dia-cheio adds a whole working day to the demo plant (several stations, a few thousand
// registrations, anomalies, service failures), for the day view pcr1-painel.

#include "Pcr1Version.h"
#include "hostdb/DemoDay.h"
#include "hostdb/DemoSeed.h"
#include "hostdb/EmbeddedRoutines.h"
#include "hostdb/Schema.h"
#include "hostdb/postgresql/PostgresSchema.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

using namespace pcr1;

namespace {

void usage(FILE* to = stderr) {
    std::fputs("uso: pcr1-demo-db [--station NOME]... [--dia-cheio] ARQUIVO\n"
               "     pcr1-demo-db [--station NOME]... [--dia-cheio] postgresql://USUARIO@HOST:PORTA/BANCO\n"
               "  Cria o banco de demonstração com a escala de abate de hoje: um arquivo SQLite novo\n"
               "  (ARQUIVO ou sqlite:ARQUIVO, que não pode existir) ou um banco PostgreSQL vazio.\n"
               "  --station: grava também os parâmetros de periféricos da estação NOME (além desta\n"
               "             máquina: variável ClientName ou o nome do computador)\n"
               "  --dia-cheio: preenche hoje com um dia de trabalho (estações ABATE-01 a ABATE-03, alguns\n"
               "             milhares de animais, anomalias, falhas do serviço) para o pcr1-painel\n",
               to);
}

int wrongCommandLine(const QString& what) {
    std::fprintf(stderr, "pcr1-demo-db: %s\n", what.toUtf8().constData());
    usage();
    return 2;
}

void removeDatabase(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-demo-db"))
        return 0;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QStringList stations;
    QString path;
    bool fullDay = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--station")) {
            if (i + 1 >= args.size())
                return wrongCommandLine(QStringLiteral("falta o valor de --station"));
            stations << args[++i];
        } else if (a.startsWith(QLatin1String("--station="))) {
            stations << a.mid(10);
        } else if (a == QLatin1String("--dia-cheio")) {
            fullDay = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage(stdout);
            return 0;
        } else if (a.startsWith(QLatin1String("-"))) {
            return wrongCommandLine(QStringLiteral("opção desconhecida: %1").arg(a));
        } else if (!path.isEmpty()) {
            return wrongCommandLine(QStringLiteral("um banco só por vez (recebeu %1 e %2)").arg(path, a));
        } else {
            path = a;
        }
    }
    if (path.isEmpty())
        return wrongCommandLine(QStringLiteral("falta o ARQUIVO ou a URL postgresql:// do banco"));
    const bool postgres =
        path.startsWith(QLatin1String("postgresql://")) || path.startsWith(QLatin1String("postgres://"));
    if (path.startsWith(QLatin1String("sqlite:")))
        path = path.mid(7);
    if (!postgres && QFileInfo::exists(path)) {
        std::fprintf(stderr,
                     "pcr1-demo-db: o arquivo %s já existe; nada foi alterado. Informe um arquivo novo ou "
                     "apague o existente antes.\n",
                     qPrintable(path));
        return 1;
    }

    // The machine's own name in both forms the system uses (they differ only for long
    // terminal client names).
    stations.prepend(LabelStationName());
    stations.prepend(StationName());

    hostdb::registerEmbeddedRoutines();
    db::Connection c;
    c.setDriver(postgres ? QStringLiteral("QPSQL") : QStringLiteral("SQLite"));
    c.setParam(QStringLiteral("Database"), path);
    if (!postgres)
        c.setParam(QStringLiteral("Create"), QStringLiteral("1"));
    const QDate today = Clock::localNow().date();
    try {
        c.open();
        if (postgres) {
            if (db::selectValue(c, QStringLiteral("SELECT COUNT(*) N FROM INFORMATION_SCHEMA.SCHEMATA WHERE "
                                                  "UPPER(SCHEMA_NAME) = 'VEXOR_PEC'"))
                    .toInt() > 0) {
                c.close();
                std::fprintf(stderr,
                             "pcr1-demo-db: o banco já contém o esquema VEXOR_PEC; nada foi alterado.\n");
                return 1;
            }
            hostdb::createSchemaPostgres(c);
        } else {
            hostdb::createSchema(c);
        }
        hostdb::seedDemo(c, today, stations);
        const int registered = fullDay ? hostdb::seedFullDay(c, today, Clock::localNow(), {}) : 0;
        const auto count = [&c](const char* table) {
            return db::selectValue(c, QStringLiteral("SELECT COUNT(*) N FROM ") + QLatin1String(table))
                .toInt();
        };
        std::printf("Banco de demonstração criado: %s\n",
                    qPrintable(postgres ? QUrl(path).toDisplayString(QUrl::RemovePassword)
                                        : QFileInfo(path).absoluteFilePath()));
        QStringList written;
        db::Query q(c, QStringLiteral("SELECT ESTACAO FROM VEXOR_PCP.PARAMETRO_BALANCA ORDER BY ESTACAO"));
        for (q.open(); !q.eof(); q.next())
            written << q.field(QStringLiteral("ESTACAO")).toString();
        std::printf("  data de abate: %s; empresa %d; lotes: %d; D.I.A.: %d\n",
                    qPrintable(today.toString(QStringLiteral("dd/MM/yyyy"))), hostdb::demo::kCompany,
                    count("VEXOR_PEC.LOTE_ABATE"), count("VEXOR_PEC.DIA"));
        std::printf("  estações: %s\n", qPrintable(written.join(QStringLiteral(", "))));
        std::printf("  serviço EcoTrace: %s\n", hostdb::demo::kServiceUrl);
        if (fullDay)
            std::printf("  dia cheio: %d animais registrados pelas estações ABATE-01 a ABATE-03\n",
                        registered);
        c.close();
    } catch (const Error& e) {
        c.close();
        if (!postgres)
            removeDatabase(path);
        std::fprintf(stderr, "pcr1-demo-db: não foi possível criar o banco de demonstração: %s\n",
                     qPrintable(e.message()));
        return 1;
    }
    return 0;
}
