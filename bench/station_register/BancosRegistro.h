#pragma once

// The databases the registration benchmarks confirm on: an SQLite file (fresh, or grown with past
// days' registrations) or a database on the throw-away PostgreSQL server, with the plant's minimum
// for a confirmation or the demo plant; and the day's registrations made before a run.

#include "platform/db/Connection.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#ifdef PCR1_BENCH_POSTGRES
#include "PgServer.h"
#endif

namespace pcr1::bench {

inline const QDate kDia(2026, 3, 10);
constexpr int kEmpresas = 4;

enum class Motor { SQLite, PostgreSQL };

const char* nomeDoMotor(Motor m);
QTemporaryDir& pasta();
#ifdef PCR1_BENCH_POSTGRES
std::unique_ptr<test::PgServer>& servidor();
#endif
long long linhasDeHistorico();
// Ear tags never repeat across the runs of one process (the PostgreSQL database of a benchmark
// outlives its runs).
long long proximoBrinco();

// Where a benchmark's stations connect.
struct Banco {
    Motor motor = Motor::SQLite;
    QString arquivo;               // SQLite
    QMap<QString, QString> params; // PostgreSQL, over the socket

    void configurar(db::Connection& c) const {
        if (motor == Motor::SQLite) {
            c.setDriver(QStringLiteral("SQLite"));
            c.setParam(QStringLiteral("Database"), arquivo);
        } else {
            c.setDriver(QStringLiteral("QPSQL"));
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                c.setParam(it.key(), it.value());
        }
        // Stations queue behind each other's lock; none should give up while the others work.
        c.setParam(QStringLiteral("BUSYTIMEOUT"), QStringLiteral("60000"));
    }
};

// A database with the plant's minimum for companies 1 to 4; an SQLite file grown by `historico`
// registrations of past days (PostgreSQL databases are fresh).
Banco novoBanco(Motor motor, const QString& nome, long long historico);
// `n` registrations of company 1 already made on the bench's day.
void registrosDoDia(const QString& arquivo, long long n);
#ifdef PCR1_BENCH_POSTGRES
void registrosDoDiaPostgres(const Banco& banco, long long n);
#endif
// The demo plant (its parameters: species required, stamp, the sequence as badge, the label
// issued here; its lots and documents with their own anomalies), the service left out.
Banco bancoDemo(Motor motor);

} // namespace pcr1::bench
