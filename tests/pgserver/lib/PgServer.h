#pragma once

#include <QMap>
#include <QString>
#include <memory>

namespace pcr1::test {

// A throw-away PostgreSQL server for tests: its own cluster in a temporary folder, listening on
// a socket in that folder and on loopback, run by an unprivileged user (the "postgres" system
// user when the tests run as root). Stopped and removed by stop() or the destructor, or by a
// guard process when the test process ends without either (killed by its time limit, say).
class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // The folder of the server's programs (initdb, pg_ctl): PCR1_PG_BINDIR, else the newest
    // /usr/lib/postgresql/<version>/bin. Empty when there is none.
    static QString findBinDir();

    // Whether a missing server must fail the tests instead of skipping them (CI=true).
    static bool requiredByEnvironment();

    // Creates the cluster, starts the server and creates the database `database`. Returns
    // false and fills error() when something fails; everything made so far is removed.
    bool start(const QString& database = QStringLiteral("pcr1"));
    void stop();
    bool isRunning() const { return m_running; }

    QString error() const { return m_error; }
    // postgresql://USER@127.0.0.1:PORT/DATABASE (the database layer's DATABASE parameter).
    QString url() const;
    QString url(const QString& database) const;
    // Connection parameters over the Unix socket (DATABASE, HOSTNAME = socket folder, PORT,
    // USER_NAME).
    QMap<QString, QString> socketParams() const;
    QString socketDir() const { return m_dir; }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString database() const { return m_database; }
    // The server's log (for a failing test's message).
    QString log() const;

    // Creates another database on the running server.
    bool createDatabase(const QString& name);

private:
    bool run(const QString& program, const QStringList& args, int timeoutMs, QString* output = nullptr);
    void removeDir();
    void startGuard();

    QString m_bin;
    QString m_dir; // temporary folder: data/, the socket, server.log
    QString m_user = QStringLiteral("postgres");
    QString m_database;
    QString m_error;
    int m_port = 0;
    bool m_running = false;
    unsigned m_uid = 0; // the user the server runs as, when switching from root
    unsigned m_gid = 0;
    bool m_switchUser = false;
    int m_guard = -1; // writing end of the guard's pipe
};

} // namespace pcr1::test
